#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMutex>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "library/FolderReads.h"
#include "library/ImportFileFromLocal.h"
#include "library/PackageImportRun.h"
#include "library/PartsFinderSearchEngine.h"
#include "library/PfProductEntry.h"
#include "library/PfToken.h"
#include "library/Range.h"
#include "utility/Enums.h"

class FolderChooser;
class OpenWithChooser;
class PfFileHandler;

// The parts-finder page's controller (context property "PF_Controller"): mirrors the
// parts-finder tree for the pages and list models, counts the packages, and imports,
// exports, opens and removes packages and shows their release notes.
//
// Lives on the GUI thread; the library handler's signals from the cloud worker arrive
// queued. getPfCloudEntries() is called from the cloud worker: the entry map is
// guarded by m_entriesLock (a leaf lock) and handed out as a copy.
//
// Paths taken from the tree or from package descriptors are resolved inside their
// library folder (LibraryPaths) before anything is copied, opened or read.
class PartsFinderController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PartsFinderSearchEngine *searchEngine READ searchEngine CONSTANT)
    Q_PROPERTY(int pfFilesCount READ pfFilesCount NOTIFY pfFilesCountChanged)
    Q_PROPERTY(QString packageRefusal READ packageRefusal NOTIFY packageRefusalChanged)
public:
    static PartsFinderController *getInstance();
    // A controller over the given library handler, with the desktop's folder dialog
    // and application chooser.
    explicit PartsFinderController(PfFileHandler *handler, QObject *parent = nullptr);
    ~PartsFinderController() override;

    // Release notes longer than this are cut there (and the cut logged).
    static constexpr qint64 MaxReleaseNoteBytes = 1024 * 1024;
    static inline const QString CloudReadMeText = QStringLiteral("Download package from cloud to see release notes");
    // With no version chosen (an empty library, a search that matches nothing) the
    // release-notes area stays empty, on a page's first visit as after a search: a page
    // that chose none asks with an empty path, or with "/" and nothing after it. The
    // firmware and fixture-file pages' controller answers by the same rule.
    static bool namesNoVersion(const QString &filePath);

    // Tests put in doubles of the desktop's dialogs.
    void setFolderChooser(std::unique_ptr<FolderChooser> chooser);
    void setOpenWithChooser(std::unique_ptr<OpenWithChooser> chooser);

    PartsFinderSearchEngine *searchEngine() { return &m_searchEngine; }
    int pfFilesCount() const { return m_pfFilesCount; }
    // Why the package of the latest showReadMe cannot be read, as its notes tell it;
    // empty while that is not known or when it can be read. Nothing of such a package
    // is opened or exported.
    QString packageRefusal() const { return m_packageRefusal; }
    // The search result while a search is active, else a copy of the tree.
    QList<Range> rangeList() const;
    // A copy of the index's key -> entry text map as last loaded; any thread.
    QVariantMap getPfCloudEntries() const;

    // Answers with setReadMe: at once for a cloud-only package or a picked notes file;
    // for a package in the library once it has been unpacked off the GUI thread (only
    // the latest selection's answer is shown); a package listed in the library but not
    // on disk is answered as a cloud-only one.
    Q_INVOKABLE void showReadMe(QString filePath, Enums::FileSource fileSource = Enums::NONE,
                                bool isFileSelectedFromBrowser = false);
    // Unpacks a package into a folder and lists its notes files (absolute paths); runs
    // on the read-me thread and shares nothing with this object. Tests hand in one that
    // shows what a close does meanwhile; none restores the importer's own. A package the
    // importer's own cannot read is told in place of its notes.
    using ReadMeExtractor = std::function<QStringList(const QString &package, const QString &folder)>;
    void setReadMeExtractor(ReadMeExtractor extractor);
    // Waits (without the event loop) until no release notes are being unpacked: a
    // confirmed close. True when none is.
    bool waitForReadMeReads(int ms) { return m_readMePool.waitForDone(ms); }
    Q_INVOKABLE bool isProductAlreadyExist(QString RangeName, QString productName);
    Q_INVOKABLE QVariantList getDeviceModeIdForSelectedProduct() const;
    Q_INVOKABLE QString setExportFilePath(QString filePath);
    Q_INVOKABLE void removeFromLocal(QString key);
    // The page's OK to "already exists" for key: the remembered pick replaces the
    // present package and its entry (also an entry of a package only listed in the
    // cloud, or downloaded and deleted). A local package goes only by being replaced,
    // so a pick that cannot be imported leaves it and its entry as they were. Refused
    // (importFailed) when the key's package has been downloaded.
    Q_INVOKABLE void replaceWithImport(QString key);
    Q_INVOKABLE void removeExistingFile(QString file);
    // filePath is the file dialog's URL of a ".TovrekPartsFinder" package, or a path.
    // The package is read and placed on a worker: a failure is told by importFailed
    // when it has ended, success by the list that selects the package. Refused
    // (importFailed) while an import runs; replaceWithImport too.
    Q_INVOKABLE void importFile(QString filePath);
    Q_INVOKABLE void clearLastImportFilePath();
    Q_INVOKABLE QString getLastImportFilePath() const;
    // replace: the page's OK to "already exists": the earlier export in the chosen
    // folder is replaced only once the new copy is whole, so a failed copy keeps it.
    Q_INVOKABLE void copyPF(QString existingPath, QString newPath, Enums::FileSource fileSource, bool replace = false);
    Q_INVOKABLE bool openFileWithDefaultApplication(QString filePath, Enums::FileSource fileSource);
    Q_INVOKABLE QString getPayloadFileName(QString partsFinderFilePath, Enums::FileSource fileSource);

    // ---- package import on a worker -------------------------------------------------
    // Reading a picked package and copying it into the library take as long as the
    // package is large: they run on the import's worker, the window stays live. The
    // entry is written and the import settled on the GUI thread when they have ended.
    // Reads a picked package and puts it in place in the library (path -> what it
    // placed); runs on the import's worker. Tests hand in one that shows what the GUI
    // thread does meanwhile.
    using PackagePlacer = PackageImportRun::Placer;
    void setPackagePlacer(PackagePlacer placer) { m_importRun->setPlacer(std::move(placer)); }
    // From the start of an import until its outcome was told (its entry written, or
    // importFailed). A pick or a replacement asked for meanwhile is refused.
    bool packageImportRunning() const { return m_importRun->running(); }
    // Waits for a running import's worker and settles the import here, without the
    // event loop (the program's end).
    void finishPackageImport() { m_importRun->finish(); }

public slots:
    void onCloudModelUpdateDone(QList<Range> ranges);
    void onPfFileSourceUpdated(PfToken token);

signals:
    void refreshView();
    void setReadMe(QString readMe, bool isMarkDownFormat);
    void pfFilesCountChanged();
    void packageRefusalChanged();
    void partsFinderListUpdated();
    void pfFileSourceUpdated(QString rangeName, QString productName, QString componentName, Enums::FileSource src);
    void fileAlreadyExist(QString newFilename);
    void importFileAlreadyExist(QString newFilename);
    void pfCopied();
    void copyFailed();
    void importFailed();
    // A pick was refused before it was read; message says why.
    void importRefused(QString message);
    // A delete the page asked for was refused; message says why.
    void removalRefused(QString message);
    void triggerPfIndex(int rangeIndex, int productIndex, int componentIndex);
    void reparsePF();

private:
    // A file directly inside the folder the user chose for exports.
    bool isInExportFolder(const QString &file) const;
    void reloadCloudEntries();
    // The library file named by a path "/" + range + "/" + product + "/" + component
    // + "/" + file name (leading slashes beyond the first ignored) inside the library
    // of source (LOCAL or DOWNLOADED); empty (logged) when it is not of that form or
    // would leave the library.
    static QString libraryFile(const QString &relativePath, Enums::FileSource source);
    static QString readNote(const QString &path);
    // Starts the import of a picked package on the worker; importFailed unless it ends
    // in place with its entry written. A replacement rewrites a present entry whole,
    // with the new package's details.
    void importPicked(const QString &filePath, bool replacing);
    // What the read-me thread found in a package.
    struct ReadMe {
        QString text;
        bool markdown = false;
        bool firstUnpack = false; // only the package lay in its folder
        bool missing = false;     // the package is not on disk
        QString refusal;          // why the package on disk could not be read; empty when it was
    };
    void presentReadMe(const QString &text, bool markdown);
    void setPackageRefusal(const QString &refusal);

    PfFileHandler *m_handler;
    ImportFileFromLocal m_importer;
    PartsFinderSearchEngine m_searchEngine;
    PfProductEntry m_selectedProduct;
    QList<Range> m_ranges;
    int m_pfFilesCount = 0;
    mutable QMutex m_entriesLock;
    QVariantMap m_pfCloudEntries;
    QString m_exportFolder;
    QString m_lastImportFilePath;
    std::unique_ptr<FolderChooser> m_folderChooser;
    std::unique_ptr<OpenWithChooser> m_openWithChooser;
    quint64 m_readMeRequest = 0;
    QString m_packageRefusal;
    QThreadPool m_readMePool; // one unpacking at a time; waited for at destruction
    // The package folders the read-me thread unpacks into, each with its count of reads
    // whose answers have not come back, and the deletes asked for meanwhile by folder:
    // each is taken once the last read of its folder has ended. GUI thread only.
    FolderReads m_folderReads;
    void endReadMeRead(const QString &folder);
    // The extraction as the read-me thread runs it: it also tells why a package could
    // not be read (one handed in by a test tells nothing).
    std::function<QStringList(const QString &package, const QString &folder, QString *refusal)> m_extractReadMe;

    // True (and importFailed) when an import runs: the pick is refused.
    bool refusedWhileImporting(const QString &path);
    // The worker has ended: the entry of what it placed is written, then the import is
    // kept or taken back out; true when imported.
    bool settleImport(ImportFileFromLocal::Placement &placement);
    PackageImportRun *m_importRun = nullptr;
    bool m_importReplaces = false;
    // ---- end of package import on a worker ------------------------------------------
};
