#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

#include "library/ImportFileFromLocal.h"

// One picked package at a time read and put in place on a worker of its own, its
// placement handed back on the owner's thread. Reading a package and copying it into
// the library take as long as the package is large (it may unpack to gigabytes); the
// owner's thread (the GUI thread) stays live meanwhile and writes the entry itself.
class PackageImportRun : public QObject
{
    Q_OBJECT
public:
    // Reads a picked package and puts it in place (path -> what it placed); runs on the
    // worker.
    using Placer = std::function<ImportFileFromLocal::Placement(const QString &path)>;
    // Runs on the owner's thread once the worker has ended: writes the entry and keeps
    // or withdraws the placement; true when the package was imported. The run counts
    // as running until it returns.
    using Settle = std::function<bool(ImportFileFromLocal::Placement &placement)>;

    PackageImportRun(Placer placer, Settle settle, QObject *parent);
    ~PackageImportRun() override;

    void setPlacer(Placer placer) { m_placer = std::move(placer); }
    // From start until the settle has returned.
    bool running() const { return m_running; }
    // What refuses a pick whose file name holds a character that would break the line
    // it is shown on (a line break, tab, escape or invisible format character), or
    // empty. The file name becomes the package's key, which every list row and message
    // naming the package shows; such a key would show raw there, or fake a line.
    static QString refusedName(const QString &path);
    // The same refusal for a package made on an administration page, whose name
    // (its key, or an entry path of its names) holds such a character; or empty.
    static QString refusedCreation(const QString &name);
    // True (and a log line) while a run is going: a pick asked for then is refused,
    // before it changes anything of the running one.
    bool refuses(const QString &path) const;
    // True (and a log line) while the run puts in place the package of key (its file
    // name): a delete of it is refused before it changes anything. The run may have
    // set the present package aside and copied the new one in already; a delete then
    // would leave the entry it writes without its file, or come undone without a word.
    bool refusesRemoval(const QString &key) const;
    // Starts reading and placing path; only when nothing runs.
    void start(const QString &path);
    // Waits for the worker and settles here, without the event loop (the owner's end).
    void finish();

signals:
    // A run has ended without an import (after its settle, no longer running).
    void failed();

private:
    // The one check behind both refusals: text with the name escaped for its "%1", and
    // the log line, when name would break its line; otherwise empty.
    static QString refusal(const QString &name, const char *logLine, const QString &text);
    void onPlaced();

    Placer m_placer;
    Settle m_settle;
    QThreadPool m_pool;
    QFutureWatcher<ImportFileFromLocal::Placement> m_watcher;
    bool m_running = false;
    // The running import's pick.
    QString m_path;
};
