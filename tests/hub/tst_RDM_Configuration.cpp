#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

#include "PollerRecorder.h"
#include "RdmRecordBuilder.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "rdm/records/RDM_Pid.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "FakeRdmFixture.h"
#include "ScriptedRdmTransport.h"
#include "utility/DocumentsFolder.h"

// The configuration hub as far as the RDM workers go: what it creates, what it
// relays, and the identify-off hand-over of an aborting transport.
class TestRDM_Configuration : public QObject
{
    Q_OBJECT
private:
    static RDM_ConfigurationTimings quiet()
    {
        RDM_ConfigurationTimings t;
        t.poller.pollIntervalMs = 60000;
        t.poller.newFixtureWindowMs = 60000;
        return t;
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void workersCreatedWithBothTransports()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        QVERIFY(hub.parameterReader());
        QVERIFY(hub.parameterSetter());
        QVERIFY(hub.parameterPoller());
        QVERIFY(hub.getParameterVM());
        QCOMPARE(hub.getParameterVM()->parent(), &hub);
        QCOMPARE(hub.getUSBCommunication(), &usb);
        QCOMPARE(hub.getETHCommunication(), &artnet);
        QVERIFY(hub.parameterReader()->thread() != QThread::currentThread());
        QVERIFY(hub.parameterSetter()->thread() != QThread::currentThread());
        QVERIFY(QThreadPool::globalInstance()->maxThreadCount() >= 4);
    }

    // A record from the reader reaches the poller on its own thread; a removal
    // reaches it too.
    void recordAndRemovalReachThePoller()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        QSignalSpy relayed(&hub, &RDM_Configuration::emitNewFixtureParameters);
        const qint64 uid = 0x545200000042LL;
        emit hub.parameterReader()->emitNewFixtureParameters(PollerRecorder::fixture(uid, 0, USB_CABLE));
        QTRY_COMPARE(relayed.size(), 1);
        QTRY_VERIFY(hub.parameterPoller()->registeredSubDevices().contains(uid));
        QSignalSpy removed(&hub, &RDM_Configuration::emitExistingFixtureRemoved);
        emit hub.parameterReader()->removeExistingFixture(uid, 0);
        QTRY_COMPARE(removed.size(), 1);
        QTRY_VERIFY(!hub.parameterPoller()->registeredSubDevices().contains(uid));
    }

    void supportedParametersPerModel()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        QVERIFY(hub.getSupportedParametersOfModel(QStringLiteral("Unknown")).isEmpty());
        emit hub.parameterReader()->emitSupportedFixtureParametersOfModel(QStringLiteral("Spot"),
                                                                           {QStringLiteral("8000"), QStringLiteral("DC_OUTPUT_1")});
        QTRY_COMPARE(hub.getSupportedParametersOfModel(QStringLiteral("Spot")).size(), 2);
        hub.onSupportedFixtureParametersOfModelReceived(QStringLiteral("Spot"), {QStringLiteral("82")});
        QCOMPARE(hub.getSupportedParametersOfModel(QStringLiteral("Spot")), QStringList{QStringLiteral("82")});
    }

    void relaysOfThePageController()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        QSignalSpy identify(&hub, &RDM_Configuration::emitFixtureIdentifyMode);
        hub.onFixtureIdentifyModeChanged(true);
        hub.onFixtureIdentifyModeChanged(true);
        QCOMPARE(identify.size(), 1);
        QTRY_VERIFY(hub.parameterSetter()->isIdentifyEnabled());

        QSignalSpy aborts(&hub, &RDM_Configuration::abortOperations);
        hub.onUSBAbortOperations();
        hub.onETHAbortOperations();
        QCOMPARE(aborts.size(), 2);
        QCOMPARE(aborts.at(0).at(0).toBool(), true);
        QCOMPARE(aborts.at(1).at(0).toBool(), false);

        emit hub.emitUpdateCurrentPage(Main_PageNames::STAND_ALONE);
        QCOMPARE(hub.parameterPoller()->currentPage(), Main_PageNames::STAND_ALONE);
        emit hub.emitUpdateCurrentPopup(Main_PageNames::CONNECTION_SETTINGS);
        QCOMPARE(hub.parameterPoller()->currentPopup(), Main_PageNames::CONNECTION_SETTINGS);

        QSignalSpy removal(&hub, &RDM_Configuration::removeFixture);
        emit hub.parameterSetter()->removeFixture(0x1234);
        QCOMPARE(removal.size(), 1);

        QSignalSpy started(&hub, &RDM_Configuration::emitRDMStarted);
        QSignalSpy stopped(&hub, &RDM_Configuration::emitRDMStopped);
        hub.onRDMStarted();
        hub.onRDMStopped(true);
        QCOMPARE(started.size(), 1);
        QCOMPARE(stopped.first().at(0).toBool(), true);

        QSignalSpy detected(&hub, &RDM_Configuration::emitNewFixtureDetected);
        ETH_Packet node;
        node.IP = QStringLiteral("10.0.0.1");
        hub.onNewFixtureDetected(0x545200000001LL, ETHERNET_ARTNET, node);
        QCOMPARE(detected.size(), 1);
        QCOMPARE(detected.first().at(2).value<ETH_Packet>(), node);
    }

    // The filter panel's choices reach the page's filter groups and its proxy.
    void filterChoices()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_ParametersVM *vm = hub.getParameterVM();
        vm->onNewFixtureParametersReceived(
            RdmRecordBuilder(0x545200000001LL).connection(QStringLiteral("Orbanis Cable"), USB_CABLE));
        vm->onNewFixtureParametersReceived(
            RdmRecordBuilder(0x545200000002LL).connection(QStringLiteral("Art-Net"), ETHERNET_ARTNET));
        RDM_ParameterSortFilter *proxy = vm->parameterTableSortFilterProxyModel();
        QCOMPARE(proxy->rowCount(), 2);
        QSignalSpy selectedAll(vm, &RDM_ParametersVM::isConnectionSelectedAllChanged);
        hub.filterRow(0, QStringLiteral("Ethernet"), true);
        QCOMPARE(proxy->rowCount(), 1);
        QVERIFY(vm->checkSelection(0, QStringLiteral("Ethernet")));
        QVERIFY(!vm->isConnectionSelectedAll());
        hub.filterRow(0, QStringLiteral("Tovrek Orbanis Cable"), true, false);
        QVERIFY(vm->isConnectionSelectedAll());
        QCOMPARE(proxy->rowCount(), 2);
        hub.filterRow(0, QStringLiteral("Ethernet"), false);
        QCOMPARE(proxy->rowCount(), 1);
        // A value no fixture has is no choice.
        hub.filterRow(0, QStringLiteral("Nowhere"), true);
        QCOMPARE(vm->filterMap().value(QStringLiteral("Connection")).selectedValues,
                 QStringList{QStringLiteral("Tovrek Orbanis Cable")});
        QVERIFY(selectedAll.size() >= 3);
        hub.clearFilter();
        QVERIFY(vm->filterMap().value(QStringLiteral("Connection")).selectedValues.isEmpty());
        QCOMPARE(proxy->rowCount(), 2);
    }

    // The selection table's side of the wiring: a reader record reaches the view model
    // and then the selection table on the GUI thread; a removal follows the same road;
    // the table's edits leave through the hub's one signal, once each.
    void selectionTableWiring()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_SelectTableModel *table = hub.selectTableModel();
        QVERIFY(table);
        QCOMPARE(hub.stSelectModelSortFilter()->sourceModel(), table);
        QCOMPARE(hub.stSelectModelSortFilter()->pageName(), QStringLiteral("STANDALONE_PAGE"));
        QCOMPARE(hub.stSelectViewTableSelectionModel()->model(), hub.stSelectModelSortFilter());
        QList<QString> order;
        QThread *tableThread = nullptr;
        connect(hub.getParameterVM()->parametersTableModel(), &QAbstractItemModel::rowsInserted, this,
                [&] { order.append(QStringLiteral("vm")); });
        connect(table, &QAbstractItemModel::rowsInserted, this, [&] {
            order.append(QStringLiteral("select"));
            tableThread = QThread::currentThread();
        });
        const qint64 uid = 0x545200000077LL;
        RDM_ConfigParameters r = RdmRecordBuilder(uid).connection(QStringLiteral("Orbanis Cable"), USB_CABLE);
        r.isMakerFixture = 1;
        for (CellFlags *bit : {&r.manualModeSupported, &r.capturePresetSupported, &r.presetPlaybackSupported,
                               &r.presetFlags, &r.standAloneMode.flags, &r.dmxLostModeAgain.flags})
            bit->setValid(true);
        emit hub.parameterReader()->emitNewFixtureParameters(r);
        QTRY_COMPARE(table->rowCount(), 1);
        QCOMPARE(order, (QList<QString>{QStringLiteral("vm"), QStringLiteral("select")}));
        QCOMPARE(tableThread, QThread::currentThread());

        QSignalSpy edits(&hub, &RDM_Configuration::setRDMParameter);
        table->valueChanged(0, RDM_Table_Parameters::SELECT_FIXTURE_ID_ID, 12);
        QCOMPARE(edits.size(), 0);  // queued
        QTRY_COMPARE(edits.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(edits.size(), 1);

        // The setter's change record comes back to the table.
        ModifiedFixture back;
        back.devUID = uid;
        SetRDMParameter id;
        id.pid = RDM_Pid::held(RDM_Pid::FIXTURE_ID);
        id.data[1] = 12;
        id.length = 2;
        back.modifiedParameters[0].append(id);
        emit hub.parameterSetter()->sendModifiedFixture(back);
        QTRY_COMPARE(table->data(table->index(0, 5), 1).toInt(), 12);

        emit hub.parameterReader()->removeExistingFixture(uid, 0);
        QTRY_COMPARE(table->rowCount(), 0);
    }

    // The template list's ten-second check re-lists the shows folder too, and the show
    // list hands the timer back to the template table: a show saved meanwhile appears,
    // one gone leaves, and the check keeps running.
    void templateCheckRelistsShows()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_FixtureTemplateModel *templates = hub.templateTableModel();
        RDM_SelectTableModel *table = hub.selectTableModel();
        QVERIFY(QDir().mkpath(DocumentsFolder::showsFolderPath()));
        const QString show = DocumentsFolder::showsFolderPath() + QStringLiteral("/Late.StandAloneShow");
        QFile file(show);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!table->getLists().contains(QStringLiteral("Late")));
        templates->checkForTemplatesListAndUpdate();
        QVERIFY(table->getLists().contains(QStringLiteral("Late")));
        QVERIFY(templates->templateTimerActive());
        QVERIFY(QFile::remove(show));
        templates->checkForTemplatesListAndUpdate();
        QVERIFY(!table->getLists().contains(QStringLiteral("Late")));
        QVERIFY(templates->templateTimerActive());
    }

    // The filter choice over the RDM page's groups and the selection table's groups.
    void filterOverBothTables()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_ParametersVM *vm = hub.getParameterVM();
        RDM_SelectTableModel *table = hub.selectTableModel();
        vm->onNewFixtureParametersReceived(
            RdmRecordBuilder(0x545200000002LL).connection(QStringLiteral("Art-Net"), ETHERNET_ARTNET));
        RDM_ConfigParameters r = RdmRecordBuilder(0x545200000001LL).connection(QStringLiteral("Orbanis Cable"), USB_CABLE);
        r.isMakerFixture = 1;
        for (CellFlags *bit : {&r.manualModeSupported, &r.capturePresetSupported, &r.presetPlaybackSupported,
                               &r.presetFlags, &r.standAloneMode.flags, &r.dmxLostModeAgain.flags})
            bit->setValid(true);
        table->onNewFixtureParametersReceived(r);
        table->onNewFixtureParametersReceived(RDM_ConfigParameters(RdmRecordBuilder(0x545200000003LL)));
        QItemSelectionModel *selection = hub.stSelectViewTableSelectionModel();
        RDM_ParameterSortFilter *proxy = hub.stSelectModelSortFilter();
        selection->select(proxy->mapFromSource(table->index(0, 2)), QItemSelectionModel::Select);
        QVERIFY(selection->hasSelection());

        // Only the page's map offers "Ethernet": only it takes the choice.
        QSignalSpy tableFlag(table, &RDM_SelectTableModel::isConnectionSelectedAllChanged);
        hub.filterRow(0, QStringLiteral("Ethernet"), true);
        QVERIFY(!selection->hasSelection());
        QVERIFY(vm->checkSelection(0, QStringLiteral("Ethernet")));
        QVERIFY(!table->checkSelection(0, QStringLiteral("Ethernet")));
        QCOMPARE(tableFlag.size(), 0);

        // A value only the selection table offers filters its proxy.
        hub.filterRow(0, QStringLiteral("Tovrek Orbanis Cable"), true);
        QVERIFY(table->checkSelection(0, QStringLiteral("Tovrek Orbanis Cable")));
        QVERIFY(table->isConnectionSelectedAll());
        QCOMPARE(tableFlag.size(), 1);
        QCOMPARE(hub.stSelectModelSortFilter()->rowCount(), 1);

        // No such group: the selections are cleared and nothing else changes.
        selection->select(proxy->mapFromSource(table->index(0, 2)), QItemSelectionModel::Select);
        hub.filterRow(5, QStringLiteral("x"), true);
        QVERIFY(!selection->hasSelection());

        hub.clearFilter();
        QVERIFY(!vm->checkSelection(0, QStringLiteral("Ethernet")));
        QVERIFY(!table->checkSelection(0, QStringLiteral("Tovrek Orbanis Cable")));
        QCOMPARE(tableFlag.size(), 3);  // through filterRow, then the clear's own
        // Nothing ticked anywhere: nothing to announce.
        QSignalSpy pageFlag(vm, &RDM_ParametersVM::isConnectionSelectedAllChanged);
        hub.clearFilter();
        QCOMPARE(pageFlag.size() + tableFlag.size(), 3);
    }

    // A group re-applied without a value (the selection table's refresh): every proxy
    // whose map has values of the group filters again; no ticked value and no
    // selection changes.
    void filterRefreshKeepsTicksAndSelections()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_SelectTableModel *table = hub.selectTableModel();
        const QStringList makers{QStringLiteral("Tovrek"), QStringLiteral("Other")};
        for (int n = 0; n < makers.size(); ++n) {
            RDM_ConfigParameters r = RdmRecordBuilder(0x545200000010LL + n)
                                         .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                         .manufacturer(makers.at(n));
            r.isMakerFixture = 1;
            for (CellFlags *bit : {&r.manualModeSupported, &r.capturePresetSupported, &r.presetPlaybackSupported,
                                   &r.presetFlags, &r.standAloneMode.flags, &r.dmxLostModeAgain.flags})
                bit->setValid(true);
            table->onNewFixtureParametersReceived(r);
        }
        RDM_ParameterSortFilter *proxy = hub.stSelectModelSortFilter();
        QCOMPARE(proxy->rowCount(), 2);
        table->filterGroup(1).selectedValues = {QStringLiteral("Tovrek")};
        QItemSelectionModel *selection = hub.stSelectViewTableSelectionModel();
        selection->select(proxy->mapFromSource(table->index(0, 2)), QItemSelectionModel::Select);
        QCOMPARE(proxy->rowCount(), 2);  // not applied yet

        hub.filterRow(1, QString(), false, false);
        QCOMPARE(proxy->rowCount(), 1);
        QCOMPARE(table->filterGroup(1).selectedValues, QStringList{QStringLiteral("Tovrek")});
        QVERIFY(selection->hasSelection());
    }

    // The selection table, filtered by label, while a selected fixture changes its label
    // by itself (its change record comes from the poller): its row leaves the view, and
    // with it the selection. Its cell no longer shows as selected, and the next edit of a
    // label the user sees selected reaches that fixture only, not the one that left.
    void aSelectedRowFilteredAwayLeavesTheSelection()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_SelectTableModel *table = hub.selectTableModel();
        RDM_ParameterSortFilter *proxy = hub.stSelectModelSortFilter();
        QItemSelectionModel *selection = hub.stSelectViewTableSelectionModel();
        constexpr qint64 kFront1 = 0x545200000031LL;
        constexpr qint64 kFront2 = 0x545200000032LL;
        constexpr qint64 kBack = 0x545200000033LL;
        const QList<std::pair<qint64, QString>> rig{
            {kBack, QStringLiteral("Back 1")}, {kFront2, QStringLiteral("Front 2")}, {kFront1, QStringLiteral("Front 1")}};
        for (const auto &[uid, label] : rig) {
            RDM_ConfigParameters r = RdmRecordBuilder(uid)
                                         .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                         .text(RDM_Table_Parameters::LABEL_ID, label);
            r.isMakerFixture = 1;
            for (CellFlags *bit : {&r.manualModeSupported, &r.capturePresetSupported, &r.presetPlaybackSupported,
                                   &r.presetFlags, &r.standAloneMode.flags, &r.dmxLostModeAgain.flags})
                bit->setValid(true);
            table->onNewFixtureParametersReceived(r);
        }
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->labelList().size(), 3);
        hub.filterRow(3, QStringLiteral("Front 1"), true);
        hub.filterRow(3, QStringLiteral("Front 2"), true);
        QCOMPARE(proxy->rowCount(), 2);
        // The user selects both label cells the view shows.
        constexpr int kLabel = RDM_Table_Parameters::SELECT_LABEL_ID;
        const QModelIndex shownLabel = proxy->index(0, proxy->getProxyModelColumn(kLabel));
        selection->select(QItemSelection(shownLabel, proxy->index(1, shownLabel.column())),
                          QItemSelectionModel::ClearAndSelect);
        const int front1 = table->getRowValueFromList(kFront1);
        const int front2 = table->getRowValueFromList(kFront2);
        auto selected = [table](int row) {
            return table->data(table->index(row, kLabel), RDM_SelectTableModel::SelectionRole).toBool();
        };
        QVERIFY(selected(front1) && selected(front2));

        ModifiedFixture renamed;
        renamed.devUID = kFront2;
        renamed.hasChanges = 1;
        SetRDMParameter label;
        label.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const QByteArray back("Back 2");
        std::copy(back.cbegin(), back.cend(), label.data.begin());
        label.length = quint8(back.size());
        renamed.modifiedParameters[0].append(label);
        table->onModifiedParametersReceived(renamed);
        QCOMPARE(table->data(table->index(front2, kLabel), 1).toString(), QStringLiteral("Back 2"));
        QCOMPARE(proxy->rowCount(), 1);
        QVERIFY(!selected(front2));
        QVERIFY(selected(front1));

        QSignalSpy edits(table, &RDM_SelectTableModel::setRDMParameter);
        table->valueChanged(front1, kLabel, QStringLiteral("Front X"));
        QCOMPARE(edits.size(), 1);
        const SetRDMParameter request = edits.first().first().value<SetRDMParameter>();
        QCOMPARE(request.deviceList.keys(), QList<qint64>{kFront1});
    }

    // The hub's wiring rows with an observable arrival, as one table: each sender's
    // signal, emitted once on the GUI thread, arrives once, on the GUI thread, and
    // before the emit returns (Direct) or only after the event loop ran (Queued).
    void wiringTable()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_Parameters_Get *reader = hub.parameterReader();
        RDM_ParametersSet *setter = hub.parameterSetter();
        RDM_ParametersPoll *poller = hub.parameterPoller();
        RDM_ParametersVM *vm = hub.getParameterVM();
        RDM_SelectTableModel *table = hub.selectTableModel();
        const qint64 uid = 0x545200000088LL;
        RDM_ConfigParameters shown = RdmRecordBuilder(uid).connection(QStringLiteral("Orbanis Cable"), USB_CABLE);
        shown.isMakerFixture = 1;
        for (CellFlags *bit : {&shown.manualModeSupported, &shown.capturePresetSupported, &shown.presetPlaybackSupported,
                               &shown.presetFlags, &shown.standAloneMode.flags, &shown.dmxLostModeAgain.flags})
            bit->setValid(true);
        ModifiedFixture label;
        label.devUID = uid;
        SetRDMParameter named;
        named.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        named.data[0] = 'Q';
        named.length = 1;
        label.modifiedParameters[0].append(named);

        struct Row
        {
            const char *name;
            bool direct;
            std::function<void()> emitIt;
            // Connects the observer of the arrival; it is called once per arrival.
            std::function<QMetaObject::Connection(std::function<void()>)> observe;
        };
        auto onHub = [&hub](auto signal) {
            return [&hub, signal](std::function<void()> seen) { return QObject::connect(&hub, signal, &hub, seen); };
        };
        auto onTable = [table](auto signal) {
            return [table, signal](std::function<void()> seen) { return QObject::connect(table, signal, table, seen); };
        };
        const QList<Row> rows = {
            {"1 reader removeExistingFixture -> hub", false, [&] { emit reader->removeExistingFixture(uid + 1, 0); },
             onHub(&RDM_Configuration::emitExistingFixtureRemoved)},
            {"7 reader emitNewFixtureParameters -> hub", false,
             [&] { emit reader->emitNewFixtureParameters(RdmRecordBuilder(uid + 2)); },
             onHub(&RDM_Configuration::emitNewFixtureParameters)},
            {"10 reader emitUpdateFixtureType -> hub", true, [&] { emit reader->emitUpdateFixtureType(uid, USB_CABLE); },
             onHub(&RDM_Configuration::emitUpdateFixtureType)},
            {"11 reader emitDiscoveryStarted -> hub", true, [&] { emit reader->emitDiscoveryStarted(true); },
             onHub(&RDM_Configuration::emitDiscoveryStarted)},
            {"14 view model setRDMParameter -> hub", true, [&] { emit vm->setRDMParameter(named); },
             onHub(&RDM_Configuration::setRDMParameter)},
            {"17 view model emitDiscoveryStarted -> hub", true, [&] { emit vm->emitDiscoveryStarted(false); },
             onHub(&RDM_Configuration::emitDiscoveryStarted)},
            {"24 setter removeFixture -> hub", true, [&] { emit setter->removeFixture(uid); },
             onHub(&RDM_Configuration::removeFixture)},
            {"53 hub emitNewFixtureParameters -> table", false, [&] { emit hub.emitNewFixtureParameters(shown); },
             onTable(&QAbstractItemModel::rowsInserted)},
            {"56 table setRDMParameter -> hub", false, [&] { emit table->setRDMParameter(named); },
             onHub(&RDM_Configuration::setRDMParameter)},
            {"57 setter sendModifiedFixture -> table", false, [&] { emit setter->sendModifiedFixture(label); },
             onTable(&QAbstractItemModel::dataChanged)},
            {"58 poller sendModifiedFixture -> table", false, [&] { emit poller->sendModifiedFixture(label); },
             onTable(&QAbstractItemModel::dataChanged)},
            {"54 table emitRemoveAllFixture -> table", true, [&] { emit table->emitRemoveAllFixture(); },
             onTable(&QAbstractItemModel::rowsRemoved)},
            {"55 hub emitExistingFixtureRemoved -> table", false, [&] { emit hub.emitExistingFixtureRemoved(uid, 0); },
             onTable(&QAbstractItemModel::rowsRemoved)},
        };
        for (const Row &row : rows) {
            if (QByteArray(row.name).startsWith("55")) {  // the row to remove is back first
                table->onNewFixtureParametersReceived(shown);
                QCOMPARE(table->rowCount(), 1);
            }
            int arrivals = 0;
            QThread *thread = nullptr;
            const QMetaObject::Connection seen = row.observe([&] {
                ++arrivals;
                thread = QThread::currentThread();
            });
            row.emitIt();
            QVERIFY2(arrivals == (row.direct ? 1 : 0), row.name);
            QVERIFY2(QTest::qWaitFor([&] { return arrivals >= 1; }, 5000), row.name);
            QTest::qWait(20);
            QVERIFY2(arrivals == 1, row.name);
            QVERIFY2(thread == QThread::currentThread(), row.name);
            QObject::disconnect(seen);
        }
    }

    // After the window is gone the poller is deleted; a late poll request is dropped.
    void forceKillAppThenPolling()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        hub.forceKillApp();
        QVERIFY(!hub.parameterPoller());
        hub.forceKillApp();
        hub.startPolling(true);
        emit hub.emitRDMStarted();
        QCoreApplication::processEvents();
    }

    // The window closes while a poll pass is in an exchange whose answer comes through
    // the GUI thread, as the Art-Net replies do: the GUI thread keeps handling events
    // while the pass ends, so the exchange gets its answer instead of waiting out its
    // time-out with the window frozen.
    void forceKillAppKeepsHandlingEventsWhileThePassEnds()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        const qint64 uid = 0x545200000043LL;
        emit hub.parameterReader()->emitNewFixtureParameters(PollerRecorder::fixture(uid, 0, USB_CABLE));
        QTRY_VERIFY(hub.parameterPoller()->registeredSubDevices().contains(uid));
        auto inExchange = std::make_shared<std::atomic<bool>>(false);
        auto closing = std::make_shared<std::atomic<bool>>(false);
        auto answered = std::make_shared<std::atomic<bool>>(false);
        usb.setBeforeExchange([&hub, inExchange, closing, answered](int, const ScriptedRdmTransport::Request &) {
            if (inExchange->exchange(true))
                return;
            // The link's own time-out, generous: only a GUI thread that does not come
            // back reaches it.
            const QDeadlineTimer timeOut(30000);
            while (!closing->load() && !timeOut.hasExpired())
                QThread::msleep(1);
            // The answer comes in once the window is closing.
            auto delivered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(&hub, [delivered] { delivered->store(true); }, Qt::QueuedConnection);
            while (!delivered->load() && !timeOut.hasExpired())
                QThread::msleep(1);
            answered->store(delivered->load());
        });
        emit hub.emitRDMStarted();
        QTRY_VERIFY(hub.parameterPoller()->isStarted());
        hub.startPolling(true);
        QTRY_VERIFY_WITH_TIMEOUT(inExchange->load(), 30000);
        closing->store(true);
        hub.forceKillApp();
        QVERIFY(!hub.parameterPoller());
        QVERIFY(answered->load());
        usb.setBeforeExchange({});
    }

    // The hub drops what its workers took from a fixture's queue when the fixture leaves:
    // one that comes back (switched off, say) has a queue of its own, and its answer to a
    // SET that equals an answer taken before it left, sent again as its last message
    // because the first sending got lost, is that SET's answer.
    void aFixtureThatLeftAnswersAnew()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        constexpr qint64 kUid = 0x545200000b01LL;
        FakeRdmFixture fixture(kUid);
        fixture.setReply(0, RDM_Pid::LAMP_STATE, QByteArray(1, 1));
        fixture.deferSet(0, RDM_Pid::LAMP_STATE, FakeRdmFixture::Deferred::Ack, 1);
        usb.addFixture(&fixture);
        // The second wait's first ask reaches the fixture, which hands out its answer; the
        // answer is lost.
        auto asks = std::make_shared<std::atomic<int>>(0);
        usb.setBeforeExchange([&usb, asks](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid == RDM_Pid::QUEUED_MESSAGE && (*asks)++ == 1)
                usb.loseNextAnswers(1);
        });
        RDM_ConfigurationTimings timings = quiet();
        timings.setter.deferred.askGapMs = 0;
        timings.setter.deferred.ackTimerCapMs = 0;
        RDM_Configuration hub(&usb, &artnet, nullptr, timings);
        QList<ModifiedFixture> records;
        QObject receiver;
        connect(hub.parameterSetter(), &RDM_ParametersSet::sendModifiedFixture, &receiver,
                [&records](ModifiedFixture record) { records.append(record); }, Qt::QueuedConnection);
        SetRDMParameter lampOn;
        lampOn.pid = RDM_Pid::held(RDM_Pid::LAMP_STATE);
        lampOn.data[0] = 1;
        lampOn.length = 1;
        lampOn.addTarget(kUid, 0, USB_CABLE);

        hub.onSetRDMParameter(lampOn);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 20000);
        QCOMPARE(records.last().modifiedParameters.value(0).value(0).nack, 0);
        hub.onExistingFixtureDisconnected(kUid, 0);
        fixture.deferSet(0, RDM_Pid::LAMP_STATE, FakeRdmFixture::Deferred::Ack, 1);
        hub.onSetRDMParameter(lampOn);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 2, 20000);
        QCOMPARE(records.last().modifiedParameters.value(0).value(0).nack, 0);
        QVERIFY(asks->load() >= 3);
        usb.setBeforeExchange({});
        usb.removeFixture(&fixture);
    }

    // An identify switch that some fixtures did not take reaches the page with those
    // fixtures named as the table shows them and why; one all fixtures took says
    // nothing. RDM stopping before the identify-off went out names the whole selection.
    void identifyNotTakenNamesTheFixtures()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        constexpr qint64 kTaking = 0x545200000a01LL;
        constexpr qint64 kSilent = 0x545200000a02LL;
        constexpr qint64 kRefusing = 0x545200000a03LL;
        FakeRdmFixture taking(kTaking);
        FakeRdmFixture silent(kSilent);
        FakeRdmFixture refusing(kRefusing);
        taking.setReply(0, RDM_Pid::IDENTIFY_DEVICE, {});
        silent.setSilent(0, RDM_Pid::IDENTIFY_DEVICE);
        refusing.addSubDevice(2);
        refusing.setReply(0, RDM_Pid::IDENTIFY_DEVICE, {});
        refusing.setNack(2, RDM_Pid::IDENTIFY_DEVICE, RDM_Pid::NR_DATA_OUT_OF_RANGE);
        for (FakeRdmFixture *fixture : {&taking, &silent, &refusing})
            usb.addFixture(fixture);

        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        RDM_ParametersVM *vm = hub.getParameterVM();
        vm->onNewFixtureParametersReceived(
            RdmRecordBuilder(kRefusing, 2).text(RDM_Table_Parameters::LABEL_ID, QStringLiteral("Truss 2 left")));
        vm->onNewFixtureParametersReceived(
            RdmRecordBuilder(kTaking).text(RDM_Table_Parameters::LABEL_ID, QStringLiteral("Front wash")));
        SetRDMParameter select;
        select.pid = RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE);
        select.data[0] = 1;
        select.length = 1;
        select.addTarget(kTaking, 0, USB_CABLE);
        select.addTarget(kSilent, 0, USB_CABLE);
        select.addTarget(kRefusing, 2, USB_CABLE);
        hub.onSetRDMParameter(select);

        QSignalSpy notTaken(&hub, &RDM_Configuration::identifyNotTaken);
        auto lines = [&] {
            const QList<QVariant> report = notTaken.takeFirst();
            QStringList out{QStringLiteral("%1 of %2").arg(report.at(0).toBool() ? "on" : "off").arg(report.at(1).toInt())};
            for (const QVariant &entry : report.at(2).toList()) {
                const QVariantMap m = entry.toMap();
                out << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(m.value("label").toString(), m.value("uid").toString())
                           .arg(m.value("subDevice").toInt())
                           .arg(m.value("reason").toInt())
                           .arg(m.value("nackReason").toInt());
            }
            return out;
        };
        hub.onFixtureIdentifyModeChanged(true);
        QTRY_COMPARE_WITH_TIMEOUT(notTaken.size(), 1, 20000);
        QCOMPARE(lines(), (QStringList{"on of 3", "|0x545200000a02|0|1|0", "Truss 2 left|0x545200000a03|2|0|6"}));

        // RDM stops while identify is on and its switch-off has not gone out.
        hub.reportIdentifyOffUnconfirmed();
        QCOMPARE(notTaken.size(), 1);
        QCOMPARE(lines(), (QStringList{"off of 3", "Front wash|0x545200000a01|0|3|0", "|0x545200000a02|0|3|0",
                                       "Truss 2 left|0x545200000a03|2|3|0"}));

        // All take it: nothing to report, and once off no stop leaves a fixture flashing.
        silent.setReply(0, RDM_Pid::IDENTIFY_DEVICE, {});
        refusing.setReply(2, RDM_Pid::IDENTIFY_DEVICE, {});
        hub.onFixtureIdentifyModeChanged(false);
        // The switch has run on the setter's thread, and its report has been delivered.
        QMetaObject::invokeMethod(hub.parameterSetter(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QCOMPARE(notTaken.size(), 0);
        hub.reportIdentifyOffUnconfirmed();
        QCOMPARE(notTaken.size(), 0);
        for (FakeRdmFixture *fixture : {&taking, &silent, &refusing})
            usb.removeFixture(fixture);
    }

    // On, off and on again before any report came back: the report of the first
    // switch-on still names the fixture, but is marked stale so that it does not turn
    // off the highlight of the newer switch-on; the newest switch's report is not.
    void aStaleIdentifyReportIsMarked()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        constexpr qint64 kRefusing = 0x545200000a03LL;
        FakeRdmFixture refusing(kRefusing);
        refusing.setNack(0, RDM_Pid::IDENTIFY_DEVICE, RDM_Pid::NR_DATA_OUT_OF_RANGE);
        usb.addFixture(&refusing);

        RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
        SetRDMParameter select;
        select.pid = RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE);
        select.data[0] = 1;
        select.length = 1;
        select.addTarget(kRefusing, 0, USB_CABLE);
        hub.onSetRDMParameter(select);

        QSignalSpy notTaken(&hub, &RDM_Configuration::identifyNotTaken);
        // No event is handled between the three: every report arrives after all were asked.
        for (bool on : {true, false, true})
            hub.onFixtureIdentifyModeChanged(on);
        QTRY_COMPARE_WITH_TIMEOUT(notTaken.size(), 3, 20000);
        QStringList reports;
        for (const QList<QVariant> &report : std::as_const(notTaken))
            reports << QStringLiteral("%1 missed %2 stale %3")
                           .arg(report.at(0).toBool() ? "on" : "off")
                           .arg(report.at(2).toList().size())
                           .arg(report.at(3).toBool() ? "yes" : "no");
        QCOMPARE(reports, (QStringList{"on missed 1 stale yes", "off missed 1 stale yes", "on missed 1 stale no"}));

        // A single switch handled at its own pace is current again.
        notTaken.clear();
        hub.onFixtureIdentifyModeChanged(false);
        QTRY_COMPARE_WITH_TIMEOUT(notTaken.size(), 1, 20000);
        QCOMPARE(notTaken.at(0).at(3).toBool(), false);
        usb.removeFixture(&refusing);
    }

    // An aborting transport's identify-off runs on the setter's thread and its
    // follow-up after it; the hook goes with the hub.
    void identifyOffHandedToTheSetter()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        QThread *setterThread = nullptr;
        {
            RDM_Configuration hub(&usb, &artnet, nullptr, quiet());
            setterThread = hub.parameterSetter()->workerThread();
            std::atomic<QThread *> ranOn{nullptr};
            QVERIFY(usb.identifyOff().switchIdentifyOffThen([&] { ranOn = QThread::currentThread(); }));
            QTRY_VERIFY(ranOn.load() != nullptr);
            QCOMPARE(ranOn.load(), setterThread);
            QTRY_COMPARE(hub.pendingIdentifyOff(), 0);
        }
        bool ran = false;
        QVERIFY(!usb.identifyOff().switchIdentifyOffThen([&] { ran = true; }));
        QVERIFY(!ran);
    }
};

QTEST_MAIN(TestRDM_Configuration)
#include "tst_RDM_Configuration.moc"
