#pragma once

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

#include "NetNamespace.h"
#include "SmokeWalkRun.h"

// The simulated rig of the page walks with fixtures on screen: two Art-Net nodes of
// three fixtures each, with two sensors per fixture (the hand-run rig program), and a
// third node with two stand-alone fixtures of the maker, all answering on the loopback
// adapter inside a private network namespace, so no other program's nodes or polls
// reach them. The walk (tests/main/qml/smoke_every_page.qml) begins once the RDM page
// lists all eight and runs its rig steps with them.
class SmokeWalkRig
{
public:
    static constexpr int Fixtures = 6;
    // sensors of each fixture: the walk waits for the panel to list them
    static constexpr int Sensors = 2;
    // stand-alone fixtures behind a node of their own, listed on the RDM page too
    static constexpr int StandAloneFixtures = 2;
    // the walk's main window: the walk with the rig's fixtures awaited
    static inline const QString WalkFile = QStringLiteral("smoke_rig_walk.qml");

    ~SmokeWalkRig() { stop(); }

    // The walk file of a run that walks with the rig's fixtures, and the program set to
    // look for nodes on the loopback adapter.
    static bool prepareWalk(SmokeWalkRun &run)
    {
        run.storeProgramSetting(QStringLiteral("connection/interface_key"), QStringLiteral("lo"));
        return run.copyIntoWalk("tests/main/qml/smoke_every_page.qml", QStringLiteral("SmokeEveryPage.qml"))
               && run.writeIntoWalk(WalkFile, QStringLiteral("SmokeEveryPage { rigFixtures: %1; rigSensors: %2; rigStandAlone: %3 }\n")
                                                  .arg(Fixtures + StandAloneFixtures)
                                                  .arg(Sensors)
                                                  .arg(StandAloneFixtures)
                                                  .toUtf8());
    }

    // The namespace; false when none can be made here (the caller skips), with the
    // reason in error().
    bool create()
    {
        m_namespace = std::make_unique<NetNamespace>(QStringLiteral("walk"));
        if (m_namespace->create())
            return true;
        m_error = QStringLiteral("no private network namespace here: ") + m_namespace->error();
        return false;
    }

    // Runs `walks` inside the namespace with the rig's nodes listening there; false with
    // the reason in error() when the rig did not come up.
    template<typename Walks>
    bool walkWith(Walks &&walks)
    {
        if (!m_namespace->ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")})
            || !m_namespace->enter()) {
            m_error = QStringLiteral("cannot enter the namespace: ") + m_namespace->error();
            return false;
        }
        auto leave = qScopeGuard([&] { m_namespace->leave(); });
        // one line per node once it listens
        if (!startRig(m_rig, {QStringLiteral("--nodes"), QStringLiteral("2"), QStringLiteral("--fixtures"),
                              QString::number(Fixtures / 2), QStringLiteral("--sensors"), QString::number(Sensors)},
                      2)
            || !startRig(m_standAloneRig, {QStringLiteral("--first-host"), QStringLiteral("20"), QStringLiteral("--fixtures"),
                                           QString::number(StandAloneFixtures), QStringLiteral("--stand-alone-capable")},
                         1))
            return false;
        walks();
        return true;
    }

    void stop()
    {
        for (QProcess *rig : {&m_rig, &m_standAloneRig})
            if (rig->state() != QProcess::NotRunning) {
                rig->kill();
                rig->waitForFinished(10000);
            }
        m_namespace.reset();
    }

    QString error() const { return m_error; }

private:
    bool startRig(QProcess &rig, QStringList arguments, int nodes)
    {
        rig.setProcessChannelMode(QProcess::MergedChannels);
        rig.start(QStringLiteral(ORBANIS_BINARY_DIR "/tests/orbanis_simrig"), QStringList{QStringLiteral("--artnet")} + arguments);
        if (!rig.waitForStarted(10000)) {
            m_error = QStringLiteral("the rig did not start: ") + rig.errorString();
            return false;
        }
        if (!QTest::qWaitFor([&] { return QString::fromLocal8Bit(rig.peek(4096)).count(QLatin1Char('\n')) >= nodes; }, 60000)) {
            m_error = QStringLiteral("the rig's nodes did not listen: ") + QString::fromLocal8Bit(rig.peek(4096));
            return false;
        }
        return true;
    }

    std::unique_ptr<NetNamespace> m_namespace;
    QProcess m_rig;
    QProcess m_standAloneRig;
    QString m_error;
};
