/*
 * Runs the template editor against real files in the documents folder and compares its answers and
 * the bytes on disk. Names are set first, then a working copy is written from defaults or copied
 * from a stored template, attributes are changed, and createSettingsTemplate turns the copy into a
 * stored file and removes it. The working copy bears just the editor's template name
 * ("Show.json"), the stored file also manufacturer and model ("Tovrek_Spot_Show.json"), and both
 * lie in the same folder. That folder is the state the tests share, so init() empties it before
 * each one. Changes are also made behind the editor's back, to pin down when it must read the file
 * again.
 */
#include <QtTest>

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

#include "templates/RDM_TemplateCreateEdit.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateFileList.h"
#include "utility/DocumentsFolder.h"

namespace {
// A file that cannot be opened gives the same empty array as an empty file, and so does a folder
// in its place. Where two such results are compared, a missing file would pass as unchanged, so
// the callers need a check of their own that something was there.
QByteArray tplEditBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An editor on the working copy "TempFile.json" of a Tovrek Spot, with its default
// template written (DEVICE_LABEL supported).
void tplEditPrepare(RDM_TemplateCreateEdit &editor, const QString &working = QStringLiteral("TempFile.json"))
{
    // The names come before the write: the working name gives the path, and the model name ends up
    // in the document as "Model Name".
    editor.setFixtureTemplateName(working);
    editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
    editor.setFixtureModelName(QStringLiteral("Spot"));
    // The PID list decides what is supported. With "8200" in it, "Fixture Label" gets Support true
    // and the PID text "0x8200", while "Fixture ID" stays unsupported.
    editor.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE);
}

// ---- what the window shows after each kind of change ---------------------------

// One fixed modification time: a change the test stamps with it again is one that
// landed within a tick of the file system's clock, which a file's time cannot show.
const QDateTime kTplTick(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// A failed QVERIFY leaves just this function, not the test that called it. A caller that must not
// go on has to ask QTest::currentTestFailed() afterwards.
void tplSetTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // ReadWrite keeps the content, where WriteOnly alone would cut the file to nothing. It also
    // creates a file that is missing, so a path whose file is meant to be gone must not be
    // stamped.
    QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(path));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// A template whose "Fixture ID" holds `value`, from `document`.
QByteArray tplWithFixtureId(QJsonObject document, const QString &value)
{
    // QJsonObject hands out copies, so a change to an inner object stays local until it is
    // inserted into its parent again. The order is therefore from the inside out: "Value" into
    // "Fixture ID", that into "Patch", that into the document.
    QJsonObject patch = document.value("Patch").toObject();
    QJsonObject fixtureId = patch.value("Fixture ID").toObject();
    fixtureId.insert("Value", value);
    patch.insert("Fixture ID", fixtureId);
    document.insert("Patch", patch);
    // The layout matters for the size comparison in showsEveryChange: replacing "4" by "9" has to
    // leave a file of exactly the old length, which compact output would not.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Another program rewriting the file in place, "Fixture ID" set to `value`.
void tplWriteFromOutside(const QString &path, const QString &value)
{
    // The new content is complete before the file is opened, because opening it truncates it.
    // Writing goes through a plain QFile and not SettingsTemplateFile::write, so the program gets
    // no notice of this change.
    const QByteArray bytes = tplWithFixtureId(SettingsTemplateFile::read(path), value);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Stored template `name` of the Tovrek Spot with "Fixture ID" `value`.
void tplStore(const QString &name, const QString &value)
{
    // A separate editor does the storing, so the caller's editor keeps its own names and state. It
    // works on "TempFile.json", which the save removes; a caller that wants a default working copy
    // has to write it after this call.
    RDM_TemplateCreateEdit creator;
    tplEditPrepare(creator);
    QVERIFY(creator.updateTemplateJsonFile("Patch", "Fixture ID", "Value", value));
    creator.setUserTemplateFileName(name);
    // Passing true permits replacing a file of that name, so an existing template does not turn
    // the answer into the question whether to overwrite.
    QCOMPARE(creator.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Saved));
}

// The stored template `name` opened for editing.
void tplOpenStored(RDM_TemplateCreateEdit &editor, const QString &name)
{
    editor.setIsCreateWindow(false);
    editor.setFixtureManufacturerName("Tovrek");
    editor.setFixtureModelName("Spot");
    // For "Show" the working copy is "Show.json", and createLocalTemplateFile fills it from
    // "Tovrek_Spot_Show.json". The extension belongs to this name but not to the one given to
    // setUserTemplateFileName.
    editor.setFixtureTemplateName(name + ".json");
    QVERIFY(editor.createLocalTemplateFile());
}

// How the window comes to its first value, and the change after it.
struct TplEditSteps
{
    // Has to leave a working copy behind, since the test stamps and reads it straight afterwards.
    // std::function holds the lambda by value, so it outlives the _data function that made it.
    std::function<void(RDM_TemplateCreateEdit &)> prepare;
    // Runs on the same editor after its value has been read, so anything the editor kept from that
    // read is in play.
    std::function<void(RDM_TemplateCreateEdit &)> change;
};
} // namespace

// Test columns hold their values as meta types, so a struct of our own has to be declared as one.
// The macro specializes a Qt template and must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(TplEditSteps)

class TestRDM_TemplateCreateEdit : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and, for data-driven ones, before each row. Several tests
    // compare the complete list of files in the folder, so one leftover from an earlier row would
    // fail them.
    void init()
    {
        QDir(DocumentsFolder::path()).removeRecursively();
    }

    void readsFromTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("expected");
        // Flags come back as bool and values as text: the start address is the string "1", not a
        // number.
        QTest::newRow("overflow is a bool") << "Patch" << "DMX Start Address" << "OverFlow Enable" << QVariant(false);
        QTest::newRow("value is text") << "Patch" << "DMX Start Address" << "Value" << QVariant(QStringLiteral("1"));
        QTest::newRow("support true") << "Patch" << "Fixture Label" << "Support" << QVariant(true);
        QTest::newRow("support false") << "Patch" << "Fixture ID" << "Support" << QVariant(false);
        QTest::newRow("PID text") << "Patch" << "Fixture Label" << "PID" << QVariant(QStringLiteral("0x8200"));
        // "Fixture ID" exists in "Patch" but not in "Light", and the lookup does not search other
        // groups. Whatever cannot be found answers with the text "N/A", which differs from the
        // invalid QVariant given for a flag of the wrong type.
        QTest::newRow("parameter of another group") << "Light" << "Fixture ID" << "Value" << QVariant("N/A");
        QTest::newRow("unknown group") << "Nowhere" << "Fixture ID" << "Value" << QVariant("N/A");
        QTest::newRow("unknown attribute") << "Patch" << "Fixture ID" << "Colour" << QVariant("N/A");
        QTest::newRow("case counts") << "patch" << "Fixture ID" << "Value" << QVariant("N/A");
    }

    void readsFromTheWorkingCopy()
    {
        QFETCH(QString, group);
        QFETCH(QString, parameter);
        QFETCH(QString, attribute);
        QFETCH(QVariant, expected);
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        const QVariant value = editor.getValueFromTemplateJson(group, parameter, attribute);
        // The type is compared separately because QVariant's == compares numeric types by value: a
        // bool false and an int 0 would count as equal.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    // A flag held as another JSON type than true or false (a later version's text or
    // number) is not read as off: like a value of another type it reads as nothing
    // (undefined in the window, which says it cannot be read), and the file keeps it.
    void flagsOfAnotherTypeCannotBeRead_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QJsonValue>("stored");
        // The nearest miss: updateTemplateJsonFile takes the text "true" as its argument and
        // stores a real boolean, but the same text found in the file is not accepted as a flag.
        QTest::newRow("apply as text") << "Fixture ID" << "Apply" << QJsonValue(QStringLiteral("true"));
        QTest::newRow("support as a number") << "Fixture Label" << "Support" << QJsonValue(1);
        // The key is present with a null value, so the expected answer is an invalid QVariant and
        // not the "N/A" of an absent attribute.
        QTest::newRow("auto increment as null") << "Fixture ID" << "Auto Increment Enable" << QJsonValue(QJsonValue::Null);
        QTest::newRow("overflow as an object") << "DMX Start Address" << "OverFlow Enable" << QJsonValue(QJsonObject{{"on", true}});
    }
    void flagsOfAnotherTypeCannotBeRead()
    {
        QFETCH(QString, parameter);
        QFETCH(QString, attribute);
        QFETCH(QJsonValue, stored);
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        // The odd value is put in through SettingsTemplateFile because the editor's own update
        // would turn it into a proper boolean.
        QJsonObject document = SettingsTemplateFile::read(editor.workingCopyPath());
        QJsonObject patch = document.value("Patch").toObject();
        QJsonObject entry = patch.value(parameter).toObject();
        entry.insert(attribute, stored);
        patch.insert(parameter, entry);
        document.insert("Patch", patch);
        QVERIFY(SettingsTemplateFile::write(editor.workingCopyPath(), document));
        const QByteArray before = tplEditBytes(editor.workingCopyPath());
        // An invalid QVariant is neither false nor "N/A", so the window can tell an unreadable
        // flag from one that is off and from one that is absent.
        QVERIFY(!editor.getValueFromTemplateJson("Patch", parameter, attribute).isValid());
        QCOMPARE(tplEditBytes(editor.workingCopyPath()), before);
    }

    void readsWithoutAWorkingCopyAnswerNotAvailable()
    {
        RDM_TemplateCreateEdit editor;
        // The working name alone locates the copy; manufacturer and model are not needed for
        // reading it. No file exists at this point.
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), QVariant("N/A"));
        // A working copy that is no JSON object reads as missing.
        QFile file(DocumentsFolder::path() + "/TempFile.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
        file.close();
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), QVariant("N/A"));
        // The update must not treat unreadable content as an empty document and write a fresh one
        // over it, so the text has to survive unchanged.
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "7");
        QCOMPARE(tplEditBytes(file.fileName()), QByteArray("not json"));
    }

    void updatesOneAttribute()
    {
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        // Booleans take exactly the text "true".
        QVERIFY(editor.updateTemplateJsonFile("Patch", "Fixture ID", "Apply", "true"));
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Apply"), QVariant(true));
        // "True" is not refused: it is stored as false and replaces the true set above.
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Apply", "True");
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Apply"), QVariant(false));
        editor.updateTemplateJsonFile("Patch", "DMX Start Address", "OverFlow Enable", "true");
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "DMX Start Address", "OverFlow Enable"), QVariant(true));
        // Values are stored as text, the rest of the file kept.
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "7");
        // Reading the file itself, past the editor, shows that the change reached the disk and
        // that "7" was stored as a JSON string. "Apply" is false here from the "True" step, so the
        // later update of "Value" left its neighbour alone.
        const QJsonObject document = SettingsTemplateFile::read(editor.workingCopyPath());
        const QJsonObject fixtureId = document.value("Patch").toObject().value("Fixture ID").toObject();
        QCOMPARE(fixtureId.value("Value"), QJsonValue("7"));
        QCOMPARE(fixtureId.value("Apply"), QJsonValue(false));
        QCOMPARE(document.value("Model Name"), QJsonValue("Spot"));
        QCOMPARE(document.keys(), SettingsTemplateFile::read(editor.workingCopyPath()).keys());
    }

    void updateOfAMissingGroupOrParameterLeavesTheFile()
    {
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        const QByteArray before = tplEditBytes(editor.workingCopyPath());
        // Groups and parameters are not created on demand. Comparing bytes rather than parsed
        // content would also show a needless rewrite in another layout or key order.
        editor.updateTemplateJsonFile("Nowhere", "Fixture ID", "Value", "7");
        editor.updateTemplateJsonFile("Patch", "Nothing", "Value", "7");
        QCOMPARE(tplEditBytes(editor.workingCopyPath()), before);
    }

    // An edit the working copy cannot take is answered as such, the files stay as they
    // were, and a save afterwards does not report the lost change as saved.
    void editNotKeptIsReported_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("folderInPlace");
        // A folder at that path cannot be opened as a file, whatever rights the user has, so
        // reading and writing both fail here.
        QTest::newRow("working copy's place taken by a folder") << "Patch" << true;
        // The working copy is intact in this row; the change fails just because there is no
        // "Nowhere" to put it in.
        QTest::newRow("group the copy lacks") << "Nowhere" << false;
    }

    void editNotKeptIsReported()
    {
        QFETCH(QString, group);
        QFETCH(bool, folderInPlace);
        // A stored template "Show" of the model, opened for editing.
        RDM_TemplateCreateEdit creator;
        tplEditPrepare(creator);
        QVERIFY(creator.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "42"));
        creator.setUserTemplateFileName("Show");
        // 0 is Saved. No template named "Show" exists yet, so the save goes through without
        // permission to replace one.
        QCOMPARE(creator.createSettingsTemplate(false), 0);
        const QString stored = DocumentsFolder::path() + "/Tovrek_Spot_Show.json";
        const QByteArray storedBefore = tplEditBytes(stored);

        RDM_TemplateCreateEdit editor;
        editor.setIsCreateWindow(false);
        editor.setFixtureManufacturerName("Tovrek");
        editor.setFixtureModelName("Spot");
        editor.setFixtureTemplateName("Show.json");
        QVERIFY(editor.createLocalTemplateFile());
        editor.setUserTemplateFileName("Show");
        const QString working = editor.workingCopyPath();
        if (folderInPlace) {
            QVERIFY(QFile::remove(working));
            QVERIFY(QDir().mkdir(working));
        }
        // With a folder in place this is an empty array before and after, so for that row the
        // isDir check below carries the proof that nothing was replaced.
        const QByteArray workingBefore = tplEditBytes(working);

        QVERIFY(!editor.updateTemplateJsonFile(group, "Fixture ID", "Value", "43"));
        QCOMPARE(QFileInfo(working).isDir(), folderInPlace);
        QCOMPARE(tplEditBytes(working), workingBefore);
        QCOMPARE(tplEditBytes(stored), storedBefore);
        // A failed save is expected just where the copy is gone. In the other row the copy is
        // still a whole template with the old value, so the save is not attempted.
        if (folderInPlace)
            QCOMPARE(editor.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Failed));
        QCOMPARE(tplEditBytes(stored), storedBefore);
    }

    // Another program damages the working copy while the window is open: saving it over
    // the stored template is refused, the stored template stays byte for byte, and the
    // working copy stays too (nothing of either is lost).
    void damagedWorkingCopyIsNotSavedOverTheTemplate_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("cut short") << QByteArray("{\n    \"Manufacturer Name\": \"Tovrek\",\n    \"Patch\": {");
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage");
        // Valid JSON, but a template has to be an object at the top level.
        QTest::newRow("an array") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty") << QByteArray();
        // One byte over the limit. Braces around blanks form a valid, empty JSON object, so a
        // parser alone would accept it and the size has to be checked as well.
        QByteArray huge(SettingsTemplateFile::kMaxFileBytes + 1, ' ');
        huge[0] = '{';
        huge[huge.size() - 1] = '}';
        QTest::newRow("larger than a template may be") << huge;
    }
    void damagedWorkingCopyIsNotSavedOverTheTemplate()
    {
        QFETCH(QByteArray, damaged);
        tplStore(QStringLiteral("Show"), QStringLiteral("42"));
        const QString stored = DocumentsFolder::path() + "/Tovrek_Spot_Show.json";
        const QByteArray storedBefore = tplEditBytes(stored);
        // Without this, a stored file that could not be read would give empty bytes both times and
        // the comparison below would pass for nothing.
        QVERIFY(!storedBefore.isEmpty());
        RDM_TemplateCreateEdit editor;
        tplOpenStored(editor, QStringLiteral("Show"));
        editor.setUserTemplateFileName(QStringLiteral("Show"));
        // The edit succeeds before the damage, so the editor has already dealt with a good
        // document holding "43". The save still has to go by what the file contains now.
        QVERIFY(editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "43"));
        {
            // The inner scope closes the file, which flushes it, before the save looks at it.
            QFile file(editor.workingCopyPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(damaged), damaged.size());
        }
        // Permission to overwrite is given, so the refusal cannot come from the existing name; it
        // has to come from the state of the working copy.
        QCOMPARE(editor.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Failed));
        QCOMPARE(tplEditBytes(stored), storedBefore);
        QCOMPARE(tplEditBytes(editor.workingCopyPath()), damaged);
    }

    // The documents folder removed or replaced by a file while the template window is
    // open: the edit held in its working copy went with it, and the save says it failed;
    // nothing is written in place of the file. A removed folder is made again, and the
    // next template is saved there.
    void documentsFolderGoneWhileEditing_data()
    {
        QTest::addColumn<bool>("replacedByFile");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced by a file") << true;
    }
    void documentsFolderGoneWhileEditing()
    {
        QFETCH(bool, replacedByFile);
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        QVERIFY(editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "42"));
        editor.setUserTemplateFileName(QStringLiteral("Show"));
        // Taken before the folder goes: once a file stands in its place, DocumentsFolder::path()
        // answers with an empty string.
        const QString folder = DocumentsFolder::path();
        QVERIFY(QDir(folder).removeRecursively());
        if (replacedByFile) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        }
        // The working copy was inside the folder, so there is nothing left to save, even though
        // the folder itself can be made again in the "removed" row.
        QCOMPARE(editor.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Failed));
        QCOMPARE(QFileInfo(folder).isFile(), replacedByFile);
        if (replacedByFile) {
            QCOMPARE(tplEditBytes(folder), QByteArray("not a folder"));
            QCOMPARE(DocumentsFolder::path(), QString());
            // Must happen before the next init(). While the file is there path() is empty, and
            // QDir takes an empty path as the current directory, which removeRecursively would
            // then clear.
            QVERIFY(QFile::remove(folder));
            return;
        }
        // The test has not asked for the path since the removal, so it is the failed save that
        // made the folder again.
        QVERIFY(QFileInfo(folder).isDir());
        RDM_TemplateCreateEdit next;
        tplEditPrepare(next);
        next.setUserTemplateFileName(QStringLiteral("Show"));
        QCOMPARE(next.createSettingsTemplate(true), int(RDM_TemplateCreateEdit::Saved));
        QVERIFY(QFile::exists(folder + "/Tovrek_Spot_Show.json"));
    }

    void defaultWorkingCopyNotWrittenIsReported()
    {
        RDM_TemplateCreateEdit editor;
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        // Puts a folder where the working copy belongs, so the default template cannot be written
        // there.
        QVERIFY(QDir().mkpath(editor.workingCopyPath()));
        QVERIFY(!editor.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE));
        QVERIFY(QFileInfo(editor.workingCopyPath()).isDir());
        // rmdir removes just an empty folder, so its success also shows that nothing was written
        // inside. The same editor then succeeds, so the failure left no lasting state in it.
        QVERIFY(QDir().rmdir(editor.workingCopyPath()));
        QVERIFY(editor.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE));
    }

    void copiesTheStoredTemplate()
    {
        // A stored template "Show" of the model.
        RDM_TemplateCreateEdit creator;
        tplEditPrepare(creator);
        creator.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "42");
        creator.setUserTemplateFileName("Show");
        QCOMPARE(creator.createSettingsTemplate(false), 0);

        RDM_TemplateCreateEdit editor;
        editor.setFixtureManufacturerName("Tovrek");
        editor.setFixtureModelName("Spot");
        editor.setFixtureTemplateName("Show.json");
        // An older working copy of that name is replaced.
        QFile stale(DocumentsFolder::path() + "/Show.json");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("{}");
        stale.close();
        QVERIFY(editor.createLocalTemplateFile());
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), QVariant("42"));
        // Equal bytes mean that the template is taken over as it is, not parsed and written out
        // anew.
        QCOMPARE(tplEditBytes(editor.workingCopyPath()),
                 tplEditBytes(DocumentsFolder::path() + "/Tovrek_Spot_Show.json"));

        // Edit and save under the same name.
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "43");
        editor.setUserTemplateFileName("Show");
        // 1 means the name is taken and nothing has been saved; the caller asks the user and calls
        // again with true. The working copy has to survive the first call, or the second would
        // have nothing to save.
        QCOMPARE(editor.createSettingsTemplate(false), 1);
        QCOMPARE(editor.createSettingsTemplate(true), 0);
        QCOMPARE(SettingsTemplateFile::read(DocumentsFolder::path() + "/Tovrek_Spot_Show.json")
                     .value("Patch").toObject().value("Fixture ID").toObject().value("Value"),
                 QJsonValue("43"));
        // The save ends the working copy's life, so just the stored file remains.
        QVERIFY(!QFile::exists(DocumentsFolder::path() + "/Show.json"));
    }

    // A template stored (or imported) as ".JSON" is read and, saved under its own name,
    // replaced under its own name: no second "….json" beside it.
    void editsATemplateStoredWithAnUpperCaseExtension()
    {
        RDM_TemplateCreateEdit creator;
        tplEditPrepare(creator);
        creator.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "42");
        const QString folder = DocumentsFolder::path();
        // Moving the working copy makes a stored template with an upper-case extension, which a
        // save of a new template would not produce, and leaves no working copy behind.
        QVERIFY(QFile::rename(creator.workingCopyPath(), folder + "/Tovrek_Spot_Show.JSON"));

        RDM_TemplateCreateEdit editor;
        editor.setIsCreateWindow(false);
        editor.setFixtureManufacturerName("Tovrek");
        editor.setFixtureModelName("Spot");
        // The extension is given as it is on disk, because on a case-sensitive file system
        // "Show.json" would be a different file.
        editor.setFixtureTemplateName("Show.JSON");
        QVERIFY(editor.createLocalTemplateFile());
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), QVariant("42"));
        editor.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "43");
        editor.setUserTemplateFileName("Show");
        // "Show" comes without an extension, and the existing ".JSON" file still has to count as
        // the same template; otherwise the answer would be 0 and a second file would appear.
        QCOMPARE(editor.createSettingsTemplate(false), 1);
        QCOMPARE(editor.createSettingsTemplate(true), 0);
        // The complete list proves two things at once: no ".json" twin was made, and the working
        // copy "Show.JSON" is gone.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"Tovrek_Spot_Show.JSON"}));
        QCOMPARE(SettingsTemplateFile::read(folder + "/Tovrek_Spot_Show.JSON")
                     .value("Patch").toObject().value("Fixture ID").toObject().value("Value"),
                 QJsonValue("43"));

        // A new template of that name asks before it replaces the ".JSON" file.
        RDM_TemplateCreateEdit another;
        // This editor works on "TempFile.json" and has never seen the ".JSON" file, so the match
        // has to come from the folder's contents and not from the name a template was opened
        // under.
        tplEditPrepare(another);
        another.setUserTemplateFileName("Show");
        QCOMPARE(another.createSettingsTemplate(false), 1);
        QCOMPARE(another.createSettingsTemplate(true), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"Tovrek_Spot_Show.JSON"}));
    }

    // The template's name ends the file name after manufacturer and model, which may
    // hold "_" (fixtures report them); the name itself may not, or the list could not
    // tell where the model ends.
    void underscoresInNames_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Spot" << "Night" << 0 << "Tovrek_Spot_Night.json";
        // Splitting at the last "_" gives the name back: "Tovrek_Beam_1_Night" ends in "Night",
        // whatever the model holds.
        QTest::newRow("model holds _") << "Beam_1" << "Night" << 0 << "Tovrek_Beam_1_Night.json";
        // Saved as "Tovrek_Spot_Night_1.json", this would read back as a template "1" of a model
        // "Spot_Night", so the save answers -1. The empty file column stands for nothing saved.
        QTest::newRow("name holds _") << "Spot" << "Night_1" << -1 << "";
        QTest::newRow("name is _") << "Spot" << "_" << -1 << "";
    }
    void underscoresInNames()
    {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(QString, file);
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        // Set after the working copy was written: the stored file's name follows the model the
        // editor holds at the time of the save.
        editor.setFixtureModelName(model);
        editor.setUserTemplateFileName(name);
        QCOMPARE(editor.createSettingsTemplate(false), result);
        // A refused save keeps the working copy, so the user can pick another name; a successful
        // one leaves the stored file alone in the folder.
        const QStringList expected = file.isEmpty() ? QStringList({"TempFile.json"}) : QStringList({file});
        QCOMPARE(QDir(DocumentsFolder::path()).entryList(QDir::Files), expected);
    }

    void missingStoredTemplateLeavesTheWorkingCopy()
    {
        RDM_TemplateCreateEdit editor;
        // The working copy is "Gone.json", but there is no "Tovrek_Spot_Gone.json" to copy from.
        // The stored file has to be found before the old copy is touched, or a failed revert would
        // cost the user the edits in it.
        tplEditPrepare(editor, QStringLiteral("Gone.json"));
        const QByteArray before = tplEditBytes(editor.workingCopyPath());
        QVERIFY(!before.isEmpty());
        QVERIFY(!editor.createLocalTemplateFile());
        QCOMPARE(tplEditBytes(editor.workingCopyPath()), before);
    }

    // Names reach the editor separately; a part that would climb out of the folder or
    // name another file is refused before anything is read or written.
    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("working");
        QTest::newRow("model climbs") << "Tovrek" << "../../x" << "Show.json";
        // The working name forms a path of its own, so it needs the same check as the parts of the
        // stored name.
        QTest::newRow("working name climbs") << "Tovrek" << "Spot" << "../../.bashrc";
        QTest::newRow("manufacturer dot-dot") << ".." << "Spot" << "Show.json";
        // A backslash separates folders on Windows; here it is refused on every platform.
        QTest::newRow("backslash") << "Tovrek" << "a\\b" << "Show.json";
    }

    void unsafeNamesAreRefused()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, working);
        RDM_TemplateCreateEdit editor;
        editor.setFixtureManufacturerName(manufacturer);
        editor.setFixtureModelName(model);
        editor.setFixtureTemplateName(working);
        QVERIFY(!editor.createLocalTemplateFile());
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), QVariant("N/A"));
        // Abort deletes the working copy, so with a climbing name it would reach a file outside
        // the folder. It has to do nothing for a refused name.
        editor.abortCreateEditOperations();
        // Hidden files are listed too, as the name in one row begins with a dot. The check wants
        // no files at all directly in the home folder, so the test has to run with a home
        // directory of its own.
        const QStringList left = QDir(QDir::homePath()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    void abortDeletesTheWorkingCopy()
    {
        RDM_TemplateCreateEdit editor;
        tplEditPrepare(editor);
        QVERIFY(QFile::exists(editor.workingCopyPath()));
        editor.abortCreateEditOperations();
        QVERIFY(!QFile::exists(editor.workingCopyPath()));
        editor.abortCreateEditOperations();  // nothing left: nothing happens
        // Even with permission to overwrite, a save needs a working copy; after the abort there is
        // none, so the answer is -1.
        QCOMPARE(editor.createSettingsTemplate(true), -1);
    }

    // The value a cell shows is what the working copy holds now, whatever changed it:
    // the window's own edits, another editor, a revert, a save, an import, another
    // program, or a switch to another template. Rows marked "within one tick" stamp the
    // file with its earlier time again, so only the program's own account of its writes
    // can tell the change (their sizes match too, where the row says so).
    void showsEveryChange_data()
    {
        QTest::addColumn<TplEditSteps>("steps");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<bool>("withinOneTick");
        // The QVERIFYs inside these lambdas leave just the lambda, which is why showsEveryChange
        // asks for failures after each step.
        const auto defaultCopy = [](RDM_TemplateCreateEdit &e) { tplEditPrepare(e); };
        const auto editedCopy = [](RDM_TemplateCreateEdit &e) {
            tplEditPrepare(e);
            QVERIFY(e.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "7"));
        };
        // The stored value "4" and the edited "5" have the same length, so going back to the
        // stored template changes neither size nor, once stamped, time.
        const auto storedShowEdited = [](RDM_TemplateCreateEdit &e) {
            tplStore("Show", "4");
            tplOpenStored(e, "Show");
            QVERIFY(e.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "5"));
        };
        const auto storedShowOpened = [](RDM_TemplateCreateEdit &e) {
            tplStore("Show", "4");
            tplOpenStored(e, "Show");
        };
        // The order counts: tplStore uses "TempFile.json" itself and its save removes it, so the
        // default copy has to be written second.
        const auto storedShowBesideDefault = [](RDM_TemplateCreateEdit &e) {
            tplStore("Show", "4");
            tplEditPrepare(e);
        };

        QTest::newRow("edit through the window, same size")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &e) {
                   QVERIFY(e.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "7"));
               }} << QVariant("0") << QVariant("7") << true;
        QTest::newRow("edit by another editor of the same copy, same size")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &) {
                   // A second editor on the same file, found by the working name alone. The first
                   // one must notice the change, so an account of writes kept inside a single
                   // editor would not be enough.
                   RDM_TemplateCreateEdit other;
                   other.setFixtureTemplateName("TempFile.json");
                   QVERIFY(other.updateTemplateJsonFile("Patch", "Fixture ID", "Value", "8"));
               }} << QVariant("0") << QVariant("8") << true;
        QTest::newRow("default template written again, same size")
            << TplEditSteps{editedCopy, [](RDM_TemplateCreateEdit &e) {
                   QVERIFY(e.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE));
               }} << QVariant("7") << QVariant("0") << true;
        QTest::newRow("revert to the stored template, same size")
            << TplEditSteps{storedShowEdited, [](RDM_TemplateCreateEdit &e) { QVERIFY(e.createLocalTemplateFile()); }}
            << QVariant("5") << QVariant("4") << true;
        // Not stamped again, because the file is gone and tplSetTime would create an empty one in
        // its place.
        QTest::newRow("save: the working copy goes")
            << TplEditSteps{editedCopy, [](RDM_TemplateCreateEdit &e) {
                   e.setUserTemplateFileName("Show");
                   QCOMPARE(e.createSettingsTemplate(false), int(RDM_TemplateCreateEdit::Saved));
               }} << QVariant("7") << QVariant("N/A") << false;
        QTest::newRow("cancel: the working copy goes")
            << TplEditSteps{editedCopy, [](RDM_TemplateCreateEdit &e) { e.abortCreateEditOperations(); }}
            << QVariant("7") << QVariant("N/A") << false;
        // The import replaces the stored template, not the working copy, so "9" shows up after the
        // copy is made again. Stored file and old copy agree in size and, once stamped, in time.
        QTest::newRow("import over the stored template, opened again, same size")
            << TplEditSteps{storedShowOpened, [](RDM_TemplateCreateEdit &e) {
                   QTemporaryDir elsewhere;
                   const QString source = elsewhere.filePath("Tovrek_Spot_Show.json");
                   QVERIFY(QFile::copy(DocumentsFolder::path() + "/Tovrek_Spot_Show.json", source));
                   tplWriteFromOutside(source, "9");
                   TemplateFileList list;
                   QCOMPARE(list.importFiles(DocumentsFolder::path(), {source}, true), 1);
                   QVERIFY(e.createLocalTemplateFile());
               }} << QVariant("4") << QVariant("9") << true;
        // The program does not know of this write and the time is set back, so the size is the one
        // sign left: "1234" makes the file three bytes longer than "0".
        QTest::newRow("rewritten by another program, other size")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &e) { tplWriteFromOutside(e.workingCopyPath(), "1234"); }}
            << QVariant("0") << QVariant("1234") << true;
        // Here the size stays and the time is the one sign. Two whole seconds make the difference
        // visible even on file systems with coarse time stamps.
        QTest::newRow("rewritten by another program, same size, later time")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &e) {
                   tplWriteFromOutside(e.workingCopyPath(), "6");
                   tplSetTime(e.workingCopyPath(), kTplTick.addSecs(2));
               }} << QVariant("0") << QVariant("6") << false;
        QTest::newRow("removed by another program")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &e) { QVERIFY(QFile::remove(e.workingCopyPath())); }}
            << QVariant("0") << QVariant("N/A") << false;
        // Two different files with equal size and equal time, so what was read from
        // "TempFile.json" must not answer for "Show.json": the path has to count as well.
        QTest::newRow("switch to another template")
            << TplEditSteps{storedShowBesideDefault, [](RDM_TemplateCreateEdit &e) { tplOpenStored(e, "Show"); }}
            << QVariant("0") << QVariant("4") << true;
        // "TempFile.json" still exists with its old value; the answer has to follow the new name,
        // for which there is no file.
        QTest::newRow("switch to a name without a working copy")
            << TplEditSteps{defaultCopy, [](RDM_TemplateCreateEdit &e) { e.setFixtureTemplateName("Other.json"); }}
            << QVariant("0") << QVariant("N/A") << false;
    }

    void showsEveryChange()
    {
        QFETCH(TplEditSteps, steps);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(bool, withinOneTick);
        RDM_TemplateCreateEdit editor;
        steps.prepare(editor);
        if (QTest::currentTestFailed())
            return;
        // Gives the first reads a known time, so that the change can later be stamped with exactly
        // the same one.
        tplSetTime(editor.workingCopyPath(), kTplTick);
        if (QTest::currentTestFailed())
            return;
        // Read twice: the second read is the one a kept document would answer.
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), before);
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), before);
        const qint64 sizeBefore = QFileInfo(editor.workingCopyPath()).size();

        steps.change(editor);
        if (QTest::currentTestFailed())
            return;
        if (withinOneTick) {
            // The path is asked for again because the change may have switched the editor to
            // another working copy.
            tplSetTime(editor.workingCopyPath(), kTplTick);
            if (QTest::currentTestFailed())
                return;
            // Confirms that the row really hides the change: with equal text lengths the file size
            // must be equal too. The row going from "0" to "1234" is exempt.
            if (after.toString().size() == before.toString().size())
                QCOMPARE(QFileInfo(editor.workingCopyPath()).size(), sizeBefore);
        }
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), after);
        QCOMPARE(editor.getValueFromTemplateJson("Patch", "Fixture ID", "Value"), after);
        // The rest of the copy is read from the same state.
        const QVariant support = editor.getValueFromTemplateJson("Patch", "Fixture Label", "Support");
        // The templates in these rows all stem from the default one with "8200", so "Fixture
        // Label" is supported as long as a working copy exists. A mix of old and new state would
        // show as a value here without one above, or the reverse.
        QCOMPARE(support, after == QVariant("N/A") ? QVariant("N/A") : QVariant(true));
    }

    void tabs()
    {
        RDM_TemplateCreateEdit editor;
        // Counts the signals, so calls that change nothing can be told from those that do.
        QSignalSpy changed(&editor, &RDM_TemplateCreateEdit::selectedTabsChanged);
        editor.selectTab("Patch");
        editor.selectTab("Patch");
        editor.selectTab("Light");
        QCOMPARE(editor.selectedTabs(), QStringList({"Patch", "Light"}));
        // Three calls, two signals: selecting "Patch" a second time neither adds it again nor
        // reports a change. The list keeps the order of selection.
        QCOMPARE(changed.count(), 2);
        // "Power" was not selected, so removing it is accepted quietly and without a signal.
        editor.removeTab("Power");
        QCOMPARE(changed.count(), 2);
        editor.removeTab("Patch");
        QCOMPARE(editor.selectedTabs(), QStringList({"Light"}));
        QCOMPARE(changed.count(), 3);
        // Unlike selectTab and removeTab, this signals on both calls, even when the list is
        // already empty: the count goes from 3 to 5.
        editor.removeAllTabSelection();
        editor.removeAllTabSelection();
        QVERIFY(editor.selectedTabs().isEmpty());
        QCOMPARE(changed.count(), 5);
        // Reads the list through the property system, by name, which is the way a QML window
        // reaches it.
        QCOMPARE(editor.property("selectedTabs").toStringList(), QStringList());
    }
};

// The test class has Q_OBJECT but sits in a .cpp file, so the code moc generates for it must be
// included after the class; without the include below, the program would not link.
QTEST_MAIN(TestRDM_TemplateCreateEdit)
#include "tst_RDM_TemplateCreateEdit.moc"
