#include "templates/TemplateValueTable.h"

#include <type_traits>

#include "rdm/records/RDM_Pid.h"

namespace TemplateValueTableDetail {
using TvRecord = RDM_ConfigParameters;

enum class TvKind {
    Label,
    Byte,        // byte 0 into an 8-bit cell, shown as int
    Word,        // bytes 0-1 into a 16-bit cell, shown as int
    DWord,       // bytes 0-3 into a 32-bit cell, shown as unsigned int
    Limit,       // bytes 0-3 into a signed 32-bit cell, shown as int
    OnOff,       // 1 when byte 0 is 1, else 0; shown "On" / "Off"
    MinusOne,    // byte 0 minus 1
    Personality, // current personality, footprint, mode text
    Universe,    // endpoint then universe
    Ipv4,        // address (pseudo-PID 2) and mask (pseudo-PID 3)
    Curve,       // the current curve number
    DcOutput,    // byte 0 the output number, byte 1 the value
    SelfTest     // the self-test number
};

struct TvRow
{
    const char *name;
    quint16 wirePid;
    TvKind kind;
    RDM_Cell<quint8> TvRecord::*byte = nullptr;
    RDM_Cell<quint16> TvRecord::*word = nullptr;
    RDM_Cell<quint32> TvRecord::*dword = nullptr;
    RDM_Cell<qint32> TvRecord::*limit = nullptr;
    int dcOutput = 0;
    quint16 secondWirePid = 0;  // a second change record writing the same cell
};

// Each cell width has its own member of the row and its own default kind.
void tvStore(TvRow &row, RDM_Cell<quint8> TvRecord::*cell) { row.byte = cell; }
void tvStore(TvRow &row, RDM_Cell<quint16> TvRecord::*cell) { row.word = cell; }
void tvStore(TvRow &row, RDM_Cell<quint32> TvRecord::*cell) { row.dword = cell; }
void tvStore(TvRow &row, RDM_Cell<qint32> TvRecord::*cell) { row.limit = cell; }

template <typename T>
constexpr TvKind tvKindOf()
{
    if constexpr (std::is_same_v<T, quint8>)
        return TvKind::Byte;
    else if constexpr (std::is_same_v<T, quint16>)
        return TvKind::Word;
    else if constexpr (std::is_same_v<T, quint32>)
        return TvKind::DWord;
    else
        return TvKind::Limit;
}

// A row of one record cell, shown as its width says unless `kind` says otherwise.
template <typename T>
TvRow tv(const char *name, quint16 pid, RDM_Cell<T> TvRecord::*cell, TvKind kind = tvKindOf<T>())
{
    TvRow row{name, pid, kind};
    tvStore(row, cell);
    return row;
}
TvRow tv_dc(const char *name, int output, RDM_Cell<quint8> TvRecord::*cell)
{
    TvRow row = tv(name, 0x8338, cell, TvKind::DcOutput);
    row.dcOutput = output;
    return row;
}

const QList<TvRow> &tvRows()
{
    static const QList<TvRow> table = [] {
        TvRow curve{"Dimmer Curve", 0x8310, TvKind::Curve};
        curve.secondWirePid = 0x0343;
        return QList<TvRow>{
            {"Fixture Label", 0x0082, TvKind::Label},
            tv("Fixture ID", 0x8003, &TvRecord::fixtureId),
            {"DMX Mode", 0x00E0, TvKind::Personality},
            {"DMX Universe", 0x0903, TvKind::Universe},
            tv("DMX Start Address", 0x00F0, &TvRecord::dmxAddress),
            tv("Compact Mode", 0x8333, &TvRecord::compactModeZint),
            tv("Pan Invert", 0x0600, &TvRecord::panInvert, TvKind::OnOff),
            tv("Tilt Invert", 0x0601, &TvRecord::tiltInvert, TvKind::OnOff),
            tv("Pan/Tilt Swap", 0x0602, &TvRecord::panTiltSwap, TvKind::OnOff),
            tv("Pixel Flip Mode", 0x832F, &TvRecord::pixelFlipMode),
            {"IP Address", SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, TvKind::Ipv4},
            tv("UCM SHOW ID", 0x8010, &TvRecord::showId),
            tv("UCM SHOW KEY", 0x8011, &TvRecord::showKey),
            tv("UCM RF OUTPUT POWER", 0x8013, &TvRecord::rfOutputPower),
            tv("UCM ANTENNA TYPE", 0x8014, &TvRecord::antennaType, TvKind::MinusOne),
            curve,
            tv("Color Mode", 0x8004, &TvRecord::colorMode),
            tv("Output Mode", 0x8334, &TvRecord::colorOutputMode),
            tv("Manual CTC", 0x8339, &TvRecord::manualCtc),
            tv("Manual TINT", 0x833A, &TvRecord::manualTint),
            tv("Keylight Calibration", 0x8331, &TvRecord::keylightCalibration),
            tv("Gobo Ct", 0x832D, &TvRecord::goboCtCorrection),
            tv("End Compensation", 0x833D, &TvRecord::endCompensation),
            tv("Video Tracking", 0x8325, &TvRecord::videoTracking),
            tv("Strobe Behavior", 0x8327, &TvRecord::strobeBehavior),
            tv("Tungsten Emulator", 0x832A, &TvRecord::tungstenMode),
            tv("Power Limit", 0x8335, &TvRecord::powerLimit),
            tv("Hibernation", 0x8329, &TvRecord::hibernation),
            tv("DMX Lost Mode", 0x810C, &TvRecord::dmxLostModeAgain),
            tv("Stand-Alone Mode", 0x8101, &TvRecord::standAloneMode),
            tv("Reset Via DMX", 0x8001, &TvRecord::resetViaDmx),
            tv("Lamp Off via DMX", 0x0800, &TvRecord::lampOffViaDmx),
            tv("Lamp On Mode", 0x0404, &TvRecord::lampOnMode),
            tv("Lamp State", 0x0403, &TvRecord::lampState),
            tv("Power State", 0x1010, &TvRecord::powerState),
            tv_dc("DC Output-1", 1, &TvRecord::dcOutput1),
            tv_dc("DC Output-2", 2, &TvRecord::dcOutput2),
            tv_dc("DC Output-3", 3, &TvRecord::dcOutput3),
            tv_dc("DC Output-4", 4, &TvRecord::dcOutput4),
            tv("Display", 0x8312, &TvRecord::displayAutoOff),
            tv("Display Show Errors", 0x8308, &TvRecord::displayShowErrors),
            tv("Display Rotation", 0x0500, &TvRecord::displayInvert),
            tv("Display Level", 0x0501, &TvRecord::displayLevel),
            tv("Display Contrast", 0x8326, &TvRecord::displayContrast),
            tv("FollowSpot Mode", 0x8500, &TvRecord::followSpotMode),
            tv("Pan/Tilt Speed", 0x8400, &TvRecord::panTiltSpeed),
            tv("Effects Speed", 0x8301, &TvRecord::effectsSpeed),
            tv("Effects Shortcuts", 0x8302, &TvRecord::effectsShortcuts),
            tv("Focus Tracking", 0x8311, &TvRecord::focusTracking),
            tv("Framing Mode", 0x833E, &TvRecord::framingMode),
            tv("Hyper Zoom", 0x832E, &TvRecord::hyperZoom),
            tv("Cooling Mode", 0x8604, &TvRecord::coolingMode),
            tv("Studio Mode", 0x8330, &TvRecord::studioMode),
            tv("Extra Blackout", 0x8300, &TvRecord::extraBlackout),
            tv("Enable Pan/Tilt Limits", 0x8402, &TvRecord::panTiltLimitsEnabled),
            tv("Pan Limit Min", 0x8403, &TvRecord::panLimitMin),
            tv("Pan Limit Max", 0x8404, &TvRecord::panLimitMax),
            tv("Tilt Limit Min", 0x8405, &TvRecord::tiltLimitMin),
            tv("Tilt Limit Max", 0x8406, &TvRecord::tiltLimitMax),
            tv("Auto Empty Water", 0x8336, &TvRecord::autoEmptyWater),
            tv("Outdoor Action", 0x8337, &TvRecord::outdoorAction),
            tv("Lamp Hours", 0x0401, &TvRecord::lampHours),
            tv("Lamp Strikes", 0x0402, &TvRecord::lampStrikes),
            tv("Fan Clean", 0x8603, &TvRecord::fanClean),
            {"Self Test", 0x1020, TvKind::SelfTest},
            tv("Fixture Length", 0x833C, &TvRecord::fixtureLength),
            tv("Device Hours", 0x0400, &TvRecord::deviceHours),
            tv("Power Cycles", 0x0405, &TvRecord::powerCycles),
        };
    }();
    return table;
}

quint16 tvHeldOf(quint16 wirePid)
{
    // The IPv4 pseudo-PIDs are no wire PIDs and are held as they are.
    return wirePid < 0x10 ? wirePid : RDM_Pid::held(wirePid);
}

quint16 tvBe16(const SetRDMParameter &c, int at)
{
    return quint16((c.data[at] << 8) | c.data[at + 1]);
}

quint32 tvBe32(const SetRDMParameter &c, int at)
{
    return (quint32(c.data[at]) << 24) | (quint32(c.data[at + 1]) << 16) | (quint32(c.data[at + 2]) << 8)
           | c.data[at + 3];
}

QString tvDotted(const std::array<quint8, 4> &bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}
} // namespace TemplateValueTableDetail

using namespace TemplateValueTableDetail;

QStringList TemplateValueTable::names()
{
    QStringList out;
    for (const TvRow &row : tvRows())
        out.append(QString::fromLatin1(row.name));
    return out;
}

QVariant TemplateValueTable::currentValue(const RDM_ConfigParameters &record, const QString &labelText,
                                          const QString &name)
{
    for (const TvRow &row : tvRows()) {
        if (name != QLatin1String(row.name))
            continue;
        switch (row.kind) {
        case TvKind::Label: return labelText;
        case TvKind::Byte:
        case TvKind::MinusOne:
        case TvKind::DcOutput: return int((record.*row.byte).value);
        case TvKind::OnOff:
            return (record.*row.byte).value != 0 ? QStringLiteral("On") : QStringLiteral("Off");
        case TvKind::Word: return int((record.*row.word).value);
        case TvKind::DWord: return uint((record.*row.dword).value);
        case TvKind::Limit: return int((record.*row.limit).value);
        case TvKind::Personality: return record.personality.value.modeText;
        case TvKind::Universe: return int(record.universe);
        case TvKind::Ipv4: return tvDotted(record.ipAddress.value) + QLatin1Char('.') + tvDotted(record.subnetMask.value);
        case TvKind::Curve: return int(record.dimmerCurve.value.current);
        case TvKind::SelfTest: return int(record.selfTest.value.state);
        }
    }
    return {};
}

QString TemplateValueTable::apply(RDM_ConfigParameters &record, const SetRDMParameter &change)
{
    if (change.nack != 0)
        return {};
    const bool mask = change.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK;
    for (const TvRow &row : tvRows()) {
        const bool matches = change.pid == tvHeldOf(row.wirePid)
                             || (row.secondWirePid && change.pid == tvHeldOf(row.secondWirePid))
                             || (mask && row.kind == TvKind::Ipv4);
        if (!matches)
            continue;
        const QString name = QString::fromLatin1(row.name);
        switch (row.kind) {
        case TvKind::Label: {
            int end = 0;
            while (end < change.length && end < SetRDMParameter::kDataSize && change.data[end] != 0)
                ++end;
            record.label.value = RDM_ConfigParameters::fromFixtureText(
                QByteArray(reinterpret_cast<const char *>(change.data.data()), end));
            return name;
        }
        case TvKind::Byte: (record.*row.byte).value = change.data[0]; return name;
        case TvKind::OnOff: (record.*row.byte).value = change.data[0] == 1 ? 1 : 0; return name;
        case TvKind::MinusOne: (record.*row.byte).value = quint8(change.data[0] - 1); return name;
        case TvKind::Word: (record.*row.word).value = tvBe16(change, 0); return name;
        case TvKind::DWord: (record.*row.dword).value = tvBe32(change, 0); return name;
        case TvKind::Limit: (record.*row.limit).value = qint32(tvBe32(change, 0)); return name;
        case TvKind::Personality: {
            PersonalityInfo &p = record.personality.value;
            p.current = change.data[0];
            p.footprint = tvBe16(change, 1);
            if (p.current >= 1 && p.current <= p.descriptions.size())
                p.modeText = QStringLiteral("%1: %2 %3ch")
                                 .arg(p.current)
                                 .arg(p.descriptions.at(p.current - 1))
                                 .arg(p.footprint);
            return name;
        }
        case TvKind::Universe:
            record.endpoint = tvBe16(change, 0);
            record.universe = tvBe16(change, 2);
            return name;
        case TvKind::Ipv4: {
            auto &target = mask ? record.subnetMask.value : record.ipAddress.value;
            for (int i = 0; i < 4; ++i)
                target[i] = change.data[i];
            return name;
        }
        case TvKind::Curve: record.dimmerCurve.value.current = change.data[0]; return name;
        case TvKind::SelfTest: record.selfTest.value.state = change.data[0]; return name;
        case TvKind::DcOutput: {
            // One PID for four outputs: the record's first byte names the output.
            const int output = change.data[0];
            if (output < 1 || output > 4)
                return {};
            const TvRow *target = nullptr;
            for (const TvRow &r : tvRows())
                if (r.kind == TvKind::DcOutput && r.dcOutput == output)
                    target = &r;
            (record.*target->byte).value = change.data[1];
            return QString::fromLatin1(target->name);
        }
        }
    }
    return {};
}
