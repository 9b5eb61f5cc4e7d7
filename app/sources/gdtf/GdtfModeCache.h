#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "rdm/records/GdtfLinkInfo.h"

// The channels of a DMX mode read from a linked description, shared by every fixture
// in that mode. A rig is mostly many fixtures of one model in one mode; reading the
// mode once per fixture made a hostile description's cost (up to the reader's caps,
// some hundred megabytes) grow with the number of fixtures. A (folder, mode) is read
// once and its result handed out as implicitly shared copies, so the fixtures hold one
// set of channel records between them.
//
// A reading is kept only while it is current: the description's size, modification
// and status-change times are checked at each look-up (a file written anew is read
// anew), and the library drops the readings of a folder it unpacks anew or removes.
// A reading no fixture holds any more is dropped when another mode is read, so what
// is kept follows the modes in use, not every mode ever read.
//
// Any thread: the scene jobs read from the pool. Two threads asking for the same mode
// at once read it once; different modes are read side by side.
class GdtfModeCache
{
public:
    // The process's cache, used by the fixture selection table.
    static GdtfModeCache &instance();

    // The GDTF area of the mode that personality (1-based) of the descriptions names,
    // in folder, as GdtfDescriptionReader::readDmxMode reads it (folder as passed in).
    GdtfLinkInfo read(const QString &folder, int personality, const QStringList &personalityDescriptions);

    // Drops what was read from folder (it was unpacked anew or removed).
    void forget(const QString &folder);
    // Readings kept now.
    int size() const;

private:
    struct FileStamp
    {
        qint64 size = -1;
        qint64 modified = -1;
        qint64 changed = -1;
        bool operator==(const FileStamp &) const = default;
    };
    struct Entry
    {
        QMutex lock;  // held while the entry is read
        bool read = false;
        FileStamp stamp;
        GdtfLinkInfo area;
    };

    static std::optional<FileStamp> stampOf(const QString &folder);
    // Drops the readings whose channels no fixture shares any more; under m_lock.
    void dropUnused();

    mutable QMutex m_lock;
    // folder + "\n" + mode text -> its reading
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};
