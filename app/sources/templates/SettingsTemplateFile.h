#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "rdm/transport/Fixture_ConnectionType.h"

// A settings template: for one fixture model, which settings are written into fixtures
// and with which values. One JSON object with "Manufacturer Name", "Model Name" and
// nine groups ("Patch" ... "Service") of parameter objects keyed by the parameter's
// name, each with "PID", "Apply", "Value", "Auto Increment Enable", "Support",
// "Default" (and "OverFlow Enable" in "DMX Start Address").
//
// Files are read whole with a size cap and written whole through a temporary file
// renamed over the old one, so a failed write keeps the earlier template. Stateless.
class SettingsTemplateFile
{
public:
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Keys and values one file may hold, all levels together. A real template holds a
    // few thousand, and a file of parameter objects as written here (even without
    // indentation) spends more than 8 bytes on each, so none under the size cap reaches
    // this. Each is kept in some dozens of bytes: a file of nothing but two-byte values
    // would cost a dozen times its size without this cap.
    static constexpr qint64 kMaxValues = kMaxFileBytes / 8;

    static QStringList groupNames();

    // A stored template's file name: manufacturer, model and template name joined by
    // "_" with ".json"; empty when a part holds "/", "\", NUL or is "." or "..".
    static QString storedFileName(const QString &manufacturer, const QString &model, const QString &templateName);
    // Whether a name may be one part of a template's file name: not empty, not "." or
    // "..", no "/", "\\" or NUL.
    static bool isSafeNamePart(const QString &part);
    // Whether a file name ends in ".json" in any letter case.
    static bool hasJsonSuffix(const QString &fileName);
    // The name without its ".json" (any letter case); unchanged without one.
    static QString withoutJsonSuffix(const QString &fileName);
    // The name of the file in `folder` that is `stem` with ".json" in any letter case
    // ("…_Show.json" preferred, else "…_Show.JSON" and the like); empty when none is.
    static QString existingFileName(const QString &folder, const QString &stem);
    // Whether a working name stands for a factory-default template.
    static bool isFactoryDefault(const QString &workingName);

    // "0x" and lower-case hexadecimal digits of a held PID (0x0380 gives "0x380").
    static QString pidText(quint16 heldPid);
    // Reads a PID text as hexadecimal, "0x" accepted; none when unreadable or wider
    // than 16 bits.
    static std::optional<quint16> parsePid(const QString &text);

    // The default template of a model from its supported-parameter list ("8200" for
    // DEVICE_LABEL, "DC_OUTPUT_1" ...) and its connection type.
    static QJsonObject defaultTemplate(const QString &manufacturer, const QString &model,
                                       const QStringList &supportedParameters, int connectionType,
                                       bool factoryDefault);

    // Writes the default template into folder + "/" + workingName (which carries its
    // ".json"); false when nothing was written (an earlier file then stays).
    static bool writeDefaultTemplate(const QString &folder, const QString &workingName, const QString &manufacturer,
                                     const QString &model, const QStringList &supportedParameters,
                                     int connectionType);

    // The document in its indented form (four spaces, members by key), UTF-8.
    static bool write(const QString &path, const QJsonObject &document, QString *error = nullptr);
    // The bytes, whole, through a temporary file renamed over `path`: a failed write
    // keeps the earlier file.
    static bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // The document; an empty object when the file is missing, too large or not a JSON
    // object (CR LF and LF line ends both read).
    static QJsonObject read(const QString &path);
    // The file's bytes, read whole; none when it is missing or larger than the cap.
    static std::optional<QByteArray> readBytes(const QString &path);
    // The document those bytes hold, as read() gives it (`path` only names it in the log);
    // an empty object too when they hold more than kMaxValues keys and values.
    static QJsonObject parse(const QByteArray &bytes, const QString &path);

    // The editor's change of one attribute: "Apply", "Auto Increment Enable" and
    // "OverFlow Enable" become true exactly for the text "true"; any other attribute
    // takes the text. False (nothing changed) when group or parameter is missing.
    static bool setAttribute(QJsonObject &document, const QString &group, const QString &parameter,
                             const QString &attribute, const QString &text);
};
