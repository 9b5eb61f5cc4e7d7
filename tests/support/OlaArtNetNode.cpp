#include "OlaArtNetNode.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QuietConnectionSettings.h"

namespace OlaArtNetNodeDetail {
const char *const kOlad = "/usr/bin/olad";
const char *const kUser = "olad";
constexpr int kClientMs = 30000;
constexpr int kLogCap = 64 * 1024;

// Every plugin of the Debian build but the two the node uses (and a few of other
// builds): their config files say "enabled = false", so none opens a device or a port.
const char *const kOtherPlugins[] = {"dmx4linux", "e131",     "espnet",   "ftdidmx",  "gpio",
                                     "karate",    "kinet",    "milinst",  "nanoleaf", "opendmx",
                                     "openpixelcontrol", "osc", "pathport", "renard", "sandnet",
                                     "shownet",   "spi",      "stageprofi", "uartdmx", "usbdmx",
                                     "usbserial"};

bool writeText(const QString &path, const QByteArray &text, unsigned uid, unsigned gid)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        return false;
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}
} // namespace OlaArtNetNodeDetail

using namespace OlaArtNetNodeDetail;

OlaArtNetNode::OlaArtNetNode() = default;

OlaArtNetNode::OlaArtNetNode(const Setup &setup) : m_setup(setup) {}

OlaArtNetNode::~OlaArtNetNode()
{
    stop();
}

bool OlaArtNetNode::available(QString *whyNot)
{
    if (::geteuid() != 0) {
        *whyNot = QStringLiteral("the real Art-Net node needs root (network namespaces, a change of user)");
        return false;
    }
    if (!QFileInfo(QString::fromLatin1(kOlad)).isExecutable()) {
        *whyNot = QStringLiteral("Debian's ola is not installed (scripts/setup installs it)");
        return false;
    }
    if (NetNamespace::ipProgram().isEmpty()) {
        *whyNot = QStringLiteral("iproute2 'ip' not found");
        return false;
    }
    return true;
}

OlaArtNetNode::Start OlaArtNetNode::start(QString *whyNot)
{
    if (!available(whyNot))
        return Start::Unavailable;
    // The unprivileged user olad runs as.
    struct passwd *pw = ::getpwnam(kUser);
    if (!pw) {
        const auto made = ProcessRun::run(QStringLiteral("/usr/sbin/useradd"),
                                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                           QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"),
                                           QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                           QString::fromLatin1(kUser)},
                                          kClientMs);
        pw = ::getpwnam(kUser);
        if (!pw) {
            *whyNot = QStringLiteral("no user '%1' and useradd failed: %2")
                          .arg(QString::fromLatin1(kUser), made.describe());
            return Start::Failed;
        }
    }
    m_uid = pw->pw_uid;
    m_gid = pw->pw_gid;
    if (m_uid == 0) {
        *whyNot = QStringLiteral("user '%1' is root").arg(QString::fromLatin1(kUser));
        return Start::Failed;
    }
    const Start network = makeNetwork(whyNot);
    if (network != Start::Running || !writeConfig(whyNot)) {
        stop();
        return network != Start::Running ? network : Start::Failed;
    }

    const QByteArray nsPath = QStringLiteral("/run/netns/%1").arg(m_nodeSide->name()).toLocal8Bit();
    m_nodeNsFd = ::open(nsPath.constData(), O_RDONLY | O_CLOEXEC);
    if (m_nodeNsFd < 0) {
        *whyNot = QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(nsPath));
        stop();
        return Start::Failed;
    }
    if (!launch(whyNot)) {
        stop();
        return Start::Failed;
    }
    return Start::Running;
}

bool OlaArtNetNode::launch(QString *whyNot)
{
    m_olad = std::make_unique<QProcess>();
    m_olad->setProcessChannelMode(QProcess::MergedChannels);
    // olad writes a line for each RDM request it passes on: into a file, not a pipe,
    // which a test thread busy elsewhere (a client run, a long check) leaves unread
    // until olad blocks on it and answers nothing.
    m_olad->setStandardOutputFile(logPath(), QIODevice::Append);
    m_olad->setStandardInputFile(QProcess::nullDevice());
    const int nsFd = m_nodeNsFd;
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    // In the child, before olad starts: into the node's namespace, down to the user,
    // and killed when the test program ends (set after the change of user, which
    // clears it). Only system calls here.
    m_olad->setChildProcessModifier([nsFd, uid, gid] {
        if (::setns(nsFd, CLONE_NEWNET) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0
            || ::setuid(uid) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            static const char msg[] = "cannot enter the node's namespace or change user\n";
            (void)!::write(2, msg, sizeof msg - 1);
            ::_exit(126);
        }
    });
    m_olad->start(QString::fromLatin1(kOlad),
                  {QStringLiteral("--config-dir"), m_config->path(), QStringLiteral("--no-http"),
                   QStringLiteral("--no-register-with-dns-sd"), QStringLiteral("--log-level"), QStringLiteral("3")});
    if (!m_olad->waitForStarted(kClientMs)) {
        *whyNot = QStringLiteral("olad did not start: %1").arg(m_olad->errorString());
        return false;
    }
    if (!waitUntilListed(m_setup.responders.total(), whyNot)) {
        *whyNot += QStringLiteral("\nolad's output:\n") + log();
        return false;
    }
    return true;
}

void OlaArtNetNode::endOlad()
{
    if (!m_olad)
        return;
    if (m_olad->state() != QProcess::NotRunning) {
        // A frozen olad would hold its end until it is let go on.
        ::kill(pid_t(m_olad->processId()), SIGCONT);
        m_olad->terminate();
        if (!m_olad->waitForFinished(10000)) {
            m_olad->kill();
            m_olad->waitForFinished(10000);
        }
    }
    m_olad.reset();
}

bool OlaArtNetNode::restart(const Responders &responders, QString *whyNot)
{
    if (!isRunning() || !m_config) {
        *whyNot = QStringLiteral("the node is not running");
        return false;
    }
    endOlad();
    // Written once olad has ended: it saves its preferences as it ends.
    m_setup.responders = responders;
    if (!writeConfig(whyNot, false))
        return false;
    return launch(whyNot);
}

bool OlaArtNetNode::restartAs(const Setup &setup, QString *whyNot)
{
    if (!m_config || !m_nodeSide) {
        *whyNot = QStringLiteral("the node was never started");
        return false;
    }
    endOlad();
    // Written once olad has ended: it saves its preferences as it ends.
    const Setup kept = m_setup;
    m_setup = setup;
    m_setup.programAddress = kept.programAddress;
    m_setup.nodeAddress = kept.nodeAddress;
    m_setup.prefixLength = kept.prefixLength;
    if (!writeConfig(whyNot, false))
        return false;
    return launch(whyNot);
}

bool OlaArtNetNode::freeze(bool frozen, QString *whyNot)
{
    if (!isRunning()) {
        *whyNot = QStringLiteral("the node is not running");
        return false;
    }
    if (::kill(pid_t(m_olad->processId()), frozen ? SIGSTOP : SIGCONT) != 0) {
        *whyNot = QStringLiteral("olad could not be %1: %2").arg(QLatin1String(frozen ? "stopped" : "continued"), qt_error_string(errno));
        return false;
    }
    return true;
}

void OlaArtNetNode::halt()
{
    endOlad();
}

bool OlaArtNetNode::resume(QString *whyNot)
{
    if (isRunning() || !m_config || !m_nodeSide) {
        *whyNot = QStringLiteral("the node is running, or was never started");
        return false;
    }
    // The preferences olad saved as it ended are rewritten to the node's own.
    if (!writeConfig(whyNot, false))
        return false;
    return launch(whyNot);
}

bool OlaArtNetNode::setLinkUp(bool up, QString *whyNot)
{
    if (!m_nodeSide || !m_nodeSide->ip({"link", "set", "vb", up ? "up" : "down"})) {
        *whyNot = m_nodeSide ? m_nodeSide->error() : QStringLiteral("the node was never started");
        return false;
    }
    // The kernel tells the other end's loss or return of carrier a moment later.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const auto r = ProcessRun::run(NetNamespace::ipProgram(),
                                       {QStringLiteral("-n"), m_programSide->name(), QStringLiteral("-o"),
                                        QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("va")},
                                       kClientMs);
        if (r.ok() && r.output.contains(QLatin1String("LOWER_UP")) == up)
            return true;
        QThread::msleep(100);
    }
    *whyNot = QStringLiteral("the program's side did not see its carrier %1").arg(up ? "return" : "go");
    return false;
}

bool OlaArtNetNode::moveTo(const QString &address, QString *whyNot)
{
    if (!isRunning() || !m_config || !m_nodeSide) {
        *whyNot = QStringLiteral("the node is not running");
        return false;
    }
    endOlad();
    const QString prefix = QStringLiteral("/%1").arg(m_setup.prefixLength);
    if (!m_nodeSide->ip({"address", "del", nodeAddress() + prefix, "dev", "vb"})
        || !m_nodeSide->ip({"address", "add", address + prefix, "brd", "+", "dev", "vb"})) {
        *whyNot = QStringLiteral("the node's side could not take %1: %2").arg(address, m_nodeSide->error());
        return false;
    }
    m_setup.nodeAddress = address;
    if (!writeConfig(whyNot, false))
        return false;
    return launch(whyNot);
}

bool OlaArtNetNode::patchResponders(bool patched, QString *whyNot)
{
    // The dummy plugin's device, by the id olad gave it.
    const auto devices = client(QStringLiteral("ola_dev_info"), {});
    static const QRegularExpression dummy(QStringLiteral("^Device (\\d+): Dummy Device"),
                                          QRegularExpression::MultilineOption);
    const auto m = dummy.match(devices.output);
    if (!devices.ok() || !m.hasMatch()) {
        *whyNot = QStringLiteral("no dummy device listed: ") + devices.describe();
        return false;
    }
    QStringList arguments{patched ? QStringLiteral("--patch") : QStringLiteral("--unpatch"), QStringLiteral("--device"),
                          m.captured(1), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--universe"),
                          QString::number(kUniverse)};
    const auto r = client(QStringLiteral("ola_patch"), arguments);
    if (!r.ok()) {
        *whyNot = r.describe();
        return false;
    }
    return waitUntilListed(patched ? m_setup.responders.total() : 0, whyNot);
}

OlaArtNetNode::Start OlaArtNetNode::makeNetwork(QString *whyNot)
{
    m_programSide = std::make_unique<NetNamespace>(QStringLiteral("p"));
    m_nodeSide = std::make_unique<NetNamespace>(QStringLiteral("n"));
    // Where namespaces cannot be made at all, the machine cannot run the node.
    if (!m_programSide->create()) {
        *whyNot = QStringLiteral("network namespaces cannot be made here (%1)").arg(m_programSide->error());
        return Start::Unavailable;
    }
    if (!m_nodeSide->create()) {
        *whyNot = m_nodeSide->error();
        return Start::Failed;
    }
    NetNamespace &p = *m_programSide;
    NetNamespace &n = *m_nodeSide;
    const QString prefix = QStringLiteral("/%1").arg(m_setup.prefixLength);
    // "brd +": olad sends its poll replies and tables to the interface's broadcast
    // address, which an address added without one does not have.
    const bool ok = p.ip({"link", "add", "va", "type", "veth", "peer", "name", "vb", "netns", n.name()})
                    && p.ip({"address", "add", programAddress() + prefix, "brd", "+", "dev", "va"})
                    && n.ip({"address", "add", nodeAddress() + prefix, "brd", "+", "dev", "vb"})
                    && p.ip({"link", "set", "lo", "up"}) && p.ip({"link", "set", "va", "up"})
                    && n.ip({"link", "set", "lo", "up"}) && n.ip({"link", "set", "vb", "up"});
    if (!ok)
        *whyNot = QStringLiteral("the veth pair between %1 and %2 could not be made").arg(p.name(), n.name());
    return ok ? Start::Running : Start::Failed;
}

QList<quint16> OlaArtNetNode::portAddresses() const
{
    QList<quint16> addresses;
    for (int port = 0; port <= std::clamp(m_setup.furtherPorts, 0, 3); ++port)
        addresses.append(quint16(m_setup.net << 8 | m_setup.subNet << 4 | (kUniverse + port)));
    return addresses;
}

QString OlaArtNetNode::longName()
{
    return QStringLiteral("Orbanis test node");
}

QString OlaArtNetNode::netmask() const
{
    const int bits = std::clamp(m_setup.prefixLength, 0, 32);
    const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(mask >> 24)
        .arg(mask >> 16 & 0xFF)
        .arg(mask >> 8 & 0xFF)
        .arg(mask & 0xFF);
}

std::unique_ptr<ConnectionSettings> OlaArtNetNode::programSettings() const
{
    std::unique_ptr<ConnectionSettings> settings = QuietConnectionSettings::make();
    settings->set_IP(programAddress());
    settings->set_SUB(netmask());
    settings->set_EthSTS(true);
    return settings;
}

bool OlaArtNetNode::writeConfig(QString *whyNot, bool fresh)
{
    // Below /tmp, not the test's own temporary folder, whose parents olad cannot enter;
    // the folder itself is olad's alone.
    if (fresh) {
        m_config = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/orbanis-olanode-XXXXXX"));
        const QByteArray dir = QFile::encodeName(m_config->path());
        if (!m_config->isValid() || ::chown(dir.constData(), m_uid, m_gid) != 0
            || ::chmod(dir.constData(), 0700) != 0) {
            *whyNot = QStringLiteral("cannot make the node's config folder");
            return false;
        }
    }
    const Responders &r = m_setup.responders;
    QMap<QString, QByteArray> files;
    files.insert(QStringLiteral("ola-artnet.conf"),
                 QStringLiteral("enabled = true\n"
                                "ip = %1\n"
                                "long_name = %4\n"
                                "short_name = Orbanis test\n"
                                "net = %2\n"
                                "subnet = %3\n"
                                "output_ports = 4\n"
                                "always_broadcast = false\n"
                                "use_limited_broadcast = false\n"
                                "use_loopback = false\n")
                     .arg(nodeAddress())
                     .arg(m_setup.net)
                     .arg(m_setup.subNet)
                     .arg(longName())
                     .toUtf8());
    files.insert(QStringLiteral("ola-dummy.conf"), QStringLiteral("enabled = true\n"
                                                                  "dummy_device_count = %1\n"
                                                                  "dimmer_count = %2\n"
                                                                  "dimmer_subdevice_count = %3\n"
                                                                  "moving_light_count = %4\n"
                                                                  "advanced_dimmer_count = %5\n"
                                                                  "sensor_device_count = %6\n"
                                                                  "network_device_count = %7\n"
                                                                  "ack_timer_count = 0\n")
                                                       .arg(r.dummy)
                                                       .arg(r.dimmers)
                                                       .arg(r.dimmerSubDevices)
                                                       .arg(r.movingLights)
                                                       .arg(r.advancedDimmers)
                                                       .arg(r.sensors)
                                                       .arg(r.networkDevices)
                                                       .toUtf8());
    // Plugin 1 (dummy), device 1, output port 0; plugin 2 (Art-Net), device 1, input
    // port 0: both on the universe. The Art-Net device's further input ports on the
    // universes after it (olad takes one input port per universe).
    QString patches = QStringLiteral("1-1-O-0 = %1\n2-1-I-0 = %1\n").arg(kUniverse);
    for (int port = 1; port <= std::clamp(m_setup.furtherPorts, 0, 3); ++port)
        patches += QStringLiteral("2-1-I-%1 = %2\n").arg(port).arg(kUniverse + port);
    files.insert(QStringLiteral("ola-port.conf"), patches.toUtf8());
    files.insert(QStringLiteral("ola-universe.conf"),
                 QStringLiteral("uni_%1_name = Orbanis test universe\nuni_%1_merge = LTP\n").arg(kUniverse).toUtf8());
    for (const char *plugin : kOtherPlugins)
        files.insert(QStringLiteral("ola-%1.conf").arg(QLatin1String(plugin)), QByteArrayLiteral("enabled = false\n"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!writeText(m_config->filePath(it.key()), it.value(), m_uid, m_gid)) {
            *whyNot = QStringLiteral("cannot write %1").arg(it.key());
            return false;
        }
    }
    return true;
}

bool OlaArtNetNode::waitUntilListed(int count, QString *whyNot)
{
    // The responders are listed once both plugins run and the universe's discovery ran.
    QDeadlineTimer deadline(60000);
    QString last;
    while (!deadline.hasExpired()) {
        if (!isRunning()) {
            *whyNot = QStringLiteral("olad ended (exit code %1)").arg(m_olad->exitCode());
            return false;
        }
        const QList<qint64> uids = listedUids();
        if (uids.size() == count)
            return true;
        last = QStringLiteral("%1 of %2 responders listed").arg(uids.size()).arg(count);
        QThread::msleep(200);
    }
    *whyNot = QStringLiteral("the node did not list its responders within 60 s (%1)").arg(last);
    return false;
}

void OlaArtNetNode::stop()
{
    endOlad();
    if (m_nodeNsFd >= 0) {
        ::close(m_nodeNsFd);
        m_nodeNsFd = -1;
    }
    // Leaves the program's namespace if this thread is in it, then removes both.
    m_programSide.reset();
    m_nodeSide.reset();
    m_config.reset();
}

bool OlaArtNetNode::isRunning() const
{
    return m_olad && m_olad->state() == QProcess::Running;
}

ProcessRun::Result OlaArtNetNode::client(const QString &tool, const QStringList &arguments) const
{
    if (!m_nodeSide)
        return {};
    return ProcessRun::run(NetNamespace::ipProgram(),
                           QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_nodeSide->name(), tool}
                               + arguments,
                           kClientMs);
}

QList<qint64> OlaArtNetNode::listedUids() const
{
    const auto r =
        client(QStringLiteral("ola_rdm_discover"), {QStringLiteral("--universe"), QString::number(kUniverse)});
    QList<qint64> uids;
    if (!r.ok())
        return uids;
    static const QRegularExpression line(QStringLiteral("^([0-9a-fA-F]{4}):([0-9a-fA-F]{8})$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(r.output); it.hasNext();) {
        const auto m = it.next();
        uids.append(m.captured(1).toLongLong(nullptr, 16) << 32 | m.captured(2).toLongLong(nullptr, 16));
    }
    std::sort(uids.begin(), uids.end());
    return uids;
}

QString OlaArtNetNode::rdmGet(qint64 uid, int subDevice, const QString &pid, bool *ok) const
{
    const auto r = client(QStringLiteral("ola_rdm_get"),
                          {QStringLiteral("--universe"), QString::number(kUniverse), QStringLiteral("--uid"),
                           uidText(uid), QStringLiteral("--sub-device"), QString::number(subDevice), pid});
    if (ok)
        *ok = r.ok();
    return r.ok() ? r.output.trimmed() : r.describe();
}

QString OlaArtNetNode::field(const QString &output, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: *(.*)$").arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    const auto m = line.match(output);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString OlaArtNetNode::uidText(qint64 uid)
{
    return QStringLiteral("%1:%2")
        .arg(quint16(uid >> 32), 4, 16, QLatin1Char('0'))
        .arg(quint32(uid & 0xFFFFFFFFLL), 8, 16, QLatin1Char('0'));
}

QString OlaArtNetNode::logPath() const
{
    return m_config ? m_config->filePath(QStringLiteral("olad-output.log")) : QString();
}

QString OlaArtNetNode::log() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    file.seek(qMax<qint64>(0, file.size() - kLogCap));
    return QString::fromLocal8Bit(file.readAll());
}
