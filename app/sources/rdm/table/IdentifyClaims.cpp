#include "rdm/table/IdentifyClaims.h"

#include "rdm/records/RDM_Pid.h"

SetRDMParameter IdentifyClaims::pass(Page page, SetRDMParameter request)
{
    if (request.pid != RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
        return request;
    QSet<Target> &own = m_kept[std::size_t(page)];
    const quint8 value = request.data[0];
    if (value != 0 && value != 1)
        return request;  // the setter takes no target for it
    for (auto it = request.deviceList.begin(); it != request.deviceList.end();) {
        const qint64 uid = it.key();
        QList<int> &subDevices = it.value();
        for (auto sub = subDevices.begin(); sub != subDevices.end();) {
            const Target target{uid, *sub};
            if (value == 1) {
                own.insert(target);
                ++sub;
                continue;
            }
            own.remove(target);
            if (!keptByAnother(page, target)) {
                ++sub;
                continue;
            }
            // Another page still has it lit: it stays in the selection.
            auto types = request.connectionTypes.find(uid);
            if (types != request.connectionTypes.end()) {
                types->remove(*sub);
                if (types->isEmpty())
                    request.connectionTypes.erase(types);
            }
            sub = subDevices.erase(sub);
        }
        it = subDevices.isEmpty() ? request.deviceList.erase(it) : std::next(it);
    }
    return request;
}

bool IdentifyClaims::keptByAnother(Page page, const Target &target) const
{
    for (std::size_t other = 0; other < m_kept.size(); ++other)
        if (other != std::size_t(page) && m_kept[other].contains(target))
            return true;
    return false;
}

void IdentifyClaims::forget(qint64 uid, int subDevice)
{
    for (QSet<Target> &kept : m_kept)
        kept.remove({uid, subDevice});
}
