#pragma once

#include <QAbstractListModel>
#include <QList>

#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"

// The products of the selected range on the parts-finder administration page (QML
// type CloudPFProductModel). Re-selecting the selected range updates the rows in place
// (a product whose name or device model IDs changed leaves and comes back), then sorts
// them by name. GUI thread only.
class CloudPfProductModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int cloudProductIndex READ cloudProductIndex WRITE setCloudProductIndexProperty NOTIFY cloudProductIndexChanged)
public:
    enum Roles { ProductNameRole = Qt::UserRole + 1 };

    explicit CloudPfProductModel(QObject *parent = nullptr);
    CloudPfProductModel(PartsFinderListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int cloudProductIndex() const { return m_productIndex; }
    void setCloudProductIndexProperty(int index) { setCloudProductIndex(index, false); }
    int rangeIndex() const { return m_rangeIndex; }

    Q_INVOKABLE void refreshCloudProductView(bool isSearchActivated = false);
    Q_INVOKABLE void refreshCloudProductViewAfterPackageCreation(int newRangeIndex, int newProductIndex);
    Q_INVOKABLE void setCloudRangeIndex(int index, bool CalledFromRefresh = false, bool isSearchActivated = false);
    // isSearchActivated has no effect; -1 is refused with an Error line.
    Q_INVOKABLE void setCloudProductIndex(int index, bool isSearchActivated = false);

signals:
    void cloudProductIndexChanged();

private:
    void updateInPlace(const QList<PfProductEntry> &products);

    PartsFinderListSource m_source;
    QList<Range> m_ranges;
    QList<PfProductEntry> m_rows;
    int m_rangeIndex = -1;
    int m_productIndex = -1;
};
