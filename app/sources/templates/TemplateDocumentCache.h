#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <filesystem>
#include <optional>

// One parsed settings template kept for its next readers. The template window reads
// its working copy a cell at a time, hundreds of cells as it opens and as the user
// scrolls, and a template near its size cap takes long to parse; read through this
// cache the file is parsed once while it stays as it was.
//
// The kept document is handed out again only while the file has the same path, size
// and modification time as when it was read, and no template file was written by this
// program since (every writer of template files here calls templateFilesChanged(), so a
// save, a revert or an import within one tick of the file system's clock, with the
// same size, still reads anew). A change from outside shows in the size or the time.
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
        std::filesystem::file_time_type modified;
        bool operator==(const Stamp &) const = default;
    };
    static std::optional<Stamp> stampOf(const QString &path);
    static quint64 changeCount();

    QString m_path;
    std::optional<Stamp> m_stamp;
    quint64 m_changeCount = 0;
    QJsonObject m_document;
    int m_loads = 0;
};
