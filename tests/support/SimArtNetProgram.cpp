#include "SimArtNetProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "SimArtNetNode.h"

namespace SimArtNetProgramDetail {
int option(const QStringList &arguments, const QString &name, int fallback)
{
    const int at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    bool ok = false;
    const int value = arguments.at(at + 1).toInt(&ok, 0);
    return ok ? value : fallback;
}
} // namespace SimArtNetProgramDetail

QString SimArtNetProgram::usage()
{
    return QStringLiteral("--artnet [--nodes N] [--fixtures M] [--port P] [--first-host H] [--broadcast-replies]");
}

int SimArtNetProgram::run(const QStringList &arguments)
{
    using SimArtNetProgramDetail::option;
    const int nodes = qBound(1, option(arguments, QStringLiteral("--nodes"), 1), 200);
    const int fixtures = qBound(0, option(arguments, QStringLiteral("--fixtures"), 4), 1000);
    const int port = option(arguments, QStringLiteral("--port"), 6454);
    const int firstHost = qBound(2, option(arguments, QStringLiteral("--first-host"), 10), 254);
    const bool broadcastReplies = arguments.contains(QStringLiteral("--broadcast-replies"));

    std::vector<std::unique_ptr<SimArtNetNode>> running;
    for (int i = 0; i < nodes && firstHost + i <= 254; ++i) {
        auto node = std::make_unique<SimArtNetNode>(QStringLiteral("127.0.0.%1").arg(firstHost + i), quint16(port));
        node->longName = QStringLiteral("Sim node %1").arg(i + 1);
        node->mac = 0x0002A1000000LL + firstHost + i;
        node->broadcastReplies = broadcastReplies;
        SimRdmBus &bus = node->addPort(1, 0, 0, uint8_t(i & 0x0F));
        bus.addFixtures(fixtures, SimRdmBus::kDefaultManufacturer, uint32_t(i * 1000 + 1));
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
    std::fflush(stdout);
    return QCoreApplication::exec();
}
