/*
 * Builds, names, reads and writes settings templates as JSON files, keeping no state between
 * calls. A new template goes from defaultTemplate, which combines the parameter table with a
 * model's supported list, through write to writeBytes, which replaces the file whole. A stored one
 * comes back through readBytes and then parse, which hold the size and value caps. A caller
 * copying a template uses those two separately, so the bytes it checked are the bytes it writes.
 * writeBytes also invalidates parsed copies, so a caller keeping its document must remember it
 * after the write, not before.
 */
#include "templates/SettingsTemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include "LogMacros.h"
#include "rdm/records/RDM_Pid.h"
#include "templates/TemplateDocumentCache.h"
#include "templates/TemplateParameterTable.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "utility/SaveFileCommit.h"

namespace SettingsTemplateFileDetail {
using Row = TemplateParameterTable::Row;
using Support = TemplateParameterTable::Support;

// Shared by defaultTemplate and setAttribute: with a different spelling in one of them, an edited
// flag would be stored as text instead of true or false.
const QString kApply = QStringLiteral("Apply");
const QString kAutoIncrement = QStringLiteral("Auto Increment Enable");
const QString kOverflow = QStringLiteral("OverFlow Enable");

// The keys and values the bytes hold, counted in one pass by what stands before each:
// "{" or "[" before the first of a container, ":" before a member's value, "," before
// the next. What stands inside a text does not count.
qint64 valueCount(const QByteArray &bytes)
{
    // {"a":1,"b":[2,3]} gives 6: "{", two ":", two "," and "[", for the keys a and b, the values
    // 1, 2 and 3 and the array. The outermost object is not counted, and an empty container counts
    // one too many, which only makes the cap slightly stricter.
    qint64 count = 0;
    bool inText = false;
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    for (; at < end; ++at) {
        const char c = *at;
        if (inText) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // text and expose its commas and colons to the count. The bound keeps a backslash in
            // the last byte from moving past the end.
            if (c == '\\' && at + 1 < end)
                ++at;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == ',' || c == ':' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

// A name part that is given must be a plain name; an empty part is judged by the caller.
bool unsafePart(const QString &part)
{
    return !part.isEmpty() && !LibraryPaths::isPlainName(part);
}
} // namespace SettingsTemplateFileDetail

using namespace SettingsTemplateFileDetail;

QStringList SettingsTemplateFile::groupNames()
{
    // These are the keys in the file and must equal the group texts of the parameter table. Their
    // order here does not reach the file, since QJsonObject keeps its members sorted by key.
    return {QStringLiteral("Patch"),   QStringLiteral("UCM"),     QStringLiteral("Light"),
            QStringLiteral("Power"),   QStringLiteral("Display"), QStringLiteral("Control"),
            QStringLiteral("Pan/Tilt Limits"), QStringLiteral("Outdoor"), QStringLiteral("Service")};
}

QString SettingsTemplateFile::storedFileName(const QString &manufacturer, const QString &model,
                                             const QString &templateName)
{
    // Empty parts pass: an empty model gives "Maker__Show.json". A caller that needs a part must
    // test it first. The result otherwise ends in lower-case ".json", so callers may chop five
    // characters to get the stem.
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
    // The exact length keeps "A_B_Show2.json" from matching the stem "A_B_Show". The stem is
    // compared with its letter case, the suffix without.
    for (const QString &name : names)
        if (name.size() == stem.size() + 5 && name.startsWith(stem) && hasJsonSuffix(name))
            return name;
    return {};
}

bool SettingsTemplateFile::isFactoryDefault(const QString &workingName)
{
    // Matched anywhere in the name, but with its letter case: "Factory Default.json" counts,
    // "factory default.json" does not.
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
    // "0x380" and " 380 " both give 896; "10000" is refused because it would lose its top digit in
    // 16 bits.
    if (!ok || digits.isEmpty() || value > 0xFFFF)
        return std::nullopt;
    return quint16(value);
}

QJsonObject SettingsTemplateFile::defaultTemplate(const QString &manufacturer, const QString &model,
                                                  const QStringList &supportedParameters, int connectionType,
                                                  bool factoryDefault)
{
    // The list holds PIDs in held form as lower-case hexadecimal without "0x" or leading zeros, so
    // the wire PID is converted before the lookup. DEVICE_LABEL, 0x0082 on the wire, is found as
    // "8200"; the text from pidText would never match.
    const auto listed = [&supportedParameters](quint16 wirePid) {
        return supportedParameters.contains(QString::number(TemplateParameterTable::heldPid(wirePid), 16));
    };
    // Network rows are supported together or not at all: one of these three PIDs missing from the
    // list turns them all off.
    const bool network = listed(RDM_Pid::IPV4_CURRENT_ADDRESS) && listed(RDM_Pid::IPV4_STATIC_ADDRESS)
                         && listed(RDM_Pid::INTERFACE_APPLY_CONFIGURATION);

    QJsonObject document;
    document.insert(QStringLiteral("Manufacturer Name"), manufacturer);
    document.insert(QStringLiteral("Model Name"), model);
    QMap<QString, QJsonObject> groups;
    for (const Row &row : TemplateParameterTable::rows()) {
        QString pid = pidText(TemplateParameterTable::heldPid(row.wirePid));
        bool support = false;
        switch (row.support) {
        case Support::Listed: support = listed(row.wirePid); break;
        case Support::Always: support = true; break;
        case Support::Network: support = network; break;
        case Support::Universe:
            // Over Ethernet the row counts as supported whatever the list says, and "PID" carries
            // the connection type in decimal without "0x", so this text is not in pidText's form.
            if (isEthernetConnection(connectionType)) {
                support = true;
                pid = QString::number(connectionType);
            } else {
                support = listed(row.wirePid);
            }
            break;
        case Support::DimmerCurve:
            // The first PID wins when both are listed. With neither listed, the second one's text
            // is still written, with "Support" false.
            if (!listed(row.wirePid)) {
                pid = pidText(TemplateParameterTable::heldPid(row.secondWirePid));
                support = listed(row.secondWirePid);
            } else {
                support = true;
            }
            break;
        case Support::DcOutput:
            // DC outputs are listed by name, not by PID: output 1 is looked up as "DC_OUTPUT_1",
            // while "PID" keeps the row's own number.
            support = supportedParameters.contains(QStringLiteral("DC_OUTPUT_%1").arg(row.dcOutput));
            break;
        }
        QJsonObject parameter;
        parameter.insert(QStringLiteral("PID"), pid);
        // In a template that is not a factory default every parameter starts with "Apply" false,
        // so nothing is chosen until the user edits it.
        parameter.insert(kApply, factoryDefault && row.factory == TemplateParameterTable::Factory::Applies);
        parameter.insert(QStringLiteral("Value"), QString::fromLatin1(row.value));
        parameter.insert(kAutoIncrement, false);
        if (row.support == Support::Always)
            parameter.insert(kOverflow, false);
        parameter.insert(QStringLiteral("Support"), support);
        parameter.insert(QStringLiteral("Default"), QString::fromLatin1(row.defaultValue));
        groups[QString::fromLatin1(row.group)].insert(QString::fromLatin1(row.name), parameter);
    }
    // Going by groupNames gives a group without rows an empty object, so the file has all nine. A
    // row whose group is not in that list would be dropped without notice.
    for (const QString &group : groupNames())
        document.insert(group, groups.value(group));
    return document;
}

bool SettingsTemplateFile::writeDefaultTemplate(const QString &folder, const QString &workingName,
                                                const QString &manufacturer, const QString &model,
                                                const QStringList &supportedParameters, int connectionType)
{
    LOG_INFO("createDefaultTemplateJsonFile ", workingName);
    // unsafePart lets an empty name through, hence the separate test; without it the path would be
    // the folder itself.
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
    return writeBytes(path, QJsonDocument(document).toJson(QJsonDocument::Indented), error);
}

bool SettingsTemplateFile::writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        // The error text is taken before cancelWriting, which puts its own message in place of the
        // cause. On this return and the one above, the target was not touched, so parsed copies of
        // it stay valid.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    const bool written = SaveFileCommit::commit(file, error);
    // Parsed copies of the file are read anew, even when the change kept its size and
    // landed within one tick of the file system's clock.
    TemplateDocumentCache::templateFilesChanged();
    return written;
}

QJsonObject SettingsTemplateFile::read(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    // An empty result does not tell a failure from a file holding just "{}"; callers treat both as
    // no template.
    return bytes ? parse(*bytes, path) : QJsonObject();
}

std::optional<QByteArray> SettingsTemplateFile::readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kMaxFileBytes) {
        LOG_WARN("Template too large, not read: ", path);
        return std::nullopt;
    }
    // One byte past the cap catches a file that grew meanwhile; the buffer grows with
    // what the file holds, not with the cap.
    QByteArray bytes = FileLoader::readAtMost(file, kMaxFileBytes + 1);
    // A file of exactly 4194304 bytes is accepted. An empty file gives an empty array, not
    // nullopt, and is turned down later by parse.
    if (bytes.size() > kMaxFileBytes)
        return std::nullopt;
    return bytes;
}

QJsonObject SettingsTemplateFile::parse(const QByteArray &bytes, const QString &path)
{
    // Counted before fromJson, because the cap is there to prevent the memory a parsed document
    // would take; checking afterwards would be too late. The limit is 4194304 / 8 = 524288.
    if (valueCount(bytes) > kMaxValues) {
        LOG_WARN("Template holds more than ", kMaxValues, " keys and values, not read: ", path);
        return {};
    }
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
    // toObject on a missing or differently typed value gives an empty object, and inserting that
    // back would create the group or overwrite what stood there. Both tests come before the first
    // change, so false leaves the document as it was.
    if (!document.value(group).isObject())
        return false;
    QJsonObject groupObject = document.value(group).toObject();
    if (!groupObject.value(parameter).isObject())
        return false;
    QJsonObject parameterObject = groupObject.value(parameter).toObject();
    // An attribute the parameter does not have yet is added rather than refused.
    if (attribute == kApply || attribute == kAutoIncrement || attribute == kOverflow)
        parameterObject.insert(attribute, text == QLatin1String("true"));
    else
        parameterObject.insert(attribute, text);
    // toObject returned copies, so the change reaches the document only by putting them back from
    // the inside out: parameter into group, then group into document.
    groupObject.insert(parameter, parameterObject);
    document.insert(group, groupObject);
    return true;
}
