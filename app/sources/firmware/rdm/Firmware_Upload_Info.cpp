#include "firmware/rdm/Firmware_Upload_Info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LogMacros.h"
#include "library/DescriptorElements.h"
#include "library/ParseXML.h"
#include "utility/UntrustedXml.h"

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

QString Firmware_Upload_Info::refusal(const QByteArray &descriptorText)
{
    if (descriptorText.size() > ParseXML::MaxDescriptorBytes)
        return QStringLiteral("descriptor larger than %1 bytes").arg(ParseXML::MaxDescriptorBytes);
    // The shape first: looking for a declaration parses the root element's start tag,
    // whose attributes the parser compares with each other.
    const QString shape = UntrustedXml::shapeRefusal(descriptorText);
    if (!shape.isEmpty())
        return shape;
    if (UntrustedXml::declaresDocumentType(descriptorText))
        return QStringLiteral("document type declarations are not accepted");
    return {};
}

bool Firmware_Upload_Info::readDescriptor(const QByteArray &descriptorText)
{
    // Only the size is logged: the text comes from the package and may be anything.
    LOG_INFO("text - ", QStringLiteral("%1 bytes").arg(descriptorText.size()));
    const QString why = refusal(descriptorText);
    if (!why.isEmpty()) {
        LOG_INFO("Firmware descriptor refused:", why);
        return false;
    }
    // The last details element read gives the details, also when the text breaks off
    // or goes wrong after it.
    const QString tag = QStringLiteral("FirmwareDetails");
    DescriptorElements details({{tag,
                                 {QStringLiteral("DeviceModelID"), QStringLiteral("BootLoaderDeviceModelID"),
                                  QStringLiteral("Version"), QStringLiteral("Fixture")}}});
    details.read(descriptorText);
    const auto last = [&](const char *attribute) {
        const QStringList values = details.values(tag, QString::fromLatin1(attribute));
        return values.isEmpty() ? QString() : values.constLast();
    };
    const QString models = last("DeviceModelID");
    const QString bootModels = last("BootLoaderDeviceModelID");
    const QString versionText = last("Version");
    const QString fixture = last("Fixture");
    if (models.isEmpty() || versionText.isEmpty()) {
        LOG_INFO(" Firmware upload details are empty");
        return false;
    }
    deviceModelIDs = parseModelIds(models);
    bootLoaderDeviceModelIDs = parseModelIds(bootModels);
    fixtureName = fixture;
    version = parseVersion(versionText);
    LOG_INFO("SW Version : ", QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]));
    return true;
}

Firmware_Upload_Info::Collect Firmware_Upload_Info::collect(const QString &descriptorPath, const QString &firmwarePath)
{
    QFile descriptor(descriptorPath);
    QByteArray text;
    LOG_INFO("Firmware descriptor:", descriptorPath);
    // One byte past the limit is enough to refuse a larger file.
    if (descriptor.open(QIODevice::ReadOnly | QIODevice::Text))
        text = descriptor.read(ParseXML::MaxDescriptorBytes + 1);
    else
        LOG_INFO("Failed to open the file for reading.");
    if (!readDescriptor(text))
        return refusal(text).isEmpty() ? Collect::NoDetails : Collect::DescriptorRefused;

    const QString folder = QFileInfo(descriptorPath).absoluteDir().canonicalPath();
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
    case Collect::DescriptorRefused: return QStringLiteral("descriptor too large or declaring a document type");
    case Collect::NoDetails: return QStringLiteral("no DeviceModelID or Version in the descriptor");
    case Collect::ImageOutsidePackage: return QStringLiteral("firmware file outside the package folder");
    case Collect::ImageUnreadable: return QStringLiteral("firmware file unreadable");
    case Collect::ImageEmpty: return QStringLiteral("firmware file empty");
    case Collect::ImageTooLarge: return QStringLiteral("firmware file too large");
    }
    return {};
}
