/*
 * Builds simulated Art-Net nodes from command-line options, starts them and then serves them from
 * the Qt event loop. run() reads and clamps the options, then gives each node one of three fixture
 * kinds: firmware targets take precedence over stand-alone fixtures, and plain fixtures are the
 * default. The nodes, targets and models are held in vectors local to run(), so they live as long
 * as the event loop runs. A QCoreApplication must exist before the call, since run() ends in
 * exec().
 */
#include "SimArtNetProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "SimArtNetNode.h"
#include "SimFirmwareProgram.h"
#include "SimFirmwareTarget.h"
#include "SimFixtureModels.h"
#include "SimStandAloneModel.h"

int SimArtNetProgram::option(const QStringList &arguments, const QString &name, int fallback)
{
    const int at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    bool ok = false;
    // Base 0 takes the base from the prefix, as in C: 0x10 gives 16, and a leading zero means
    // octal, so 010 gives 8.
    const int value = arguments.at(at + 1).toInt(&ok, 0);
    return ok ? value : fallback;
}

QString SimArtNetProgram::usage()
{
    return QStringLiteral(
        "--artnet [--nodes N] [--fixtures M] [--sensors S] [--port P] [--first-host H] [--broadcast-replies] [--firmware]\n"
        "         [--stand-alone-capable [--presets P]]");
}

std::unique_ptr<SimStandAloneModel> SimArtNetProgram::addStandAloneFixture(SimRdmBus &bus, int serial, int presets,
                                                                           qint64 mac)
{
    // The manufacturer sits above the 32-bit device number: serial 1 gives 0x7FF400000001. The
    // cast to qint64 has to come before the shift, because the 16-bit constant would otherwise be
    // promoted to int, which is too narrow to shift by 32.
    SimRdmResponder &r = bus.add(qint64(kStandAloneManufacturer) << 32 | serial, 0);
    SimFixtureModels::fullFeatured(r, 0, serial);
    SimFixtureModels::setMac(r, mac);
    return std::make_unique<SimStandAloneModel>(r, presets);
}

int SimArtNetProgram::run(const QStringList &arguments)
{
    const int nodes = qBound(1, option(arguments, QStringLiteral("--nodes"), 1), 200);
    const int fixtures = qBound(0, option(arguments, QStringLiteral("--fixtures"), 4), 1000);
    const int port = option(arguments, QStringLiteral("--port"), 6454);
    const int firstHost = qBound(2, option(arguments, QStringLiteral("--first-host"), 10), 254);
    const bool broadcastReplies = arguments.contains(QStringLiteral("--broadcast-replies"));
    const bool firmware = SimFirmwareProgram::handles(arguments);
    // temperature sensors per fixture, "Sensor 1" upwards, for the RDM page's sensor panel
    const int sensors = qBound(0, option(arguments, QStringLiteral("--sensors"), 0), 32);

    const bool standAlone = arguments.contains(QStringLiteral("--stand-alone-capable"));
    const int presets = qBound(1, option(arguments, QStringLiteral("--presets"), 8), 255);

    // Declared before the targets and models so that it is destroyed after them once exec()
    // returns: they were built on responders of these nodes' buses.
    std::vector<std::unique_ptr<SimArtNetNode>> running;
    std::vector<std::unique_ptr<SimFirmwareTarget>> targets;
    std::vector<std::unique_ptr<SimStandAloneModel>> standAloneModels;
    // Stops at host 254 even when more nodes were asked for: --first-host 250 with --nodes 10
    // gives five nodes, 250 to 254.
    for (int i = 0; i < nodes && firstHost + i <= 254; ++i) {
        auto node = std::make_unique<SimArtNetNode>(QStringLiteral("127.0.0.%1").arg(firstHost + i), quint16(port));
        node->longName = QStringLiteral("Sim node %1").arg(i + 1);
        node->mac = 0x0002A1000000LL + firstHost + i;
        node->broadcastReplies = broadcastReplies;
        // The universe wraps after 16 nodes, so the 17th (i = 16) is on universe 0 again.
        SimRdmBus &bus = node->addPort(1, 0, 0, uint8_t(i & 0x0F));
        if (firmware) {
            for (int j = 0; j < fixtures; ++j) {
                SimFirmwareTarget::Config config;
                config.mac = node->mac;
                // Device numbers step by 1000 per node and fixtures is at most 1000, so the nodes'
                // ranges can't overlap: i = 2 has 2001 to 3000.
                auto target = std::make_unique<SimFirmwareTarget>(
                    bus.add(qint64(SimFirmwareProgram::kManufacturer) << 32 | (i * 1000 + j + 1)), config);
                target->setNewVersion(SimFirmwareProgram::kNewVersion);
                targets.push_back(std::move(target));
            }
        } else if (standAlone) {
            // The maker's full fixtures with their stand-alone parameters: presets to
            // capture and play back, the playback limit, the manual output and the modes.
            for (int j = 0; j < fixtures; ++j) {
                standAloneModels.push_back(addStandAloneFixture(bus, i * 1000 + j + 1, presets, node->mac));
            }
        } else {
            bus.addFixtures(fixtures, SimRdmBus::kDefaultManufacturer, uint32_t(i * 1000 + 1));
            // Only plain fixtures get the --sensors count; the other two branches ignore it.
            // Values rise from 20, so "Sensor 3" reads 22.
            for (int j = 0; j < bus.size(); ++j)
                for (int n = 0; n < sensors; ++n) {
                    SimSensor sensor;
                    sensor.description = QStringLiteral("Sensor %1").arg(n + 1);
                    sensor.value = int16_t(20 + n);
                    bus.responder(j).device().sensors.append(sensor);
                }
        }
        if (!node->start()) {
            std::fprintf(stderr, "node %s: %s\n", qPrintable(node->address()), qPrintable(node->errorString()));
            return 1;
        }
        std::printf("Art-Net node %s port %d universe %d:", qPrintable(node->address()), port, i & 0x0F);
        for (qint64 uid : bus.uids())
            std::printf(" %012llx", static_cast<unsigned long long>(uid));
        std::printf("\n");
        running.push_back(std::move(node));
    }
    // exec() blocks while the nodes serve, and stdout is usually fully buffered when it goes to a
    // pipe, so without the flush a reading process would not see the node lines.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
