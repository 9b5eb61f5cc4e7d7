#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

#include "rdm/transport/RDM_Communication.h"

// A link the RDM page controller starts and stops, for tests of the controller: it
// writes what it was asked into a shared log ("usb:init", "eth:start", "usb:abort",
// ...), and every RDM exchange fails at once.
class RecordingRdmLink : public QObject, public RDM_Communication
{
    Q_OBJECT
public:
    // One log shared by both links, in call order.
    struct CallLog
    {
        void add(const QString &entry);
        QStringList take();
        QStringList peek();

        std::mutex mutex;
        QStringList entries;
    };

    RecordingRdmLink(const QString &name, CallLog *log) : m_name(name), m_log(log) {}

    int init_Device() override;
    void deinit_Device() override;
    bool send_Start_DMX_Message() override { return true; }
    bool send_Start_RDM_Message() override;
    bool send_Stop_RDM_Message() override;
    bool send_RDM_Message(RDM_Packet &, bool, const QList<qint64> &, int) override { return false; }
    bool recv_RDM_Message(RDM_Packet &) override { return false; }
    int recv_RDM_Brodcast_Response(RDM_Packet &, uint32_t &) override { return -1; }
    int send_And_Receive_RDM_Message(RDM_Packet &) override { return -1; }
    int sendArtAddress(qint64, quint16) override { return 0; }
    bool send_And_Receive_Discovery_Message(RDM_Packet &, uint8_t *) override { return false; }
    bool sendArtTodRequest(RDM_Packet &, const QString &, int) override { return false; }
    int getDeviceInitStatus() override { return m_init.load() ? 1 : 0; }
    bool isConnected() override { return true; }
    bool sendArtPoll() override { return false; }
    bool sendArtTodControl() override { return false; }
    int getInterfaceType() override { return 0; }

public slots:
    void abortOperations();

private:
    QString m_name;
    CallLog *m_log;
    std::atomic<bool> m_init{false};
};
