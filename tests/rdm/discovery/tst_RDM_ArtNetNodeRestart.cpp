// The RDM page's table, composed as the program composes it (the RDM controller, its
// discovery and configuration hub), while a simulated Art-Net node restarts: it answers
// nothing for a few polls, long enough for the user to be told, while a fixture behind
// it is swapped for another and another fixture's DMX address is set at the fixture;
// then it answers again, its own search of its line running a few cycles more. Without a
// refresh, the table comes to show what is behind the node now: the swapped-out fixture
// gone, the new one listed, the changed address read anew, the untouched fixture listed
// once; and the last word the user has of the node is that it answers again.
#include <QtTest>

#include <memory>
#include <mutex>

#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "SimArtNetRig.h"
#include "SimRig.h"
#include "communication/ConnectionSettings.h"

namespace tst_RDM_ArtNetNodeRestart {

constexpr int kListWait = 120000;
constexpr qint64 kSwappedOut = 0x545200000701LL;
constexpr qint64 kReaddressed = 0x545200000702LL;
constexpr qint64 kUntouched = 0x545200000703LL;
constexpr qint64 kSwappedIn = 0x545200000709LL;

class TestRDM_ArtNetNodeRestart : public QObject
{
    Q_OBJECT

    // How the table differs from `expected` (UID -> DMX address of the root); empty when
    // it lists exactly those fixtures, each once, with those addresses.
    static QString tableDiffers(const RDM_ParameterTableModel &table, const QMap<qint64, QString> &expected)
    {
        QStringList differences;
        if (table.rowCount() != expected.size())
            differences << QStringLiteral("%1 rows for %2 fixtures").arg(table.rowCount()).arg(expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const int row = table.getRowValueFromList(it.key(), 0);
            if (row < 0) {
                differences << QString::number(it.key(), 16) + QStringLiteral(" not listed");
                continue;
            }
            const QString address = table.cellText(row, RDM_Table_Parameters::ADDRESS_ID);
            if (address != it.value())
                differences << QStringLiteral("%1: DMX address %2, it holds %3")
                                   .arg(QString::number(it.key(), 16), address, it.value());
        }
        return differences.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void restartedNodeShowsWhatIsBehindItNow()
    {
        SimRig cable(0, RDM_USB_Timings{0, 0});
        SimArtNetRig artnet;
        SimArtNetNode &node = artnet.addNode(82, 3, 0, 0x5452, 0x701);
        // After its restart the node answers polls at once, its table empty while its own
        // search of its line runs.
        node.searchAfterRestart = 2;
        node.whileSearching = SimArtNetNode::SearchAnswer::EmptyTable;

        RDM_DiscoveryTimings discoveryTimings;
        discoveryTimings.firstCycleMs = 10;
        discoveryTimings.cableCycleMs = 500;
        discoveryTimings.artnetCycleMs = 500;
        RDM_ConfigurationTimings workerTimings;
        workerTimings.reader.retryIntervalMs = 200;
        workerTimings.poller.pollIntervalMs = 60000;
        workerTimings.poller.newFixtureWindowMs = 60000;
        RDM_ControllerTimings controllerTimings;
        controllerTimings.stopPauseMs = 1;
        controllerTimings.identifyOffWaitMs = 3000;
        RDM_Controller controller(cable.rdm.get(), artnet.transport.get(), artnet.settings.get(), controllerTimings,
                                  discoveryTimings, workerTimings);
        RDM_Configuration *hub = controller.getRDMConfiguration();
        const RDM_ParameterTableModel &table = *hub->getParameterVM()->parametersTableModel();
        artnet.settings->set_USBSTS(false); // the cable is present, with nothing on it
        QSignalSpy told(hub, &RDM_Configuration::artNetNodeSilence);
        controller.updateCurrentPage(Main_PageNames::RDM);

        QTRY_COMPARE_WITH_TIMEOUT(
            tableDiffers(table, {{kSwappedOut, "1"}, {kReaddressed, "1"}, {kUntouched, "1"}}), QString(), kListWait);

        // The node goes quiet; the user hears of it.
        node.addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), kListWait);
        QVERIFY(told.last().at(0).toString().contains(QStringLiteral("does not answer")));
        // Meanwhile, behind it: one fixture swapped for another, one given another address.
        {
            SimRdmBus &line = *node.port(0).bus;
            std::lock_guard<std::recursive_mutex> lock(line.mutex());
            line.remove(kSwappedOut);
            line.add(kSwappedIn);
            line.find(kReaddressed)->device().dmxAddress = 100;
        }
        node.restart();
        node.clearFaults();

        QTRY_COMPARE_WITH_TIMEOUT(
            tableDiffers(table, {{kReaddressed, "100"}, {kUntouched, "1"}, {kSwappedIn, "1"}}), QString(), kListWait);
        QVERIFY(told.last().at(0).toString().contains(QStringLiteral("answers again")));

        controller.updateCurrentPage(Main_PageNames::GDTF);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isEthRdmStarted(), 10000);
    }
};

} // namespace tst_RDM_ArtNetNodeRestart

using tst_RDM_ArtNetNodeRestart::TestRDM_ArtNetNodeRestart;
QTEST_MAIN(TestRDM_ArtNetNodeRestart)
#include "tst_RDM_ArtNetNodeRestart.moc"
