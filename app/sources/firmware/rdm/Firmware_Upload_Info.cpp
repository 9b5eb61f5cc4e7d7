#include "firmware/rdm/Firmware_Upload_Info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LogMacros.h"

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

QList<ushort> Firmware_Upload_Info::parseModelIds(const QString &text)
{
    QList<ushort> ids;
    if (text.isEmpty())
        return ids;
    for (const QString &part : text.split(QLatin1Char(',')))
        ids.append(ushort(part.trimmed().toUInt(nullptr, 16)));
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
    case Collect::ImageOutsidePackage: return QStringLiteral("firmware file outside the package folder");
    case Collect::ImageUnreadable: return QStringLiteral("firmware file unreadable");
    case Collect::ImageEmpty: return QStringLiteral("firmware file empty");
    case Collect::ImageTooLarge: return QStringLiteral("firmware file too large");
    }
    return {};
}
