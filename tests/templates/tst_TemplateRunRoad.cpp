// Template runs on the whole road, on the cable and over Art-Net: fixtures the reader
// found become template rows (and their model gets its factory-default template); a
// template applied through the hub reaches every checked fixture and its change
// records reach the RDM table; a second run is refused while one writes; the factory
// defaults; and auto increment gives each fixture its address and IP address while it
// identifies. A run where one fixture refuses and one never answers says so, by
// fixture, in the text the page's dialog shows, and logs each refusal.
#include <QtTest>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "hub/RDM_Configuration.h"
#include "main/ProgramClose.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "templates/RDM_AutoIncrement.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "IdentifyWatch.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "RdmRecordBuilder.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "utility/DocumentsFolder.h"
#include "library/FwFilehandler.h"
#include "logger.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_TemplateRunRoad {

using Link = SimLinkRig::Link;
using C = RDM_Table_Parameters;
using P = RDM_Pid;

namespace {
constexpr qint64 kUids[] = {0x7FF440000041LL, 0x7FF440000042LL, 0x7FF440000043LL};
constexpr int kWait = 60000;
// Who takes a fixture's queued answer.
constexpr int kByTable = 0;
constexpr int kByRun = 1;
constexpr int kByPoller = 2;
const QString kModel = QStringLiteral("Spot 700 Profile");

RDM_ConfigurationTimings quietPoller()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    t.poller.pollIntervalMs = 600000;
    t.poller.newFixtureWindowMs = 600000;
    return t;
}

struct Entry
{
    const char *group;
    const char *name;
    QString value;
    bool autoIncrement = false;
};

// A template stored under kModel's name; `model` is the model the file itself names.
QString writeTemplate(const QString &templateName, const QList<Entry> &entries, const QString &model = kModel,
                      const std::function<void(QJsonObject &)> &edit = {})
{
    QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), model, {}, 0, false);
    for (const Entry &e : entries) {
        QJsonObject group = doc.value(QLatin1String(e.group)).toObject();
        QJsonObject p = group.value(QLatin1String(e.name)).toObject();
        p.insert(QStringLiteral("Apply"), true);
        p.insert(QStringLiteral("Support"), true);
        p.insert(QStringLiteral("Value"), e.value);
        p.insert(QStringLiteral("Auto Increment Enable"), e.autoIncrement);
        group.insert(QLatin1String(e.name), p);
        doc.insert(QLatin1String(e.group), group);
    }
    // The window lets an address be set only while the mode (ticked or not) is Sequential.
    if (std::any_of(entries.cbegin(), entries.cend(), [](const Entry &e) { return QLatin1String(e.name) == QLatin1String("IP Address"); })) {
        QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
        QJsonObject mode = patch.value(QStringLiteral("IP Address Mode")).toObject();
        mode.insert(QStringLiteral("Value"), QStringLiteral("2"));
        patch.insert(QStringLiteral("IP Address Mode"), mode);
        doc.insert(QStringLiteral("Patch"), patch);
    }
    if (edit)
        edit(doc);
    const QString file = SettingsTemplateFile::storedFileName(QStringLiteral("Tovrek"), kModel, templateName);
    return SettingsTemplateFile::write(DocumentsFolder::path() + QLatin1Char('/') + file, doc) ? file : QString();
}
// Applies `file` to the stored fixtures through the hub, as the page's APPLY does, and
// waits for the run's end: whether it succeeded (false also when it never ended) and
// the text the page's dialog shows.
std::pair<bool, QString> applyThroughHub(RDM_Configuration &hub, const QString &file)
{
    QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
    if (!hub.applySettingsTemplate(kModel, file) || !done.wait(kWait) || done.isEmpty())
        return {false, QStringLiteral("not run")};
    return {done[0][0].toBool(), hub.settingsTemplateProgressMsg()};
}
// The three fixtures on one link (over Art-Net the first is its node) behind a hub,
// their template rows all checked and stored for a run.
struct CheckedRig
{
    explicit CheckedRig(Link link) : rig(link)
    {
        int serial = 1;
        for (qint64 uid : kUids) {
            SimRdmResponder &f = rig.addFullFixture(uid, 0, serial++);
            if (uid == kUids[0])
                rig.makeNodeFixture(f);
        }
    }
    bool start()
    {
        if (!rig.start())
            return false;
        hub = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, quietPoller());
        table = hub->templateTableModel();
        rdmTable = hub->getParameterVM()->parametersTableModel();
        for (qint64 uid : kUids)
            hub->onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        if (!QTest::qWaitFor([this] { return table->rowCount() == 3 && rdmTable->rowCount() == 3; }, kWait))
            return false;
        for (int r = 0; r < 3; ++r)
            table->valueChanged(r, 0, true);
        table->storeFixtureUID();
        return true;
    }

    SimLinkRig rig;
    std::unique_ptr<RDM_Configuration> hub;
    RDM_FixtureTemplateModel *table = nullptr;
    RDM_ParameterTableModel *rdmTable = nullptr;
};
} // namespace

class TestTemplateRunRoad : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QTemporaryDir m_logDir;
    QString m_logFile;

    QString logText() const
    {
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        QVERIFY(m_logDir.isValid());
        Logger::instance()->initialize(1, {{"LogStoragePath", m_logDir.path()},
                                           {"LogFileName", "/Logs/TemplateRun"},
                                           {"AppLogInfo", "TemplateRunTest"},
                                           {"MaxFileSize", "100"}});
        QVERIFY(Logger::instance()->backend());
        m_logFile = Logger::instance()->backend()->currentLogFilePath();
    }
    void cleanup()
    {
        FwFilehandler::getInstance()->clearLatestVersions();
        QDir(DocumentsFolder::path()).removeRecursively();
    }

    void road_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void road()
    {
        QFETCH(int, link);
        SimLinkRig rig{Link(link)};
        int serial = 1;
        for (qint64 uid : kUids) {
            SimRdmResponder &f = rig.addFullFixture(uid, 0, serial++);
            if (uid == kUids[0])
                rig.makeNodeFixture(f);
        }
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        QCOMPARE(hub.templateTableModelSortFilter()->sortRole(), 257);
        QCOMPARE(hub.fcSelectViewTableSelectionModel()->model(), hub.templateTableModelSortFilter());
        for (qint64 uid : kUids)
            hub.onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        // One row per label, each the fixture record's model.
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, kWait);
        RDM_ParameterTableModel *rdmTable = hub.getParameterVM()->parametersTableModel();
        QTRY_COMPARE_WITH_TIMEOUT(rdmTable->rowCount(), 3, kWait);
        QCOMPARE(table->getFixtureModelName(0), kModel);
        const QString factory = DocumentsFolder::path() + QStringLiteral("/Tovrek_") + kModel
                                + QStringLiteral("_Factory Default.json");
        QVERIFY(QFile::exists(factory));

        // A filter click unchecks the rows, clears the selection and filters the rows.
        table->valueChanged(0, 0, true);
        hub.fcSelectViewTableSelectionModel()->select(hub.templateTableModelSortFilter()->index(0, 1),
                                                      QItemSelectionModel::Select);
        hub.filterRow(3, QStringLiteral("Spot 2"), true);
        QCOMPARE(table->fixture_selectionCount(), 0);
        QVERIFY(!hub.fcSelectViewTableSelectionModel()->hasSelection());
        QCOMPARE(hub.templateTableModelSortFilter()->rowCount(), 1);
        QCOMPARE(table->getFixtureLabelName(hub.templateTableModelSortFilter()->getSourceModelRow(0)),
                 QStringLiteral("Spot 2"));
        hub.clearFilter();
        QCOMPARE(hub.templateTableModelSortFilter()->rowCount(), 3);

        for (int r = 0; r < 3; ++r)
            table->valueChanged(r, 0, true);
        QCOMPARE(table->fixture_selectionCount(), 3);
        table->storeFixtureUID();

        // A run that ends failed (cancelled at 40 %) keeps the progress it reached: the
        // bar does not claim the fixtures not reached.
        hub.onSettingsTemplateProgressMessage(QStringLiteral("Applying Settings Template To ") + kModel, 40);
        hub.onSettingsTemplateCompleted(false);
        QCOMPARE(hub.settingsTemplateProgress(), 40);
        QCOMPARE(hub.settingsTemplateProgressMsg(), QStringLiteral("Failed To Apply Settings Template To "));

        // A template: every checked fixture takes it; the change records reach the RDM table.
        const QString show = writeTemplate(QStringLiteral("Show"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                    {"Patch", "DMX Start Address", QStringLiteral("200")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, show));
        QVERIFY(!hub.applySettingsTemplate(kModel, show));  // one run at a time
        QVERIFY(hub.settingsTemplateRunning());  // what a close would cut short
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(hub.settingsTemplateProgress(), 100);
        QCOMPARE(hub.settingsTemplateProgressMsg(), QStringLiteral("Successfully Applied Settings Template To ") + kModel);
        QVERIFY(!hub.templateRun());
        QVERIFY(!hub.settingsTemplateRunning());
        for (qint64 uid : kUids) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(uid)->device(0).values.value(P::FIXTURE_ID), QByteArray("\x00\x4d", 2));
            QCOMPARE(rig.find(uid)->device(0).dmxAddress, quint16(200));
        }
        for (qint64 uid : kUids)
            QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(rdmTable->getRowValueFromList(uid, 0), C::FIXTURE_ID_ID),
                                      QStringLiteral("77"), kWait);

        // The factory defaults.
        QVERIFY(hub.applySettingsTemplate(kModel, QFileInfo(factory).fileName()));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, kWait);
        QCOMPARE(done[1][0].toBool(), true);
        for (qint64 uid : kUids) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(uid)->device(0).values.value(P::FACTORY_DEFAULTS), QByteArray(1, 1));
        }

        // Auto increment: addresses and IP addresses fixture by fixture while each identifies.
        hub.onFixtureIdentifyModeChanged(true);
        const QString aic = writeTemplate(QStringLiteral("Rig"),
                                          {{"Patch", "DMX Start Address", QStringLiteral("1"), true},
                                           {"Patch", "DMX Mode", QStringLiteral("1")},
                                           {"Patch", "IP Address", QStringLiteral("10.9.0.1.16"), true}});
        QSignalSpy opened(&hub, &RDM_Configuration::openAICPage);
        QVERIFY(hub.applySettingsTemplate(kModel, aic));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWait);
        RDM_AutoIncrement *aicTable = hub.autoIncrTableModel();
        QVERIFY(aicTable);
        QCOMPARE(aicTable->rowCount(), 3);
        QCOMPARE(hub.autoIncrModelSortFilter()->columnCount(), 5);  // Model, address, IP, last used, done
        aicTable->visibilityChange(true);
        auto identifying = [&rig](qint64 uid) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return rig.find(uid)->device(0).identify;
        };
        for (int row = 0; row < 3; ++row) {
            const int fixture = aicTable->getLastRowIndex();
            QCOMPARE(fixture, row);
            QTRY_VERIFY_WITH_TIMEOUT(identifying(kUids[fixture]), kWait);
            aicTable->clickedOnCell(row);
            QTRY_VERIFY_WITH_TIMEOUT(!aicTable->updateStatus(), kWait);
            QVERIFY(aicTable->data(aicTable->index(row, C::AINC_DONE_ID), 1).toBool());
        }
        QVERIFY(aicTable->doneStatus());
        // All written: the first row's fixture lights up again.
        QCOMPARE(aicTable->getLastRowIndex(), 0);
        QCOMPARE(aicTable->getCurrentTableRowIndex(), 0);
        for (int i = 0; i < 3; ++i) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder *f = rig.find(kUids[i]);
            QCOMPARE(f->device(0).dmxAddress, quint16(1 + 16 * i));
            QCOMPARE(f->device(0).personality, quint8(2));
            QCOMPARE(SimFixtureModels::currentAddress(*f), QByteArray("\x0a\x09\x00", 3) + char(1 + i) + char(16));
        }
        // A new run replaces the auto-increment page.
        aicTable->visibilityChange(false);
        QVERIFY(hub.applySettingsTemplate(kModel, aic));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, kWait);
        QVERIFY(hub.autoIncrTableModel());
        table->clearFixtureUID();
    }

    // The RDM page keeps fixtures flashing ("Highlight All Fixture", or its chosen rows)
    // while the auto-increment window lights one fixture after another and is then
    // closed: the window switches off only the fixtures it lit that the RDM page does
    // not keep. Those stay flashing and in the setter's identify selection; the others
    // go dark and leave it.
    void autoIncrementSparesTheRdmPagesHighlights_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("all");  // "Highlight All Fixture" on the RDM page, else chosen rows
        for (const auto &[linkName, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}})
            for (bool all : {true, false})
                QTest::addRow("%s, %s", linkName, all ? "highlight all" : "chosen rows") << int(link) << all;
    }
    void autoIncrementSparesTheRdmPagesHighlights()
    {
        QFETCH(int, link);
        QFETCH(bool, all);
        CheckedRig checked{Link(link)};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        RDM_ParametersVM *vm = hub.getParameterVM();
        const IdentifyWatch watch{hub, checked.rig};
        const QList<qint64> every{kUids[0], kUids[1], kUids[2]};
        const QList<qint64> kept = all ? every : QList<qint64>{kUids[0], kUids[1]};
        hub.onFixtureIdentifyModeChanged(true);
        vm->tabModified(QStringLiteral("Patch"));
        if (all) {
            vm->highlightFixture(true, true);
        } else {
            QItemSelection cells;
            for (qint64 uid : kept) {
                const QModelIndex cell = vm->parameterTableSortFilterProxyModel()->mapFromSource(
                    checked.rdmTable->index(checked.rdmTable->getRowValueFromList(uid, 0), C::LABEL_ID));
                cells.select(cell, cell);
            }
            vm->parametersTableSelectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
        }
        QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(every), kept, kWait);

        const QString aic = writeTemplate(QStringLiteral("Rig"),
                                          {{"Patch", "DMX Start Address", QStringLiteral("1"), true},
                                           {"Patch", "DMX Mode", QStringLiteral("1")}});
        QSignalSpy opened(&hub, &RDM_Configuration::openAICPage);
        QVERIFY(hub.applySettingsTemplate(kModel, aic));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWait);
        RDM_AutoIncrement *aicTable = hub.autoIncrTableModel();
        QVERIFY(aicTable);
        // The window lights each fixture in turn, then is closed.
        aicTable->visibilityChange(true);
        for (int step = 0; step < 3; ++step) {
            QVERIFY(hub.templateRun());
            const qint64 lit = hub.templateRun()->fixtures().at(aicTable->getLastRowIndex()).uid;
            QVERIFY(watch.settled());
            QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(QList<qint64>{lit}), QList<qint64>{lit}, kWait);
            aicTable->nextFixture();
        }
        aicTable->visibilityChange(false);
        QVERIFY(watch.settled());
        QMap<qint64, QList<int>> selection;
        for (qint64 uid : kept)
            selection.insert(uid, {0});
        QCOMPARE(watch.selection(), selection);
        // Over Art-Net the fixtures take the last switches a little later.
        QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(every), kept, kWait);

        // The RDM page's own switch-off still reaches them all.
        if (all)
            vm->highlightFixture(true, false);
        else
            vm->parametersTableSelectionModel()->clearSelection();
        QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(every), QList<qint64>{}, kWait);
        QVERIFY(watch.selection().isEmpty());
    }

    // "Highlight All Fixture" on the RDM page keeps every fixture flashing while a cell
    // of the settings-template table is chosen and then left: the template table's
    // identify-off spares them.
    void templateTableSparesTheRdmPagesHighlights_data() { road_data(); }
    void templateTableSparesTheRdmPagesHighlights()
    {
        QFETCH(int, link);
        CheckedRig checked{Link(link)};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        const IdentifyWatch watch{hub, checked.rig};
        const QList<qint64> every{kUids[0], kUids[1], kUids[2]};
        hub.onFixtureIdentifyModeChanged(true);
        hub.getParameterVM()->highlightFixture(true, true);
        QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(every), every, kWait);
        for (int row = 0; row < 3; ++row) {
            hub.fcSelectViewTableSelectionModel()->select(hub.templateTableModelSortFilter()->index(row, 1),
                                                          QItemSelectionModel::ClearAndSelect);
            QVERIFY(watch.settled());
        }
        hub.fcSelectViewTableSelectionModel()->clearSelection();
        QVERIFY(watch.settled());
        QCOMPARE(watch.flashing(every), every);
        hub.getParameterVM()->highlightFixture(true, false);
        QTRY_COMPARE_WITH_TIMEOUT(watch.flashing(every), QList<qint64>{}, kWait);
        QVERIFY(watch.selection().isEmpty());
    }

    // One fixture refuses an entry, one never answers it: the run fails, the page's text
    // names both (the refusal with the fixture's reason) and how many failed, and the log
    // holds each. What the fixtures took
    // reaches the RDM table as they took it (display level and contrast as percentages).
    void failuresByFixture_data() { road_data(); }
    void failuresByFixture()
    {
        QFETCH(int, link);
        CheckedRig checked{Link(link)};
        QVERIFY(checked.start());
        SimLinkRig &rig = checked.rig;
        RDM_Configuration &hub = *checked.hub;
        RDM_FixtureTemplateModel *table = checked.table;
        RDM_ParameterTableModel *rdmTable = checked.rdmTable;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            rig.find(kUids[1])->addFault(SimFault{SimFault::Nack, P::FIXTURE_ID, P::NR_DATA_OUT_OF_RANGE, 0});
            rig.find(kUids[2])->addFault(SimFault{SimFault::Silent, P::FIXTURE_ID, 0, 0});
        }
        const QString file = writeTemplate(QStringLiteral("Partly"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                      {"Display", "Display Level", QStringLiteral("60")},
                                                                      {"Display", "Display Contrast", QStringLiteral("51")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n2 of 3 fixtures failed: 0x7ff440000042: refused Fixture ID (data out of "
                                      "range, NACK reason 0x0006); 0x7ff440000043: no answer to Fixture ID"));
        const QString log = logText();
        QVERIFY(log.contains(QStringLiteral("0x7ff440000042 refused Fixture ID (data out of range, NACK reason 0x0006)")));
        QVERIFY(log.contains(QStringLiteral("0x7ff440000043 gave no answer to Fixture ID")));

        // The first fixture took everything; the others the display entries. The table
        // shows what the fixtures now hold: 60 % is raw 141, which reads back as 60; 51 %
        // is raw 35, which reads back as 52.
        const int first = rdmTable->getRowValueFromList(kUids[0], 0);
        QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(first, C::FIXTURE_ID_ID), QStringLiteral("77"), kWait);
        for (qint64 uid : kUids) {
            const int row = rdmTable->getRowValueFromList(uid, 0);
            QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(row, C::DISPLAY_LEVEL_ID), QStringLiteral("60"), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(row, C::DISPLAY_CONTRAST_ID), QStringLiteral("52"), kWait);
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(uid)->device(0).values.value(P::DISPLAY_LEVEL), QByteArray(1, char(141)));
            QCOMPARE(rig.find(uid)->device(0).values.value(P::DISPLAY_CONTRAST), QByteArray(1, char(35)));
        }
        QVERIFY(rdmTable->cellText(rdmTable->getRowValueFromList(kUids[1], 0), C::FIXTURE_ID_ID) != QStringLiteral("77"));
        table->clearFixtureUID();
    }

    // The third fixture goes dark (unplugged) once it has taken the first entry: the run
    // still writes the whole template into the others, fails, and names the third with
    // the entries it did not answer; what the fixtures took reaches the RDM table. The
    // entries go out in the template's order: Display Contrast, Display Level, Fixture ID.
    void fixtureGoneMidRun_data() { road_data(); }
    void fixtureGoneMidRun()
    {
        QFETCH(int, link);
        CheckedRig checked{Link(link)};
        QVERIFY(checked.start());
        SimLinkRig &rig = checked.rig;
        RDM_Configuration &hub = *checked.hub;
        RDM_FixtureTemplateModel *table = checked.table;
        RDM_ParameterTableModel *rdmTable = checked.rdmTable;
        {
            // The first fixture's Display Level comes after every fixture's Display
            // Contrast: from then on the third one answers nothing.
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder *first = rig.find(kUids[0]);
            const SimRdmResponder::PidHandlers own = first->handlersOf(P::DISPLAY_LEVEL);
            first->setHandlers(P::DISPLAY_LEVEL,
                               {own.get, [own, &rig](SimRdmResponder &s, const SimRdm::Request &q) {
                                    std::lock_guard<std::recursive_mutex> inner(rig.mutex());
                                    rig.find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                    return own.set(s, q);
                                }});
        }
        const QString file = writeTemplate(QStringLiteral("Gone"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                    {"Display", "Display Level", QStringLiteral("60")},
                                                                    {"Display", "Display Contrast", QStringLiteral("51")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n1 of 3 fixtures failed: 0x7ff440000043: no answer to Display Level, "
                                      "Fixture ID"));
        // 51 % is raw 35, which reads back as 52; 60 % is raw 141.
        for (int i = 0; i < 3; ++i) {
            const int row = rdmTable->getRowValueFromList(kUids[i], 0);
            QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(row, C::DISPLAY_CONTRAST_ID), QStringLiteral("52"), kWait);
            if (i < 2)
                QTRY_COMPARE_WITH_TIMEOUT(rdmTable->cellText(row, C::FIXTURE_ID_ID), QStringLiteral("77"), kWait);
            else
                QVERIFY(rdmTable->cellText(row, C::FIXTURE_ID_ID) != QStringLiteral("77"));
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            const SimSubDevice &held = rig.find(kUids[i])->device(0);
            QCOMPARE(held.values.value(P::DISPLAY_CONTRAST), QByteArray(1, char(35)));
            QCOMPARE(held.values.value(P::DISPLAY_LEVEL) == QByteArray(1, char(141)), i < 2);
            QCOMPARE(held.values.value(P::FIXTURE_ID) == QByteArray("\x00\x4d", 2), i < 2);
        }
        table->clearFixtureUID();
    }

    // A template names the maker and model it was made for. One of another model (a file
    // copied under this model's name, say) is never written into these fixtures: each
    // is refused with why, nothing goes out to it, and the run fails.
    void templateOfAnotherModelIsNotWritten()
    {
        CheckedRig checked{Link::Cable};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        const QString file = writeTemplate(QStringLiteral("Copied"), {{"Patch", "Fixture ID", QStringLiteral("77")}},
                                           QStringLiteral("Wash 300"));
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        const QString why = QStringLiteral("not written (the template is for Tovrek Wash 300, the fixture is Tovrek ")
                            + kModel + QLatin1Char(')');
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n3 of 3 fixtures failed: 0x7ff440000041: ") + why
                     + QStringLiteral("; 0x7ff440000042: ") + why + QStringLiteral("; 0x7ff440000043: ") + why);
        std::lock_guard<std::recursive_mutex> lock(checked.rig.mutex());
        for (qint64 uid : kUids)
            QCOMPARE(checked.rig.find(uid)->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 0);
        checked.table->clearFixtureUID();
    }

    // A checked fixture that left the rig before the run (its row gone from the table) is
    // told at once as no longer connected: it is sent nothing on a link guessed for it,
    // and the others take the template.
    void fixtureGoneBeforeTheRunIsToldAtOnce_data() { road_data(); }
    void fixtureGoneBeforeTheRunIsToldAtOnce()
    {
        QFETCH(int, link);
        CheckedRig checked{Link(link)};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        {
            std::lock_guard<std::recursive_mutex> lock(checked.rig.mutex());
            checked.rig.find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        hub.onExistingFixtureDisconnected(kUids[2]);
        QTRY_COMPARE_WITH_TIMEOUT(checked.table->rowCount(), 2, kWait);
        const QString file = writeTemplate(QStringLiteral("Left"), {{"Patch", "Fixture ID", QStringLiteral("77")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n1 of 3 fixtures failed: 0x7ff440000043: no longer connected, nothing sent"));
        std::lock_guard<std::recursive_mutex> lock(checked.rig.mutex());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(checked.rig.find(kUids[i])->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), i < 2 ? 1 : 0);
        checked.table->clearFixtureUID();
    }

    // A fixture the program hears leave while the run writes (its cable pulled as the
    // first fixture takes its display level) is sent nothing more: the run names it as no
    // longer connected with the entries it did not get, at once rather than after the
    // retries of each, and the others take the whole template.
    void fixtureLeavingMidRunIsToldAtOnce()
    {
        CheckedRig checked{Link::Cable};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        SimLinkRig &rig = checked.rig;
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto heard = std::make_shared<QSemaphore>();
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder *first = rig.find(kUids[0]);
            const SimRdmResponder::PidHandlers own = first->handlersOf(P::DISPLAY_LEVEL);
            first->setHandlers(P::DISPLAY_LEVEL,
                               {own.get, [own, &rig, reached, heard](SimRdmResponder &s, const SimRdm::Request &q) {
                                    {
                                        std::lock_guard<std::recursive_mutex> inner(rig.mutex());
                                        rig.find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                    }
                                    if (!reached->exchange(true))
                                        heard->tryAcquire(1, kWait);
                                    return own.set(s, q);
                                }});
        }
        const QString file = writeTemplate(QStringLiteral("Leaving"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                       {"Display", "Display Level", QStringLiteral("60")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), kWait);
        hub.onExistingFixtureDisconnected(kUids[2]);
        heard->release();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n1 of 3 fixtures failed: 0x7ff440000043: no longer connected, not sent Display "
                                      "Level, Fixture ID"));
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rig.find(kUids[i])->requestCount(P::DISPLAY_LEVEL, SimRdm::SET_COMMAND), i < 2 ? 1 : 0);
            QCOMPARE(rig.find(kUids[i])->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), i < 2 ? 1 : 0);
        }
        checked.table->clearFixtureUID();
    }

    // Four fixtures answer the same run differently, on the cable, over Art-Net and on
    // both links at once: the first takes everything, the second refuses the fixture ID,
    // the third answers nothing, and the fourth leaves the rig while the third is asked
    // (it is heard leaving before its turn). The run fails, and its text names each of
    // the three with what happened to it, and not the first; every fixture holds what it
    // took, and the one that left was sent nothing.
    void fixturesAnsweringDifferently_data()
    {
        QTest::addColumn<QList<int>>("links");
        QTest::newRow("cable") << QList<int>(4, int(Link::Cable));
        QTest::newRow("Art-Net") << QList<int>(4, int(Link::ArtNet));
        QTest::newRow("both links")
            << QList<int>{int(Link::Cable), int(Link::ArtNet), int(Link::Cable), int(Link::ArtNet)};
    }
    void fixturesAnsweringDifferently()
    {
        QFETCH(QList<int>, links);
        constexpr qint64 uids[] = {0x7FF440000051LL, 0x7FF440000052LL, 0x7FF440000053LL, 0x7FF440000054LL};
        const bool mixed = links.count(links[0]) != links.size();
        SimLinkRig rig{mixed ? Link::Both : Link(links[0])};
        const auto busOf = [&rig, &links, mixed](int i) -> SimRdmBus & {
            return mixed ? rig.busOf(Link(links[i])) : rig.bus();
        };
        for (int i = 0; i < 4; ++i) {
            SimRdmResponder &f = mixed ? rig.addFullFixtureOn(Link(links[i]), uids[i], 0, i + 1)
                                       : rig.addFullFixture(uids[i], 0, i + 1);
            if (!mixed && i == 0)
                rig.makeNodeFixture(f);
        }
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        for (int i = 0; i < 4; ++i)
            hub.onNewFixtureDetected(uids[i], SimLinkRig::typeOf(Link(links[i])),
                                     Link(links[i]) == Link::ArtNet ? rig.ethPacket() : ETH_Packet());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 4, kWait);
        for (int r = 0; r < 4; ++r)
            table->valueChanged(r, 0, true);
        table->storeFixtureUID();

        {
            std::lock_guard<std::recursive_mutex> lock(busOf(1).mutex());
            busOf(1).find(uids[1])->addFault(SimFault{SimFault::Nack, P::FIXTURE_ID, P::NR_DATA_OUT_OF_RANGE, 0});
        }
        // The program hears the fourth leave, on its own thread: a cable fixture answers
        // on the run's thread, an Art-Net node on the program's.
        const auto hearFourthLeave = [&hub, uid = uids[3]] {
            const auto leave = [&hub, uid] { hub.onExistingFixtureDisconnected(uid); };
            if (QThread::currentThread() == hub.thread())
                leave();
            else
                QMetaObject::invokeMethod(&hub, leave, Qt::BlockingQueuedConnection);
        };
        {
            // The third answers none of the template's entries; while its display level
            // is asked the fourth goes dark and the program hears it leave.
            std::lock_guard<std::recursive_mutex> lock(busOf(2).mutex());
            SimRdmResponder *third = busOf(2).find(uids[2]);
            const std::pair<SimRdmBus *, qint64> fourth{&busOf(3), uids[3]};
            auto reached = std::make_shared<std::atomic<bool>>(false);
            third->setHandlers(P::DISPLAY_LEVEL,
                               {third->handlersOf(P::DISPLAY_LEVEL).get,
                                [reached, fourth, hearFourthLeave](SimRdmResponder &, const SimRdm::Request &) {
                                    if (!reached->exchange(true)) {
                                        {
                                            std::lock_guard<std::recursive_mutex> inner(fourth.first->mutex());
                                            fourth.first->find(fourth.second)->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                        }
                                        hearFourthLeave();
                                    }
                                    return SimRdmResponder::Reply::noReply();
                                }});
            third->setHandlers(P::FIXTURE_ID, {third->handlersOf(P::FIXTURE_ID).get,
                                               [](SimRdmResponder &, const SimRdm::Request &) {
                                                   return SimRdmResponder::Reply::noReply();
                                               }});
        }
        const QString file = writeTemplate(QStringLiteral("Mixed"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                     {"Display", "Display Level", QStringLiteral("60")}});
        const auto [applied, text] = applyThroughHub(hub, file);
        QVERIFY(!applied);
        QCOMPARE(text,
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n3 of 4 fixtures failed: 0x7ff440000052: refused Fixture ID (data out of "
                                      "range, NACK reason 0x0006); 0x7ff440000053: no answer to Display Level, "
                                      "Fixture ID; 0x7ff440000054: no longer connected, not sent Display Level, "
                                      "Fixture ID"));
        for (int i = 0; i < 4; ++i) {
            std::lock_guard<std::recursive_mutex> lock(busOf(i).mutex());
            SimRdmResponder *f = busOf(i).find(uids[i]);
            QCOMPARE(f->device(0).values.value(P::DISPLAY_LEVEL) == QByteArray(1, char(141)), i < 2);
            QCOMPARE(f->device(0).values.value(P::FIXTURE_ID) == QByteArray("\x00\x4d", 2), i == 0);
            if (i == 3) {
                QCOMPARE(f->requestCount(P::DISPLAY_LEVEL, SimRdm::SET_COMMAND), 0);
                QCOMPARE(f->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 0);
            }
        }
        table->clearFixtureUID();
    }

    // Only what the window shows is applied: an older "Subnet Mask" entry and an entry
    // kept under another group than the window reads it from are left out, named with
    // why in the run's text, and the file keeps them as stored.
    void entriesTheWindowDoesNotShowAreLeftOut()
    {
        CheckedRig checked{Link::Cable};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        const auto hidden = [](QJsonObject &doc) {
            QJsonObject patch = doc.value("Patch").toObject();
            patch.insert("Subnet Mask", QJsonObject{{"PID", "0x3"}, {"Apply", true}, {"Support", true},
                                                    {"Value", "10.0.0.7.8"}, {"Auto Increment Enable", false}});
            doc.insert("Patch", patch);
            QJsonObject light = doc.value("Light").toObject();
            light.insert("Fixture ID", QJsonObject{{"PID", "0x380"}, {"Apply", true}, {"Support", true},
                                                   {"Value", "55"}, {"Auto Increment Enable", false}});
            doc.insert("Light", light);
        };
        const QString file =
            writeTemplate(QStringLiteral("Older"), {{"Patch", "Fixture ID", QStringLiteral("77")}}, kModel, hidden);
        const QString path = DocumentsFolder::path() + QLatin1Char('/') + file;
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray before = stored.readAll();
        stored.close();
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Successfully Applied Settings Template To ") + kModel
                     + QStringLiteral("\nLight / Fixture ID: left out, the template window does not show it"
                                      "\nPatch / Subnet Mask: left out, the template window does not show it"));
        {
            std::lock_guard<std::recursive_mutex> lock(checked.rig.mutex());
            for (qint64 uid : kUids) {
                SimRdmResponder *f = checked.rig.find(uid);
                QCOMPARE(f->requestCount(P::IPV4_STATIC_ADDRESS, SimRdm::SET_COMMAND), 0);
                QCOMPARE(f->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 1);
                QCOMPARE(f->device(0).values.value(P::FIXTURE_ID), QByteArray("\x00\x4d", 2));
            }
        }
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        checked.table->clearFixtureUID();
    }

    // A flag held as another JSON type than true or false is not read as off: the entry
    // is sent to no fixture, the run fails and says which flag of which entry it could
    // not read; the file keeps the flag as stored.
    void flagsOfAnotherTypeAreTold_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QJsonValue>("stored");
        QTest::newRow("apply as text") << "Apply" << QJsonValue(QStringLiteral("true"));
        QTest::newRow("support as a number") << "Support" << QJsonValue(1);
        QTest::newRow("auto increment as text") << "Auto Increment Enable" << QJsonValue(QStringLiteral("false"));
    }
    void flagsOfAnotherTypeAreTold()
    {
        QFETCH(QString, attribute);
        QFETCH(QJsonValue, stored);
        CheckedRig checked{Link::Cable};
        QVERIFY(checked.start());
        RDM_Configuration &hub = *checked.hub;
        const auto odd = [&attribute, &stored](QJsonObject &doc) {
            QJsonObject patch = doc.value("Patch").toObject();
            QJsonObject entry = patch.value("Fixture ID").toObject();
            entry.insert(attribute, stored);
            patch.insert("Fixture ID", entry);
            doc.insert("Patch", patch);
        };
        const QString file = writeTemplate(QStringLiteral("Odd"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                   {"Patch", "Pan Invert", QStringLiteral("1")}},
                                           kModel, odd);
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(kModel, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + kModel
                     + QStringLiteral("\n3 of 3 fixtures failed: 0x7ff440000041: refused Fixture ID; 0x7ff440000042: "
                                      "refused Fixture ID; 0x7ff440000043: refused Fixture ID\nFixture ID: the "
                                      "template's ")
                     + attribute + QStringLiteral(" flag cannot be read (not true or false; written by a later version?)"));
        std::lock_guard<std::recursive_mutex> lock(checked.rig.mutex());
        for (qint64 uid : kUids) {
            QCOMPARE(checked.rig.find(uid)->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 0);
            QCOMPARE(checked.rig.find(uid)->device(0).values.value(P::PAN_INVERT), QByteArray(1, 1));
        }
        const QJsonObject kept = SettingsTemplateFile::read(DocumentsFolder::path() + QLatin1Char('/') + file);
        QCOMPARE(kept.value("Patch").toObject().value("Fixture ID").toObject().value(attribute), stored);
        checked.table->clearFixtureUID();
    }

    // A fixture asked for its queue's last message again (the ask before got lost on its
    // way) sends the message it handed out last, whichever wait or pass took it: the
    // answer of an earlier SET of the same parameter, taken by the RDM table's setter, a
    // template run or a poll pass, is no answer to the SET waited for now, which is
    // reported as its own answer from the queue says. Lamp State is read back by nobody,
    // so the queued answer alone tells the outcome.
    void anAnswerTakenElsewhereIsNotAnotherSetsAnswer_data()
    {
        QTest::addColumn<int>("taker");  // who takes the earlier answer
        QTest::addColumn<bool>("earlierRefused");
        QTest::addColumn<int>("waiter");  // whose SET the fixture answers later
        QTest::addColumn<bool>("laterRefused");
        QTest::newRow("a table SET's acceptance, then a run's refusal") << kByTable << false << kByRun << true;
        QTest::newRow("a table SET's refusal, then a run's acceptance") << kByTable << true << kByRun << false;
        QTest::newRow("a run's acceptance, then a table SET's refusal") << kByRun << false << kByTable << true;
        QTest::newRow("an acceptance a poll pass took, then a run's refusal") << kByPoller << false << kByRun << true;
        QTest::newRow("an acceptance a poll pass took, then a table SET's refusal")
            << kByPoller << false << kByTable << true;
    }
    void anAnswerTakenElsewhereIsNotAnotherSetsAnswer()
    {
        QFETCH(int, taker);
        QFETCH(bool, earlierRefused);
        QFETCH(int, waiter);
        QFETCH(bool, laterRefused);
        CheckedRig checked{Link::Cable};
        QVERIFY(checked.start());
        SimLinkRig &rig = checked.rig;
        RDM_Configuration &hub = *checked.hub;
        // The first fixture answers each SET of its lamp state from its queue, accepting or
        // refusing it as the step asks; asks for its queue can be lost on their way.
        struct Script
        {
            bool refuse = false;
            int asksToLose = 0;
        };
        const auto script = std::make_shared<Script>();  // under the rig's lock
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder *first = rig.find(kUids[0]);
            const SimRdmResponder::PidHandlers lamp = first->handlersOf(P::LAMP_STATE);
            first->setHandlers(P::LAMP_STATE, {lamp.get, [lamp, script](SimRdmResponder &s, const SimRdm::Request &q) {
                                                   s.setAckTimer(P::LAMP_STATE, 1);
                                                   return script->refuse
                                                              ? SimRdmResponder::Reply::nack(P::NR_DATA_OUT_OF_RANGE)
                                                              : lamp.set(s, q);
                                               }});
            const SimRdmResponder::PidHandlers queue = first->handlersOf(P::QUEUED_MESSAGE);
            first->setHandlers(P::QUEUED_MESSAGE, {[queue, script](SimRdmResponder &s, const SimRdm::Request &q) {
                                                       if (script->asksToLose > 0) {
                                                           --script->asksToLose;
                                                           return SimRdmResponder::Reply::noReply();
                                                       }
                                                       return queue.get(s, q);
                                                   },
                                                   {}});
        }
        const auto plan = [&rig, script](bool refuse, int asksToLose) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            script->refuse = refuse;
            script->asksToLose = asksToLose;
        };
        // The setter's records, taken in on the test's thread.
        QList<ModifiedFixture> records;
        QObject receiver;
        connect(hub.parameterSetter(), &RDM_ParametersSet::sendModifiedFixture, &receiver,
                [&records](ModifiedFixture record) { records.append(record); }, Qt::QueuedConnection);
        // A table SET of the lamp state of the first fixture: the cell's refusal mark.
        const auto tableSet = [&] {
            SetRDMParameter request;
            request.pid = RDM_Packet::swapPid(P::LAMP_STATE);
            request.data[0] = 1;
            request.length = 1;
            request.addTarget(kUids[0], 0, rig.announcedType());
            const qsizetype before = records.size();
            hub.onSetRDMParameter(request);
            if (!QTest::qWaitFor([&] { return records.size() > before; }, kWait))
                return -1;
            return records.last().modifiedParameters.value(0).value(0).nack;
        };
        // A template run of the lamp state on the three fixtures: the page's text.
        const QString file = writeTemplate(QStringLiteral("Lamp"), {{"Power", "Lamp State", QStringLiteral("1")}});
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        const auto run = [&] {
            const qsizetype before = done.size();
            if (!hub.applySettingsTemplate(kModel, file) || !QTest::qWaitFor([&] { return done.size() > before; }, kWait))
                return QStringLiteral("not run");
            return hub.settingsTemplateProgressMsg();
        };
        const QString applied = QStringLiteral("Successfully Applied Settings Template To ") + kModel;
        const QString refused = QStringLiteral("Failed To Apply Settings Template To ") + kModel
                                + QStringLiteral("\n1 of 3 fixtures failed: 0x7ff440000041: refused Lamp State (data "
                                                 "out of range, NACK reason 0x0006)");

        plan(earlierRefused, 0);
        if (taker == kByTable) {
            QCOMPARE(tableSet(), earlierRefused ? 1 : 0);
        } else if (taker == kByRun) {
            QCOMPARE(run(), earlierRefused ? refused : applied);
        } else {
            // The answer of a SET whose wait had ended before it came: a poll pass takes it.
            QTRY_VERIFY_WITH_TIMEOUT(hub.parameterPoller()->registeredSubDevices().contains(kUids[0]), kWait);
            {
                std::lock_guard<std::recursive_mutex> lock(rig.mutex());
                rig.find(kUids[0])->queueMessage(SimQueuedMessage{P::LAMP_STATE, 0, SimRdm::SET_COMMAND_RESPONSE, {},
                                                                  earlierRefused ? SimRdm::NACK_REASON : SimRdm::ACK});
            }
            ModifiedFixture record;
            hub.parameterPoller()->crossCheckPreviousAndCurrentParameters(kUids[0], 0, record);
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(kUids[0])->queuedCount(), 0);
        }
        // The later SET's first ask for the queue is lost.
        plan(laterRefused, 1);
        if (waiter == kByTable)
            QCOMPARE(tableSet(), laterRefused ? 1 : 0);
        else
            QCOMPARE(run(), laterRefused ? refused : applied);
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(script->asksToLose, 0);
        checked.table->clearFixtureUID();
    }

    // A rig of three hundred fixtures that all refuse the template: the text the page
    // shows names the first twenty with their refusal and how many more, so that it
    // stays readable; the log names every one of them.
    void hundredsThatAllFailStayReadable()
    {
        constexpr int kFixtures = 300;
        constexpr qint64 kFirst = 0x7FF440001000LL;
        SimLinkRig rig{Link::Cable};
        for (int i = 0; i < kFixtures; ++i)
            rig.addFullFixture(kFirst + i, 0, i + 1)
                .addFault(SimFault{SimFault::Nack, P::FIXTURE_ID, P::NR_DATA_OUT_OF_RANGE, 0});
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        // One template row for all of them, as the RDM page files fixtures of one model
        // and label.
        RDM_ConfigParameters record = RdmRecordBuilder(kFirst)
                                          .connection(QStringLiteral("Orbanis Cable"))
                                          .manufacturer(QStringLiteral("Tovrek"))
                                          .model(kModel);
        record.label.setRead(QStringLiteral("Truss"));
        DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(record);
        for (int i = 0; i < kFixtures; ++i) {
            row.subDeviceMap[kFirst + i].append(0);
            row.connectionTypeMap[kFirst + i][0] = quint32(USB_CABLE);
        }
        row.quantity.value = kFixtures;
        table->onNewFixtureParametersReceived(row);
        table->valueChanged(0, 0, true);
        table->storeFixtureUID();
        const QString file = writeTemplate(QStringLiteral("Ids"), {{"Patch", "Fixture ID", QStringLiteral("77")}});
        const qsizetype before = logText().size();
        const auto [ok, text] = applyThroughHub(hub, file);
        QVERIFY(!ok);
        const auto refusal = [](int i) {
            return TemplateApplyReport::fixtureText(kFirst + i, 0)
                   + QStringLiteral(": refused Fixture ID (data out of range, NACK reason 0x0006)");
        };
        QStringList shown;
        for (int i = 0; i < 20; ++i)
            shown.append(refusal(i));
        QCOMPARE(text, QStringLiteral("Failed To Apply Settings Template To ") + kModel
                           + QStringLiteral("\n300 of 300 fixtures failed: ") + shown.join(QStringLiteral("; "))
                           + QStringLiteral("; and 280 more"));
        const QString log = logText().mid(before);
        const qsizetype at = log.indexOf(QStringLiteral("Settings template:  300 of 300 fixtures failed: "));
        QVERIFY2(at >= 0, qPrintable(log.right(3000)));
        const QString line = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
        for (int i = 0; i < kFixtures; ++i)
            QVERIFY2(line.contains(refusal(i)), qPrintable(refusal(i)));
        table->clearFixtureUID();
    }

    // The user confirms the close while a fixture holds back its answer to the Fixture
    // ID until a cancel: during a template run (at the second fixture), or while the
    // auto-increment page writes a row into the lit fixture. The close cancels the work
    // as the page's Cancel does and waits for its end, so the log names, before the
    // process ends, every fixture that did not take the whole template, or the row not
    // written and what its fixture was not given.
    void confirmedCloseLogsTheRunsOutcome_data()
    {
        QTest::addColumn<bool>("autoIncrement");
        QTest::addColumn<QList<int>>("held"); // the fixtures that hold back their answer
        QTest::addColumn<QString>("line");   // how the log line of the outcome starts
        QTest::addColumn<QString>("logged"); // what it holds
        // The first fixture took the whole template before the run reached the second.
        // The second fixture's SET went out and the cancel came before its answer: it was
        // cancelled, not silent; the third was never asked. Neither failed.
        QTest::newRow("template run")
            << false << QList<int>{1} << QStringLiteral("Settings template:  ")
            << QStringLiteral("Cancelled: 2 of 3 fixtures not done: 0x7ff440000042: cancelled before confirmed "
                              "Fixture ID; 0x7ff440000043: not sent Fixture ID");
        QTest::newRow("auto-increment row write")
            << true << QList<int>{0, 1, 2} << QStringLiteral("Row 1 not written: ")
            << QStringLiteral("0x7ff440000041: cancelled before confirmed Fixture ID");
    }
    void confirmedCloseLogsTheRunsOutcome()
    {
        QFETCH(bool, autoIncrement);
        QFETCH(QList<int>, held);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        SimLinkRig rig{Link::Cable};
        int serial = 1;
        for (qint64 uid : kUids)
            rig.addFullFixture(uid, 0, serial++);
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        for (qint64 uid : kUids)
            hub.onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(hub.getParameterVM()->parametersTableModel()->rowCount(), 3, kWait);
        for (int r = 0; r < 3; ++r)
            table->valueChanged(r, 0, true);
        table->storeFixtureUID();
        auto reached = std::make_shared<std::atomic<bool>>(false);
        for (int i : held) {
            // The cable's fixtures answer on the asking thread: the answer is held there.
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            rig.find(kUids[i])->setHandlers(P::FIXTURE_ID,
                                            {{}, [reached](SimRdmResponder &, const SimRdm::Request &) {
                                                 reached->store(true);
                                                 const QDeadlineTimer bound(kWait);
                                                 while (!RDM_TemplateApply::abortRequested() && !bound.hasExpired())
                                                     QThread::msleep(1);
                                                 return SimRdmResponder::Reply::noReply();
                                             }});
        }
        RDM_AutoIncrement *page = nullptr;
        const qsizetype before = logText().size();
        if (autoIncrement) {
            const QString file = writeTemplate(QStringLiteral("CutRow"),
                                               {{"Patch", "DMX Start Address", QStringLiteral("1"), true},
                                                {"Patch", "Fixture ID", QStringLiteral("300"), true}});
            QSignalSpy opened(&hub, &RDM_Configuration::openAICPage);
            QVERIFY(hub.applySettingsTemplate(kModel, file));
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWait);
            page = hub.autoIncrTableModel();
            QVERIFY(page);
            page->visibilityChange(true);
            QCOMPARE(hub.templateRun()->fixtures().value(page->getLastRowIndex()).uid, kUids[0]);
            page->clickedOnCell(0);
        } else {
            const QString file = writeTemplate(QStringLiteral("Cut"), {{"Patch", "Fixture ID", QStringLiteral("77")},
                                                                       {"Display", "Display Level", QStringLiteral("60")}});
            QVERIFY(hub.applySettingsTemplate(kModel, file));
        }
        QTRY_VERIFY_WITH_TIMEOUT(reached->load(), kWait);
        QVERIFY(hub.settingsTemplateRunning());
        ProgramClose(nullptr, &hub, kWait).finish();
        QVERIFY(!hub.settingsTemplateRunning());
        if (page) {
            QVERIFY(!page->updateStatus());
            QVERIFY(!hub.templateRun()->autoIncrementRows()[0].done);
        }
        const QString log = logText().mid(before);
        const qsizetype at = log.indexOf(line);
        QVERIFY2(at >= 0, qPrintable(log.right(3000)));
        const QString outcome = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
        QVERIFY2(outcome.contains(logged), qPrintable(outcome));
        table->clearFixtureUID();
    }
};

} // namespace tst_TemplateRunRoad

using tst_TemplateRunRoad::TestTemplateRunRoad;
QTEST_GUILESS_MAIN(TestTemplateRunRoad)
#include "tst_TemplateRunRoad.moc"
