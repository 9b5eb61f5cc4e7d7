#pragma once

#include <QAbstractListModel>
#include <QList>
#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"
#include "library/models/TreeMiddleListModel.h"

// The products of the selected range on the parts-finder page (QML type
// "PFProductModel"). Holds its own copy of the controller's range list, taken at
// construction and on every refresh. GUI thread only.
class PfProductModel : public TreeMiddleListModel<Range>
{
    Q_OBJECT
    Q_PROPERTY(int productIndex READ productIndex WRITE setProductIndex NOTIFY productIndexChanged)
public:
    enum Roles { ProductNameRole = Qt::UserRole + 1 };

    explicit PfProductModel(QObject *parent = nullptr);
    PfProductModel(PartsFinderListSource source, QObject *parent);

    int rangeIndex() const { return m_topIndex; }
    int productIndex() const { return m_index; }

    Q_INVOKABLE void refreshProductView(bool isSearchActivate = false);
    // The same range again (after the library changed) keeps the rows that still
    // exist, appends the new products and sorts by name; any other range resets.
    Q_INVOKABLE void setRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated = false);
    // -1 is refused (logged); isSearchActivated is not used.
    Q_INVOKABLE void setProductIndex(int index, bool isSearchActivated = false);

    // The rules and roles of a product list, shared with the administration page's.
    static TreeListRules rules();
    static QList<Column> columns();

signals:
    void productIndexChanged();

private:
    void topRequested(int requested, bool calledFromRefresh, bool isSearchActivated) override
    {
        setRangeIndex(requested, calledFromRefresh, isSearchActivated);
    }
    void rowRequested(int requested, bool) override { setProductIndex(requested); }
    QList<PfProductEntry> middlesOf(int top) const override;
};
