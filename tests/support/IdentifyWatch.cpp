#include "IdentifyWatch.h"

#include <QMetaObject>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>

#include "hub/RDM_Configuration.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "SimLinkRig.h"

bool IdentifyWatch::settled() const
{
    bool relayed = false;
    QMetaObject::invokeMethod(m_hub, [&relayed] { relayed = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&relayed] { return relayed; }, kWaitMs))
        return false;
    // Waited for with this thread's events handled: a simulated Art-Net node answers on
    // it, so a blocked thread would leave every identify switch over Art-Net unanswered
    // and the setter trying it again until its tries ran out.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        m_hub->parameterSetter(), [reached] { reached->store(true); }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached->load(); }, kWaitMs);
}

QList<IdentifyWatch::Device> IdentifyWatch::flashing(const QList<Device> &devices) const
{
    std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
    QList<Device> on;
    for (const auto &[uid, sub] : devices)
        if (m_rig->find(uid)->device(quint16(sub)).identify)
            on.append({uid, sub});
    return on;
}

QList<qint64> IdentifyWatch::flashing(const QList<qint64> &uids) const
{
    QList<Device> roots;
    for (qint64 uid : uids)
        roots.append({uid, 0});
    QList<qint64> on;
    for (const Device &device : flashing(roots))
        on.append(device.first);
    return on;
}

QMap<qint64, QList<int>> IdentifyWatch::selection() const
{
    return m_hub->parameterSetter()->identifySelection();
}

void IdentifyWatch::addLeavingRows()
{
    using Link = SimLinkRig::Link;
    QTest::addColumn<int>("link");
    QTest::addColumn<bool>("all");
    QTest::newRow("cable, highlight all") << int(Link::Cable) << true;
    QTest::newRow("cable, highlight") << int(Link::Cable) << false;
    QTest::newRow("Art-Net, highlight all") << int(Link::ArtNet) << true;
    QTest::newRow("Art-Net, highlight") << int(Link::ArtNet) << false;
}
