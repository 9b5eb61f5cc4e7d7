#pragma once

#include <QAbstractListModel>
#include <QList>
#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"
#include "library/models/PfRangeModel.h"

// The ranges of the parts-finder administration page (QML type CloudPFRangeModel).
// GUI thread only.
class CloudPfRangeModel : public TreeTopListModel<Range>
{
    Q_OBJECT
    Q_PROPERTY(int cloudRangeIndex READ cloudRangeIndex WRITE setCloudRangeIndex NOTIFY cloudRangeIndexChanged)
public:
    // The parts-finder page's range rows.
    using enum PfRangeModel::Roles;

    explicit CloudPfRangeModel(QObject *parent = nullptr);
    CloudPfRangeModel(PartsFinderListSource source, QObject *parent);

    int cloudRangeIndex() const { return m_index; }

    Q_INVOKABLE void refreshCloudRangeView(bool isSearchActivated = false);
    Q_INVOKABLE void refreshCloudRangeViewAfterPackageCreation(int newRangeIndex);
    // isSearchActivated has no effect.
    Q_INVOKABLE void setCloudRangeIndex(int newCloudRangeIndex, bool isSearchActivated = false);

signals:
    void cloudRangeIndexChanged();
    void cloudRangeNameChanged();
};
