#pragma once

#include <QAbstractListModel>
#include <QList>

#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"

// The product ranges of the parts-finder page (QML type "PFRangeModel"). Holds its
// own copy of the controller's range list, taken at construction and on every
// refresh. GUI thread only.
class PfRangeModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int rangeIndex READ rangeIndex WRITE setRangeIndexProperty NOTIFY rangeIndexChanged)
public:
    enum Roles { RangeNameRole = Qt::UserRole + 1 };

    explicit PfRangeModel(QObject *parent = nullptr);
    PfRangeModel(PartsFinderListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int rangeIndex() const { return m_rangeIndex; }
    void setRangeIndexProperty(int index) { setRangeIndex(index); }

    Q_INVOKABLE void refreshRangeView(bool isSearchActivate = false);
    // isSearchActivated is not used; the page passes it.
    Q_INVOKABLE void setRangeIndex(int index, bool isSearchActivated = false);

signals:
    void rangeIndexChanged();

private:
    PartsFinderListSource m_source;
    QList<Range> m_ranges;
    int m_rangeIndex = -1;
};
