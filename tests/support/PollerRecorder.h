#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <tuple>

#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/Sensors.h"
#include "library/LatestVersion.h"

class RDM_ParametersPoll;

// Collects every signal of a poller on the thread the recorder lives on (queued), and
// helps tests drive the poller on its own thread.
class PollerRecorder : public QObject
{
    Q_OBJECT
public:
    using ModeList = std::tuple<QString, QString, QString, ushort>;
    using VersionNotice = std::tuple<qlonglong, ushort, LatestVersion>;

    explicit PollerRecorder(RDM_ParametersPoll *poller);

    QList<bool> startPolls;
    QList<ModifiedFixture> records;
    QList<ModeList> modeLists;
    QList<QPair<qlonglong, int>> subDeviceCounts;
    QList<VersionNotice> versions;
    QList<Sensors> sensors;

    // A fixture record as the reader hands it over.
    static RDM_ConfigParameters fixture(qint64 uid, int subDevice, Fixture_ConnectionType type,
                                        quint16 modelId = 0, const QString &version = QString());
    // Runs `call` on the poller's thread and waits; then delivers the signals that came.
    static void onPollerThread(RDM_ParametersPoll *poller, const std::function<void()> &call);
    static void registerFixture(RDM_ParametersPoll *poller, const RDM_ConfigParameters &record);
    static void startRdm(RDM_ParametersPoll *poller);

public slots:
    void onStartPoll(bool isUSB) { startPolls.append(isUSB); }
    void onModified(ModifiedFixture record) { records.append(record); }
    void onModeList(QString uid, QString list, QString raw, ushort subDevice)
    {
        modeLists.append({uid, list, raw, subDevice});
    }
    void onSubDevices(qlonglong uid, int count) { subDeviceCounts.append({uid, count}); }
    void onVersion(qlonglong uid, ushort subDevice, LatestVersion version)
    {
        versions.append({uid, subDevice, version});
    }
    void onSensors(Sensors data) { sensors.append(data); }
};
