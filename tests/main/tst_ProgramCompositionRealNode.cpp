// The program as `main` composes it (ProgramComposition::compose, the context
// properties QML sees) on the RDM page, against a real Art-Net node: Debian's ola
// daemon with the RDM responders of its dummy plugin, in a network namespace
// (OlaArtNetNode). The user chose the adapter of the node's network in an earlier
// run and opens the RDM page; nothing else is done for the program. The page's table
// model lists every responder with the model and DMX address the responder states, an
// edit made in it reaches the responder, and the fixtures are listed again when the
// node comes up only after the program, after it was off, and (with the page's
// refresh) after a quick restart, each with its node's name and universe; when the
// node's port takes another port-address, when its table of devices empties and fills
// again, when the node answers nothing for its first polls, and when it is set up as a
// rig's node (Net and Sub-Net not 0, four ports, a table in two blocks). The node's own
// command-line client is the independent view of what the responders hold.
#include <QtTest>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWidget>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <optional>

#include "OlaArtNetNode.h"
#include "cloud/CloudEndpoint.h"
#include "communication/ConnectionSettings.h"
#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
#include "main/AppInitializer.h"
#include "main/ProgramComposition.h"
#include "rdm/records/RDM_LabelFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "utility/Main_PageNames.h"

using C = RDM_Table_Parameters;
using Model = RDM_ParameterTableModel;

namespace tst_ProgramCompositionRealNodeDetail {
// A real node answers at once; these bound a failing run and leave room for a loaded
// machine (the product's discovery cycle and the reader's retries included).
constexpr int kListWait = 150000;
constexpr int kSetWait = 60000;
// How long the program looks for a node that is not there yet.
constexpr int kSilentMs = 5000;
// How long a node stays frozen before it answers what reached it meanwhile: several of
// the program's poll cycles.
constexpr int kFrozenMs = 9000;

constexpr int kDummy = OlaArtNetNode::kDummyModel;
constexpr int kDimmer = OlaArtNetNode::kDimmerModel;
constexpr int kMovingLight = OlaArtNetNode::kMovingLightModel;

// A node as a rig has it: its port at a port-address with Net and Sub-Net not 0, three
// further output ports, and more responders than one ArtTodData carries (its table of
// devices comes in two blocks).
OlaArtNetNode::Setup rigNode()
{
    OlaArtNetNode::Setup setup;
    setup.responders.dummy = 240;
    setup.net = 3;
    setup.subNet = 5;
    setup.furtherPorts = 3;
    return setup;
}

// What one device (a responder or one of its sub-devices) states of itself.
struct Stated
{
    QString model;
    QString address; // empty where the device has no DMX footprint
};
using Device = QPair<qint64, int>;
} // namespace tst_ProgramCompositionRealNodeDetail

using namespace tst_ProgramCompositionRealNodeDetail;

class TestProgramCompositionRealNode : public QObject
{
    Q_OBJECT

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects have stopped using them.
    std::unique_ptr<OlaArtNetNode> m_node;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<AppInitializer> m_initializer;
    std::unique_ptr<QQuickWidget> m_splash;
    QObject m_utils;
    std::optional<ProgramComposition> m_objects;

    // The objects as QML finds them.
    template<typename T>
    T *contextObject(const char *name) const
    {
        return qobject_cast<T *>(m_engine->rootContext()->contextProperty(QLatin1String(name)).value<QObject *>());
    }
    RDM_Controller *rdm() const { return contextObject<RDM_Controller>("RDM_ControllerObj"); }
    ConnectionSettings *settings() const { return contextObject<ConnectionSettings>("Settings"); }
    RDM_ParametersVM *vm() const { return contextObject<RDM_ParametersVM>("RDM_ParameterVM"); }
    Model *table() const { return vm() ? vm()->parametersTableModel() : nullptr; }

    // The node's responders by device model (the first listed, or the last), and what
    // every device states now.
    qint64 uidOfModel(int model, bool last = false) const
    {
        QList<qint64> listed = m_node->listedUids();
        if (last)
            std::reverse(listed.begin(), listed.end());
        for (qint64 uid : std::as_const(listed)) {
            const QString info = m_node->rdmGet(uid, 0, QStringLiteral("device_info"));
            if (OlaArtNetNode::field(info, QStringLiteral("Device Model")).toInt() == model)
                return uid;
        }
        return 0;
    }
    QMap<Device, Stated> statedByTheNode(QString *whyNot) const
    {
        QMap<Device, Stated> stated;
        for (qint64 uid : m_node->listedUids()) {
            bool ok = false;
            const QString info = m_node->rdmGet(uid, 0, QStringLiteral("device_info"), &ok);
            if (!ok) {
                *whyNot = QStringLiteral("the node's client did not read %1 (%2): %3\nolad's output:\n%4")
                              .arg(OlaArtNetNode::uidText(uid),
                                   m_node->isRunning() ? QStringLiteral("olad runs") : QStringLiteral("olad ended"),
                                   info, m_node->log().right(4000));
                return {};
            }
            const int subDevices = OlaArtNetNode::field(info, QStringLiteral("Sub Device Count")).toInt();
            for (int sub = 0; sub <= subDevices; ++sub) {
                Stated s;
                // The table keeps letters, digits and blanks of the texts fixtures report.
                s.model = RDM_LabelFilter::filtered(m_node->rdmGet(uid, sub, QStringLiteral("device_model_description")));
                s.address = OlaArtNetNode::field(m_node->rdmGet(uid, sub, QStringLiteral("dmx_start_address")),
                                                 QStringLiteral("DMX Address"));
                stated.insert({uid, sub}, s);
            }
        }
        return stated;
    }

    // How the page's table differs from what the devices state (empty: it lists them
    // exactly, each once).
    QString tableDiffers(const QMap<Device, Stated> &stated) const
    {
        Model *t = table();
        if (!t)
            return QStringLiteral("no table model");
        QStringList differences;
        if (t->rowCount() != stated.size())
            differences << QStringLiteral("%1 rows for %2 devices").arg(t->rowCount()).arg(stated.size());
        for (auto it = stated.cbegin(); it != stated.cend(); ++it) {
            const QString what =
                QStringLiteral("%1 sub-device %2").arg(OlaArtNetNode::uidText(it.key().first)).arg(it.key().second);
            const int row = t->getRowValueFromList(it.key().first, ushort(it.key().second));
            if (row < 0) {
                differences << what + QStringLiteral(" not listed");
                continue;
            }
            const QString model = t->cellText(row, C::MODEL_ID);
            if (model != it->model)
                differences << QStringLiteral("%1: model \"%2\", it states \"%3\"").arg(what, model, it->model);
            const QString address = t->cellText(row, C::ADDRESS_ID);
            if (!it->address.isEmpty() && address != it->address)
                differences << QStringLiteral("%1: DMX address \"%2\", it states %3").arg(what, address, it->address);
            // Reached through the node, at its port's universe (counted from 1).
            const QString universe = QString::number(m_node->portAddress() + 1);
            if (t->cellText(row, C::UNIVERSE_ID) != universe)
                differences << QStringLiteral("%1: universe %2, the node states %3")
                                   .arg(what, t->cellText(row, C::UNIVERSE_ID), universe);
            const QString connection = OlaArtNetNode::longName() + QStringLiteral(" (%1)").arg(m_node->nodeAddress());
            if (t->cellText(row, C::Connection_ID) != connection)
                differences << QStringLiteral("%1: connection \"%2\", not \"%3\"")
                                   .arg(what, t->cellText(row, C::Connection_ID), connection);
        }
        return differences.join(QLatin1Char('\n'));
    }
    void checkListedAsTheNodeStates()
    {
        QString why;
        const QMap<Device, Stated> stated = statedByTheNode(&why);
        QVERIFY2(!stated.isEmpty(), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(tableDiffers(stated), QString(), kListWait);
    }

    // An edit of one cell of the device's row, as the page makes it, reaches the device,
    // which then holds it, and the table shows it as no longer pending.
    void checkEditReaches(qint64 uid, int subDevice, int column, const QVariant &value, const QString &pidName,
                          const QString &readBack)
    {
        QVERIFY(uid != 0);
        QVERIFY(m_node->rdmGet(uid, subDevice, pidName) != readBack);
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT((row = table()->getRowValueFromList(uid, ushort(subDevice))) >= 0, kListWait);

        // As the page edits a cell: the cell chosen, then its new value.
        table()->clickedOnCell({table()->index(row, column)});
        table()->valueChanged(row, column, value);
        QTRY_COMPARE_WITH_TIMEOUT(m_node->rdmGet(uid, subDevice, pidName), readBack, kSetWait);
        row = table()->getRowValueFromList(uid, ushort(subDevice));
        QTRY_COMPARE_WITH_TIMEOUT(table()->cellText(row, column), value.toString(), kSetWait);
        QTRY_VERIFY_WITH_TIMEOUT(!table()->data(table()->index(row, column), Model::ModifiedRole).toBool(), kSetWait);
        QCOMPARE(table()->data(table()->index(row, column), Model::RefusalRole).toString(), QString());
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_node = std::make_unique<OlaArtNetNode>();
        const OlaArtNetNode::Start started = m_node->start(&why);
        if (started == OlaArtNetNode::Start::Unavailable)
            QSKIP(qPrintable(QStringLiteral("Skipped: %1").arg(why)));
        QVERIFY2(started == OlaArtNetNode::Start::Running, qPrintable(why));
        // The node is switched off before the program starts, its link down: the first
        // case switches it on.
        m_node->halt();
        QVERIFY2(m_node->setLinkUp(false, &why), qPrintable(why));
        QVERIFY2(m_node->programSide().enter(), qPrintable(m_node->programSide().error()));
        // The user chose the adapter of the node's network in an earlier run.
        {
            QSettings store(QStringLiteral("pellam"), QStringLiteral("orbanis"));
            store.setValue(QStringLiteral("connection/interface_key"), QStringLiteral("va"));
        }

        // The start-up steps of `main`, in its order; the cloud is a closed loopback port.
        m_engine = new QQmlApplicationEngine(this);
        m_initializer = std::make_unique<AppInitializer>(qobject_cast<QGuiApplication *>(QCoreApplication::instance()),
                                                         m_engine, [] { return false; });
        m_initializer->registerQmlTypes();
        m_initializer->createAppDataFolder();
        m_splash = std::make_unique<QQuickWidget>();
        m_objects = ProgramComposition::compose(CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:9"))));
        m_initializer->setContextProperties(m_engine->rootContext(), *m_objects, m_splash.get(), &m_utils);
        QVERIFY(rdm() && settings() && table());

        // What the window does for the page: the Ethernet state of the chosen adapter
        // goes to the RDM controller.
        connect(settings(), &ConnectionSettings::currentEthSTSChanged, rdm(),
                [this] { rdm()->update_USBConnectionState(!settings()->isUSB(), false); });
        QCOMPARE(settings()->getCurrentInterfaceStr(), QStringLiteral("va"));
        QCOMPARE(settings()->current_IP(), m_node->programAddress());
        QVERIFY(!settings()->isEth());
        // The user opens the RDM page.
        rdm()->updateCurrentPage(Main_PageNames::RDM);
        vm()->pageShown(true);
    }

    void cleanupTestCase()
    {
        // The program's objects live until the process ends, as in the program; RDM
        // stops as when the user leaves the page.
        if (m_objects && rdm()) {
            rdm()->updateCurrentPage(Main_PageNames::GDTF);
            QTRY_VERIFY_WITH_TIMEOUT(!rdm()->isEthRdmStarted() && rdm()->pendingStopTasks() == 0, 30000);
        }
        if (m_node)
            m_node->stop();
    }

    // The program runs before the node is switched on (the adapter without carrier, no
    // node on the network): the node's responders are listed once it is, with nothing
    // pressed.
    void nodeUpAfterTheProgram()
    {
        QTest::qWait(kSilentMs);
        QCOMPARE(table()->rowCount(), 0);
        // The node is switched on: its link comes up, then olad.
        QString why;
        QVERIFY2(m_node->setLinkUp(true, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(settings()->isEth(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(rdm()->isEthRdmStarted(), 30000);
        QVERIFY2(m_node->resume(&why), qPrintable(why));
        checkListedAsTheNodeStates();
    }

    // Every responder and sub-device of the node is listed once, with the model and the
    // DMX address it states.
    void everyResponderListed() { checkListedAsTheNodeStates(); }

    // A value edited in the page's table reaches the responder, which then holds it, and
    // the table shows it as no longer pending.
    void editReachesTheResponder_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("subDevice");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pidName");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("label of a root") << kMovingLight << 0 << int(C::LABEL_ID) << QVariant("Orbanis page")
                                         << "device_label" << "Orbanis page";
        QTest::newRow("DMX address of a root") << kMovingLight << 0 << int(C::ADDRESS_ID) << QVariant("301")
                                               << "dmx_start_address" << "DMX Address: 301";
        QTest::newRow("DMX address of a sub-device") << kDimmer << 2 << int(C::ADDRESS_ID) << QVariant("40")
                                                     << "dmx_start_address" << "DMX Address: 40";
    }
    void editReachesTheResponder()
    {
        QFETCH(int, model);
        QFETCH(int, subDevice);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, pidName);
        QFETCH(QString, readBack);
        checkEditReaches(uidOfModel(model), subDevice, column, value, pidName, readBack);
    }

    // olad stops and, once the user has been told that the node does not answer, starts
    // again at the same address, its responders back at the values they start with (the
    // edits above undone, as when fixtures are swapped or set up anew at the node while
    // it is off). With nothing pressed, the page lists the responders as they state
    // themselves now, and the last the user hears of the node is that it answers again.
    void nodeBackWithinTheGraceListedAsItIsNow()
    {
        QString why;
        QVERIFY(table()->rowCount() > 0);
        QSignalSpy told(rdm()->getRDMConfiguration(), &RDM_Configuration::artNetNodeSilence);
        m_node->halt();
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), kListWait);
        QVERIFY2(told.last().at(0).toString().contains(QStringLiteral("does not answer")),
                 qPrintable(told.last().at(0).toString()));
        QVERIFY(table()->rowCount() > 0);
        QVERIFY2(m_node->resume(&why), qPrintable(why));
        checkListedAsTheNodeStates();
        QVERIFY2(told.last().at(0).toString().contains(QStringLiteral("answers again")),
                 qPrintable(told.last().at(0).toString()));
    }

    // The node is switched off for longer than the grace a silent node has (olad alone,
    // or with its link, as a node on its own cable): its fixtures leave the page, and
    // when it is switched on again they are listed again as they state themselves, with
    // nothing pressed.
    void nodeOffAndOnAgain_data()
    {
        QTest::addColumn<bool>("linkToo");
        QTest::newRow("olad") << false;
        QTest::newRow("olad and its link") << true;
    }
    void nodeOffAndOnAgain()
    {
        QFETCH(bool, linkToo);
        QString why;
        QVERIFY(table()->rowCount() > 0);
        m_node->halt();
        if (linkToo)
            QVERIFY2(m_node->setLinkUp(false, &why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 0, kListWait);
        if (linkToo) {
            QTRY_VERIFY_WITH_TIMEOUT(!settings()->isEth(), 30000);
            QVERIFY2(m_node->setLinkUp(true, &why), qPrintable(why));
        }
        QVERIFY2(m_node->resume(&why), qPrintable(why));
        checkListedAsTheNodeStates();
    }

    // olad stops and starts again at the same address, its responders back at the
    // values they start with. A restart that fits between two polls the program cannot
    // tell from an answer lost on the way: the user presses the refresh the page offers,
    // and the page lists the responders again as they state themselves.
    void restartedNodeListedAgainAfterARefresh()
    {
        QString why;
        QVERIFY2(m_node->restart(m_node->responders(), &why), qPrintable(why));
        // As the menu bar's refresh button does: the rows go, then come back.
        QSignalSpy removed(table(), &QAbstractItemModel::rowsRemoved);
        rdm()->onDiscoveryRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!removed.isEmpty(), kListWait);
        checkListedAsTheNodeStates();
    }

    // The node's user gives its port another port-address (Net 2, Sub-Net 7) and the
    // node restarts at once: every row shows the new universe (also the rows still being
    // read when the node stated it), and an edit reaches its responder there.
    void nodeGivenAnotherPortAddress()
    {
        QString why;
        OlaArtNetNode::Setup setup;
        setup.responders = m_node->responders();
        setup.net = 2;
        setup.subNet = 7;
        QVERIFY2(m_node->restartAs(setup, &why), qPrintable(why));
        checkListedAsTheNodeStates();
        checkEditReaches(uidOfModel(kMovingLight), 0, C::ADDRESS_ID, QStringLiteral("222"),
                         QStringLiteral("dmx_start_address"), QStringLiteral("DMX Address: 222"));
    }

    // The node's table of devices empties while it keeps answering polls (its
    // responders' line unplugged) and fills again: the fixtures leave the page, and come
    // back as they state themselves, each once.
    void respondersLeaveTheNodesTableAndComeBack()
    {
        QString why;
        QVERIFY(table()->rowCount() > 0);
        QVERIFY2(m_node->patchResponders(false, &why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 0, kListWait);
        QVERIFY2(m_node->patchResponders(true, &why), qPrintable(why));
        checkListedAsTheNodeStates();
    }

    // The node comes up while the program polls, but answers nothing for several poll
    // cycles (busy with its start), then everything that reached it meanwhile at once:
    // its responders are listed, each once, and an edit reaches one.
    void nodeSlowToAnswerItsFirstPolls()
    {
        QString why;
        QVERIFY2(m_node->setLinkUp(false, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isEth(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 0, kListWait);
        QVERIFY2(m_node->freeze(true, &why), qPrintable(why));
        QVERIFY2(m_node->setLinkUp(true, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(settings()->isEth(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(rdm()->isEthRdmStarted(), 30000);
        // The node's silence is the situation here, not a wait for something.
        QTest::qWait(kFrozenMs);
        QCOMPARE(table()->rowCount(), 0);
        QVERIFY2(m_node->freeze(false, &why), qPrintable(why));
        checkListedAsTheNodeStates();
        checkEditReaches(uidOfModel(kMovingLight), 0, C::LABEL_ID, QStringLiteral("After a slow start"),
                         QStringLiteral("device_label"), QStringLiteral("After a slow start"));
    }

    // The node is set up anew as a rig's node while the program runs: its port at Net 3
    // and Sub-Net 5, four output ports, and a table of devices in two blocks. Every
    // responder is listed once, with what it states, and an edit reaches the responder
    // listed last (in the table's second block) at that port-address.
    void rigNodeListsEveryResponder()
    {
        QString why;
        // Its fixtures leave first: a node set up anew numbers its responders anew.
        m_node->halt();
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 0, kListWait);
        QVERIFY2(m_node->restartAs(rigNode(), &why), qPrintable(why));
        // Guard: the table needs more than one ArtTodData.
        QVERIFY(m_node->listedUids().size() > 200);
        checkListedAsTheNodeStates();
        checkEditReaches(uidOfModel(kDummy, true), 0, C::ADDRESS_ID, QStringLiteral("77"),
                         QStringLiteral("dmx_start_address"), QStringLiteral("DMX Address: 77"));
    }
};

QTEST_MAIN(TestProgramCompositionRealNode)
#include "tst_ProgramCompositionRealNode.moc"
