#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <atomic>
#include <functional>

// What the cloud sync asks of the GDTF library of the fixture selection table. The
// archive is unpacked on the worker's thread (files only); everything that touches the
// library's in-memory state (reading a description's links, showing a file, reloading
// the whole folder, unloading a file) is handed to the GUI thread, where the table
// lives. This class is that hand-over; the library (`GdtfLibrary`) implements the
// GUI-side steps, and this base only logs them (for a worker built without a library).
class GdtfLibraryLink : public QObject
{
    Q_OBJECT
public:
    explicit GdtfLibraryLink(QObject *parent = nullptr);

    // Whether the library has been loaded once; readable from any thread.
    bool isLoaded() const { return m_loaded.load(); }
    void setLoaded(bool loaded) { m_loaded.store(loaded); }

    // Unpacks shareFolder + "/" + key into the "Converted" folder beside shareFolder.
    // Runs on the caller's (the worker's) thread; true when unpacked.
    virtual bool unzipGDTF(const QString &key, const QString &shareFolder);
    // Why the description of an unpacked file (its converted folder) cannot be read as
    // the library reads it; empty when it can. Runs on the caller's (the worker's)
    // thread.
    virtual QString descriptionFault(const QString &folder) const;

    // Queued to the object's thread (the GUI thread).
    void readGDTFLinkBuffer(const QString &descriptionPath);
    void handleGDTFView(const QString &stem);
    // reparseFinished(userFolder) follows once the library has read the folder.
    void unzipAndReparseGdtf(const QString &userFolder);
    // The same; ended is then called on the object's thread at the end of this very
    // reload, not of one asked for earlier (reloads end in the order they were asked
    // for).
    void unzipAndReparseGdtfThen(const QString &userFolder, std::function<void()> ended);
    void unloadFile(const QString &stem);

signals:
    // A reload asked for through unzipAndReparseGdtf has ended (on the object's thread),
    // whether or not every archive could be read; those that could not are the
    // library's to name.
    void reparseFinished(QString userFolder);

protected:
    // The GUI-thread halves, overridden by the library (and by tests' recorders).
    virtual void doReadGDTFLinkBuffer(const QString &descriptionPath);
    virtual void doHandleGDTFView(const QString &stem);
    virtual void doUnzipAndReparseGdtf(const QString &userFolder);
    virtual void doUnloadFile(const QString &stem);
    // Whether doUnzipAndReparseGdtf ends its reload later and emits reparseFinished
    // itself; otherwise the reload has ended when it returns.
    virtual bool reparseEndsLater() const { return false; }

private:
    std::atomic<bool> m_loaded{false};
    // The ends to call of the reloads begun and not yet ended, in their order (an
    // empty one for a reload nobody waits on); on the object's thread only.
    QQueue<std::function<void()>> m_reloadEnds;
};
