#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>

#include "library/ParseXML.h"

// Everything one firmware upload over RDM needs: what the package is for and
// carries (filled from the package descriptor and the image), and what discovery
// and the session find and decide on the way.
struct Firmware_Upload_Info
{
    QList<ushort> deviceModelIDs;
    QList<ushort> discoveredModelIDs;
    QList<ushort> bootLoaderDeviceModelIDs;
    QMap<qlonglong, int> connectionTypes;
    QMap<qlonglong, ushort> deviceModels;
    QMap<qlonglong, ushort> bootLoaderDeviceModels;
    QList<qlonglong> bootLoaderDevices;
    QString fixtureName;
    QByteArray firmwareData;
    bool isBroadcast = false;
    QList<qlonglong> devicesToUpdate;
    // Fixtures of the user's choice that the session is not given, for its summary:
    // those found at the package's version, and those the search heard of that gave
    // no answer to it (no model, so not known to be of another one).
    QList<qlonglong> atVersion;
    QList<qlonglong> silentInSearch;
    std::array<uint8_t, 4> version{};

    // An image larger than this is not a fixture's firmware.
    static constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;

    enum class Collect { Ok, NoDetails, VersionOutOfRange, ImageOutsidePackage, ImageUnreadable, ImageEmpty, ImageTooLarge };

    // The "Version" attribute: "major.minor.patch[_build][-RC|BETA|DEBUG[.n]]".
    static std::array<uint8_t, 4> parseVersion(const QString &text);
    // Whether every number of the text fits the byte the fixture holds it in (0-255;
    // a tag's number 0-63, the bits below the tag). A package whose version does not
    // fit is refused: no fixture is touched under a version the package is not.
    static bool versionFits(const QString &text);
    // "1A2B,0C3D": hexadecimal model IDs, read as the library reads them (a part that
    // is no 16-bit ID names no model), each once.
    static QList<ushort> parseModelIds(const QString &text);
    // The details of a package whose descriptor the library's reader has read; false
    // when "DeviceModelID" or "Version" is empty, or the list names no model.
    bool readDetails(const ParseXML::FirmwarePackage &package);
    // The details and the image of a package read so. The image must lie inside the
    // package's folder and hold 1 to kMaxImageBytes bytes; anything else is refused,
    // so that no fixture is erased and then sent nothing.
    Collect collect(const ParseXML::FirmwarePackage &package, const QString &firmwarePath);
    static QString describe(Collect result);
};
