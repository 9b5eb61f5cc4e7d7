#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The GDTF viewer's data of one converted GDTF file: its DMX modes with their
// channels, its wheels with their slots and its thumbnails. A plain value, sent by
// value from the selection table to the DMX mode table.
struct gdtfModelViewStruct
{
    QString name;         // the converted folder's name; set by the caller
    QString deviceModel;  // "DeviceModelID" of the FTRDM element, empty without one
    QList<qint32> channelCounts;              // per mode, in file order
    QMap<QString, QStringList> channelNumbers;  // mode name -> "001", "002", ...
    QMap<QString, QStringList> channelNames;    // mode name -> display names, parallel
    QMap<QString, QString> modeGeometries;      // upper-cased mode name -> "Geometry"
    QStringList modeDescriptions;               // in file order
    QStringList modeNames;                      // in file order
    QString topImage;     // file URL of "thumbnail.png", empty when the folder has none
    QString bottomImage;  // file URL of "thumbnail.svg", likewise
    QStringList wheelNames;
    QList<QStringList> wheelSlotNames;    // per wheel, its named slots
    QList<QStringList> wheelSlotImages;   // parallel to the names
    QList<QStringList> wheelSlotColours;  // parallel to the names

    bool operator==(const gdtfModelViewStruct &other) const = default;
};

Q_DECLARE_METATYPE(gdtfModelViewStruct)
