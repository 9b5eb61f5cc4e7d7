#pragma once

#include <array>

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include "utility/CellFlags.h"
#include "rdm/records/DimmerCurveInfo.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/records/GdtfLinkInfo.h"
#include "rdm/records/PersonalityInfo.h"
#include "rdm/records/RDM_Cell.h"
#include "rdm/records/SelfTestInfo.h"
#include "rdm/records/Sensors.h"
#include "rdm/records/Status.h"
#include "library/LatestVersion.h"

// Everything the program knows about one fixture or one of its sub-devices. A plain
// value: it crosses threads only as a copy in queued signals and is the row type of the
// RDM, selection and stand-alone tables. Members are in the order the tables and the
// parameter collection rely on; every cell's flag byte starts with only `enabled` set,
// so a default record shows "N/A" everywhere.
//
// PIDs below are wire values.
struct RDM_ConfigParameters
{
    static constexpr int kFixedTextSize = 32;
    using FixedText = std::array<quint8, kFixedTextSize>;
    using Ipv4Bytes = std::array<quint8, 4>;

    Fixture_ConnectionType connectionType = USB_CABLE;  // set by whoever creates the record
    quint8 isMakerFixture = 0;
    RDM_Cell<qint64> devUID;  // manufacturer in bits 47..32, device in bits 31..0
    RDM_Cell<QString> connection;
    RDM_Cell<FixedText> manufacturer;  // MANUFACTURER_LABEL 0x0081, UTF-8, zero-filled
    RDM_Cell<FixedText> model;         // DEVICE_MODEL_DESCRIPTION 0x0080
    RDM_Cell<QString> label;           // DEVICE_LABEL 0x0082
    RDM_Cell<quint16> fixtureId;       // 0x8003
    RDM_Cell<PersonalityInfo> personality;  // 0x00E0 / 0x00E1
    quint16 endpoint = 0;  // ENDPOINT_TO_UNIVERSE 0x0903 (cable)
    quint16 universe = 0;  // or the node's universe field (Art-Net)
    CellFlags universeFlags;
    RDM_Cell<quint8> panInvert;    // 0x0600
    RDM_Cell<quint8> tiltInvert;   // 0x0601
    RDM_Cell<quint8> panTiltSwap;  // 0x0602
    CellFlags ipConfigSupported;   // 0x0705, 0x0706 and 0x0709 all supported
    RDM_Cell<Ipv4Bytes> ipAddress;   // IPV4_CURRENT_ADDRESS 0x0705, first octet first
    RDM_Cell<Ipv4Bytes> subnetMask;  // from its prefix length
    RDM_Cell<quint16> dmxAddress{1};  // DMX_START_ADDRESS 0x00F0
    CellFlags lastUsedAddress;
    RDM_Cell<quint16> showId;            // 0x8010
    RDM_Cell<quint16> showKey;           // 0x8011
    RDM_Cell<quint8> rfOutputPower;      // 0x8013
    RDM_Cell<quint8> antennaType;        // 0x8014, reply value minus 1
    RDM_Cell<quint8> ucmConnectionState; // 0x8017
    RDM_Cell<QString> moduleManufacturer;  // 0x8019
    RDM_Cell<QString> moduleModel;         // 0x8018
    RDM_Cell<QString> moduleFirmware;      // 0x801A
    RDM_Cell<quint8> dmxLostMode;      // 0x810C
    RDM_Cell<quint8> powerLimit;       // 0x8335
    RDM_Cell<quint8> resetViaDmx;      // 0x8001
    RDM_Cell<quint8> panTiltSpeed;     // 0x8400
    RDM_Cell<quint8> followSpotMode;   // 0x8500
    RDM_Cell<quint8> effectsSpeed;     // 0x8301
    RDM_Cell<DimmerCurveInfo> dimmerCurve;  // 0x8310, or CURVE 0x0343 / 0x0344
    RDM_Cell<quint8> focusTracking;    // 0x8311
    RDM_Cell<quint8> framingMode;      // 0x833E
    RDM_Cell<quint8> tungstenMode;     // 0x832A
    RDM_Cell<quint8> hyperZoom;        // 0x832E
    RDM_Cell<quint8> coolingMode;      // 0x8604
    RDM_Cell<quint8> studioMode;       // 0x8330
    RDM_Cell<quint8> beamShaper;       // 0x833F
    RDM_Cell<quint8> pixelFlipMode;    // 0x832F
    RDM_Cell<quint8> lampOffViaDmx;    // 0x0800
    RDM_Cell<quint8> lampOnMode;       // LAMP_ON_MODE 0x0404
    RDM_Cell<quint8> extraBlackout;    // 0x8300
    RDM_Cell<quint8> effectsShortcuts; // 0x8302
    RDM_Cell<quint8> videoTracking;    // 0x8325
    RDM_Cell<quint8> strobeBehavior;   // 0x8327
    RDM_Cell<quint8> colorMode;        // 0x8004
    RDM_Cell<quint8> colorOutputMode;  // 0x8334
    RDM_Cell<quint16> manualCtc;       // 0x8339
    RDM_Cell<quint8> manualTint;       // 0x833A
    RDM_Cell<quint8> compactModeZint;  // 0x8333
    RDM_Cell<quint8> keylightCalibration;  // 0x8331
    RDM_Cell<quint8> goboCtCorrection;     // 0x832D
    RDM_Cell<quint8> endCompensation;      // 0x833D
    RDM_Cell<Status> status;               // STATUS_MESSAGES 0x0030
    Sensors sensors;                       // its own flag byte is the cell's
    RDM_Cell<quint32> deviceHours;       // DEVICE_HOURS 0x0400
    RDM_Cell<quint32> deviceHoursTotal;  // 0x870A
    RDM_Cell<quint8> lampState;          // LAMP_STATE 0x0403
    RDM_Cell<quint32> lampHours;         // LAMP_HOURS 0x0401
    RDM_Cell<quint32> lampHoursTotal;    // 0x870B
    RDM_Cell<quint32> lampStrikes;       // LAMP_STRIKES 0x0402
    RDM_Cell<quint32> powerCycles;       // DEVICE_POWER_CYCLES 0x0405
    RDM_Cell<quint32> powerCyclesTotal;  // 0x870C
    RDM_Cell<quint8> fixtureLength;      // 0x833C
    RDM_Cell<QString> serialNumber;      // 0x8700
    RDM_Cell<qint64> uidKey;             // the UID again, never marked valid
    RDM_Cell<std::array<quint8, 6>> macAddress;       // 0x0702, first byte first
    RDM_Cell<std::array<quint8, 3>> protocolVersion;  // major, '.', minor
    RDM_Cell<quint16> deviceModelId;    // DEVICE_INFO bytes 2-3
    RDM_Cell<quint16> artNetOem;        // the node's OEM code
    RDM_Cell<quint16> productCategory;  // DEVICE_INFO bytes 4-5
    RDM_Cell<QString> firmwareVersion;
    LatestVersion latestFirmware;       // its own flag byte is the cell's
    quint16 subDevice = 0;       // 0 = the root device
    quint16 subDeviceCount = 0;  // DEVICE_INFO bytes 16-17
    CellFlags subDeviceFlags;
    RDM_Cell<quint8> displayAutoOff;     // 0x8312
    RDM_Cell<quint8> displayShowErrors;  // 0x8308
    RDM_Cell<quint8> displayInvert;      // DISPLAY_INVERT 0x0500
    RDM_Cell<quint16> displayLevel;      // DISPLAY_LEVEL 0x0501, scaled to 10..100
    RDM_Cell<quint16> displayContrast;   // 0x8326, scaled
    RDM_Cell<quint8> hibernation;        // 0x8329
    RDM_Cell<quint8> powerState;         // POWER_STATE 0x1010
    RDM_Cell<quint8> dcOutput1;          // 0x8338, outputs 1 to 4
    RDM_Cell<quint8> dcOutput2;
    RDM_Cell<quint8> dcOutput3;
    RDM_Cell<quint8> dcOutput4;
    RDM_Cell<quint8> autoEmptyWater;     // 0x8336
    RDM_Cell<quint8> outdoorAction;      // 0x8337
    RDM_Cell<quint8> fanClean;           // 0x8603
    RDM_Cell<SelfTestInfo> selfTest;     // PERFORM_SELFTEST 0x1020 / 0x1021
    RDM_Cell<quint16> factoryDefaults;   // FACTORY_DEFAULTS 0x0090, 0 or 1
    CellFlags panTiltResetSupported;     // 0x8409 supported
    RDM_Cell<quint8> panTiltLimitsEnabled;  // 0x8402
    RDM_Cell<qint32> panLimitMin;   // 0x8403, raw minus 0x7FFF
    RDM_Cell<qint32> panLimitMax;   // 0x8404
    RDM_Cell<qint32> tiltLimitMin;  // 0x8405
    RDM_Cell<qint32> tiltLimitMax;  // 0x8406
    CellFlags manualModeSupported;      // 0x8220 supported
    CellFlags capturePresetSupported;   // CAPTURE_PRESET 0x1030 supported
    CellFlags presetPlaybackSupported;  // PRESET_PLAYBACK 0x1031 supported
    quint16 presetNumber = 0xFFFF;  // the scene editor's current scene index; 65535: none
    quint16 presetCount = 0;  // 0x810B first value
    quint16 presetLimit = 0;  // 0x810B second value
    CellFlags presetFlags;
    RDM_Cell<quint8> standAloneMode;    // 0x8101
    RDM_Cell<quint8> dmxLostModeAgain;  // 0x810C read a second time
    CellFlags selectMark;
    CellFlags doneMark;
    RDM_Cell<GdtfLinkInfo> gdtfLink;
    quint8 showLoadState = 0;
    qint32 showFixtureIndex = -1;  // -1: no index linked
    qint32 showValue = 0;

    // Fixed 32-byte texts: UTF-8, zero-filled; a text of 32 bytes or more fills the
    // array without a terminator.
    static FixedText toFixedText(const QString &text);
    static QString fromFixedText(const FixedText &bytes);
    // A name a fixture reports (label, maker, model) or a label change: UTF-8, as the
    // program writes labels; bytes that are no valid UTF-8 come from a fixture that
    // keeps Latin-1 and are read as such.
    static QString fromFixtureText(const QByteArray &bytes);

    void setManufacturerText(const QString &text) { manufacturer.value = toFixedText(text); }
    QString manufacturerText() const { return fromFixedText(manufacturer.value); }
    void setModelText(const QString &text) { model.value = toFixedText(text); }
    QString modelText() const { return fromFixedText(model.value); }

    bool operator==(const RDM_ConfigParameters &other) const = default;
};

Q_DECLARE_METATYPE(RDM_ConfigParameters)
