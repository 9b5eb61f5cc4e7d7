#pragma once

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <set>

#include "gdtf/GdtfFolderOrder.h"

// The maps the fixture table reads from the descriptions the library has read: mode
// descriptions by device model, thumbnails by normalised device model and mode labels
// by upper-cased device model text. Each entry remembers the folder it came from, so
// that a description which goes (unloaded, unreadable, or read again with other
// content) takes exactly its own entries along and another description of the same
// model stands in: for mode descriptions the newest (the one the model's fixtures are
// linked to, by the version order of `GdtfFolderOrder`), for mode labels the one read
// first, and the thumbnails of all of them in the order they were first read.
//
// Filing or dropping a folder costs the logarithm of the folders per model, so a
// library of many versions of one model is loaded and unloaded in time that follows
// its size.
class GdtfViewMaps
{
public:
    // What one folder's description gives the maps.
    struct Entry
    {
        bool hasDescriptions = false;  // its device model reads as a number
        quint16 deviceModel = 0;
        QMap<QString, QString> modeDescriptions;
        QString imageKey;  // the normalised device model
        QString topImage;  // empty when it has none
        QString labelKey;  // the upper-cased device model text
        QPair<QString, QStringList> modeLabel;
    };

    // Files what folder's description gives, in place of what it gave before; among the
    // thumbnails and mode labels a folder read again keeps the place of its first
    // reading.
    void file(const QString &folder, const Entry &entry);
    // Takes folder's entries out; true when it had any.
    bool drop(const QString &folder);
    void clear();

    QMap<quint16, QMap<QString, QString>> modeDescriptions() const { return m_modeDescriptions; }
    QMap<QString, QPair<QString, QStringList>> modeLabels() const { return m_modeLabels; }
    // The thumbnails under one key, in the order their folders were first read.
    QStringList images(const QString &key) const;
    QMap<QString, QStringList> images() const;

private:
    struct Filed
    {
        Entry entry;
        qint64 firstRead = 0;
    };
    // Takes a filed entry's places out of the maps.
    void take(const QString &folder, const Filed &filed);
    void refreshDescriptions(quint16 deviceModel);
    void refreshLabel(const QString &key);

    qint64 m_reads = 0;
    QHash<QString, Filed> m_filed;  // folder -> what it gave
    // The folders per key by reading order.
    QMap<quint16, std::set<QString, GdtfFolderOrder::OlderFolder>> m_descriptionFolders;  // newest last
    QMap<QString, QMap<qint64, QString>> m_labelFolders;        // by first reading
    QMap<QString, QMap<qint64, QString>> m_imagesByKey;         // by first reading

    QMap<quint16, QMap<QString, QString>> m_modeDescriptions;
    QMap<QString, QPair<QString, QStringList>> m_modeLabels;
};
