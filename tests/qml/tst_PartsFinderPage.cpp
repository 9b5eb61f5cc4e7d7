#include <QtTest>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "QmlPageHost.h"
#include "main/AppInitializer.h"
#include "DesktopOpenRecorder.h"
#include "TestEnvironment.h"
#include "platform/FolderChooser.h"
#include "platform/OpenWithChooser.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"
#include "utility/WindowsLogger.h"

namespace {
using TestEnvironment::writeFile;

class AnsweringChooser : public FolderChooser
{
public:
    explicit AnsweringChooser(QString *answer) : m_answer(answer) {}
    QString chooseFolder(const QString &, const QString &) override { return *m_answer; }

private:
    QString *m_answer;
};

class NoChooser : public OpenWithChooser
{
public:
    bool openWith(const QString &) override { return false; }
};

} // namespace


// The real parts-finder page from the program's resources, offscreen, over the real
// controller, handler and list models and a library made by package creation.
class TestPartsFinderPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    QObject *m_page = nullptr;
    QObject *m_cfg = nullptr;
    QString m_chosenFolder;
    DesktopOpenRecorder m_urls;

    PartsFinderController *controller() { return PartsFinderController::getInstance(); }
    QObject *model(const char *name) { return m_page->property(name).value<QObject *>(); }
    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QObject *dialog() { return m_page->property("dialog").value<QObject *>(); }
    QObject *downloadDialog() { return m_page->property("downloadDialog").value<QObject *>(); }
    void call(const char *function, QVariantList args = {})
    {
        QVariant a[3];
        for (int i = 0; i < args.size() && i < 3; ++i)
            a[i] = args.at(i);
        bool ok = false;
        switch (args.size()) {
        case 0: ok = QMetaObject::invokeMethod(m_page, function); break;
        case 1: ok = QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, a[0])); break;
        case 3:
            ok = QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1]),
                                           Q_ARG(QVariant, a[2]));
            break;
        default: break;
        }
        QVERIFY2(ok, function);
    }
    void select(int range, int product, int component)
    {
        call("rangeClicked", {range});
        call("productClicked", {product});
        call("componentClicked", {component});
    }

    // A package made by package creation and entered with the given source.
    void enter(const QString &r, const QString &p, const QString &c, Enums::FileSource source, const QByteArray &note)
    {
        QTemporaryDir sources;
        const QString payload = writeFile(sources.filePath("manual.pdf"), "%PDF-1.4 " + c.toUtf8());
        const QString notes = writeFile(sources.filePath("notes.md"), note);
        ParseXML creator;
        const QString key = creator.partsFinder_createXMLAndCompressPackage(r, p, c, {"1a2b"}, notes, payload, "Ann : x");
        QVERIFY(!key.isEmpty());
        if (source == Enums::DOWNLOADED) {
            const QString target = LibraryPaths::downloadedRoot(LibraryPaths::Library::PartsFinder) + "/" + r + "/" + p
                                   + "/" + c + "/" + key;
            QDir().mkpath(QFileInfo(target).path());
            QVERIFY(QFile::rename(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/" + r + "/" + p + "/"
                                      + c + "/" + key,
                                  target));
        }
        const PfToken token = PfFileHandler::tokenFromEntry(
            key, "/" + r + "/" + p + "/" + c + "|Ann : x|0x1A2B|PDF|" + QString::number(int(source)));
        QCOMPARE(PfFileHandler::getInstance()->addOrUpdateToEntries(key, token, QString()), int(PfFileHandler::Written));
    }

    QString dialogNickname() { return dialog()->property("nickname").toString(); }
    bool dialogShown() { return dialog()->property("visible").toBool(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_picked.isValid());
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        QmlPageHost::startRecording();
        QDesktopServices::setUrlHandler("file", &m_urls, "open");

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        controller()->setFolderChooser(std::make_unique<AnsweringChooser>(&m_chosenFolder));
        controller()->setOpenWithChooser(std::make_unique<NoChooser>());
        m_engine->rootContext()->setContextProperty("PF_Controller", controller());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("PartsFinder_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));

        // An empty library first: nothing selected, and the release-notes area empty, on
        // the first visit as after a search typed and cleared (no text that sends the
        // user to download a package there is none of).
        QCOMPARE(model("componentModel")->property("componentIndex").toInt(), -1);
        QCOMPARE(m_page->property("readMeText").toString(), QString());
        QObject *field = m_page->property("searchField").value<QObject *>();
        field->setProperty("text", "Beam");
        field->setProperty("text", "");
        QCOMPARE(m_page->property("readMeText").toString(), QString());

        enter("Alpha", "Beam", "C2", Enums::CLOUD, "# Two\n");
        enter("Alpha", "Beam", "C1", Enums::LOCAL, "# Release 1\n\n* new gobo\n");
        enter("Beta", "Wash", "W1", Enums::DOWNLOADED, "# Wash notes\n");
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("rangeModel"))->rowCount(), 2);
    }

    void cleanupTestCase()
    {
        m_host.reset();
        QDesktopServices::unsetUrlHandler("file");
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void init() { m_urls.opened.clear(); }
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    void listsFollowTheLibrary()
    {
        auto *ranges = qobject_cast<QAbstractItemModel *>(model("rangeModel"));
        auto *components = qobject_cast<QAbstractItemModel *>(model("componentModel"));
        QVERIFY(ranges && components);
        QCOMPARE(ranges->rowCount(), 2);
        QCOMPARE(controller()->pfFilesCount(), 3);
        QCOMPARE(m_cfg->property("totalPfFiles").toInt(), 3);
        select(0, 0, 0);
        QCOMPARE(components->rowCount(), 2);
        QCOMPARE(components->data(components->index(0, 0), Qt::UserRole + 1).toString(), QStringLiteral("C2"));
    }

    // A CLOUD component: the bold centred text, the download question, no actions.
    void cloudComponentAsksForTheDownload()
    {
        select(0, 0, 0);  // Alpha / Beam / C2 (CLOUD)
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("C2"));
        QCOMPARE(m_page->property("readMeText").toString(), PartsFinderController::CloudReadMeText);
        QObject *notes = child("pfReleaseNotes");
        QVERIFY(notes);
        QVERIFY(notes->property("font").value<QFont>().bold());
        QCOMPARE(notes->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        QCOMPARE(notes->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));
        QCOMPARE(notes->property("font").value<QFont>().pixelSize(), 22);
        QTRY_VERIFY(downloadDialog()->property("visible").toBool());
        QVERIFY(downloadDialog()->property("showDownload").toBool());
        QCOMPARE(downloadDialog()->property("messageText").toString(), QStringLiteral("Component not downloaded from Cloud"));
        for (const char *button : {"pfOpenButton", "pfExportButton"}) {
            QVERIFY(!child(button)->property("enabled").toBool());
            QCOMPARE(child(button)->property("opacity").toDouble(), 0.5);
        }
        QCOMPARE(m_cfg->property("pfFileSource").toInt(), int(Enums::CLOUD));

        // a LOCAL component: notes as Markdown, actions on, the question gone
        call("componentClicked", {1});
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("C1"));
        // the package is unpacked off the GUI thread: the notes come a moment later
        QTRY_VERIFY(m_page->property("readMeIsMarkdown").toBool());
        QVERIFY(m_page->property("readMeText").toString().contains("Release 1"));
        QVERIFY(!notes->property("font").value<QFont>().bold());
        QCOMPARE(notes->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        QTRY_VERIFY(!downloadDialog()->property("visible").toBool());
        QVERIFY(child("pfOpenButton")->property("enabled").toBool());
        QCOMPARE(m_cfg->property("pfFileSource").toInt(), int(Enums::LOCAL));
        QVERIFY(child("pfSelectedText")->property("visible").toBool());
        QCOMPARE(child("pfSelectedText")->property("lbl_text").toString(), QStringLiteral("Selected Component: Beam - C1"));
    }

    void openComponentHandsThePayloadToTheDesktop()
    {
        select(0, 0, 1);
        call("openComponent");
        QCOMPARE(m_urls.opened.size(), 1);
        QVERIFY(m_urls.opened.at(0).toLocalFile().endsWith("/Package/Tovrek_PartsFinders/Alpha/Beam/C1/manual.pdf"));
    }

    // A component that cannot be opened (here its file has gone from the library) is
    // told on the page, not only in the log.
    void openComponentThatFailsIsTold()
    {
        select(0, 0, 1);
        // the notes' read unpacks the package off the GUI thread: it has ended first
        QTRY_VERIFY(m_page->property("readMeText").toString().contains("Release 1"));
        const QString payload = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1/manual.pdf";
        QVERIFY(QFile::rename(payload, payload + ".away"));
        dialog()->setProperty("nickname", QString()); // an earlier outcome's name is not this one's
        call("openComponent");
        const bool shown = dialogShown();
        const QString nickname = dialogNickname();
        const QString text = dialog()->property("messageText").toString();
        QVERIFY(QFile::rename(payload + ".away", payload));
        QCOMPARE(m_urls.opened.size(), 0);
        QVERIFY(shown);
        QCOMPARE(nickname, QStringLiteral("Open Failed"));
        QVERIFY2(text.contains("could not be opened"), qPrintable(text));
        call("dialogAccepted");
        QVERIFY(!dialogShown());
    }

    // A package that cannot be read offers neither Open nor Export, and the notes say
    // why; once it can be read again both come back.
    void unreadablePackageOffersNoActions()
    {
        select(0, 0, 1);
        QTRY_VERIFY(m_page->property("readMeText").toString().contains("Release 1"));
        const QString package =
            LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1/Alpha_Beam_C1.TovrekPartsFinder";
        QFile file(package);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        auto restore = qScopeGuard([&] { writeFile(package, bytes); });
        writeFile(package, "not a package");
        call("componentClicked", {1});
        QTRY_COMPARE(m_page->property("readMeText").toString(),
                     QStringLiteral("The package could not be read: it cannot be unpacked"));
        for (const char *button : {"pfOpenButton", "pfExportButton"}) {
            QVERIFY2(!child(button)->property("enabled").toBool(), button);
            QCOMPARE(child(button)->property("opacity").toDouble(), 0.5);
        }

        restore.dismiss();
        writeFile(package, bytes);
        call("componentClicked", {1});
        QTRY_VERIFY(m_page->property("readMeText").toString().contains("Release 1"));
        for (const char *button : {"pfOpenButton", "pfExportButton"})
            QVERIFY2(child(button)->property("enabled").toBool(), button);
    }

    // Importing a package that is already local asks; OK removes it and imports the
    // file again.
    void importOfALocalPackageAsks()
    {
        const QString key = "Alpha_Beam_C1.TovrekPartsFinder";
        const QString picked = m_picked.filePath("import me/" + key);
        QDir().mkpath(QFileInfo(picked).path());
        QVERIFY(QFile::copy(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1/" + key, picked));
        select(1, 0, 0);
        controller()->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));  // as the frame's file dialog does
        QTRY_VERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("Import PF File Already Exists"));
        QCOMPARE(dialog()->property("messageText").toString(), QStringLiteral("File Already Exists \n Do you want to replace?"));
        QCOMPARE(m_page->property("filetobeRemoved").toString(), key);
        // the present package was selected
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("C1"));

        call("dialogAccepted");
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->packageImportRunning(), 120000);
        QVERIFY(!(dialogShown() && dialogNickname() == QLatin1String("Import Failed")));
        QCOMPARE(PfFileHandler::getInstance()->getPfToken(key).fileSource, quint32(Enums::LOCAL));
        QVERIFY(QFile::exists(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1/" + key));
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("C1"));
        controller()->clearLastImportFilePath();
        if (dialogShown())
            call("dialogCancelled");
    }

    // The package is read on a worker and the page icons stay usable meanwhile: an
    // import that fails while the user looks at another page says so on coming back.
    void importFailingWhileThePageIsHidden()
    {
        QSignalSpy failed(controller(), &PartsFinderController::importFailed);
        dialog()->setProperty("nickname", QString()); // an earlier outcome's name is not this one's
        controller()->importFile(QUrl::fromLocalFile(m_picked.filePath("missing.TovrekPartsFinder")).toString());
        m_page->setProperty("visible", false);
        const auto showAgain = qScopeGuard([this] { m_page->setProperty("visible", true); });
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        m_page->setProperty("visible", true);
        QVERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("Import Failed"));
        call("dialogAccepted");
        QVERIFY(!dialogShown());
        controller()->clearLastImportFilePath();
    }

    // A pick whose file name would break the line it is shown on is refused, and the
    // page tells why, the name escaped, instead of leaving the user without a word.
    void importOfANameThatBreaksItsLineIsTold()
    {
        const QString picked = writeFile(m_picked.filePath("Alpha_Beam_C\t2.TovrekPartsFinder"), "package");
        QVERIFY(!picked.isEmpty());
        QSignalSpy refused(controller(), &PartsFinderController::importRefused);
        dialog()->setProperty("nickname", QString()); // an earlier outcome's name is not this one's
        controller()->importFile(QUrl::fromLocalFile(picked).toString());
        QCOMPARE(refused.count(), 1);
        QTRY_VERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("Import Failed"));
        QCOMPARE(dialog()->property("messageText").toString(), refused.at(0).at(0).toString());
        QVERIFY(dialog()->property("messageText").toString().contains("Alpha_Beam_C\\t2"));
        call("dialogAccepted");
        QVERIFY(!dialogShown());
    }

    // Exporting onto an existing file asks to replace it; OK replaces it.
    void exportOntoAnExistingFileAsks()
    {
        m_chosenFolder = m_picked.filePath("exports");
        QDir(m_chosenFolder).removeRecursively();
        QVERIFY(QDir().mkpath(m_chosenFolder));
        const QString target = m_chosenFolder + "/Alpha_Beam_C1.TovrekPartsFinder";
        select(0, 0, 1);
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportPfComponent"));  // the frame's menu entry
        QVERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("EXPORT"));
        QCOMPARE(dialog()->property("messageText").toString(), QStringLiteral("Exporting .TovrekPartsFinder file"));
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("Export Success"));
        QVERIFY(QFile::exists(target));
        call("dialogAccepted");

        writeFile(target, "older");
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportPfComponent"));
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("File Already Exists"));
        QCOMPARE(m_page->property("filetobeRemoved").toString(), target);
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("Export Success"));
        QVERIFY(QFile(target).size() > 5);
        call("dialogAccepted");

        // OK to replace, but the package cannot be read: the earlier export stays
        writeFile(target, "older");
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportPfComponent"));
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("File Already Exists"));
        const QDir packageFolder(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1");
        const QStringList packages = packageFolder.entryList({"*.TovrekPartsFinder"}, QDir::Files);
        QCOMPARE(packages.size(), 1);
        const QString package = packageFolder.filePath(packages.first());
        QVERIFY(QFile::rename(package, package + ".away"));
        call("dialogAccepted");
        QVERIFY(QFile::rename(package + ".away", package));
        QCOMPARE(dialogNickname(), QStringLiteral("Export Failed"));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
        call("dialogAccepted");

        // the payload alone, through EXPORT COMPONENT
        call("exportPayloadQuestion");
        QCOMPARE(dialogNickname(), QStringLiteral("EXPORT PF PAYLOAD"));
        QCOMPARE(dialog()->property("messageText").toString(), QStringLiteral("Export Beam - C1 - PDF File ?"));
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("Export Success"));
        QCOMPARE(QFile(m_chosenFolder + "/manual.pdf").size(), qint64(QByteArray("%PDF-1.4 C1").size()));
        call("dialogAccepted");

        // a cancelled folder chooser: the copy fails
        m_chosenFolder.clear();
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportPfComponent"));
        call("dialogAccepted");
        QCOMPARE(dialogNickname(), QStringLiteral("Export Failed"));
        call("dialogAccepted");
        QVERIFY(!dialogShown());
    }

    // Typing refreshes the three lists from the search result and selects the first
    // row of each.
    void typingSelectsTheFirstRows()
    {
        select(1, 0, 0);  // Beta / Wash / W1
        auto *ranges = qobject_cast<QAbstractItemModel *>(model("rangeModel"));
        QObject *field = m_page->property("searchField").value<QObject *>();
        field->setProperty("text", "Bea");
        QCOMPARE(ranges->rowCount(), 1);
        QObject *components = model("componentModel");
        QCOMPARE(components->property("rangeIndex").toInt(), 0);
        QCOMPARE(components->property("productIndex").toInt(), 0);
        QCOMPARE(components->property("componentIndex").toInt(), 0);
        QCOMPARE(components->property("productName").toString(), QStringLiteral("Beam"));
        field->setProperty("text", "");
        QCOMPARE(ranges->rowCount(), 2);
    }

    // Deleting a downloaded component marks it DELETED: the page then offers the
    // download.
    // A delete the controller refuses (its package is being imported) is told with its
    // reason; OK on that notice deletes nothing.
    void refusedDeleteIsTold()
    {
        select(1, 0, 0);
        const QString key = "Beta_Wash_W1.TovrekPartsFinder";
        const quint32 source = PfFileHandler::getInstance()->getPfToken(key).fileSource;
        const QString reason = key + " was not deleted: it is being imported.";
        emit controller()->removalRefused(reason);
        QTRY_VERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("Delete Refused"));
        QCOMPARE(dialog()->property("messageText").toString(), reason);
        call("dialogAccepted");
        QCOMPARE(PfFileHandler::getInstance()->getPfToken(key).fileSource, source);
        if (dialogShown())
            call("dialogCancelled");
    }

    // A delete whose index cannot be written deletes nothing, and says so: the OK of the
    // question must not end in silence with the component still listed.
    void deleteThatCannotBeWrittenIsTold()
    {
        const QString key = "Alpha_Beam_C1.TovrekPartsFinder";
        select(0, 0, 1);
        QCOMPARE(model("componentModel")->property("fileName").toString(), key);
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "deletePf"));
        QCOMPARE(dialogNickname(), QStringLiteral("DeleteVersion"));
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder);
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        auto restore = qScopeGuard([index] {
            QDir().rmdir(index);
            QFile::rename(index + ".kept", index);
        });
        call("dialogAccepted");
        QTRY_VERIFY(dialogShown());
        QCOMPARE(dialogNickname(), QStringLiteral("Delete Refused"));
        const QString told = dialog()->property("messageText").toString();
        QVERIFY2(told.contains(key), qPrintable(told));
        call("dialogAccepted");
        // the index as it was: the component is still listed, its package kept
        restore.dismiss();
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        QTRY_COMPARE(PfFileHandler::getInstance()->getPfToken(key).fileSource, quint32(Enums::LOCAL));
        QVERIFY(QFile::exists(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/Alpha/Beam/C1/" + key));
    }

    void deleteOfADownloadedComponent()
    {
        select(1, 0, 0);
        QCOMPARE(model("componentModel")->property("fileSource").toInt(), int(Enums::DOWNLOADED));
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "deletePf"));
        QCOMPARE(dialogNickname(), QStringLiteral("DeleteVersion"));
        QCOMPARE(dialog()->property("messageText").toString(), QStringLiteral("Are you sure to delete Wash W1 ? "));
        call("dialogAccepted");
        QTRY_COMPARE(model("componentModel")->property("fileSource").toInt(), int(Enums::DELETED));
        QCOMPARE(PfFileHandler::getInstance()->getPfToken("Beta_Wash_W1.TovrekPartsFinder").fileSource,
                 quint32(Enums::DELETED));
        QTRY_VERIFY(downloadDialog()->property("visible").toBool());
        QCOMPARE(m_page->property("readMeText").toString(), PartsFinderController::CloudReadMeText);
        // no cloud download in this build: the button waits
        QVERIFY(downloadDialog()->property("isCloudSyncing").toBool());
    }
};

QTEST_MAIN(TestPartsFinderPage)
#include "tst_PartsFinderPage.moc"
