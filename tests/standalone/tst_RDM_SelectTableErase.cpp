#include <QtTest>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "ScriptedWorkerTransport.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SelectTableErase_file {

// Erasing the scenes stored in fixtures: every ticked fixture, or the row asked for
// when none is ticked (nothing for a row that is none), every preset number up to the
// fixture's largest scene count, and no request longer than RDM allows.
namespace {
constexpr qint64 kUid = 0x545200000200LL;
constexpr quint16 kCapturePreset = 0x1030;
constexpr quint16 kPresetPlaybackLimit = 0x810B;

RDM_ConfigParameters standAlone(qint64 uid, quint16 limit)
{
    RDM_ConfigParameters r = RdmRecordBuilder(uid)
                                 .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                 .manufacturer(QStringLiteral("Tovrek"))
                                 .model(QStringLiteral("Beam 1"))
                                 .modes(1, {QStringLiteral("Basic")}, {12});
    r.isMakerFixture = 1;
    r.manualModeSupported.setValid(true);
    r.capturePresetSupported.setValid(true);
    r.presetPlaybackSupported.setValid(true);
    r.presetFlags.setValid(true);
    r.standAloneMode.flags.setValid(true);
    r.dmxLostModeAgain.flags.setValid(true);
    r.presetLimit = limit;
    return r;
}
} // namespace

class tst_RDM_SelectTableErase : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScriptedWorkerTransport> m_usb;
    std::unique_ptr<StandAlone_Commands> m_commands;
    std::unique_ptr<RDM_SelectTableModel> m_table;

    // (UID low byte, scene number, PDL) of every preset request.
    QList<QList<int>> captures() const
    {
        QList<QList<int>> out;
        for (const ScriptedWorkerTransport::Call &c : m_usb->callsFor(kCapturePreset)) {
            const QByteArray d = c.data();
            out.append({int(c.uid() & 0xFF), (quint8(d.at(0)) << 8) | quint8(d.at(1)), int(d.size())});
        }
        return out;
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<ScriptedWorkerTransport>(ScriptedWorkerTransport::Link::Cable);
        m_usb->setDefaultReply(ScriptedWorkerTransport::ack());
        m_commands = std::make_unique<StandAlone_Commands>(
            m_usb.get(), nullptr, [](qlonglong, ushort) { return std::optional<int>(USB_CABLE); });
        m_table = std::make_unique<RDM_SelectTableModel>(nullptr, nullptr);
        StandAlone_EditorSeam seam;
        seam.commands = m_commands.get();
        m_table->setShowEditor(seam);
        m_table->onNewFixtureParametersReceived(standAlone(kUid + 1, 2));
        m_table->onNewFixtureParametersReceived(standAlone(kUid + 2, 3));
        m_table->onNewFixtureParametersReceived(standAlone(kUid + 3, 1));
        QCOMPARE(m_table->rowCount(), 3);
    }

    void cleanup()
    {
        m_table.reset();
        m_commands.reset();
        m_usb.reset();
    }

    void theRowAskedForWhenNoneIsTicked()
    {
        QSignalSpy deleted(m_table.get(), &RDM_SelectTableModel::emitSceneDeleted);
        QSignalSpy messages(m_table.get(), &RDM_SelectTableModel::emitSceneDeleteMessage);
        m_table->eraseFixtureData(1);
        QCOMPARE(captures(), (QList<QList<int>>{{2, 1, 8}, {2, 2, 8}, {2, 3, 8}}));
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().at(0).toInt(), 1);
        QCOMPARE(messages.at(1).at(0).toString(), QStringLiteral("( 0 / 3)"));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral(" Completed "));
    }

    void noRowNoTicksSendsNothing()
    {
        QSignalSpy messages(m_table.get(), &RDM_SelectTableModel::emitSceneDeleteMessage);
        m_table->eraseFixtureData(-1);
        m_table->eraseFixtureData(7);
        QCOMPARE(m_usb->callCount(), 0);
        QCOMPARE(messages.size(), 4); // "Open" and " Completed " twice
    }

    void everyTickedFixture()
    {
        m_table->setData(m_table->index(0, 0), true, RDM_SelectTableModel::ParameterValueRole);
        m_table->setData(m_table->index(2, 0), true, RDM_SelectTableModel::ParameterValueRole);
        QSignalSpy messages(m_table.get(), &RDM_SelectTableModel::emitSceneDeleteMessage);
        // The row passed is ignored while rows are ticked; each fixture's count runs
        // over its own largest scene count times the ticked fixtures.
        m_table->eraseFixtureData(1);
        QCOMPARE(captures(), (QList<QList<int>>{{1, 1, 8}, {1, 2, 8}, {3, 1, 8}}));
        QStringList texts;
        for (const QList<QVariant> &m : messages)
            texts.append(m.at(0).toString());
        QCOMPARE(texts, QStringList({"Open", "( 0 / 4)", "( 1 / 4)", "( 1 / 2)", " Completed "}));
    }

    // A fixture that refuses the erase keeps its scenes: it stays ticked and is named,
    // while the other ticked fixture is erased and unticked as usual. One whose blank
    // presets the network refused on the spot (no route to its node) is named as not
    // sent them, not as one that failed; so is one whose link stopped itself after a
    // write failed for good. One whose link the user stopped as its blank presets were
    // to go out is named as not sent them as the link was stopped.
    void refusedEraseIsNamed_data()
    {
        QTest::addColumn<quint16>("refusedPid");
        QTest::addColumn<QList<ScriptedWorkerTransport::Reply>>("replies");
        QTest::addColumn<int>("stop"); // 0 none; the link stops at its first request: 1 by the user, 2 failed for good
        QTest::addColumn<QString>("named"); // what follows the fixture's name
        const auto nack = QList<ScriptedWorkerTransport::Reply>{ScriptedWorkerTransport::nack(0x0006)};
        const QList<ScriptedWorkerTransport::Reply> refused{ScriptedWorkerTransport::notSent()};
        const QString failed = QStringLiteral(" (not sent: the fixture's link failed to send)");
        QTest::newRow("blank preset refused") << kCapturePreset << nack << 0 << QString();
        QTest::newRow("limit 0 refused") << kPresetPlaybackLimit << nack << 0 << QString();
        QTest::newRow("blank preset unanswered")
            << kCapturePreset << QList<ScriptedWorkerTransport::Reply>{ScriptedWorkerTransport::failure(3)} << 0
            << QString();
        QTest::newRow("blank preset refused by the network") << kCapturePreset << refused << 0 << failed;
        QTest::newRow("link stopped by the user at the blank preset")
            << kCapturePreset << refused << 1 << QStringLiteral(" (not sent: the fixture's link was stopped)");
        QTest::newRow("link failed for good at the blank preset") << kCapturePreset << refused << 2 << failed;
    }
    void refusedEraseIsNamed()
    {
        QFETCH(quint16, refusedPid);
        QFETCH(QList<ScriptedWorkerTransport::Reply>, replies);
        QFETCH(int, stop);
        QFETCH(QString, named);
        m_usb->script(kUid + 3, refusedPid, replies);
        if (stop != 0) {
            ScriptedWorkerTransport *link = m_usb.get();
            m_usb->respond(kUid + 3, refusedPid, [link, stop](const RDM_Packet &) {
                link->stop(stop == 2);
                return ScriptedWorkerTransport::notSent();
            });
        }
        m_table->setData(m_table->index(0, 0), true, RDM_SelectTableModel::ParameterValueRole);
        m_table->setData(m_table->index(2, 0), true, RDM_SelectTableModel::ParameterValueRole);
        QSignalSpy deleted(m_table.get(), &RDM_SelectTableModel::emitSceneDeleted);
        QSignalSpy failed(m_table.get(), &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy messages(m_table.get(), &RDM_SelectTableModel::emitSceneDeleteMessage);
        m_table->eraseFixtureData(1);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().at(0).toInt(), 0);
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().at(0).toString();
        QVERIFY2(text.contains(QString::number(kUid + 3, 16)), qPrintable(text));
        QVERIFY2(!text.contains(QString::number(kUid + 1, 16)), qPrintable(text));
        QVERIFY2(text.contains(QString::number(kUid + 3, 16) + QStringLiteral(")") + named), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("(not sent")) == !named.isEmpty(), qPrintable(text));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral(" Completed "));
    }

    // A ticked fixture unplugged while the erase runs moves the rows after it: each
    // erased fixture is unticked by the row it has when it is announced, and one that
    // has left is announced by none (its old row is now another fixture's).
    void erasedFixtureFoundAfterOneLeaves_data()
    {
        QTest::addColumn<int>("leaving");       // the ticked row whose fixture is unplugged
        QTest::addColumn<QList<int>>("untick"); // the rows announced erased
        QTest::newRow("first ticked fixture leaves") << 0 << QList<int>{1};
        QTest::newRow("last ticked fixture leaves") << 2 << QList<int>{0};
    }
    void erasedFixtureFoundAfterOneLeaves()
    {
        QFETCH(int, leaving);
        QFETCH(QList<int>, untick);
        m_table->setData(m_table->index(0, 0), true, RDM_SelectTableModel::ParameterValueRole);
        m_table->setData(m_table->index(2, 0), true, RDM_SelectTableModel::ParameterValueRole);
        QSignalSpy deleted(m_table.get(), &RDM_SelectTableModel::emitSceneDeleted);
        QSignalSpy messages(m_table.get(), &RDM_SelectTableModel::emitSceneDeleteMessage);
        m_usb->hold();
        m_table->eraseFixture(1); // as the page starts it: a job
        QVERIFY(m_usb->waitUntilHeld(1, 60000));
        m_table->removeDiscoverdFixture(kUid + 1 + leaving, 0);
        QCOMPARE(m_table->rowCount(), 2);
        m_usb->release();
        const auto completed = [&messages] {
            return !messages.isEmpty() && messages.last().at(0).toString() == QStringLiteral(" Completed ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(completed(), 60000);
        QCoreApplication::sendPostedEvents(m_table.get());
        QList<int> rows;
        for (const QList<QVariant> &d : std::as_const(deleted))
            rows.append(d.at(0).toInt());
        QCOMPARE(rows, untick);
        // The row announced holds the fixture that stayed ticked and was erased.
        const qint64 stayed = leaving == 0 ? kUid + 3 : kUid + 1;
        QCOMPARE(m_table->getRowValueFromList(stayed, 0), untick.first());
    }

    // A mode whose slot list is longer than a preset holds: the request stays at the
    // RDM limit instead of wrapping its length.
    void longSlotListStaysWithinRdm()
    {
        const QString uid = QString::number(kUid + 3);
        for (int k = 0; k < 260; ++k)
            m_table->onModifiedListsReceived(uid, QStringLiteral("list"), QStringLiteral("Slot %1").arg(k), 0);
        QVERIFY(m_table->slotDescriptions(uid, 0).size() > 223);
        m_table->eraseFixtureData(2);
        QCOMPARE(captures(), (QList<QList<int>>{{3, 1, 231}}));
    }
};

} // namespace tst_RDM_SelectTableErase_file

using tst_RDM_SelectTableErase_file::tst_RDM_SelectTableErase;
QTEST_GUILESS_MAIN(tst_RDM_SelectTableErase)
#include "tst_RDM_SelectTableErase.moc"
