#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

#include "rdm/workers/RDM_LatestFirmwareLookup.h"
#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "hub/RDM_ConfigurationTimings.h"
#include "hub/RDM_ControllerTimings.h"
#include "rdm/discovery/RDM_DiscoveryTimings.h"
#include "utility/Main_PageNames.h"

class ConnectionSettings;
class RDM_Communication;
class RDM_Configuration;
class RDM_Discovery_Thread;
class RDM_ParametersVM;

// The RDM page controller: owns discovery and the configuration hub, wires them to
// the two transports, follows the page, the popup and both links, and starts and
// stops RDM per link. RDM is wanted while the page is RDM, SETTINGS_TEMPLATE or
// STAND_ALONE, or the connection settings popup is open.
//
// Lives on the GUI thread; its QML properties change there only.
class RDM_Controller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDiscoveryStarted READ isDiscoveryStarted WRITE onDiscoveryStarted NOTIFY isDiscoveryStartedChanged)
    Q_PROPERTY(QString ethernetStatus READ ethernetStatus NOTIFY ethStatusChanged)
public:
    // The process-wide controller, made on first use with both transports and
    // deleted when the application object goes (null after that).
    static RDM_Controller *instance();

    // The transports are not owned (the process-wide ones are never deleted); tests
    // pass their own transports, settings and timings. A transport that is a QObject
    // with an abortOperations() slot gets the controller's abort signal.
    RDM_Controller(RDM_Communication *usbComm, RDM_Communication *artnetComm, ConnectionSettings *settings,
                   const RDM_ControllerTimings &timings = RDM_ControllerTimings(),
                   const RDM_DiscoveryTimings &discoveryTimings = RDM_DiscoveryTimings(),
                   const RDM_ConfigurationTimings &configurationTimings = RDM_ConfigurationTimings(),
                   QObject *parent = nullptr, RDM_LatestFirmwareLookup latestFirmware = {});
    ~RDM_Controller() override;

    RDM_Configuration *getRDMConfiguration() const { return m_configuration; }
    RDM_Discovery_Thread *getDiscoveryThread() const { return m_discovery; }
    // The page's Art-Net transport (the firmware upload closes it while it uses its own).
    RDM_Communication *artNetTransport() const { return m_artnetComm; }
    RDM_ParametersVM *getParameterVM() const;

    bool isDiscoveryStarted() const { return m_isDiscoveryStarted; }
    QString ethernetStatus() const { return m_ethernetStatus; }
    bool isUsbRdmStarted() const { return m_usbRdmStarted; }
    bool isEthRdmStarted() const { return m_ethRdmStarted; }
    int currentPage() const { return m_currentPage; }
    int currentPopup() const { return m_currentPopup; }
    bool isRdmWanted() const;
    // Stop tasks of page changes still in the pool.
    int pendingStopTasks() const { return m_stopTasks.load(); }

    Q_INVOKABLE void notifyFixtureDiscoveryModeChange(bool flag);
    Q_INVOKABLE void notifyFixtureIdentifyModeChange(bool flag);
    Q_INVOKABLE void updateCurrentPage(int pageName);
    Q_INVOKABLE void updateCurrentPopup(int popupName);
    Q_INVOKABLE void update_USBConnectionState(bool isConnected, bool isUSBCalled);

    void startRDM_Protocol(bool isUSB);
    void stopRDM_Protocol(bool isUSB);
    void manageRDM();

public slots:
    void onDiscoveryRefresh();
    void onDiscoveryStarted(bool started);
    void ethernet_ReinitCalled();
    void setEthIndication(QString msg, int errorCode);
    void updateProtocolThread();

signals:
    void rdmPageEntered();
    void removeFixture(qlonglong devUID);
    void emitUpdateFixtureType(qlonglong devUID, Fixture_ConnectionType type);
    void emitStartedRDM();
    void emitStopedRDM(bool isUSB);
    void emitCurrentPage(Main_PageNames::Page page);
    void emitCurrentPopup(Main_PageNames::PopupName popupName);
    void emitFixtureDiscoveryModeChange(bool flag);
    void emitFixtureIdentifyModeChange(bool flag);
    void emitAddedNewFixtureToList(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth);
    void isDiscoveryStartedChanged();
    void ethStatusChanged();
    void emitDeviceConnectionState(bool usbflag, bool ethflag);
    void eth_abortOperations();
    void usb_abortOperations();
    void stopRDM(bool flag);

private slots:
    void onStopRequested(bool isUSB);

private:
    static bool isRdmPage(int page);
    void waitAfterAbort();
    // The cable is reported present but could not be opened or switched to RDM: the
    // start is tried again later (the presence poll reports the cable only once).
    void retryCableStartLater();

    bool m_usbInitStatus = false;
    bool m_ethInitStatus = false;
    bool m_usbDeviceConnected = false;
    bool m_ethDeviceConnected = false;
    bool m_usbConnected = false;
    // The cable's presence as last passed to the hub: each change is passed once.
    bool m_cablePresenceTold = false;
    bool m_usbRdmStarted = false;
    bool m_ethRdmStarted = false;
    bool m_identifyMode = false;
    bool m_isDiscoveryStarted = false;
    int m_currentPage = Main_PageNames::FIRMWARE;
    int m_lastPage = Main_PageNames::FIRMWARE;
    int m_currentPopup = Main_PageNames::NONE;
    RDM_Discovery_Thread *m_discovery = nullptr;
    RDM_Communication *m_usbComm = nullptr;
    RDM_Communication *m_artnetComm = nullptr;
    QString m_ethernetStatus;
    RDM_Configuration *m_configuration = nullptr;

    ConnectionSettings *m_settings;
    const RDM_ControllerTimings m_timings;
    // Per link (0 cable, 1 Art-Net): a stop is running (the GUI thread handles events
    // while it waits for the identify-off); a start came meanwhile; page-change stops
    // still on their way (they are dropped when RDM is wanted again on arrival).
    bool m_stopping[2] = {false, false};
    bool m_restartAfterStop[2] = {false, false};
    int m_pageStops[2] = {0, 0};
    // Stop requests that arrived while a stop was running; they run after it, in order.
    QList<bool> m_deferredStops;
    std::atomic<int> m_stopTasks{0};
    bool m_cableRetryPending = false;
    int m_cableRetriesLeft = 0;
};
