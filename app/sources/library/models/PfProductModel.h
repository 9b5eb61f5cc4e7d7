#pragma once

#include <QAbstractListModel>
#include <QList>

#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"

// The products of the selected range on the parts-finder page (QML type
// "PFProductModel"). Holds its own copy of the controller's range list, taken at
// construction and on every refresh. GUI thread only.
class PfProductModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int productIndex READ productIndex WRITE setProductIndexProperty NOTIFY productIndexChanged)
public:
    enum Roles { ProductNameRole = Qt::UserRole + 1 };

    explicit PfProductModel(QObject *parent = nullptr);
    PfProductModel(PartsFinderListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int rangeIndex() const { return m_rangeIndex; }
    int productIndex() const { return m_productIndex; }
    void setProductIndexProperty(int index) { setProductIndex(index); }

    Q_INVOKABLE void refreshProductView(bool isSearchActivate = false);
    // The same range again (after the library changed) keeps the rows that still
    // exist, appends the new products and sorts by name; any other range resets.
    Q_INVOKABLE void setRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated = false);
    // -1 is refused (logged); isSearchActivated is not used.
    Q_INVOKABLE void setProductIndex(int index, bool isSearchActivated = false);

signals:
    void productIndexChanged();

private:
    void mergeRows(const QList<PfProductEntry> &products);

    PartsFinderListSource m_source;
    QList<Range> m_ranges;
    QList<PfProductEntry> m_products;
    int m_rangeIndex = -1;
    int m_productIndex = -1;
};
