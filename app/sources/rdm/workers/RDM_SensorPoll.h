#pragma once

#include "rdm/records/RDM_SensorVocabulary.h"
#include "rdm/records/Sensors.h"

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
    // One read of every sensor.
    void read();

    qint64 devUID() const { return m_sensorDevUID; }
    const Sensors &data() const { return m_sensorData; }
    const RDM_SensorVocabulary &vocabulary() const { return m_sensorVocabulary; }

private:
    enum class Outcome { Answered, Refused, GaveUp, Failed };
    struct Exchange;
    Exchange request(quint16 wirePid, int pdl, quint8 sensorNumber);

    RDM_ParametersPoll &m_poller;
    RDM_SensorVocabulary m_sensorVocabulary;
    qint64 m_sensorDevUID = 0;
    Sensors m_sensorData;
};
