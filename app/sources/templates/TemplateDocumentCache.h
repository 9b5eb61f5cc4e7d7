#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <QByteArray>

#include <optional>

// One parsed settings template kept for its next readers. The template window reads
// its working copy a cell at a time, hundreds of cells as it opens and as the user
// scrolls, and a template near its size cap takes long to parse; read through this
// cache the file is parsed once while it stays as it was.
//
// The kept document is handed out again only while the file has the same path, size,
// modification time, status-change time and file identity as when it was read, and no
// template file was written by this program since (every writer of template files here
// calls templateFilesChanged(), so a save, a revert or an import within one tick of the
// file system's clock, with the same size, still reads anew). Another program that
// rewrites the file in place, or renames another file over it, moves its status-change
// time or its identity even when it sets size and modification time back, since no
// program can set the status-change time. A write within the same tick of the file
// system's clock as the last change cannot show there: while the stamp was taken within
// that tick (two seconds on a file system that keeps whole seconds), the file's bytes
// (at most the template size cap) are compared by hash at each read, and the document
// is parsed again only when they differ. Once a read comes after that tick, the stamp
// alone tells again, so a window's hundreds of cells cost a hash or two after a write.
//
// An object lives on the thread that uses it (the window's editor: the GUI thread);
// templateFilesChanged() may be called from any thread.
class TemplateDocumentCache
{
public:
    // The document at `path` as SettingsTemplateFile::read gives it: an empty object
    // when the file is missing, too large or not a JSON object.
    QJsonObject document(const QString &path);
    // A document this program has just written whole to `path`: kept as if it had been
    // read from there, so an edit does not parse the file again.
    void remember(const QString &path, const QJsonObject &document);
    // Drops the kept document.
    void forget();
    // How often the file was read and parsed since this cache was made.
    int loads() const { return m_loads; }

    // Every writer of a template file in this program calls this once it wrote,
    // replaced, copied or removed one: every cache reads its file anew.
    static void templateFilesChanged();

private:
    struct Stamp
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 statusChangedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Stamp &) const = default;
    };
    static std::optional<Stamp> stampOf(const QString &path);
    static qint64 fileClockNs();
    // Whether a write after the stamp (taken when the file clock read `before`) could
    // still carry the same status-change time.
    static bool racy(const Stamp &stamp, qint64 before);
    static quint64 changeCount();
    // Keeps `document` as what `bytes` (none: unreadable) of the file stamped `stamp` hold.
    void keep(const QString &path, const Stamp &stamp, qint64 before, quint64 changes,
              const std::optional<QByteArray> &bytes, const QJsonObject &document);

    QString m_path;
    std::optional<Stamp> m_stamp;
    bool m_racy = false;
    QByteArray m_hash;  // of the bytes the document came from; empty when none were read
    quint64 m_changeCount = 0;
    QJsonObject m_document;
    int m_loads = 0;
};
