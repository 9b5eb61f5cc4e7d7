#include <QtTest>

#include <functional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "QmlPageHost.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/RDM_SetTiming.h"
#include "hub/RDM_MetaTypes.h"
#include "SimLinkRig.h"
#include "rdm/records/RDM_Pid.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"
#include "main/AppInitializer.h"
#include "utility/DocumentsFolder.h"
#include "utility/WindowsLogger.h"

namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kPageRigA = 0x7FF400000041LL;
constexpr qint64 kPageRigB = 0x7FF400000042LL;
// The modes the fixtures had before programming, which leaving must bring back.
constexpr quint8 kPageRigLostMode = 3;     // "Full Output"
constexpr quint8 kPageRigStandAlone = 1;   // "Sync Host"

QQuickItem *pageRigItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = pageRigItem(child, name))
            return found;
    }
    return nullptr;
}

// A show file holding only its name.
bool pageRigWriteShow(const QString &name)
{
    QByteArray bytes("\x89StandAloneShow\r\n\x1a\n", 19);
    const QByteArray utf8 = name.toUtf8();
    bytes.append(char(0)).append(char(utf8.size() >> 8)).append(char(utf8.size() & 0xFF)).append(utf8);
    QFile file(DocumentsFolder::showsFolder() + QLatin1Char('/') + name + QStringLiteral(".StandAloneShow"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// The stand-alone page from the program's resources, offscreen, over the real
// configuration hub and two simulated stand-alone fixtures on the cable: the views
// load, the Select ticks and the show list work through clicks, a show is created,
// edited and saved, and leaving programming comes back to the selection view with the
// fixtures' saved modes.
class TestStandAlonePageRig : public QObject
{
    Q_OBJECT

    SimLinkRig m_rig{SimLinkRig::Link::Cable};
    std::unique_ptr<SimStandAloneModel> m_modelA;
    std::unique_ptr<SimStandAloneModel> m_modelB;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<RDM_Configuration> m_hub;
    std::unique_ptr<QObject> m_host;

    RDM_SelectTableModel *table() { return m_hub->selectTableModel(); }
    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_host.get()); }
    QObject *page() { return m_host->property("page").value<QObject *>(); }
    QObject *cfg() { return m_host->property("cfg").value<QObject *>(); }
    QQuickItem *item(const QString &name) { return pageRigItem(window()->contentItem(), name); }
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        return true;
    }
    bool ticked(int row) { return table()->data(table()->index(row, 0), 1).toBool(); }
    // Both fixtures ticked, and the scene editor opened on them in create mode.
    void createWithBoth()
    {
        QTRY_VERIFY(viewShown("selectView"));
        for (qint64 uid : {kPageRigA, kPageRigB}) {
            const int row = table()->getRowValueFromList(uid);
            QVERIFY(row >= 0);
            QTRY_VERIFY(item(QStringLiteral("selectTick_%1").arg(row)));
            if (!ticked(row))
                QVERIFY(click(QStringLiteral("selectTick_%1").arg(row)));
            QTRY_VERIFY(ticked(row));
        }
        QTRY_COMPARE_WITH_TIMEOUT(table()->selectionCount(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("createButton"))->isEnabled(), 20000);
        QVERIFY(click(QStringLiteral("createButton")));
        QTRY_COMPARE_WITH_TIMEOUT(page()->property("lookType").toString(), QStringLiteral("CREATE MODE"), 30000);
    }
    bool viewShown(const char *view)
    {
        QObject *shown = page()->property(view).value<QObject *>();
        return shown && shown->property("visible").toBool();
    }
    RDM_ConfigParameters record(qint64 uid)
    {
        RDM_ConfigParameters r = F::fixture(uid, 0, USB_CABLE, 3);
        r.dmxLostMode.setRead(kPageRigLostMode);
        r.standAloneMode.setRead(kPageRigStandAlone);
        return r;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(pageRigWriteShow(QStringLiteral("Alpha")));
        QVERIFY(pageRigWriteShow(QStringLiteral("Beta")));
        m_modelA = std::make_unique<SimStandAloneModel>(m_rig.addFullFixtureOn(SimLinkRig::Link::Cable, kPageRigA, 0, 3),
                                                        3, 3);
        m_modelB = std::make_unique<SimStandAloneModel>(m_rig.addFullFixtureOn(SimLinkRig::Link::Cable, kPageRigB, 0, 4),
                                                        3, 3);
        m_modelA->setModes(kPageRigLostMode, kPageRigStandAlone);
        m_modelB->setModes(kPageRigLostMode, kPageRigStandAlone);
        QVERIFY(m_rig.start());
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 60000;
        quiet.poller.newFixtureWindowMs = 60000;
        m_hub = std::make_unique<RDM_Configuration>(m_rig.usb(), m_rig.artNet(), nullptr, quiet);
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);
        for (qint64 uid : {kPageRigA, kPageRigB}) {
            table()->onNewFixtureParametersReceived(record(uid));
            for (const char *slot : {"Dimmer", "Pan", "Tilt"})
                table()->onModifiedListsReceived(QString::number(uid), QStringLiteral("list"), QString::fromLatin1(slot), 0);
            // A whole list ends with its closing line; an open one is still being read.
            table()->onModifiedListsReceived(QString::number(uid), QStringLiteral("list\n**End**"), QString(), 0);
        }
        table()->checkForShowListAndUpdate();

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("StandAlone_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(page());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(page()->property("loadShowView").value<QObject *>());
    }

    void cleanupTestCase()
    {
        m_host.reset();
        if (m_hub)
            table()->waitForJobs();
        m_hub.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // The two fixtures are listed and ticked by clicks.
    void tickTwoFixtures()
    {
        QVERIFY(viewShown("selectView"));
        QVERIFY(!viewShown("createEditView"));
        QVERIFY(!viewShown("loadShowView"));
        QTRY_VERIFY(item(QStringLiteral("selectTick_0")));
        QTRY_VERIFY(item(QStringLiteral("selectTick_1")));
        QVERIFY(click(QStringLiteral("selectTick_0")));
        QTRY_VERIFY(ticked(0));
        QVERIFY(click(QStringLiteral("selectTick_1")));
        QTRY_VERIFY(ticked(1));
        QVERIFY(ticked(0));
        QTRY_COMPARE_WITH_TIMEOUT(table()->selectionCount(), 2, 20000);
        // An untick by click takes the fixture out of the scene editor's set; a tick
        // brings it back.
        QVERIFY(click(QStringLiteral("selectTick_1")));
        QTRY_VERIFY(!ticked(1));
        QTRY_COMPARE_WITH_TIMEOUT(table()->selectionCount(), 1, 20000);
        QVERIFY(click(QStringLiteral("selectTick_1")));
        QTRY_VERIFY(ticked(1));
        QTRY_COMPARE_WITH_TIMEOUT(table()->selectionCount(), 2, 20000);
    }

    // With another row's Select cell selected (the current cell, as a tap or the arrow
    // keys make it), a tick box acts on that row and its own: each box shows its row's
    // tick, and the scene editor holds exactly the ticked fixtures. Both ticked again at
    // the end.
    void tickBoxShowsWhatTheEditorTakes()
    {
        const int rowA = table()->getRowValueFromList(kPageRigA);
        const int rowB = table()->getRowValueFromList(kPageRigB);
        QVERIFY(rowA >= 0 && rowB >= 0);
        QTRY_VERIFY(ticked(rowA) && ticked(rowB));
        RDM_ParameterSortFilter *proxy = m_hub->stSelectModelSortFilter();
        QItemSelectionModel *selection = m_hub->stSelectViewTableSelectionModel();
        const QModelIndex cellA = proxy->mapFromSource(table()->index(rowA, 0));
        selection->select(cellA, QItemSelectionModel::ClearAndSelect);
        selection->setCurrentIndex(cellA, QItemSelectionModel::NoUpdate);
        QTRY_VERIFY(table()->data(table()->index(rowA, 0), RDM_SelectTableModel::SelectionRole).toBool());

        const auto boxShown = [this](int row) {
            QQuickItem *box = item(QStringLiteral("selectTick_%1").arg(row));
            return box && box->property("checked").toBool();
        };
        const auto inEditor = [this](qint64 uid) { return table()->editorIndex(uid, 0) >= 0; };
        const auto agree = [&](int row, qint64 uid) {
            return boxShown(row) == ticked(row) && ticked(row) == inEditor(uid);
        };
        QVERIFY(click(QStringLiteral("selectTick_%1").arg(rowB)));
        table()->waitForJobs();
        QTRY_VERIFY(agree(rowA, kPageRigA) && agree(rowB, kPageRigB));
        QVERIFY(!boxShown(rowB));
        QCOMPARE(table()->selectionCount(), int(ticked(rowA)) + int(ticked(rowB)));

        selection->clear();
        QTRY_VERIFY(!table()->data(table()->index(rowA, 0), RDM_SelectTableModel::SelectionRole).toBool());
        for (int row : {rowA, rowB}) {
            if (!ticked(row))
                QVERIFY(click(QStringLiteral("selectTick_%1").arg(row)));
            QTRY_VERIFY(ticked(row) && boxShown(row));
        }
        QTRY_COMPARE_WITH_TIMEOUT(table()->selectionCount(), 2, 20000);
    }

    // A label typed into the selection table reaches the fixture and comes back into the row.
    void labelTypedReachesTheFixture()
    {
        const int row = table()->getRowValueFromList(kPageRigA);
        QVERIFY(row >= 0);
        const QString cell = QStringLiteral("selectCellText_%1_4").arg(row);
        QTRY_VERIFY(item(cell));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        const QQuickItem *target = item(cell);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
                           target->mapToScene(QPointF(10, target->height() / 2)).toPoint());
        QTRY_VERIFY(item(QStringLiteral("labelEditor_%1").arg(row)));
        QTRY_VERIFY(item(QStringLiteral("labelEditor_%1").arg(row))->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (char c : {'W', 'a', 's', 'h'})
            QTest::keyClick(window(), c);
        QTest::keyClick(window(), Qt::Key_Return);
        auto simLabel = [this] {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            return m_rig.find(kPageRigA)->device(0).label;
        };
        QTRY_COMPARE_WITH_TIMEOUT(simLabel(), QStringLiteral("Wash"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(table()->data(table()->index(row, 4), 1).toString(), QStringLiteral("Wash"), 20000);
        QTRY_COMPARE(item(cell)->property("text").toString(), QStringLiteral("Wash"));
    }

    // A label the fixture refuses is told in its cell as the RDM page tells it: the
    // refusal mark with the fixture's reason, the fixture's own label still shown.
    void labelRefusedIsToldInItsCell()
    {
        const int row = table()->getRowValueFromList(kPageRigB);
        QVERIFY(row >= 0);
        const QString cell = QStringLiteral("selectCellText_%1_4").arg(row);
        QTRY_VERIFY(item(cell));
        const QString before = item(cell)->property("text").toString();
        SimRdmResponder *fixture = m_rig.find(kPageRigB);
        QVERIFY(fixture);
        QString kept;
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            kept = fixture->device(0).label;
            fixture->addFault(SimFault{SimFault::Nack, RDM_Pid::DEVICE_LABEL, 0x0004, 0});
        }
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        const QQuickItem *target = item(cell);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
                           target->mapToScene(QPointF(10, target->height() / 2)).toPoint());
        QTRY_VERIFY(item(QStringLiteral("labelEditor_%1").arg(row)));
        QTRY_VERIFY(item(QStringLiteral("labelEditor_%1").arg(row))->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (char c : {'B', 'e', 'a', 'm'})
            QTest::keyClick(window(), c);
        QTest::keyClick(window(), Qt::Key_Return);
        const QString mark = QStringLiteral("selectRefusalMark_%1_4").arg(row);
        QTRY_VERIFY_WITH_TIMEOUT(item(mark), 20000);
        QCOMPARE(item(mark)->property("text").toString(), QStringLiteral("Refused: write protect, NACK reason 0x0004"));
        QTRY_COMPARE(item(cell)->property("text").toString(), before);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            fixture->clearFaults();
            QCOMPARE(fixture->device(0).label, kept);
        }
    }

    // The shows of the shows folder are listed; a selected one is deleted through the
    // question, from the list and from the folder.
    void deleteAShow()
    {
        QTRY_VERIFY(item(QStringLiteral("showName_1")));
        QStringList names{item(QStringLiteral("showName_0"))->property("text").toString(),
                          item(QStringLiteral("showName_1"))->property("text").toString()};
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        const QString first = item(QStringLiteral("showName_0"))->property("text").toString();
        QVERIFY(!item(QStringLiteral("deleteShowButton"))->isEnabled());
        QVERIFY(click(QStringLiteral("showRow_0")));
        QTRY_COMPARE(table()->selectionShowCount(), 1);
        QCOMPARE(table()->getSelectedShow(), first);
        QTRY_VERIFY(item(QStringLiteral("deleteShowButton"))->isEnabled());
        QVERIFY(!item(QStringLiteral("createButton"))->isEnabled());
        QVERIFY(click(QStringLiteral("deleteShowButton")));
        QObject *dialog = m_host->findChild<QObject *>(QStringLiteral("standAloneMessageDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("messageText").toString(), QStringLiteral("Are you sure to delete the Show(s)?"));
        QVERIFY(QMetaObject::invokeMethod(dialog, "okButtonPressed"));
        QTRY_COMPARE(dialog->property("messageText").toString(), QStringLiteral("Successfully Deleted Selected Show"));
        QCOMPARE(table()->getLists().size(), 1);
        QVERIFY(!QFile::exists(DocumentsFolder::showsFolder() + QLatin1Char('/') + first + QStringLiteral(".StandAloneShow")));
        QVERIFY(QMetaObject::invokeMethod(dialog, "cancelButtonPressed"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(!cfg()->property("isFwUploading").toBool());
    }

    // The user's road through programming: create with the two ticked fixtures (they go
    // into Stand-Alone), move a fader (the edited fixture's manual output follows), save
    // the show (its file appears in the shows folder), and leave through the
    // confirmation's Yes: the fixtures get back the modes they had.
    void createEditSaveAndLeave()
    {
        const QString showFile = DocumentsFolder::showsFolder() + QStringLiteral("/Gamma.StandAloneShow");
        QFile::remove(showFile);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("createButton"))->isEnabled(), 20000);
        QVERIFY(click(QStringLiteral("createButton")));
        QTRY_COMPARE_WITH_TIMEOUT(page()->property("lookType").toString(), QStringLiteral("CREATE MODE"), 30000);
        QVERIFY(viewShown("createEditView"));
        QTRY_COMPARE(m_modelA->state().dmxLostMode, quint8(0));
        QTRY_COMPARE(m_modelB->state().dmxLostMode, quint8(0));

        // tick A in the scene editor: its faders are shown; a click at the top of the
        // first one sets that channel near full in the fixture's manual output
        RDM_CreateTableModel *editor = m_hub->createTableModel();
        const int rowOfA = editor->getRowValueFromList(kPageRigA);
        QVERIFY(rowOfA >= 0);
        QTRY_VERIFY(item(QStringLiteral("sceneTick_%1").arg(rowOfA)));
        QVERIFY(click(QStringLiteral("sceneTick_%1").arg(rowOfA)));
        QTRY_COMPARE(editor->getLastRowIndex(), rowOfA);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("faderSlider_0")), 20000);
        auto firstOutput = [this] {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            const QByteArray shown = m_modelA->shownOutput();
            return shown.isEmpty() ? -1 : int(quint8(shown.at(0)));
        };
        QTRY_VERIFY_WITH_TIMEOUT(firstOutput() >= 0 && firstOutput() < 200, 20000);
        QQuickItem *slider = item(QStringLiteral("faderSlider_0"));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          slider->mapToScene(QPointF(slider->width() / 2, slider->height() * 0.02)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(firstOutput() > 200, 20000);

        // a show name typed into the field, then SAVE SHOW: the file is written
        QQuickItem *nameField = item(QStringLiteral("showNameField"));
        QVERIFY(nameField);
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          nameField->mapToScene(QPointF(10, nameField->height() / 2)).toPoint());
        QTRY_VERIFY(nameField->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (char c : {'G', 'a', 'm', 'm', 'a'})
            QTest::keyClick(window(), c);
        QCOMPARE(nameField->property("text").toString(), QStringLiteral("Gamma"));
        QTRY_VERIFY(item(QStringLiteral("saveShow"))->isEnabled());
        QVERIFY(click(QStringLiteral("saveShow")));
        QObject *status = m_host->findChild<QObject *>(QStringLiteral("sceneStatusDialog"));
        QVERIFY(status);
        QTRY_COMPARE_WITH_TIMEOUT(status->property("messageText").toString(),
                                  QStringLiteral("Successfully Created Show File"), 30000);
        QVERIFY(QFile::exists(showFile));
        // both fixtures are in it; their equal fixture IDs were made unique before writing
        const StandAlone_ShowFile::ReadResult saved = StandAlone_ShowFile::read(showFile);
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        QCOMPARE(saved.name, QStringLiteral("Gamma"));
        QCOMPARE(saved.fixtures.size(), 2);
        QVERIFY(saved.fixtures.at(0).fixtureId != saved.fixtures.at(1).fixtureId);
        QVERIFY(QMetaObject::invokeMethod(status, "okButtonPressed"));
        QTRY_VERIFY(!status->property("visible").toBool());

        QVERIFY(QMetaObject::invokeMethod(cfg(), "backToStandAloneSelect"));
        QTRY_COMPARE_WITH_TIMEOUT(page()->property("lookType").toString(), QString(), 30000);
        QVERIFY(viewShown("selectView"));
        QTRY_COMPARE(m_modelA->state().dmxLostMode, kPageRigLostMode);
        QTRY_COMPARE(m_modelB->state().dmxLostMode, kPageRigLostMode);
        QTRY_COMPARE(m_modelA->state().standAloneMode, kPageRigStandAlone);
        QTRY_COMPARE(m_modelB->state().standAloneMode, kPageRigStandAlone);
        QVERIFY(!cfg()->property("standAloneCreateEditWindowVisible").toBool());
        // the saved show is offered in the show list
        QTRY_VERIFY(table()->getLists().contains(QStringLiteral("Gamma")));
        // Leaving programming cleared every tick and so the scene editor's set: the
        // page's refresh when it is shown again turns manual output on in no fixture.
        QTRY_COMPARE(table()->selectionCount(), 0);
        QVERIFY(!ticked(0) && !ticked(1));
        auto manualOn = [this] {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            int n = 0;
            for (const SimStandAloneModel *m : {m_modelA.get(), m_modelB.get()}) {
                for (const SimStandAloneModel::Command &c : m->state().log)
                    n += c.pid == RDM_Pid::MANUAL_MODE && c.commandClass == 0x30 && !c.data.isEmpty() && c.data.at(0) == 1;
            }
            return n;
        };
        table()->waitForJobs();
        const int before = manualOn();
        // What the page does each time it is shown again.
        m_hub->setTimingTableModel()->refreshFixture();
        table()->waitForJobs();
        QCOMPARE(manualOn(), before);
    }

    // The scene editor shown and left again over the real timing table.
    void editorShownAndLeft()
    {
        QVERIFY(QMetaObject::invokeMethod(page(), "createLookClicked"));
        QVERIFY(viewShown("createEditView"));
        QVERIFY(cfg()->property("standAloneCreateEditWindowVisible").toBool());
        QTRY_COMPARE(page()->property("filterPaneWidth").toReal(), 0.0);
        QVERIFY(QMetaObject::invokeMethod(cfg(), "backToStandAloneSelect"));
        QTRY_VERIFY_WITH_TIMEOUT(viewShown("selectView"), 30000);
        QCOMPARE(page()->property("lookType").toString(), QString());
        QVERIFY(!cfg()->property("standAloneCreateEditWindowVisible").toBool());
        QVERIFY(!viewShown("createEditView"));
    }

    // RUN SHOW, then STOP SHOW while fixture A refuses the Blackout: A would go on
    // playing the show once the controller is gone, so the page names it, and not B,
    // which stopped. Leaving then puts both fixtures' saved modes back.
    void showStopRefusedIsNamed()
    {
        createWithBoth();
        if (QTest::currentTestFailed())
            return;
        auto state = [this](const SimStandAloneModel &m) {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            return m.state();
        };
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelA).dmxLostMode, quint8(0), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelB).dmxLostMode, quint8(0), 30000);

        QObject *status = m_host->findChild<QObject *>(QStringLiteral("sceneStatusDialog"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("runShow")), 20000);
        QVERIFY(click(QStringLiteral("runShow")));
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelB).playback, QByteArray::fromHex("ffffff"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(status->property("messageText").toString(),
                                  QStringLiteral("Disconnect DMX cable from fixtures to start show"), 30000);
        QVERIFY(QMetaObject::invokeMethod(status, "okButtonPressed"));
        QTRY_VERIFY(!status->property("visible").toBool());

        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            m_rig.find(kPageRigA)->addFault(SimFault{SimFault::Nack, RDM_Pid::DMX_LOST_MODE, 0x0006, 0});
        }
        QVERIFY(click(QStringLiteral("runShow"))); // now STOP SHOW
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelB).dmxLostMode, quint8(2), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(status->property("visible").toBool(), 30000);
        const QString shown = status->property("messageText").toString();
        QVERIFY2(shown.contains(QStringLiteral("The show could not be stopped")), qPrintable(shown));
        QVERIFY2(shown.contains(QString::number(kPageRigA, 16)), qPrintable(shown));
        QVERIFY2(!shown.contains(QString::number(kPageRigB, 16)), qPrintable(shown));
        QCOMPARE(state(*m_modelA).dmxLostMode, quint8(0));

        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            m_rig.find(kPageRigA)->clearFaults();
        }
        QVERIFY(QMetaObject::invokeMethod(status, "okButtonPressed"));
        QTRY_VERIFY(!status->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(cfg(), "backToStandAloneSelect"));
        QTRY_VERIFY_WITH_TIMEOUT(viewShown("selectView"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelA).dmxLostMode, kPageRigLostMode, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(state(*m_modelB).dmxLostMode, kPageRigLostMode, 30000);
    }

    // RUN SHOW while both fixtures refuse to play their scenes: the show started
    // nowhere, so the page names both, says nothing of disconnecting the cable and
    // offers RUN SHOW again.
    void showStartedNowhereOffersRunAgain()
    {
        createWithBoth();
        if (QTest::currentTestFailed())
            return;
        QObject *status = m_host->findChild<QObject *>(QStringLiteral("sceneStatusDialog"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("runShow")), 20000);
        table()->waitForJobs();
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            for (qint64 uid : {kPageRigA, kPageRigB})
                m_rig.find(uid)->addFault(SimFault{SimFault::Nack, RDM_Pid::PRESET_PLAYBACK, 0x0006, 0});
        }
        QVERIFY(click(QStringLiteral("runShow")));
        QTRY_VERIFY_WITH_TIMEOUT(
            status->property("messageText").toString().contains(QStringLiteral("The show could not be started")), 30000);
        const QString shown = status->property("messageText").toString();
        QVERIFY2(shown.contains(QString::number(kPageRigA, 16)), qPrintable(shown));
        QVERIFY2(shown.contains(QString::number(kPageRigB, 16)), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("Disconnect DMX cable")), qPrintable(shown));
        QTRY_COMPARE(item(QStringLiteral("runShow"))->property("lbl_text").toString(), QStringLiteral("RUN SHOW"));
        QVERIFY(status->property("visible").toBool());

        {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            for (qint64 uid : {kPageRigA, kPageRigB})
                m_rig.find(uid)->clearFaults();
        }
        QVERIFY(QMetaObject::invokeMethod(status, "okButtonPressed"));
        QTRY_VERIFY(!status->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(cfg(), "backToStandAloneSelect"));
        QTRY_VERIFY_WITH_TIMEOUT(viewShown("selectView"), 30000);
    }

    // A mode picked from the cell's list reaches the fixture (last: a mode change makes
    // the fixture wait for its new channels before it can be programmed).
    // A dragged header border of the selection table stores the column's width for the
    // user and the cells follow.
    void columnWidthIsDragged()
    {
        QQuickItem *tableItem = item(QStringLiteral("standAloneSelectTable"));
        QVERIFY(tableItem);
        QList<QQuickItem *> handles;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *i) {
            if (i->objectName() == QLatin1String("columnResizeHandle") && i->isVisible() && i->width() > 0)
                handles.append(i);
            for (QQuickItem *c : i->childItems())
                collect(c);
        };
        QQuickItem *handle = nullptr;
        int source = -1;
        int before = 0;
        int original = -1;
        QPoint lastStart(-1, -1);
        // On a loaded machine the table may still be laid out again after the handle is
        // first found, and a press at its old place misses it, or the handle moves under
        // the drag. The drag starts only once the handle stayed in place from one look to
        // the next and the header shows the stored width, and is repeated until one
        // lands; it must move the width by exactly the distance dragged.
        QTRY_VERIFY([&] {
            handles.clear();
            collect(tableItem);
            if (handles.isEmpty())
                return false;
            handle = handles.first();
            const int section = handle->parentItem()->property("section").toInt();
            source = m_hub->stSelectModelSortFilter()->getSourceModelColumn(section);
            if (source < 0)
                return false;
            before = table()->getColumnWidth(source);
            if (original < 0)
                original = before;
            // The border moves the width the header shows, which lags the stored one
            // while the table is laid out again.
            if (qRound(handle->parentItem()->width()) != before)
                return false;
            const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
            if (start != lastStart) {
                lastStart = start;
                return false;
            }
            QTest::mousePress(window(), Qt::LeftButton, {}, start);
            QTest::mouseMove(window(), start + QPoint(30, 0));
            QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(30, 0));
            return table()->getColumnWidth(source) != before;
        }());
        QCOMPARE(table()->getColumnWidth(source), before + 30);
        QTRY_COMPARE(qRound(handle->parentItem()->width()), before + 30);
        table()->setColumnWidth(source, original);
    }

    void modePickedReachesTheFixture()
    {
        const int row = table()->getRowValueFromList(kPageRigA);
        QVERIFY(row >= 0);
        const QString cell = QStringLiteral("selectCellText_%1_6").arg(row);
        // a window wide enough for every column of the table
        window()->resize(2000, 900);
        QTRY_VERIFY(item(cell));
        // The resize lays the table out again some time later on a loaded machine: a
        // double click that lands before that misses the cell, so it is repeated until
        // the editor opens.
        const QString editor = QStringLiteral("modeEditor_%1").arg(row);
        QTRY_VERIFY([&] {
            if (item(editor))
                return true;
            if (const QQuickItem *target = item(cell))
                QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier,
                                   target->mapToScene(QPointF(10, target->height() / 2)).toPoint());
            return item(editor) != nullptr;
        }());
        QObject *combo = item(QStringLiteral("modeEditor_%1").arg(row));
        QCOMPARE(combo->property("count").toInt(), 2);
        QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1)));
        auto simPersonality = [this] {
            std::lock_guard<std::recursive_mutex> lock(m_rig.mutex());
            return int(m_rig.find(kPageRigA)->device(0).personality);
        };
        QTRY_COMPARE_WITH_TIMEOUT(simPersonality(), 2, 20000);
    }
};

QTEST_MAIN(TestStandAlonePageRig)
#include "tst_StandAlonePageRig.moc"
