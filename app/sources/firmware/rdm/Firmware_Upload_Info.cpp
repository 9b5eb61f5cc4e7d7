#include "firmware/rdm/Firmware_Upload_Info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LogMacros.h"
#include "library/FwToken.h"

std::array<uint8_t, 4> Firmware_Upload_Info::parseVersion(const QString &text)
{
    std::array<uint8_t, 4> v{};
    const QStringList dash = text.split(QLatin1Char('-'));
    const QStringList numbers = dash.value(0).split(QLatin1Char('.'));
    if (numbers.size() == 3) {
        v[0] = uint8_t(numbers[0].toInt());
        v[1] = uint8_t(numbers[1].toInt());
        v[2] = uint8_t(numbers[2].section(QLatin1Char('_'), 0, 0).toInt());
    }
    if (dash.size() == 2) {
        const QStringList tag = dash[1].split(QLatin1Char('.'));
        int kind = 0;
        if (tag[0] == QLatin1String("RC"))
            kind = 0x40;
        else if (tag[0] == QLatin1String("BETA"))
            kind = 0x80;
        else if (tag[0] == QLatin1String("DEBUG"))
            kind = 0xC0;
        if (tag.size() > 1)
            kind |= tag[1].toInt();
        v[3] = uint8_t(kind);
    }
    return v;
}

bool Firmware_Upload_Info::versionFits(const QString &text)
{
    // Read as parseVersion reads it: only the parts that reach the fixture are checked.
    const auto fits = [](const QString &number, int max) {
        bool ok = false;
        const int value = number.toInt(&ok);
        return ok && value >= 0 && value <= max;
    };
    const QStringList dash = text.split(QLatin1Char('-'));
    const QStringList numbers = dash.value(0).split(QLatin1Char('.'));
    if (numbers.size() == 3
        && !(fits(numbers[0], 0xFF) && fits(numbers[1], 0xFF) && fits(numbers[2].section(QLatin1Char('_'), 0, 0), 0xFF)))
        return false;
    if (dash.size() == 2) {
        const QStringList tag = dash[1].split(QLatin1Char('.'));
        const bool known = tag[0] == QLatin1String("RC") || tag[0] == QLatin1String("BETA") || tag[0] == QLatin1String("DEBUG");
        if (known && tag.size() > 1 && !fits(tag[1], 0x3F))
            return false;
    }
    return true;
}

QList<ushort> Firmware_Upload_Info::parseModelIds(const QString &text)
{
    // Read as the library reads the list, so that an upload reaches only the fixtures
    // the library offers the package to; a model named twice is one model.
    QList<ushort> ids;
    for (const quint16 id : FwToken::parseDeviceModelIds(text))
        if (!ids.contains(id))
            ids.append(id);
    return ids;
}

bool Firmware_Upload_Info::readDetails(const ParseXML::FirmwarePackage &package)
{
    // Only the size is logged: the text comes from the package and may be anything.
    LOG_INFO("text - ", QStringLiteral("%1 bytes").arg(QFileInfo(package.descriptorPath).size()));
    if (package.deviceModelID.isEmpty() || package.version.isEmpty()) {
        LOG_INFO(" Firmware upload details are empty");
        return false;
    }
    deviceModelIDs = parseModelIds(package.deviceModelID);
    if (deviceModelIDs.isEmpty()) {
        LOG_INFO(" Firmware upload details name no device model");
        return false;
    }
    bootLoaderDeviceModelIDs = parseModelIds(package.bootLoaderDeviceModelID);
    fixtureName = package.fixture;
    version = parseVersion(package.version);
    LOG_INFO("SW Version : ", QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]));
    return true;
}

Firmware_Upload_Info::Collect Firmware_Upload_Info::collect(const ParseXML::FirmwarePackage &package,
                                                            const QString &firmwarePath)
{
    LOG_INFO("Firmware descriptor:", package.descriptorPath);
    if (!readDetails(package))
        return Collect::NoDetails;
    // Sent as it reads, a number too large for its field would tell the fixture (and
    // the version check after the upload) another version than the package's.
    if (!versionFits(package.version))
        return Collect::VersionOutOfRange;

    const QString folder = QFileInfo(package.descriptorPath).absoluteDir().canonicalPath();
    const QString image = QFileInfo(firmwarePath).canonicalFilePath();
    if (folder.isEmpty() || image.isEmpty() || !image.startsWith(folder + QLatin1Char('/')))
        return image.isEmpty() ? Collect::ImageUnreadable : Collect::ImageOutsidePackage;
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_INFO("\n Failed to open FW File and Error = ", file.errorString(), "\n");
        return Collect::ImageUnreadable;
    }
    if (file.size() > kMaxImageBytes)
        return Collect::ImageTooLarge;
    const QByteArray data = file.read(kMaxImageBytes + 1);
    if (data.size() > kMaxImageBytes)
        return Collect::ImageTooLarge;
    if (data.isEmpty())
        return Collect::ImageEmpty;
    firmwareData = data;
    return Collect::Ok;
}

QString Firmware_Upload_Info::describe(Collect result)
{
    switch (result) {
    case Collect::Ok: return QStringLiteral("ok");
    case Collect::NoDetails: return QStringLiteral("no DeviceModelID or Version in the descriptor");
    case Collect::VersionOutOfRange:
        return QStringLiteral("a number of the version does not fit the fixture's version field (0-255, a tag's number 0-63)");
    case Collect::ImageOutsidePackage: return QStringLiteral("firmware file outside the package folder");
    case Collect::ImageUnreadable: return QStringLiteral("firmware file unreadable");
    case Collect::ImageEmpty: return QStringLiteral("firmware file empty");
    case Collect::ImageTooLarge: return QStringLiteral("firmware file too large");
    }
    return {};
}
