// The template window's road over the simulated cable: a template is created from a
// discovered model's default, edited and saved through the editor, listed, offered to
// the checked fixtures, applied through the hub, then deleted; a one-fixture row's
// current value follows the fixture's change record. The same road on both links at
// once, one fixture refusing an entry, reports each fixture as it fared.
#include <QtTest>

#include <mutex>

#include "hub/RDM_Configuration.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/RDM_TemplateCreateEdit.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "utility/DocumentsFolder.h"
#include "library/FwFilehandler.h"

namespace {
constexpr qint64 kTplUiUids[] = {0x7FF440000051LL, 0x7FF440000052LL};
constexpr int kTplUiWait = 60000;

RDM_ConfigurationTimings tplUiQuietPoller()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    t.poller.pollIntervalMs = 600000;
    t.poller.newFixtureWindowMs = 600000;
    return t;
}
} // namespace

class TestTemplateUiRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup()
    {
        FwFilehandler::getInstance()->clearLatestVersions();
        QDir(DocumentsFolder::path()).removeRecursively();
    }

    void createListApplyDelete()
    {
        SimLinkRig rig{SimLinkRig::Link::Cable};
        int serial = 1;
        for (qint64 uid : kTplUiUids)
            rig.addFullFixture(uid, 0, serial++);
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, tplUiQuietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        for (qint64 uid : kTplUiUids)
            hub.onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2, kTplUiWait);
        const QString maker = table->getFixtureManufacturerName(0);
        const QString model = table->getFixtureModelName(0);

        // Create: the model's default as the working copy, one value changed, saved.
        RDM_TemplateCreateEdit editor;
        editor.setFixtureManufacturerName(maker);
        editor.setFixtureModelName(model);
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        editor.createLocalDefaultTemplateFileWithSupportedParameters(&hub,
                                                                     Fixture_ConnectionType(table->getConnectionType(0)));
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Support"), QVariant(true));
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Apply", "true");
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "91");
        editor.setUserTemplateFileName(QStringLiteral("Night"));
        QCOMPARE(editor.createSettingsTemplate(false), 0);

        // Listed, offered to the checked model, selected.
        table->checkForTemplatesListAndUpdate();
        QCOMPARE(table->getLists(), QStringList({model + QStringLiteral(" - Night")}));
        table->valueChanged(0, 0, true);
        table->valueChanged(1, 0, true);
        QCOMPARE(table->getActiveTemplatesList(), QList<bool>({true}));
        QCOMPARE(table->getAvailableTemplatesNameListOfFixtureModel(model, true, 0),
                 QStringList({model + QStringLiteral(" - Night")}));
        QVERIFY(table->selectTemplate(false, false, 0));
        const QString file = table->getSelectedTemplateFileName();
        QCOMPARE(file, maker + QLatin1Char('_') + model + QStringLiteral("_Night.json"));

        // Applied to both fixtures; each one-fixture row's value follows its record.
        table->storeFixtureUID();
        QSignalSpy modified(table, &RDM_FixtureTemplateModel::valueModified);
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(model, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kTplUiWait);
        QCOMPARE(done[0][0].toBool(), true);
        for (qint64 uid : kTplUiUids) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(uid)->device(0).values.value(RDM_Pid::FIXTURE_ID), QByteArray("\x00\x5b", 2));
        }
        QTRY_VERIFY_WITH_TIMEOUT(table->getCurrentValue(0, "Fixture ID") == QVariant(91)
                                     && table->getCurrentValue(1, "Fixture ID") == QVariant(91),
                                 kTplUiWait);
        QVERIFY(modified.count() >= 2);
        table->clearFixtureUID();

        // Deleted: the file and the entry go, nothing stays selected.
        QCOMPARE(table->deleteSelectedTemplate(0), 1);
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QLatin1Char('/') + file));
        QVERIFY(table->getLists().isEmpty());
        QCOMPARE(table->selectionCount(), 0);
        QVERIFY(table->getSelectedTemplateFileName().isEmpty());
    }

    // Made from one fixture's model, applied to three fixtures of it, two on the cable
    // and one over Art-Net, where the Art-Net one refuses the fixture ID: the run fails
    // and its text names that fixture with what it refused and why, and no other; each
    // fixture holds what it took, and each row shows what its own fixture holds.
    void createdFromAFixtureAppliedOnBothLinks()
    {
        using Link = SimLinkRig::Link;
        constexpr qint64 uids[] = {0x7FF440000053LL, 0x7FF440000054LL, 0x7FF440000055LL};
        const Link on[] = {Link::Cable, Link::Cable, Link::ArtNet};
        SimLinkRig rig{Link::Both};
        for (int i = 0; i < 3; ++i)
            rig.addFullFixtureOn(on[i], uids[i], 0, i + 1);
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, tplUiQuietPoller());
        RDM_FixtureTemplateModel *table = hub.templateTableModel();
        for (int i = 0; i < 3; ++i)
            hub.onNewFixtureDetected(uids[i], SimLinkRig::typeOf(on[i]),
                                     on[i] == Link::ArtNet ? rig.ethPacket() : ETH_Packet());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, kTplUiWait);
        // The rows by the fixtures' labels ("Spot <serial>").
        int rowOf[3] = {-1, -1, -1};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i)
                if (table->getFixtureLabelName(r) == QStringLiteral("Spot %1").arg(i + 1))
                    rowOf[i] = r;
        for (int i = 0; i < 3; ++i)
            QVERIFY2(rowOf[i] >= 0, qPrintable(QString::number(i)));
        {
            std::lock_guard<std::recursive_mutex> lock(rig.busOf(Link::ArtNet).mutex());
            rig.busOf(Link::ArtNet).find(uids[2])->addFault(
                SimFault{SimFault::Nack, RDM_Pid::FIXTURE_ID, RDM_Pid::NR_DATA_OUT_OF_RANGE, 0});
        }

        // Made from the Art-Net fixture's row: its model and what the model supports.
        const int from = rowOf[2];
        const QString maker = table->getFixtureManufacturerName(from);
        const QString model = table->getFixtureModelName(from);
        RDM_TemplateCreateEdit editor;
        editor.setFixtureManufacturerName(maker);
        editor.setFixtureModelName(model);
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        QVERIFY(editor.createLocalDefaultTemplateFileWithSupportedParameters(
            &hub, Fixture_ConnectionType(table->getConnectionType(from))));
        QVERIFY(editor.updateTemplateJsonFile("Patch", "Fixture ID", "Apply", "true"));
        QVERIFY(editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "91"));
        QVERIFY(editor.updateTemplateJsonFile("Patch", "DMX Start Address", "Apply", "true"));
        QVERIFY(editor.updateTemplateJsonFile("Patch", "DMX Start Address", "Value", "300"));
        editor.setUserTemplateFileName(QStringLiteral("Both"));
        QCOMPARE(editor.createSettingsTemplate(false), 0);

        table->checkForTemplatesListAndUpdate();
        for (int r = 0; r < 3; ++r)
            table->valueChanged(r, 0, true);
        QVERIFY(table->selectTemplate(false, false, 0));
        const QString file = table->getSelectedTemplateFileName();
        QCOMPARE(file, maker + QLatin1Char('_') + model + QStringLiteral("_Both.json"));
        table->storeFixtureUID();
        QSignalSpy done(&hub, &RDM_Configuration::settingTemplateDone);
        QVERIFY(hub.applySettingsTemplate(model, file));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kTplUiWait);
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(hub.settingsTemplateProgressMsg(),
                 QStringLiteral("Failed To Apply Settings Template To ") + model
                     + QStringLiteral("\n1 of 3 fixtures failed: 0x7ff440000055: refused Fixture ID (data out of "
                                      "range, NACK reason 0x0006)"));
        for (int i = 0; i < 3; ++i) {
            SimRdmBus &bus = rig.busOf(on[i]);
            std::lock_guard<std::recursive_mutex> lock(bus.mutex());
            SimRdmResponder *f = bus.find(uids[i]);
            QCOMPARE(f->device(0).dmxAddress, quint16(300));
            QCOMPARE(f->device(0).values.value(RDM_Pid::FIXTURE_ID) == QByteArray("\x00\x5b", 2), i != 2);
        }
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(table->getCurrentValue(rowOf[i], "DMX Start Address"), QVariant(300), kTplUiWait);
        for (int i = 0; i < 2; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(table->getCurrentValue(rowOf[i], "Fixture ID"), QVariant(91), kTplUiWait);
        QVERIFY(table->getCurrentValue(rowOf[2], "Fixture ID") != QVariant(91));
        table->clearFixtureUID();
    }
};

QTEST_MAIN(TestTemplateUiRoad)
#include "tst_TemplateUiRoad.moc"
