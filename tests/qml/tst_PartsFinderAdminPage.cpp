/*
 * Drives the administration page through its QML functions and properties, then checks what the
 * page, its list models, its two dialogs and the library index hold. initTestCase seeds two
 * packages under one range and product, one LOCAL and one CLOUD, and loads the page once; the test
 * functions share that engine, page and library. Qt Test runs them in the order they are declared,
 * so packages created by one are still there for those after it. Several tests click row 0 of the
 * range list and rely on Spot being there, so a test that leaves another range behind can break
 * them.
 */
#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <memory>

#include "QmlPageHost.h"
#include "TestEnvironment.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"
#include "utility/WindowsLogger.h"

// The real parts-finder administration page from the program's resources, offscreen,
// over the real parts-finder controller, library, package writer, list models and cloud
// handler, failing on any QML warning.
class TestPartsFinderAdminPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;
    // Parented to the test object, so it outlives m_host, which cleanupTestCase resets explicitly.
    QQmlApplicationEngine *m_engine = nullptr;
    // A context property is not owned by the QML engine, so this member keeps the object behind
    // XMLParse alive while the page runs.
    std::unique_ptr<ParseXML> m_xml;
    std::unique_ptr<QObject> m_host;
    // Borrowed from the host's "page" property. The helpers below dereference it unchecked, so
    // they work only once initTestCase has set it.
    QObject *m_page = nullptr;

    // Looks the object up by its objectName at any depth. A name that matches nothing gives null,
    // which the caller has to check.
    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QObject *model(const char *name) { return m_page->property(name).value<QObject *>(); }
    QObject *dialog() { return m_page->property("dialog").value<QObject *>(); }
    QObject *downloadDialog() { return m_page->property("downloadDialog").value<QObject *>(); }
    QVariant prop(const char *name) { return m_page->property(name); }
    // setProperty returns false for a name the page does not declare, so a renamed QML property
    // fails here instead of quietly becoming a dynamic one.
    void set(const char *name, const QVariant &value) { QVERIFY(m_page->setProperty(name, value)); }
    void call(const char *function, const QVariantList &args = {})
    {
        // Precondition: at most two arguments, because the array has two slots and is filled
        // before the switch looks at the count.
        QVariant a[2];
        for (int i = 0; i < args.size(); ++i)
            a[i] = args.at(i);
        bool ok = false;
        // Untyped parameters of a QML function are QVariants to the meta-object system and the
        // number passed must match, hence one case for each count.
        switch (args.size()) {
        case 0: ok = QMetaObject::invokeMethod(m_page, function); break;
        case 1: ok = QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, a[0])); break;
        case 2: ok = QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, a[0]), Q_ARG(QVariant, a[1])); break;
        default: break;
        }
        // A failing check returns from this helper alone: the test is marked failed, but its
        // remaining lines still run.
        QVERIFY2(ok, function);
    }
    QString picked(const QString &name, const QByteArray &bytes = "data")
    {
        return TestEnvironment::writeFile(m_picked.filePath(name), bytes);
    }
    // Encoded as a URL picked in QML would be: "read me.md" becomes "read%20me.md", so the page
    // has to decode it to reach the file.
    QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }
    // The level is kept in the shared Controller and outlasts the test, so a test that depends on
    // a level logs in again itself.
    void login(const QString &level)
    {
        Controller::getInstance()->setAuthenticateLevel(level);
        Controller::getInstance()->setAuthenticate(true);
    }
    void show()
    {
        // Setting visible to true on a page already visible changes nothing and signals nothing;
        // hiding it first makes the page see itself being shown.
        auto *item = m_page;
        item->setProperty("visible", false);
        item->setProperty("visible", true);
    }
    // A package entered into the library with the given source.
    void enter(const QString &r, const QString &p, const QString &c, Enums::FileSource source, const QString &ids)
    {
        ParseXML creator;
        // The key is the package's file name, such as Spot_Beam_Lens.TovrekPartsFinder; an empty
        // one means that creation failed.
        const QString key = creator.partsFinder_createXMLAndCompressPackage(
            r, p, c, {ids}, picked("notes.md", "# " + c.toUtf8()), picked("manual.pdf"), "Ann : x");
        QVERIFY(!key.isEmpty());
        // Creation is the same for all sources; the last field of this entry makes the library
        // treat the package as LOCAL, CLOUD or DOWNLOADED. For Lens the text is
        // "/Spot/Beam/Lens|Ann : x|0x1A2B|PDF|" and the number of the source.
        const PfToken token = PfFileHandler::tokenFromEntry(
            key, "/" + r + "/" + p + "/" + c + "|Ann : x|0x" + ids + "|PDF|" + QString::number(int(source)));
        QCOMPARE(PfFileHandler::getInstance()->addOrUpdateToEntries(key, token, QString()), int(PfFileHandler::Written));
    }
    void fillForm(const QString &fixture, const QString &component)
    {
        // Clearing first keeps the entries of an earlier test or data row out of this one. No
        // range is entered here: the packages created from this form come out under Spot, the
        // range the page holds.
        call("clearForm");
        set("fixtureText", fixture);
        set("componentText", component);
        call("chooseFiles", {"readme", QStringList{url(picked("read me.md", "# New"))}});
        // Two payloads with different extensions, so that the order and the joining of the types
        // can be checked.
        call("chooseFiles", {"payload", QStringList{url(picked("x.bin")), url(picked("y.pdf"))}});
        set("authorText", "Bo");
        set("commentsText", "spare");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_picked.isValid());
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        // Recording starts before the engine exists, so warnings given while the page loads count
        // as well.
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_xml = std::make_unique<ParseXML>(nullptr);
        QQmlContext *context = m_engine->rootContext();
        // The context properties have to be set before the page is created: a binding evaluated
        // without them would meet an undefined name and log a warning, which fails the run.
        context->setContextProperty("Controller", Controller::getInstance());
        context->setContextProperty("PF_Controller", PartsFinderController::getInstance());
        context->setContextProperty("pfFilehandler", PfFileHandler::getInstance());
        context->setContextProperty("XMLParse", m_xml.get());
        context->setContextProperty("screenDpiX", 1.0);
        context->setContextProperty("screenDpiY", 1.0);

        // Both components share one product, so a single range click reaches a LOCAL and a CLOUD
        // one.
        enter("Spot", "Beam", "Lens", Enums::LOCAL, "1A2B");
        enter("Spot", "Beam", "Gear", Enums::CLOUD, "1A2B");
        login("Low");

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("Admin_PartsFinder_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        // The page may appear some time after the host has been created, so it is polled for
        // before its pointer is taken.
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
        call("refreshView", {false});
        // Two packages but one row, as both belong to Spot.
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("rangeModel"))->rowCount(), 1);
    }
    void cleanupTestCase()
    {
        // The page is torn down while recording is still on, so warnings from its destruction
        // reach the check below, which runs after the last cleanup().
        m_host.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
    // Qt Test runs this after each test function and each data row, so the first failure here
    // points to the test during which the warning came.
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // A search that matches no range says so in place of the range list.
    void rangeListSaysWhenTheSearchMatchesNone()
    {
        QObject *panel = child("pfaRangeList");
        QObject *field = prop("searchField").value<QObject *>();
        QVERIFY(panel && field);
        QVERIFY(field->setProperty("text", QStringLiteral("zz-no-such-part")));
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("rangeModel"))->rowCount(), 0);
        QTRY_COMPARE(QmlPageHost::listPanelSays(panel), QStringLiteral("No packages matching the search"));
        // The search is cleared again because the page is shared: a filter left in place would
        // hide the range from the tests that follow.
        QVERIFY(field->setProperty("text", QString()));
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("rangeModel"))->rowCount(), 1);
        QCOMPARE(QmlPageHost::listPanelSays(panel), QString());
    }

    // Showing the page clears the form and every highlight; the cloud actions wait for
    // a row click.
    void shownPageStartsCleared()
    {
        call("rangeClicked", {0});
        // Checks the starting point: without an enabled action here, finding both disabled after
        // show() would prove nothing.
        QVERIFY(prop("uploadEnabled").toBool() || prop("deleteEnabled").toBool());
        show();
        QVERIFY(prop("removeListViewHighting").toBool());
        QCOMPARE(prop("fixtureText").toString(), QString());
        // The model keeps its range although the form is empty: what is cleared is the text, the
        // highlight and the actions.
        QCOMPARE(model("componentModel")->property("rangeName").toString(), QStringLiteral("Spot"));
        QVERIFY(!prop("uploadEnabled").toBool());
        QVERIFY(!prop("deleteEnabled").toBool());
        call("productClicked", {0});
        QVERIFY(!prop("removeListViewHighting").toBool());
        QVERIFY(prop("deleteEnabled").toBool());
        QCOMPARE(prop("fixtureText").toString(), QStringLiteral("Beam"));
    }

    // The download question follows the component's file source once its notes arrive.
    void downloadQuestionBySource()
    {
        call("rangeClicked", {0});
        const QStringList order{model("componentModel")->property("componentName").toString()};
        QAbstractItemModel *components = qobject_cast<QAbstractItemModel *>(model("componentModel"));
        // The rows are looked up by name, so the test does not depend on the order of the list.
        // Whatever is not Gear counts as the local row, which holds while Beam has just Gear and
        // Lens; existingProductKeepsItsIds adds Fan later.
        int cloudRow = -1, localRow = -1;
        for (int row = 0; row < components->rowCount(); ++row) {
            const QString name = components->data(components->index(row, 0), Qt::UserRole + 1).toString();
            (name == "Gear" ? cloudRow : localRow) = row;
        }
        // The cloud row goes first, so that the dialog is known to be open before the local row
        // has to close it.
        call("componentClicked", {cloudRow});
        QTRY_VERIFY(downloadDialog()->property("visible").toBool());
        QCOMPARE(downloadDialog()->property("messageText").toString(), QStringLiteral("Component not downloaded from Cloud"));
        QVERIFY(downloadDialog()->property("showDownload").toBool());
        QVERIFY(!prop("uploadEnabled").toBool());
        call("componentClicked", {localRow});
        QTRY_VERIFY(!downloadDialog()->property("visible").toBool());
        QVERIFY(prop("uploadEnabled").toBool());
        QCOMPARE(prop("componentText").toString(), QStringLiteral("Lens"));
    }

    // The refused names would upset how a package is stored: "_" joins range, product and
    // component in the file name, so Spot_Wash_2_Gobo could be split in two ways, while "/", "."
    // and ".." have a meaning in a folder path.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain") << "Wash" << "Gobo" << true;
        QTest::newRow("dot") << "." << "Gobo" << false;
        QTest::newRow("dot dot") << "Wash" << ".." << false;
        QTest::newRow("underscore") << "Wash_2" << "Gobo" << false;
        QTest::newRow("slash") << "Wash" << "a/b" << false;
        QTest::newRow("blank") << "  " << "Gobo" << false;
    }
    void refusedNames()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, component);
        QFETCH(bool, enabled);
        fillForm(fixture, component);
        // Only the button's state is read; nothing is created, so the rows leave the library as it
        // was.
        QCOMPARE(prop("createEnabled").toBool(), enabled);
    }

    // A new product: payload types from the picked files, IDs from the editor.
    void createNewProduct()
    {
        fillForm("Wash", "Gobo");
        // The picked URLs come back as local paths, joined by a comma in the order of picking.
        QCOMPARE(prop("payloadFiles").toString(), m_picked.filePath("x.bin") + "," + m_picked.filePath("y.pdf"));
        // Typed in lower case and expected in the index as 0x0C0D.
        call("setDeviceModelText", {"0x0c0d"});
        call("create");
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Created"));
        const PfToken token = PfFileHandler::getInstance()->getPfToken("Spot_Wash_Gobo.TovrekPartsFinder");
        // The types are the upper-cased extensions of x.bin and y.pdf, in that order.
        QCOMPARE(token.payloadType, QStringLiteral("BIN,PDF"));
        QCOMPARE(token.deviceModelIDs, QStringLiteral("0x0C0D"));
        QCOMPARE(token.authorAndComment, QStringLiteral("Bo : spare"));
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("Gobo"));
    }

    // An existing product keeps its own device model IDs, whatever the editor holds.
    void existingProductKeepsItsIds()
    {
        // Beam was entered with 1A2B, so 0x0909 from the editor must not show up in the new
        // package's entry.
        fillForm("Beam", "Fan");
        call("setDeviceModelText", {"0x0909"});
        call("create");
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Created"));
        QCOMPARE(PfFileHandler::getInstance()->getPfToken("Spot_Beam_Fan.TovrekPartsFinder").deviceModelIDs,
                 QStringLiteral("0x1A2B"));
    }

    // A package of the same name already in the library: nothing is made, and the
    // page says why instead of leaving CREATE without any answer.
    void createOfAnExistingPackageIsRefusedVisibly()
    {
        const PfToken before = PfFileHandler::getInstance()->getPfToken("Spot_Beam_Lens.TovrekPartsFinder");
        QVERIFY(!before.key.isEmpty());
        fillForm("Beam", "Lens");
        // A name already taken does not disable CREATE; the refusal comes when it is pressed.
        QVERIFY(prop("createEnabled").toBool());
        call("create");
        QTRY_VERIFY(dialog()->property("visible").toBool());
        QCOMPARE(dialog()->property("nickname").toString(), QStringLiteral("AdminError"));
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Creation"));
        QVERIFY2(dialog()->property("messageText").toString().contains("Spot_Beam_Lens.TovrekPartsFinder"),
                 qPrintable(dialog()->property("messageText").toString()));
        QVERIFY(dialog()->property("showWarningImage").toBool());
        const PfToken after = PfFileHandler::getInstance()->getPfToken("Spot_Beam_Lens.TovrekPartsFinder");
        // The form holds "Bo : spare" and a BIN and a PDF file, the stored entry "Ann : x" and
        // PDF, so an overwritten entry would show in either comparison.
        QCOMPARE(after.authorAndComment, before.authorAndComment);
        QCOMPARE(after.payloadType, before.payloadType);
    }

    // The handler's refusal is shown (head, message, OK, warning) instead of leaving
    // "Upload In Progress" for good.
    void uploadErrorIsShown()
    {
        // The Low level is what provokes the refusal, so the upload ends in an error.
        login("Low");
        call("rangeClicked", {0});
        QAbstractItemModel *components = qobject_cast<QAbstractItemModel *>(model("componentModel"));
        // Lens is searched for by name because Beam also holds packages added by earlier tests.
        for (int row = 0; row < components->rowCount(); ++row)
            if (components->data(components->index(row, 0), Qt::UserRole + 1).toString() == "Lens")
                call("componentClicked", {row});
        QVERIFY(prop("uploadEnabled").toBool());
        call("uploadClicked");
        QCOMPARE(dialog()->property("messageText").toString(),
                 QStringLiteral("Do you want to upload Spot_Beam_Lens.TovrekPartsFinder ?"));
        // The click merely asks; accepting the dialog starts the upload.
        call("dialogAccepted");
        QTRY_COMPARE(dialog()->property("nickname").toString(), QStringLiteral("AdminError"));
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
        QCOMPARE(dialog()->property("messageText").toString(),
                 QStringLiteral("You need High level permission to perform this action"));
        QVERIFY(dialog()->property("showOK").toBool());
        QVERIFY(dialog()->property("showWarningImage").toBool());
    }

    // An upload or delete that failed after it had changed the library: the lists are
    // read again from the stored index (here an entry the library holds in memory never
    // reached the file, as when its write failed), next to the error.
    void failureThatChangedTheLibraryReloadsTheLists()
    {
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder);
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The index as it was before Zed, to be written back below.
        const QByteArray stored = file.readAll();
        file.close();
        enter("Zed", "Wash", "Lamp", Enums::DOWNLOADED, "0C0C");
        QAbstractItemModel *ranges = qobject_cast<QAbstractItemModel *>(model("rangeModel"));
        const auto shown = [ranges] {
            for (int row = 0; row < ranges->rowCount(); ++row)
                if (ranges->data(ranges->index(row, 0), Qt::UserRole + 1).toString() == "Zed")
                    return true;
            return false;
        };
        call("refreshView", {false});
        QTRY_VERIFY(shown());
        // enter() put Zed both in memory and in the file. Writing the earlier bytes back leaves it
        // in memory alone, so the row can vanish only if the lists are read from the file again.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(stored), stored.size());
        file.close();

        QObject *handler = m_page->property("handler").value<QObject *>();
        // Both notices are raised by hand on the page's handler, the change before the error, so
        // no upload has to run.
        QVERIFY(QMetaObject::invokeMethod(handler, "failedAfterChange"));
        QVERIFY(QMetaObject::invokeMethod(handler, "error", Q_ARG(QString, "Error In Uploading"),
                                          Q_ARG(QString, "The uploaded file could not be fetched back")));
        QTRY_VERIFY(!shown());
        // The reload must not replace or blank the error the user has to read.
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
    }

    // A stored package whose names hold a tab, an escape or a line separator: the
    // confirmations quote them escaped, on their line; the selection keeps the names as
    // stored, which find the package.
    void confirmationsQuoteNamesEscaped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // The doubled backslashes make the expected text hold a visible backslash and "t", not a
        // tab. Upload quotes the file name, delete the three names with blanks between them.
        QTest::newRow("upload") << "uploadClicked"
                                << "Do you want to upload Ka\\tppa_Be\\x1b[2Jam_Le\\u2028ns.TovrekPartsFinder ?";
        QTest::newRow("delete") << "deleteClicked" << "Are you sure to delete Ka\\tppa Be\\x1b[2Jam Le\\u2028ns ? ";
    }
    void confirmationsQuoteNamesEscaped()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        login("High");
        const QString key = "Ka\tppa_Be\x1b[2Jam_Le\u2028ns.TovrekPartsFinder";
        const PfToken token =
            PfFileHandler::tokenFromEntry(key, "/Ka\tppa/Be\x1b[2Jam/Le\u2028ns|Ann : x|0x0D0D|PDF|" + QString::number(int(Enums::CLOUD)));
        // Just an index entry is made, without a package file, which is enough for the lists and
        // the questions.
        QCOMPARE(PfFileHandler::getInstance()->addOrUpdateToEntries(key, token, QString()), int(PfFileHandler::Written));
        // Removes the entry even when a check returns early, so the second data row starts without
        // it.
        auto forget = qScopeGuard([&] { PfFileHandler::getInstance()->removeFromEntries(key, token, QString()); });
        call("refreshView", {false});
        // Compares with the text the list shows, which is the escaped form, and gives -1 when no
        // row matches.
        const auto rowOf = [this](const char *name, const QString &shown) {
            auto *m = qobject_cast<QAbstractItemModel *>(model(name));
            for (int row = 0; row < m->rowCount(); ++row)
                if (m->data(m->index(row, 0), Qt::UserRole + 1).toString() == shown)
                    return row;
            return -1;
        };
        QTRY_VERIFY(rowOf("rangeModel", "Ka\\tppa") >= 0);
        call("rangeClicked", {rowOf("rangeModel", "Ka\\tppa")});
        call("productClicked", {rowOf("productModel", "Be\\x1b[2Jam")});
        call("componentClicked", {rowOf("componentModel", "Le\\u2028ns")});
        // The list shows the name escaped, while the model's property returns the real line
        // separator, as stored.
        QCOMPARE(model("componentModel")->property("componentName").toString(), QStringLiteral("Le\u2028ns"));
        call(action.toLatin1().constData());
        QVERIFY(dialog()->property("visible").toBool());
        QCOMPARE(dialog()->property("messageText").toString(), message);
        QCOMPARE(model("componentModel")->property("rangeName").toString(), QStringLiteral("Ka\tppa"));
        // Closed so that the visible check of the next data row cannot be met by this row's
        // dialog.
        call("closeAllDialogs");
    }
};

// Creates the application object before the tests run; initTestCase casts it to QGuiApplication.
QTEST_MAIN(TestPartsFinderAdminPage)
#include "tst_PartsFinderAdminPage.moc"
