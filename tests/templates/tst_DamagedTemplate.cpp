// A stored settings template the program cannot read (cut short, not a JSON object,
// empty, too large) is never taken for one: applying it fails and sends nothing,
// opening it for editing is refused, and the file stays byte for byte, so the user
// still has it to mend or replace.
#include <QtTest>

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

        RDM_TemplateApply run(rig.usb(), rig.artNet(), {ApplyFixture{rig.announcedType(), kUid, 0}}, QStringList(), 16,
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
};

} // namespace tst_DamagedTemplate

using tst_DamagedTemplate::TestDamagedTemplate;
QTEST_GUILESS_MAIN(TestDamagedTemplate)
#include "tst_DamagedTemplate.moc"
