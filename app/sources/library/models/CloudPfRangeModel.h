#pragma once

#include <QAbstractListModel>
#include <QList>

#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"

// The ranges of the parts-finder administration page (QML type CloudPFRangeModel).
// GUI thread only.
class CloudPfRangeModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int cloudRangeIndex READ cloudRangeIndex WRITE setCloudRangeIndexProperty NOTIFY cloudRangeIndexChanged)
public:
    enum Roles { RangeNameRole = Qt::UserRole + 1 };

    explicit CloudPfRangeModel(QObject *parent = nullptr);
    CloudPfRangeModel(PartsFinderListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int cloudRangeIndex() const { return m_index; }
    void setCloudRangeIndexProperty(int index) { setCloudRangeIndex(index, false); }

    Q_INVOKABLE void refreshCloudRangeView(bool isSearchActivated = false);
    Q_INVOKABLE void refreshCloudRangeViewAfterPackageCreation(int newRangeIndex);
    // isSearchActivated has no effect.
    Q_INVOKABLE void setCloudRangeIndex(int newCloudRangeIndex, bool isSearchActivated = false);

signals:
    void cloudRangeIndexChanged();
    void cloudRangeNameChanged();

private:
    PartsFinderListSource m_source;
    QList<Range> m_rows;
    int m_index = -1;
};
