#include "templates/SettingsTemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "LogMacros.h"
#include "utility/LibraryPaths.h"
#include "utility/SaveFileCommit.h"

namespace SettingsTemplateFileDetail {
// How a parameter's "Support" (and for some its "PID") is decided.
enum class Rule { Listed, Always, Universe, Network, DimmerCurve, DcOutput };

struct Row
{
    const char *group;
    const char *name;
    quint16 pid;  // as held: the two wire bytes swapped
    const char *value;
    const char *defaultValue;
    Rule rule = Rule::Listed;
    bool neverApply = false;
    int dcOutput = 0;  // 1..4 for the DC outputs
};

// The default template, group by group.
const Row kRows[] = {
    {"Patch", "Fixture Label", 0x8200, "", ""},
    {"Patch", "Fixture ID", 0x0380, "0", "0"},
    {"Patch", "DMX Mode", 0xE000, "0", "0"},
    {"Patch", "DMX Universe", 0x0309, "1", "1", Rule::Universe},
    {"Patch", "Compact Mode", 0x3383, "0", "0"},
    {"Patch", "Pan Invert", 0x0006, "0", "0"},
    {"Patch", "Tilt Invert", 0x0106, "0", "0"},
    {"Patch", "Pan/Tilt Swap", 0x0206, "0", "0"},
    {"Patch", "Pixel Flip Mode", 0x2F83, "0", "0"},
    {"Patch", "IP Address Mode", 0x0001, "0", "0", Rule::Network},
    {"Patch", "IP Address", 0x0002, "2.128.10.254.32", "0", Rule::Network},
    {"Patch", "DMX Start Address", 0xF000, "1", "1", Rule::Always},
    {"UCM", "UCM SHOW ID", 0x1080, "101", "101"},
    {"UCM", "UCM SHOW KEY", 0x1180, "0", "0"},
    {"UCM", "UCM RF OUTPUT POWER", 0x1380, "0", "0"},
    {"UCM", "UCM ANTENNA TYPE", 0x1480, "0", "0"},
    {"Light", "Dimmer Curve", 0x1083, "1", "1", Rule::DimmerCurve},
    {"Light", "Color Mode", 0x0480, "2", "2"},
    {"Light", "Output Mode", 0x3483, "0", "0"},
    {"Light", "Manual CTC", 0x3983, "0", "0"},
    {"Light", "Manual TINT", 0x3A83, "0", "0"},
    {"Light", "Keylight Calibration", 0x3183, "1", "1"},
    {"Light", "Gobo Ct", 0x2D83, "1", "1"},
    {"Light", "End Compensation", 0x3D83, "1", "1"},
    {"Light", "Video Tracking", 0x2583, "0", "0"},
    {"Light", "Strobe Behavior", 0x2783, "0", "0"},
    {"Light", "Tungsten Emulator", 0x2A83, "0", "0"},
    {"Power", "Power Limit", 0x3583, "0", "0", Rule::Listed, true},
    {"Power", "Hibernation", 0x2983, "0", "0", Rule::Listed, true},
    {"Power", "DMX Lost Mode", 0x0C81, "0", "0", Rule::Listed, true},
    {"Power", "Stand-Alone Mode", 0x0181, "0", "0", Rule::Listed, true},
    {"Power", "Reset Via DMX", 0x0180, "1", "1"},
    {"Power", "Lamp Off via DMX", 0x0008, "1", "1"},
    {"Power", "Lamp On Mode", 0x0404, "0", "0"},
    {"Power", "Lamp State", 0x0304, "0", "0"},
    {"Power", "Power State", 0x1010, "3", "3"},
    {"Power", "DC Output-1", 0x3883, "0", "0", Rule::DcOutput, false, 1},
    {"Power", "DC Output-2", 0x3883, "0", "0", Rule::DcOutput, false, 2},
    {"Power", "DC Output-3", 0x3883, "0", "0", Rule::DcOutput, false, 3},
    {"Power", "DC Output-4", 0x3883, "0", "0", Rule::DcOutput, false, 4},
    {"Display", "Display", 0x1283, "1", "1"},
    {"Display", "Display Show Errors", 0x0883, "0", "0"},
    {"Display", "Display Rotation", 0x0005, "0", "0"},
    {"Display", "Display Level", 0x0105, "255", "255"},
    {"Display", "Display Contrast", 0x2683, "32", "32"},
    {"Control", "FollowSpot Mode", 0x0085, "1", "1"},
    {"Control", "Pan/Tilt Speed", 0x0084, "2", "2"},
    {"Control", "Effects Speed", 0x0183, "3", "3"},
    {"Control", "Effects Shortcuts", 0x0283, "0", "0"},
    {"Control", "Focus Tracking", 0x1183, "0", "0"},
    {"Control", "Framing Mode", 0x3E83, "0", "0"},
    {"Control", "Hyper Zoom", 0x2E83, "0", "0"},
    {"Control", "Cooling Mode", 0x0486, "0", "0"},
    {"Control", "Studio Mode", 0x3083, "0", "0"},
    {"Control", "Extra Blackout", 0x0083, "0", "0"},
    {"Pan/Tilt Limits", "Reset Pan/Tilt Limits", 0x0984, "0", "0"},
    {"Pan/Tilt Limits", "Enable Pan/Tilt Limits", 0x0284, "1", "1"},
    {"Pan/Tilt Limits", "Pan Limit Min", 0x0384, "-32767", "-32767"},
    {"Pan/Tilt Limits", "Pan Limit Max", 0x0484, "32768", "32768"},
    {"Pan/Tilt Limits", "Tilt Limit Min", 0x0584, "-32767", "-32767"},
    {"Pan/Tilt Limits", "Tilt Limit Max", 0x0684, "32768", "32768"},
    {"Outdoor", "Auto Empty Water", 0x3683, "0", "0"},
    {"Outdoor", "Outdoor Action", 0x3783, "0", "0"},
    {"Service", "Lamp Hours", 0x0104, "0", "0", Rule::Listed, true},
    {"Service", "Lamp Strikes", 0x0204, "0", "0", Rule::Listed, true},
    {"Service", "Fan Clean", 0x0386, "0", "0", Rule::Listed, true},
    {"Service", "Self Test", 0x2010, "0", "0", Rule::Listed, true},
    {"Service", "Fixture Length", 0x3C83, "0", "0", Rule::Listed, true},
    {"Service", "Device Hours", 0x0004, "0", "0", Rule::Listed, true},
    {"Service", "Power Cycles", 0x0504, "0", "0", Rule::Listed, true},
};

const QString kApply = QStringLiteral("Apply");
const QString kAutoIncrement = QStringLiteral("Auto Increment Enable");
const QString kOverflow = QStringLiteral("OverFlow Enable");

// A name part that is given must be a plain name; an empty part is judged by the caller.
bool unsafePart(const QString &part)
{
    return !part.isEmpty() && !LibraryPaths::isPlainName(part);
}
} // namespace SettingsTemplateFileDetail

using namespace SettingsTemplateFileDetail;

QStringList SettingsTemplateFile::groupNames()
{
    return {QStringLiteral("Patch"),   QStringLiteral("UCM"),     QStringLiteral("Light"),
            QStringLiteral("Power"),   QStringLiteral("Display"), QStringLiteral("Control"),
            QStringLiteral("Pan/Tilt Limits"), QStringLiteral("Outdoor"), QStringLiteral("Service")};
}

QString SettingsTemplateFile::storedFileName(const QString &manufacturer, const QString &model,
                                             const QString &templateName)
{
    if (unsafePart(manufacturer) || unsafePart(model) || unsafePart(templateName)) {
        LOG_INFO("Template name refused: ", manufacturer, model, templateName);
        return {};
    }
    return manufacturer + QLatin1Char('_') + model + QLatin1Char('_') + templateName + QStringLiteral(".json");
}

bool SettingsTemplateFile::isSafeNamePart(const QString &part)
{
    return LibraryPaths::isPlainName(part);
}

bool SettingsTemplateFile::hasJsonSuffix(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

QString SettingsTemplateFile::withoutJsonSuffix(const QString &fileName)
{
    return hasJsonSuffix(fileName) ? fileName.chopped(5) : fileName;
}

QString SettingsTemplateFile::existingFileName(const QString &folder, const QString &stem)
{
    if (folder.isEmpty() || stem.isEmpty())
        return {};
    const QString lower = stem + QStringLiteral(".json");
    if (QFileInfo(folder + QLatin1Char('/') + lower).isFile())
        return lower;
    // Compared by hand: the stem may hold characters a name filter would read as wildcards.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (name.size() == stem.size() + 5 && name.startsWith(stem) && hasJsonSuffix(name))
            return name;
    return {};
}

bool SettingsTemplateFile::isFactoryDefault(const QString &workingName)
{
    return workingName.contains(QLatin1String("Factory Default"));
}

QString SettingsTemplateFile::pidText(quint16 heldPid)
{
    return QStringLiteral("0x") + QString::number(heldPid, 16);
}

std::optional<quint16> SettingsTemplateFile::parsePid(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || value > 0xFFFF)
        return std::nullopt;
    return quint16(value);
}

QJsonObject SettingsTemplateFile::defaultTemplate(const QString &manufacturer, const QString &model,
                                                  const QStringList &supportedParameters, int connectionType,
                                                  bool factoryDefault)
{
    const auto listed = [&supportedParameters](quint16 pid) {
        return supportedParameters.contains(QString::number(pid, 16));
    };
    const bool network = supportedParameters.contains(QStringLiteral("507"))
                         && supportedParameters.contains(QStringLiteral("607"))
                         && supportedParameters.contains(QStringLiteral("907"));

    QJsonObject document;
    document.insert(QStringLiteral("Manufacturer Name"), manufacturer);
    document.insert(QStringLiteral("Model Name"), model);
    QMap<QString, QJsonObject> groups;
    for (const Row &row : kRows) {
        QString pid = pidText(row.pid);
        bool support = false;
        switch (row.rule) {
        case Rule::Listed: support = listed(row.pid); break;
        case Rule::Always: support = true; break;
        case Rule::Network: support = network; break;
        case Rule::Universe:
            if (isEthernetConnection(connectionType)) {
                support = true;
                pid = QString::number(connectionType);
            } else {
                support = listed(row.pid);
            }
            break;
        case Rule::DimmerCurve:
            if (!listed(row.pid)) {
                pid = pidText(0x4303);
                support = listed(0x4303);
            } else {
                support = true;
            }
            break;
        case Rule::DcOutput:
            support = supportedParameters.contains(QStringLiteral("DC_OUTPUT_%1").arg(row.dcOutput));
            break;
        }
        QJsonObject parameter;
        parameter.insert(QStringLiteral("PID"), pid);
        parameter.insert(kApply, factoryDefault && !row.neverApply);
        parameter.insert(QStringLiteral("Value"), QString::fromLatin1(row.value));
        parameter.insert(kAutoIncrement, false);
        if (row.rule == Rule::Always)
            parameter.insert(kOverflow, false);
        parameter.insert(QStringLiteral("Support"), support);
        parameter.insert(QStringLiteral("Default"), QString::fromLatin1(row.defaultValue));
        groups[QString::fromLatin1(row.group)].insert(QString::fromLatin1(row.name), parameter);
    }
    for (const QString &group : groupNames())
        document.insert(group, groups.value(group));
    return document;
}

bool SettingsTemplateFile::writeDefaultTemplate(const QString &folder, const QString &workingName,
                                                const QString &manufacturer, const QString &model,
                                                const QStringList &supportedParameters, int connectionType)
{
    LOG_INFO("createDefaultTemplateJsonFile ", workingName);
    if (folder.isEmpty() || unsafePart(workingName) || workingName.isEmpty())
        return false;
    const QJsonObject document = defaultTemplate(manufacturer, model, supportedParameters, connectionType,
                                                 isFactoryDefault(workingName));
    QString error;
    if (!write(folder + QLatin1Char('/') + workingName, document, &error)) {
        LOG_WARN("Template not written: ", workingName, error);
        return false;
    }
    return true;
}

bool SettingsTemplateFile::write(const QString &path, const QJsonObject &document, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return SaveFileCommit::commit(file, error);
}

QJsonObject SettingsTemplateFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kMaxFileBytes) {
        LOG_WARN("Template too large, not read: ", path);
        return {};
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        LOG_INFO("Template is not a JSON object: ", path, parseError.errorString());
        return {};
    }
    return document.object();
}

bool SettingsTemplateFile::setAttribute(QJsonObject &document, const QString &group, const QString &parameter,
                                        const QString &attribute, const QString &text)
{
    if (!document.value(group).isObject())
        return false;
    QJsonObject groupObject = document.value(group).toObject();
    if (!groupObject.value(parameter).isObject())
        return false;
    QJsonObject parameterObject = groupObject.value(parameter).toObject();
    if (attribute == kApply || attribute == kAutoIncrement || attribute == kOverflow)
        parameterObject.insert(attribute, text == QLatin1String("true"));
    else
        parameterObject.insert(attribute, text);
    groupObject.insert(parameter, parameterObject);
    document.insert(group, groupObject);
    return true;
}
