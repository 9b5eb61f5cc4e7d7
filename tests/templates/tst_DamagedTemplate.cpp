// A stored settings template the program cannot read (cut short, not a JSON object,
// empty, too large) is never taken for one: applying it fails and sends nothing,
// opening it for editing is refused, and the file stays byte for byte, so the user
// still has it to mend or replace.
#include <QtTest>

#include <QJsonArray>

#include "templates/RDM_TemplateApply.h"
#include "templates/RDM_TemplateCreateEdit.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "utility/DocumentsFolder.h"
#include "SimLinkRig.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_DamagedTemplate {

namespace {
constexpr int kWait = 30000;
constexpr qint64 kUid = 0x7FF440000021LL;
const QString kStored = QStringLiteral("Tovrek_Spot_Night.json");

QByteArray damagedRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void damagedWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A whole template with DMX Start Address applied: cut anywhere, it is damaged.
QByteArray damagedWholeTemplate()
{
    QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {}, 0,
                                                            false);
    QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
    QJsonObject address = patch.value(QStringLiteral("DMX Start Address")).toObject();
    address.insert(QStringLiteral("Apply"), true);
    address.insert(QStringLiteral("Support"), true);
    address.insert(QStringLiteral("Value"), QStringLiteral("101"));
    patch.insert(QStringLiteral("DMX Start Address"), address);
    doc.insert(QStringLiteral("Patch"), patch);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// The stored template with "DMX Start Address" 101 and `name` both applied, `name`'s
// "Value" the JSON `value` (of a type a later version of the program might write).
QByteArray damagedWithValue(const QString &name, const QJsonValue &value)
{
    QJsonObject doc = QJsonDocument::fromJson(damagedWholeTemplate()).object();
    QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
    QJsonObject entry = patch.value(name).toObject();
    entry.insert(QStringLiteral("Apply"), true);
    entry.insert(QStringLiteral("Support"), true);
    entry.insert(QStringLiteral("Value"), value);
    patch.insert(name, entry);
    doc.insert(QStringLiteral("Patch"), patch);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

QJsonValue damagedValueOf(const QString &path, const QString &name)
{
    return SettingsTemplateFile::read(path)
        .value(QStringLiteral("Patch"))
        .toObject()
        .value(name)
        .toObject()
        .value(QStringLiteral("Value"));
}
} // namespace

class TestDamagedTemplate : public QObject
{
    Q_OBJECT

    QString m_folder;

    static void cases()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = damagedWholeTemplate();
        QTest::newRow("cut short") << whole.left(whole.size() / 2);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("a JSON array") << QByteArray("[1, 2]");
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10);
        QTest::newRow("larger than any template")
            << QByteArray(int(SettingsTemplateFile::kMaxFileBytes) + 1, ' ');
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        QDir(DocumentsFolder::path()).removeRecursively();
        m_folder = DocumentsFolder::path();
        QVERIFY(!m_folder.isEmpty());
    }

    void applyingFailsAndSendsNothing_data() { cases(); }
    void applyingFailsAndSendsNothing()
    {
        QFETCH(QByteArray, bytes);
        damagedWrite(m_folder + '/' + kStored, bytes);
        SimLinkRig rig(SimLinkRig::Link::Cable);
        rig.addFullFixture(kUid, 0, 1);
        QVERIFY(rig.start());
        const QByteArray addressBefore = [&] {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return rig.find(kUid)->device(0).values.value(RDM_Pid::DMX_START_ADDRESS);
        }();

        RDM_TemplateApply run(rig.usb(), rig.artNet(), {ApplyFixture{rig.announcedType(), kUid, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")}}, QStringList(), 16,
                              m_folder, QStringLiteral("Spot"), kStored);
        QList<bool> outcomes;
        int records = 0;
        connect(&run, &RDM_TemplateApply::sendSettingsTemplateCompleted, this,
                [&outcomes](bool ok) { outcomes.append(ok); }, Qt::QueuedConnection);
        connect(&run, &RDM_TemplateApply::sendModifiedFixture, this, [&records] { ++records; },
                Qt::QueuedConnection);
        run.startThread();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, kWait);
        run.stopThread();

        QCOMPARE(outcomes, QList<bool>{false});
        QCOMPARE(records, 0);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(kUid)->device(0).values.value(RDM_Pid::DMX_START_ADDRESS), addressBefore);
        }
        QCOMPARE(damagedRead(m_folder + '/' + kStored), bytes);
    }

    // Opening is refused (the window says so); an earlier working copy and the stored
    // file stay as they were, and saving cannot put anything in the template's place.
    void editingIsRefusedAndTheFileKept_data() { cases(); }
    void editingIsRefusedAndTheFileKept()
    {
        QFETCH(QByteArray, bytes);
        damagedWrite(m_folder + '/' + kStored, bytes);
        damagedWrite(m_folder + "/Night.json", "earlier working copy");

        RDM_TemplateCreateEdit editor;
        editor.setIsCreateWindow(false);
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        editor.setFixtureTemplateName(QStringLiteral("Night.json"));
        QVERIFY(!editor.createLocalTemplateFile());
        QCOMPARE(damagedRead(m_folder + "/Night.json"), QByteArray("earlier working copy"));
        QCOMPARE(damagedRead(m_folder + '/' + kStored), bytes);

        editor.abortCreateEditOperations();
        editor.setUserTemplateFileName(QStringLiteral("Night"));
        QCOMPARE(editor.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Failed));
        QCOMPARE(damagedRead(m_folder + '/' + kStored), bytes);
    }

    // A "Value" of another JSON type than text (a number, an object, an array, null)
    // cannot be read as the value it stands for. Applied, it is refused for every
    // fixture and nothing of it is sent (never an empty label in its place), while the
    // template's other entries still go; the run is no success. Edited, the editor
    // tells it apart from any text (no "" a save would write back), and the value stays
    // in the file as it was while the user changes other things.
    void valueOfAnotherType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<quint16>("wirePid");
        QTest::newRow("label as a number") << "Fixture Label" << QJsonValue(123) << quint16(RDM_Pid::DEVICE_LABEL);
        QTest::newRow("label as an object")
            << "Fixture Label" << QJsonValue(QJsonObject{{"text", "Front"}}) << quint16(RDM_Pid::DEVICE_LABEL);
        QTest::newRow("label as null") << "Fixture Label" << QJsonValue(QJsonValue::Null)
                                       << quint16(RDM_Pid::DEVICE_LABEL);
        QTest::newRow("fixture ID as a number") << "Fixture ID" << QJsonValue(42) << quint16(RDM_Pid::FIXTURE_ID);
        QTest::newRow("fixture ID as an array")
            << "Fixture ID" << QJsonValue(QJsonArray{4, 2}) << quint16(RDM_Pid::FIXTURE_ID);
    }

    void valueOfAnotherType()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, value);
        QFETCH(quint16, wirePid);
        const QString stored = m_folder + '/' + kStored;
        damagedWrite(stored, damagedWithValue(name, value));

        // ---- applied
        SimLinkRig rig(SimLinkRig::Link::Cable);
        rig.addFullFixture(kUid, 0, 1).device(0).label = QStringLiteral("Stage Left");
        QVERIFY(rig.start());
        const auto held = [&rig](quint16 pid) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            const SimSubDevice &device = rig.find(kUid)->device(0);
            return pid == RDM_Pid::DEVICE_LABEL ? device.label.toUtf8() : device.values.value(pid);
        };
        const QByteArray before = held(wirePid);
        RDM_TemplateApply run(rig.usb(), rig.artNet(), {ApplyFixture{rig.announcedType(), kUid, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")}}, QStringList(), 16,
                              m_folder, QStringLiteral("Spot"), kStored);
        QList<bool> outcomes;
        connect(&run, &RDM_TemplateApply::sendSettingsTemplateCompleted, this,
                [&outcomes](bool ok) { outcomes.append(ok); }, Qt::QueuedConnection);
        run.startThread();
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, kWait);
        run.stopThread();
        QCOMPARE(outcomes, QList<bool>{false});
        QCOMPARE(held(wirePid), before);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(kUid)->device(0).dmxAddress, quint16(101));
        }
        QCOMPARE(run.report().outcomeOf(kUid, 0), TemplateApplyReport::Outcome::Refused);
        QVERIFY2(run.report().failureTextOf(kUid, 0).contains(name), qPrintable(run.report().failureTextOf(kUid, 0)));
        QCOMPARE(run.refusals().size(), 1);
        QVERIFY2(run.refusals().first().contains(name), qPrintable(run.refusals().first()));
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(kUid)->requestCount(wirePid), 0);
        }

        // ---- edited and saved
        RDM_TemplateCreateEdit editor;
        editor.setIsCreateWindow(false);
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        editor.setFixtureTemplateName(QStringLiteral("Night.json"));
        QVERIFY(editor.createLocalTemplateFile());
        const QVariant shown = editor.getValueFromTemplateJson(QStringLiteral("Patch"), name, QStringLiteral("Value"));
        QVERIFY2(!shown.isValid(), qPrintable(shown.toString()));
        QCOMPARE(editor.getValueFromTemplateJson(QStringLiteral("Patch"), name, QStringLiteral("Apply")), QVariant(true));
        QVERIFY(editor.updateTemplateJsonFile(QStringLiteral("Patch"), name, QStringLiteral("Apply"), "false"));
        QVERIFY(editor.updateTemplateJsonFile(QStringLiteral("Patch"), QStringLiteral("DMX Start Address"),
                                              QStringLiteral("Value"), "7"));
        QVERIFY(!editor.getValueFromTemplateJson(QStringLiteral("Patch"), name, QStringLiteral("Value")).isValid());
        editor.setUserTemplateFileName(QStringLiteral("Night"));
        QCOMPARE(editor.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Saved));
        QCOMPARE(damagedValueOf(stored, name), value);
        QCOMPARE(damagedValueOf(stored, QStringLiteral("DMX Start Address")), QJsonValue("7"));
    }

    // A file of thousands of groups and entries the window does not show (one very long
    // name among them) beside what it shows: the run takes what the window shows, and
    // its notes name the first entries left out and count the rest, each a line of its
    // own, so that the page's text stays readable however many the file holds.
    void thousandsOfEntriesTheWindowDoesNotShow()
    {
        constexpr int kGroups = 3000;
        constexpr int kEntries = 3000;
        QJsonObject doc = QJsonDocument::fromJson(damagedWholeTemplate()).object();
        QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
        const QJsonObject entry{{"Apply", true}, {"Support", true}, {"Value", "1"}};
        patch.insert(QString(100000, QLatin1Char('L')), entry);
        for (int i = 0; i < kEntries; ++i)
            patch.insert(QStringLiteral("Extra %1").arg(i), entry);
        doc.insert(QStringLiteral("Patch"), patch);
        for (int i = 0; i < kGroups; ++i)
            doc.insert(QStringLiteral("Group %1").arg(i), QJsonObject{{"Fixture ID", entry}});
        damagedWrite(m_folder + '/' + kStored, QJsonDocument(doc).toJson(QJsonDocument::Compact));

        RDM_TemplateApply run(nullptr, nullptr, {ApplyFixture{USB_CABLE, kUid, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")}},
                              QStringList(), 16, m_folder, QStringLiteral("Spot"), kStored);
        QVERIFY(run.collectApplyAndSupportedParametersByFixtureModel());
        QCOMPARE(run.applyList().size(), 1);
        QCOMPARE(run.applyList().first().name, QStringLiteral("DMX Start Address"));
        const QStringList notes = run.report().notesText().split(QLatin1Char('\n'));
        QCOMPARE(notes.size(), TemplateApplyReport::kNamedLeftOut + 1);
        QCOMPARE(notes.last(), QStringLiteral("%1 more entries left out, the template window does not show them")
                                   .arg(kGroups + kEntries + 1 - TemplateApplyReport::kNamedLeftOut));
        for (const QString &line : notes)
            QVERIFY2(line.size() < 200, qPrintable(line.left(200)));
    }

    // A key the file holds twice: the run applies the value the window shows for it.
    void duplicateKeysReadAsTheWindowShows()
    {
        const QByteArray whole = damagedWholeTemplate();
        // The start address's object a second time, later in the same group, with 202.
        const QByteArray key = "\"DMX Start Address\": {";
        const qsizetype at = whole.indexOf(key);
        QVERIFY(at > 0);
        QByteArray bytes = whole;
        bytes.insert(at, "\"DMX Start Address\": {\"Apply\": true, \"Support\": true, \"Value\": \"202\"},\n");
        damagedWrite(m_folder + '/' + kStored, bytes);
        RDM_TemplateCreateEdit editor;
        editor.setIsCreateWindow(false);
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        editor.setFixtureTemplateName(QStringLiteral("Night.json"));
        QVERIFY(editor.createLocalTemplateFile());
        const QVariant shown =
            editor.getValueFromTemplateJson(QStringLiteral("Patch"), QStringLiteral("DMX Start Address"), "Value");
        RDM_TemplateApply run(nullptr, nullptr, {ApplyFixture{USB_CABLE, kUid, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")}},
                              QStringList(), 16, m_folder, QStringLiteral("Spot"), kStored);
        QVERIFY(run.collectApplyAndSupportedParametersByFixtureModel());
        QCOMPARE(run.applyList().size(), 1);
        QCOMPARE(QVariant(run.applyList().first().value), shown);
    }
};

} // namespace tst_DamagedTemplate

using tst_DamagedTemplate::TestDamagedTemplate;
QTEST_GUILESS_MAIN(TestDamagedTemplate)
#include "tst_DamagedTemplate.moc"
