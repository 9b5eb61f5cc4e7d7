#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "utility/Enums.h"

// One entry of the firmware index: the package key and the ten "|"-joined fields of
// its entry text. A plain value that travels in signals.
struct FwToken
{
    QString path;            // "/" + series + "/" + fixture + "/" + version
    QString key;             // series_fixture_version.TovrekFirmware, the package's file name
    QString series;
    QString fixture;
    QString version;
    QString comment;
    quint32 bootMode = 0;
    QString manufacturer;
    Enums::FileSource fileSource = Enums::NONE;
    quint32 hasBankFile = 0;
    quint32 hasK7FWFile = 100;  // 100: not stated, counts as present
    QString deviceModelID;      // hexadecimal IDs joined by ",", each with or without "0x"
    bool viaDMX = false;
    bool viaNetwork = false;

    // The entry text: path, comment, bootMode, manufacturer, fileSource, viaDMX,
    // viaNetwork, hasBankFile, hasK7FWFile, deviceModelID joined by "|".
    QString toEntry() const;
    // The token of an entry text; missing fields keep their defaults, numbers that are
    // not unsigned decimals read as 0. series, fixture and version come from the path.
    static FwToken fromEntry(const QString &key, const QString &entry);
    // Whether no text field holds "|" or a line break, which the entry text cannot
    // carry (there is no escaping; a line break would not read back either).
    bool fieldsFitEntry() const;
    // The IDs of a device model ID text: parts between "," trimmed, a leading "0x" in
    // either case dropped, read as hexadecimal 16-bit numbers; other parts are skipped.
    static QList<quint16> parseDeviceModelIds(const QString &text);

    bool operator==(const FwToken &other) const = default;
};

Q_DECLARE_METATYPE(FwToken)
