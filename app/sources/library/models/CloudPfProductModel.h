#pragma once

#include <QAbstractListModel>
#include <QList>
#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"
#include "library/models/PfProductModel.h"

// The products of the selected range on the parts-finder administration page (QML
// type CloudPFProductModel). Re-selecting the selected range updates the rows in place
// (a product whose name or device model IDs changed leaves and comes back), then sorts
// them by name. GUI thread only.
class CloudPfProductModel : public TreeMiddleListModel<Range>
{
    Q_OBJECT
    Q_PROPERTY(int cloudProductIndex READ cloudProductIndex WRITE setCloudProductIndex NOTIFY cloudProductIndexChanged)
public:
    // The parts-finder page's product rows.
    using enum PfProductModel::Roles;

    explicit CloudPfProductModel(QObject *parent = nullptr);
    CloudPfProductModel(PartsFinderListSource source, QObject *parent);

    int cloudProductIndex() const { return m_index; }
    int rangeIndex() const { return m_topIndex; }

    Q_INVOKABLE void refreshCloudProductView(bool isSearchActivated = false);
    Q_INVOKABLE void refreshCloudProductViewAfterPackageCreation(int newRangeIndex, int newProductIndex);
    Q_INVOKABLE void setCloudRangeIndex(int index, bool CalledFromRefresh = false, bool isSearchActivated = false);
    // isSearchActivated has no effect; -1 is refused with an Error line.
    Q_INVOKABLE void setCloudProductIndex(int index, bool isSearchActivated = false);

signals:
    void cloudProductIndexChanged();

private:
    void topRequested(int requested, bool calledFromRefresh, bool isSearchActivated) override
    {
        setCloudRangeIndex(requested, calledFromRefresh, isSearchActivated);
    }
    void rowRequested(int requested, bool) override { setCloudProductIndex(requested); }
};
