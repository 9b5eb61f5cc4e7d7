/*
 * Drives the template window with mouse clicks and key presses on items found by object name, then
 * checks the outcome in three places: the text on screen, the values held by the simulated
 * fixture, and the JSON files in the documents folder. initTestCase builds the simulated cable,
 * the hub, the engine and the page once, and the tests share them, so a fixture value changed by
 * one test stays changed for the next. Tests that mark row 0 of the table unmark it at their end,
 * and the window is closed again before another test opens it. Clicks and keys return at once, so
 * a wait on the window or on a signal follows wherever the effect comes later.
 */
#include <QtTest>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <mutex>

#include "QmlPageHost.h"
#include "hub/RDM_Configuration.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimLinkRig.h"
#include "main/AppInitializer.h"
#include "utility/DocumentsFolder.h"
#include "utility/WindowsLogger.h"

namespace {
constexpr qint64 kTplViewLiveUid = 0x7FF440000061LL;
// Milliseconds, for waits that depend on traffic with the simulated fixture. The plain QTRY macros
// keep Qt's default of five seconds and serve for changes inside the window.
constexpr int kTplViewLiveWait = 60000;

// Searches depth first, parent before children, and returns the first match, or null when nothing
// fits or root is null. Tests therefore reach items by object name without knowing how the page
// nests them.
QQuickItem *tplViewLiveItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    // isVisible() is also false when an ancestor is hidden, so an item on a tab that is not
    // showing counts as missing. A test must switch to the tab first.
    if (root->objectName() == name && root->isVisible())
        return root;
    // childItems() follows the visual tree, so rows made by a repeater are found even where their
    // QObject parent lies elsewhere.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = tplViewLiveItem(child, name))
            return found;
    }
    return nullptr;
}
} // namespace

// The template window over the real hub, template table and template editor, with one
// fixture on the simulated cable: a configure window shows the fixture's values and
// applies a changed one to it; a create window saves a template file. Any QML warning
// fails the test.
class TestTemplateViewLive : public QObject
{
    Q_OBJECT

    SimLinkRig m_rig{SimLinkRig::Link::Cable};
    // Owned by the test object through its QObject parent, which deletes it after the members
    // below are gone.
    QQmlApplicationEngine *m_engine = nullptr;
    // Members are destroyed in reverse order: the page before the hub it is bound to, and the hub
    // before the rig whose links it was given. Keep this order when adding a member.
    std::unique_ptr<RDM_Configuration> m_hub;
    std::unique_ptr<QObject> m_host;

    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_host.get()); }
    QObject *view() { return m_host->property("view").value<QObject *>(); }
    RDM_FixtureTemplateModel *table() { return m_hub->templateTableModel(); }
    QQuickItem *item(const QString &name) { return tplViewLiveItem(window()->contentItem(), name); }
    // Returns false when the item is missing or hidden. True means no more than that the click was
    // sent, so callers wait for its effect themselves.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        // The centre in scene coordinates, which are what mouseClick expects for a window: an item
        // 40 by 20 whose corner is at (100, 50) is clicked at (120, 60).
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        return true;
    }
    // Replaces the field's content and commits it with Return. The field must already be enabled
    // to take the keys, and the text must be Latin-1, since toLatin1() turns other characters into
    // 0.
    bool type(const QString &name, const QString &text)
    {
        QQuickItem *field = item(name);
        if (!field)
            return false;
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        QTest::keyClick(window(), Qt::Key_Return);
        return true;
    }
    void open(const QString &kind, bool readFromFixture)
    {
        // A function declared in QML with untyped parameters is invoked with QVariant arguments. A
        // wrong name or argument count makes invokeMethod return false, which fails here and not
        // later in a wait.
        QVERIFY(QMetaObject::invokeMethod(view(), "openWindow", Q_ARG(QVariant, kind), Q_ARG(QVariant, 0),
                                          Q_ARG(QVariant, table()->getFixtureManufacturerName(0)),
                                          Q_ARG(QVariant, table()->getFixtureModelName(0)),
                                          Q_ARG(QVariant, QStringLiteral("TempFile.json")),
                                          Q_ARG(QVariant, readFromFixture)));
        QTRY_VERIFY(item(QStringLiteral("tplApply_Fixture ID")));
        // laid out (the label row above it has its height) before anything is clicked
        QTRY_VERIFY(item(QStringLiteral("tplRow_Fixture ID"))->y() > 0);
    }
    // APPLY clicked: the run succeeds, says so, and the fixture holds `held` under `pid`.
    void applyGives(uint16_t pid, const QByteArray &held)
    {
        // The spy has to exist before the click, or a run that ends quickly would be missed and
        // the wait would time out.
        QSignalSpy done(m_hub.get(), &RDM_Configuration::settingTemplateDone);
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kTplViewLiveWait);
        QCOMPARE(done[0][0].toBool(), true);
        {
            // The lock covers just this comparison. Its scope ends before the next wait runs the
            // event loop, so the simulated line is not held up meanwhile.
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            QCOMPARE(m_rig.find(kTplViewLiveUid)->device(0).values.value(pid), held);
        }
        QTRY_VERIFY(text(QStringLiteral("tplStatusText")).startsWith(QStringLiteral("Successfully Applied Settings Template To ")));
    }
    // A missing item gives a marker with its name, not an empty string. A comparison with an empty
    // field thus cannot pass because the field is absent, and the failure message says which item
    // was not found.
    QString text(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        m_rig.addFullFixture(kTplViewLiveUid, 0, 1);
        // its pan invert is never read: the fixture refuses it
        SimRdmResponder *fixture = m_rig.find(kTplViewLiveUid);
        // Set before the hub hears of the fixture further down, so that even the first read is
        // refused. neverReadValueIsNotApplied depends on the value never having arrived.
        fixture->addFault(SimFault{SimFault::Nack, RDM_Pid::PAN_INVERT, 0x0006, 0});
        // its curves are its own four (the standard curve parameters alone), and it
        // refuses to describe curve 2: the read keeps the other three names
        fixture->removePid(RDM_Pid::DIMMER_CURVE);
        // The parameter is taken out of the list the fixture reports as well as out of its
        // handlers; otherwise the fixture would still announce a parameter it no longer serves.
        QList<uint16_t> listed = fixture->supportedParameters();
        listed.removeAll(RDM_Pid::DIMMER_CURVE);
        fixture->setSupportedParameters(listed);
        // A copy of the handlers, taken before they are replaced and captured by value, so the new
        // getter can pass requests on to the old one. The setter is carried over unchanged.
        const SimRdmResponder::PidHandlers described = fixture->handlersOf(RDM_Pid::CURVE_DESCRIPTION);
        fixture->setHandlers(RDM_Pid::CURVE_DESCRIPTION,
                             {[described](SimRdmResponder &s, const SimRdm::Request &q) {
                                  // The size is checked before the byte is read. A request holding
                                  // the single byte 2 is refused; one for curve 3 goes on to the
                                  // original getter.
                                  if (q.data.size() == 1 && quint8(q.data[0]) == 2)
                                      return SimRdmResponder::Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                  return described.get(s, q);
                              },
                              described.set});
        QVERIFY(m_rig.start());
        // Recording starts before the engine exists, so warnings from loading the page count as
        // well.
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        // Retries come quickly, while polling is put off by 600000 ms, ten minutes against waits
        // of one minute, so that background reads do not mix with what a test does.
        RDM_ConfigurationTimings quiet;
        quiet.reader.retryIntervalMs = 50;
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        m_hub = std::make_unique<RDM_Configuration>(m_rig.usb(), m_rig.artNet(), nullptr, quiet);
        // Context properties are set before the page is created, so that its bindings find them
        // when first evaluated.
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);
        // The fixture is announced by hand, with no discovery run. The page is built once its row
        // is in the table, and the tests address it as row 0.
        m_hub->onNewFixtureDetected(kTplViewLiveUid, m_rig.announcedType(), m_rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 1, kTplViewLiveWait);

        QString error;
        m_host = QmlPageHost::createView(m_engine, QStringLiteral("Views/FixtureConfiguration/TemplateView.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(view());
        // Simulated clicks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        // The page goes first: bindings that outlived the hub would evaluate against a null object
        // and log warnings, and recording is still on at this point.
        m_host.reset();
        m_hub.reset();
        // Removes the whole folder with its content, including the "_Night.json" file
        // createTemplate leaves behind.
        QDir(DocumentsFolder::path()).removeRecursively();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // One fixture configured: its values shown, one changed, applied, acknowledged.
    void configureOneFixture()
    {
        // The row is marked before storeFixtureUID() is called, and both come before the window
        // opens. The call with false at the end of the test unmarks the row for the next one.
        table()->valueChanged(0, 0, true);
        table()->storeFixtureUID();
        open(QStringLiteral("configure"), true);
        QCOMPARE(text(QStringLiteral("tplText_Fixture Label")), table()->getCurrentValue(0, "Fixture Label").toString());
        QCOMPARE(text(QStringLiteral("tplSpin_Fixture ID_field")),
                 QString::number(table()->getCurrentValue(0, "Fixture ID").toInt()));
        QCOMPARE(item(QStringLiteral("tplMainButton"))->property("lbl_text").toString(), QStringLiteral("APPLY"));

        QVERIFY(click(QStringLiteral("tplApply_Fixture ID")));
        // The tick enables the field; keys sent before that would be lost.
        QTRY_VERIFY(item(QStringLiteral("tplSpin_Fixture ID_field"))->isEnabled());
        QVERIFY(type(QStringLiteral("tplSpin_Fixture ID_field"), QStringLiteral("91")));
        // The signal is declared in QML and has no C++ member pointer, hence the string form of
        // the spy.
        QSignalSpy closed(view(), SIGNAL(navigateFcSubPage(QVariant)));
        // 91 is 0x005b, sent high byte first. The explicit length is needed because the first byte
        // is zero and would otherwise end the string at once.
        applyGives(RDM_Pid::FIXTURE_ID, QByteArray("\x00\x5b", 2));
        // A failed check inside applyGives returns from that helper alone, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // the fixture's change record reaches the field through the template table
        QTRY_COMPARE_WITH_TIMEOUT(text(QStringLiteral("tplSpin_Fixture ID_field")), QStringLiteral("91"), kTplViewLiveWait);
        // After a run the same button acknowledges the result, and this second click closes the
        // window.
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(closed[0][0].toInt(), 0);
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QStringLiteral("/TempFile.json")));
        QVERIFY(table()->getSelectedFixtures(QString()).isEmpty());
        table()->valueChanged(0, 0, false);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // A value the fixture refused to report: the window shows "N/A" as the RDM table
    // does, and a tick on it applies nothing to the fixture; the window says why.
    void neverReadValueIsNotApplied()
    {
        table()->valueChanged(0, 0, true);
        table()->storeFixtureUID();
        open(QStringLiteral("configure"), true);
        QQuickItem *panInvert = item(QStringLiteral("tplList_Pan Invert"));
        QVERIFY(panInvert);
        QCOMPARE(panInvert->property("displayText").toString(), QStringLiteral("N/A"));
        QVERIFY(click(QStringLiteral("tplApply_Pan Invert")));
        QTRY_VERIFY(panInvert->isEnabled());
        QCOMPARE(panInvert->property("displayText").toString(), QStringLiteral("N/A"));
        QSignalSpy done(m_hub.get(), &RDM_Configuration::settingTemplateDone);
        QVERIFY(click(QStringLiteral("tplMainButton")));
        // Waiting for the message first proves the click was handled; only then does a count of
        // zero finished runs mean that nothing was started.
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")),
                     QStringLiteral("Nothing was applied. The fixture never reported these values, so they have none "
                                    "to apply; choose a value or untick them: Pan Invert"));
        QCOMPARE(done.size(), 0);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            // The count covers the fixture's whole life, so this also requires that no earlier
            // test has set pan invert.
            QCOMPARE(m_rig.find(kTplViewLiveUid)->requestCount(RDM_Pid::PAN_INVERT, SimRdm::SET_COMMAND), 0);
        }
        // This click dismisses the message and brings APPLY back. The window stays open, so it
        // takes Cancel to close it.
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(item(QStringLiteral("tplMainButton"))->property("lbl_text").toString(), QStringLiteral("APPLY"));
        QSignalSpy closed(view(), SIGNAL(navigateFcSubPage(QVariant)));
        QVERIFY(click(QStringLiteral("tplCancelButton")));
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QStringLiteral("/TempFile.json")));
        table()->valueChanged(0, 0, false);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // The fixture's curve list read without curve 2's description: the window shows the
    // fixture's curve as its own, and the curve picked by the name offered is the one
    // the fixture gets, not the one whose place that name took in the list.
    void curvePickedIsTheCurveSent()
    {
        // Four curves less the refused one. The names of curves 1, 3 and 4 then sit at positions
        // 0, 1 and 2, so sending position plus one would turn a pick of curve 3 into curve 2.
        QCOMPARE(table()->rows().first().parameters.dimmerCurve.value.descriptions.size(), 3);
        table()->valueChanged(0, 0, true);
        table()->storeFixtureUID();
        open(QStringLiteral("configure"), true);
        QVERIFY(click(QStringLiteral("tplTab_2")));
        QTRY_VERIFY(item(QStringLiteral("tplList_Dimmer Curve")));
        QQuickItem *curve = item(QStringLiteral("tplList_Dimmer Curve"));
        // the fixture starts on curve 2 of 4
        QCOMPARE(curve->property("displayText").toString(), QStringLiteral("Curve 2"));
        QVERIFY(click(QStringLiteral("tplApply_Dimmer Curve")));
        QTRY_VERIFY(curve->isEnabled());
        // curve 3, by whichever name the window gives it: the fixture's or its number
        const QStringList offered = curve->property("model").toStringList();
        int third = int(offered.indexOf(QStringLiteral("Inverse square")));
        if (third < 0)
            third = int(offered.indexOf(QStringLiteral("Curve 3")));
        QVERIFY2(third >= 0, qPrintable(offered.join(QStringLiteral(", "))));
        // Setting the index from code does not emit activated as a user's pick does, so the signal
        // is raised by hand with the same index.
        curve->setProperty("currentIndex", third);
        QVERIFY(QMetaObject::invokeMethod(curve, "activated", Q_ARG(int, third)));
        // The first byte is the chosen curve, 3, and the second the number of curves, which stays
        // 4.
        applyGives(RDM_Pid::CURVE, QByteArray("\x03\x04", 2));
        if (QTest::currentTestFailed())
            return;
        QSignalSpy closed(view(), SIGNAL(navigateFcSubPage(QVariant)));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(closed.size(), 1);
        table()->valueChanged(0, 0, false);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // A template created from the model's default and saved under a typed name.
    void createTemplate()
    {
        open(QStringLiteral("create"), false);
        const QString maker = table()->getFixtureManufacturerName(0);
        const QString model = table()->getFixtureModelName(0);
        QVERIFY(QFile::exists(DocumentsFolder::path() + QStringLiteral("/TempFile.json")));
        // the start address is always supported; the window's tabs follow the template
        QVERIFY(item(QStringLiteral("tplRow_DMX Start Address")));
        QVERIFY(click(QStringLiteral("tplApply_Fixture ID")));
        QVERIFY(type(QStringLiteral("tplName"), QStringLiteral("Night")));
        QSignalSpy closed(view(), SIGNAL(navigateFcSubPage(QVariant)));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")), QStringLiteral("Successfully Created Template"));
        const QString saved = DocumentsFolder::path() + QLatin1Char('/') + maker + QLatin1Char('_') + model
                              + QStringLiteral("_Night.json");
        QVERIFY(QFile::exists(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A missing key yields an empty object and finally false, so a wrong file structure fails
        // the comparison below without crashing.
        const QJsonObject fixtureId = QJsonDocument::fromJson(file.readAll()).object()["Patch"].toObject()["Fixture ID"].toObject();
        QCOMPARE(fixtureId["Apply"].toBool(), true);
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QStringLiteral("/TempFile.json")));
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // The working copy's place taken by a folder: a tick the template cannot take is
    // said in the window, no row reads as ticked, and saving afterwards fails and
    // writes nothing.
    void changeNotKeptIsShown()
    {
        open(QStringLiteral("create"), false);
        const QString working = DocumentsFolder::path() + QStringLiteral("/TempFile.json");
        // The file must exist first, which shows that opening the window made it. A folder of the
        // same name then makes writing to that path fail.
        QVERIFY(QFile::remove(working));
        QVERIFY(QDir().mkdir(working));
        QVERIFY(click(QStringLiteral("tplApply_Fixture ID")));
        const QString model = table()->getFixtureModelName(0);
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")),
                     QStringLiteral("The change was not saved, the template is unchanged: ") + model);
        QQuickItem *tick = item(QStringLiteral("tplApply_Fixture ID"));
        // The row may have gone from view after the failure; an absent tick box counts as not
        // ticked.
        QVERIFY(!tick || !tick->property("checked").toBool());
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QVERIFY(type(QStringLiteral("tplName"), QStringLiteral("Lost")));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")), QStringLiteral("Failed To Create Template"));
        const QString maker = table()->getFixtureManufacturerName(0);
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QLatin1Char('/') + maker + QLatin1Char('_') + model
                               + QStringLiteral("_Lost.json")));
        QVERIFY(QFileInfo(working).isDir());
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QVERIFY(click(QStringLiteral("tplCancelButton")));
        // rmdir() succeeds on an empty folder alone, so this also shows that nothing was written
        // inside it, and it frees the path for the next test.
        QVERIFY(QDir().rmdir(working));
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // A stored template whose "Fixture ID" a later version wrote as a number, edited
    // through the real editor: the window names it as a value that cannot be read, the
    // field shows no number of its own, and saving keeps the number in the file.
    void valueThatCannotBeReadIsKept()
    {
        const QString maker = table()->getFixtureManufacturerName(0);
        const QString model = table()->getFixtureModelName(0);
        QJsonObject doc = SettingsTemplateFile::defaultTemplate(maker, model, {}, 0, false);
        QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
        QJsonObject id = patch.value(QStringLiteral("Fixture ID")).toObject();
        id.insert(QStringLiteral("Support"), true);
        id.insert(QStringLiteral("Value"), 42);
        // JSON objects are values and toObject() returns copies, so the changed entry has to be
        // put back into its group, and the group into the document.
        patch.insert(QStringLiteral("Fixture ID"), id);
        doc.insert(QStringLiteral("Patch"), patch);
        const QString stored = DocumentsFolder::path() + QLatin1Char('/')
                               + SettingsTemplateFile::storedFileName(maker, model, QStringLiteral("Later"));
        QVERIFY(SettingsTemplateFile::write(stored, doc));
        // Called directly because open() is tied to the name TempFile.json. The window gets the
        // short name "Later.json", with maker and model passed separately from it.
        QVERIFY(QMetaObject::invokeMethod(view(), "openWindow", Q_ARG(QVariant, QStringLiteral("edit")),
                                          Q_ARG(QVariant, 0), Q_ARG(QVariant, maker), Q_ARG(QVariant, model),
                                          Q_ARG(QVariant, QStringLiteral("Later.json")), Q_ARG(QVariant, false)));
        QTRY_VERIFY(item(QStringLiteral("tplApply_Fixture ID")));
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")),
                     QStringLiteral("Values that cannot be read are kept as stored until you change them: Fixture ID"));
        QCOMPARE(text(QStringLiteral("tplSpin_Fixture ID_field")), QString());
        QCOMPARE(item(QStringLiteral("tplSpin_Fixture ID_field"))->property("placeholderText").toString(),
                 QStringLiteral("Cannot be read (kept as stored)"));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(item(QStringLiteral("tplMainButton"))->property("lbl_text").toString(), QStringLiteral("SAVE"));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        // its own name is taken by itself: the overwrite question, then the save
        QTRY_COMPARE(item(QStringLiteral("tplMainButton"))->property("lbl_text").toString(), QStringLiteral("OK"));
        // The button reads OK both for the question and for the final result. Just the question
        // needs another click before the file is saved.
        if (text(QStringLiteral("tplStatusText")).contains(QStringLiteral("Overwrite")))
            QVERIFY(click(QStringLiteral("tplMainButton")));
        QTRY_COMPARE(text(QStringLiteral("tplStatusText")), QStringLiteral("Successfully Updated/Created Template"));
        const QJsonValue kept = SettingsTemplateFile::read(stored)
                                    .value(QStringLiteral("Patch"))
                                    .toObject()
                                    .value(QStringLiteral("Fixture ID"))
                                    .toObject()
                                    .value(QStringLiteral("Value"));
        // Compares type as well as value: a text "42" written in place of the number would fail.
        QCOMPARE(kept, QJsonValue(42));
        QVERIFY(click(QStringLiteral("tplMainButton")));
        QVERIFY(QFile::remove(stored));
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
};

// Creates the application object that initTestCase casts to QGuiApplication, then runs the private
// slots in the order they are declared.
QTEST_MAIN(TestTemplateViewLive)
#include "tst_TemplateViewLive.moc"
