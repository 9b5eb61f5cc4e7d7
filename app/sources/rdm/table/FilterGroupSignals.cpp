#include "rdm/table/FilterGroupSignals.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>

namespace FilterGroupSignalsDetail {
const char *const kListProperties[] = {"connectionList", "manufacturerList", "modelList", "labelList"};
const char *const kSelectedAllProperties[] = {"isConnectionSelectedAll", "isManufacturerSelectedAll",
                                              "isModelSelectedAll", "isLabelSelectedAll"};

int groupIndex(int group)
{
    return group >= 0 && group < 3 ? group : 3;
}

void announce(QObject *owner, const char *property)
{
    const QMetaObject *meta = owner->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    Q_ASSERT(p.hasNotifySignal());
    p.notifySignal().invoke(owner, Qt::DirectConnection);
}
} // namespace FilterGroupSignalsDetail

using namespace FilterGroupSignalsDetail;

void FilterGroupSignals::emitList(QObject *owner, int group)
{
    announce(owner, kListProperties[groupIndex(group)]);
}

void FilterGroupSignals::emitSelectedAll(QObject *owner, int group)
{
    announce(owner, kSelectedAllProperties[groupIndex(group)]);
}
