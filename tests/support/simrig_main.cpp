// Hand-run simulated rig: N simulated fixtures on a simulated interface cable,
// driven through the program's own cable facade and RDM transport. It reads
// each fixture's DEVICE_INFO and model description, sends one full-range
// DISC_UNIQUE_BRANCH and prints what the cable saw.
//
//   orbanis_simrig [--fixtures N] [--sub-devices K] [--real-gaps] [--silent I]
// With the Art-Net node's own options it runs a simulated Art-Net node instead;
// with --firmware a whole firmware upload over RDM to the maker's fixtures; with
// --stand-alone live output and capture of scenes through the scene editor.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <map>

#include "SimRdmFrame.h"
#include "SimRig.h"
#include "SimArtNetProgram.h"
#include "SimFirmwareProgram.h"
#include "SimStandAloneProgram.h"

namespace SimRigMain {
QString uidText(qint64 uid)
{
    return QString::number(uid, 16);
}

// Builds a GET without parameter data. After the send the same packet holds the reply, so the
// caller makes a fresh one for each request.
RDM_Packet get(qint64 uid, uint16_t pid)
{
    RDM_Packet p;
    p.setDestination(uid);
    p.setCommandClass(RDM_Packet::GET_COMMAND);
    // The packet holds its PID byte-swapped, so the plain number is swapped here: DEVICE_INFO,
    // 0x0060, is held as 0x6000.
    p.setHeldPid(RDM_Packet::swapPid(pid));
    p.setParameterData(nullptr, 0);
    return p;
}
} // namespace SimRigMain

namespace SimRigMain {
// Runs the cable mode from options to report. Only a rig that does not start gives exit code 1; a
// fixture that fails to answer just shows in its printed line, and the run goes on.
int runCable(QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated RDM fixtures for trying the program and its tests without equipment.\n\n"
                       "Without a mode option: simulated fixtures behind a simulated interface cable, driven\n"
                       "inside this process through the program's own cable code (the cable is no USB\n"
                       "device the program could open). It reads each fixture and prints what the cable saw.\n\n"
                       "Modes:\n"
                       "  %1\n"
                       "      Simulated Art-Net nodes on the loopback network (127.0.0.N), each with\n"
                       "      simulated fixtures on one output port; runs until stopped. The program finds\n"
                       "      them on its loopback adapter. With --firmware the fixtures are firmware\n"
                       "      targets of the maker.\n"
                       "  %2\n"
                       "      One whole firmware upload over RDM to simulated fixtures of the maker on the\n"
                       "      cable; prints what each fixture ended with.\n"
                       "  --stand-alone [--fixtures N] [--scenes S] [--link cable|artnet|both]\n"
                       "      Live output and capture of scenes through the scene editor.\n\n"
                       "Options of the cable mode:")
            .arg(SimArtNetProgram::usage(), SimFirmwareProgram::usage()));
    parser.addHelpOption();
    parser.addOption({"fixtures", "Number of fixtures on the line.", "N", "3"});
    parser.addOption({"sub-devices", "Sub-devices per fixture.", "K", "0"});
    parser.addOption({"real-gaps", "Pace the cable with the real 30 ms / 22 ms gaps."});
    parser.addOption({"silent", "Make fixture number I (from 0) silent.", "I", "-1"});
    // For --help or an unknown option process() prints its text and ends the program itself, so
    // nothing below runs. The help branch of main() relies on this.
    parser.process(app);

    QTextStream out(stdout);
    // Text that is no number reads as 0, and the bounds hold the rest: 5000 becomes 1000, -2
    // becomes 0.
    const int fixtures = qBound(0, parser.value("fixtures").toInt(), 1000);
    SimRig rig(0, parser.isSet("real-gaps") ? RDM_USB_Timings{} : SimRig::fastTimings());
    rig.bus.addFixtures(fixtures, SimRdmBus::kDefaultManufacturer, 1, parser.value("sub-devices").toInt());
    const int silent = parser.value("silent").toInt();
    // The default -1 silences no fixture. With 3 fixtures the indexes 0 to 2 are valid; others are
    // ignored, so responder() is not asked for a fixture that was not added.
    if (silent >= 0 && silent < fixtures)
        rig.bus.responder(silent).addFault(SimFault{SimFault::Silent, 0, 0, 0});

    if (!rig.start()) {
        out << "The simulated cable did not start.\n";
        return 1;
    }
    out << "Cable open, interface type " << rig.rdm->getInterfaceType() << ", RDM on.\n";

    for (qint64 uid : rig.bus.uids()) {
        RDM_Packet p = get(uid, SimRdm::DEVICE_INFO);
        // Kept before the send, since p holds the reply afterwards and isAnswered() needs the PID
        // that was asked for.
        const uint16_t sent = p.heldPid();
        const int result = rig.rdm->send_And_Receive_RDM_Message(p);
        out << uidText(uid) << ": DEVICE_INFO result " << result;
        // Parameter data begins at byte 24 of an RDM message. In DEVICE_INFO the start address
        // lies 14 bytes in, at 38 and 39, and the sub-device count follows at 40 and 41, high byte
        // first: 0x01 0x2C reads as 300.
        if (RDM_Packet::isAnswered(result, p, sent))
            out << ", address " << (p[38] << 8 | p[39]) << ", sub-devices " << (p[40] << 8 | p[41]);
        p = get(uid, SimRdm::DEVICE_MODEL_DESCRIPTION);
        // The description arrives without a terminating zero, so its length has to come from
        // pdl().
        if (rig.rdm->send_And_Receive_RDM_Message(p) == 0)
            out << ", model \""
                << QString::fromLatin1(reinterpret_cast<const char *>(p.parameterData()), p.pdl()) << "\"";
        out << "\n";
    }

    RDM_Packet branch;
    branch.setCommandClass(RDM_Packet::DISCOVERY_COMMAND);
    branch.setHeldPid(RDM_Packet::swapPid(SimRdm::DISC_UNIQUE_BRANCH));
    // Lower and upper bound of the search, 6 bytes each, which gives the 12 bytes passed on. The
    // upper one stops one short of the all-ones broadcast UID.
    const QByteArray range = SimRdm::uidBytes(0) + SimRdm::uidBytes(0xFFFFFFFFFFFELL);
    branch.setParameterData(reinterpret_cast<const uint8_t *>(range.constData()), 12);
    uint8_t response[RDM_USB_Communication::kTransferSize];
    if (rig.rdm->send_And_Receive_Discovery_Message(branch, response)) {
        // Holds a UID only if the bytes decode as one reply. Fixtures answering together can spoil
        // each other's reply, so no value is an expected result here.
        const auto uid = SimRdm::decodeDiscoveryResponse(QByteArray(reinterpret_cast<char *>(response), 255));
        out << "Full-range branch: " << (uid ? "one answer, " + uidText(*uid) : QString("no single answer"))
            << "\n";
    }

    // Keyed by the printed text, so equal transfers add up and the lines come out sorted. Type
    // 0x40, request 3, value 10 counts under "40/03 value 10".
    std::map<QString, int> counts;
    for (const auto &r : rig.cable->records())
        if (r.kind == SimulatedCable::Control)
            ++counts[QString("%1/%2 value %3").arg(r.requestType, 2, 16, QChar('0')).arg(r.request, 2, 16,
                                                                                        QChar('0')).arg(r.value)];
    out << "Control transfers seen by the cable:\n";
    for (const auto &[what, n] : counts)
        out << "  " << what << ": " << n << "\n";
    out << "Requests over an unread reply: " << rig.cable->requestsOverUnreadReply() << "\n";
    return 0;
}
} // namespace SimRigMain

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The help lists every mode, whatever mode option stands beside it.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))
        || arguments.contains(QStringLiteral("-?")))
        return SimRigMain::runCable(app);
    // The first mode that claims the arguments wins. Art-Net is asked before firmware because
    // --firmware can also stand beside the Art-Net options, where it only changes what the
    // fixtures are.
    if (SimArtNetProgram::handles(arguments))
        return SimArtNetProgram::run(arguments);
    if (SimStandAloneProgram::handles(arguments)) {
        QTextStream out(stdout);
        return SimStandAloneProgram::run(arguments, out);
    }
    if (SimFirmwareProgram::handles(arguments)) {
        QTextStream out(stdout);
        return SimFirmwareProgram::runCable(arguments, out);
    }
    return SimRigMain::runCable(app);
}
