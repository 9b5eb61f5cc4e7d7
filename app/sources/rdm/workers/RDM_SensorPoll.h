#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

#include "rdm/records/RDM_SensorVocabulary.h"
#include "rdm/records/Sensors.h"
#include "rdm/workers/RDM_PollExchange.h"

class RDM_ParametersPoll;

// Reads the sensors of the one fixture the user looks at: the sensor count from
// DEVICE_INFO, then per sensor its definition and present value, turned into the texts
// of the sensor view. A sensor's texts are published only when they changed. Runs on
// the poller's thread, through the poller's sendToFixture and abort test.
class RDM_SensorPoll
{
public:
    explicit RDM_SensorPoll(RDM_ParametersPoll &poller);

    // Watch another (or the same) fixture: count and texts start again.
    void trigger(qint64 devUID);
    // One read of every sensor. False when reading has ended (no link leads to the
    // fixture any more, or it stopped answering): the record then says why.
    bool read();
    // Polling paused after a read that would have gone on: reading ends, and is told so.
    void paused();

    qint64 devUID() const { return m_sensorDevUID; }
    const Sensors &data() const { return m_sensorData; }
    const RDM_SensorVocabulary &vocabulary() const { return m_sensorVocabulary; }

private:
    // GaveUp: no link leads to the fixture; NodeSilent: its Art-Net node is known not to
    // answer, and nothing was sent.
    using Outcome = RDM_PollExchange::Outcome;
    using Exchange = RDM_PollExchange::Result;
    // One GET with its tries (RDM_PollExchange) while polling is not paused, the poller not
    // stopping, the link not aborted and no other reading asked for.
    Exchange request(quint16 wirePid, int pdl, quint8 sensorNumber);
    // Sets the record's read state; publishes the record when that changed it.
    void tell(SensorReadState state);
    bool end(SensorReadState state);
    // The end of a read whose exchange reached no fixture (GaveUp or NodeSilent).
    bool endUnreached(Outcome outcome);
    // The user switched the sensors off or chose another fixture while this read was
    // under way: it ends at once, told stopped, without pausing polling.
    bool superseded();

    RDM_ParametersPoll &m_poller;
    RDM_SensorVocabulary m_sensorVocabulary;
    qint64 m_sensorDevUID = 0;
    Sensors m_sensorData;
    // A definition does not change while the fixture runs: each is asked once per
    // trigger (the reply kept whole, decoded anew on each read), and one the fixture
    // refused is not asked again. A fixture counting more sensors than it defines thus
    // costs its refusals once, not on every read.
    QHash<int, QByteArray> m_definitions;
    QSet<int> m_refusedDefinitions;
};
