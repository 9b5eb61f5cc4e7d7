#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

#include "gdtf/GDTF_TableModel.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "utility/StoppableFileCopy.h"
#include "gdtf/gdtfModelViewStruct.h"
#include "gdtf/GdtfFolderOrder.h"
#include "gdtf/GdtfLibraryLink.h"
#include "gdtf/GdtfLimits.h"
#include "gdtf/GdtfViewMaps.h"

class QThreadPool;
struct RDM_ConfigParameters;

// The GDTF library: the ".gdtf" archives the user imported ("Tovrek_GDTFs/User") or
// the cloud sync downloaded ("Tovrek_GDTFs/Share"), each unpacked into its own folder
// below "Tovrek_GDTFs/Converted" (again when the user's archive changed; the folder
// of a user's archive that is gone is removed); the link map from RDM device model to the
// folder whose description names it; the library by range, fixture and version that
// the GDTF page shows with its viewer state and DMX mode table; the export of the
// chosen archive.
//
// The in-memory state, its signals and the DMX mode table change only on the GUI
// thread, where this object lives. Unpacking, reading descriptions and copying run
// one after another on a thread of the library's own, and their results are applied
// on the GUI thread in the order they were asked for. The cloud sync reaches it
// through the `GdtfLibraryLink` interface from its worker thread.
//
// The fixture selection table links its rows through `linkRecord` and relinks them
// all whenever `relinkRequested` says the link map was rebuilt.
class GdtfLibrary : public GdtfLibraryLink
{
    Q_OBJECT
    Q_PROPERTY(QStringList fixtureList READ fixtureList NOTIFY fixtureListChanged)
    Q_PROPERTY(QStringList seriesList READ seriesList NOTIFY seriesListChanged)
    Q_PROPERTY(QStringList versionList READ versionList NOTIFY versionListChanged)
    Q_PROPERTY(int fixtureIndex READ fixtureIndex NOTIFY fixtureIndexChanged)
    Q_PROPERTY(int seriesIndex READ seriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(int versionIndex READ versionIndex NOTIFY versionIndexChanged)
    Q_PROPERTY(QString selectedRange READ selectedRange NOTIFY selectedRangeChanged)
    Q_PROPERTY(QString selectedFixture READ selectedFixture NOTIFY selectedFixtureChanged)
    Q_PROPERTY(QString selectedFileVersion READ selectedFileVersion NOTIFY selectedFileVersionChanged)
    Q_PROPERTY(QString selectedTopImage READ selectedTopImage NOTIFY selectedTopImageChanged)
    Q_PROPERTY(QString selectedBotImage READ selectedBotImage NOTIFY selectedBotImageChanged)
    Q_PROPERTY(QString selectedDevModel READ selectedDevModel NOTIFY selectedDevModChanged)
    Q_PROPERTY(QStringList wheelsName READ wheelsName NOTIFY selectedWheelsChanged)
    Q_PROPERTY(QStringList fwTopImage READ fwTopImage NOTIFY fwTopImageChanged)
    Q_PROPERTY(int gdtfFilesCount READ gdtfFilesCount WRITE setGdtfFilesCount NOTIFY gdtfFilesCountChanged)
    Q_PROPERTY(GDTF_TableModel *dmxTableModel READ dmxTableModel CONSTANT)
    // "<file>: <reason>" for every GDTF file that could not be unpacked or read, sorted,
    // both shown escaped (LineText) so that each stays on a line of its own.
    // Such a file is not listed.
    Q_PROPERTY(QStringList refusedFiles READ refusedFiles NOTIFY refusedFilesChanged)
    // "<file>: <what was left out>" for every listed GDTF file whose description was
    // read to its end but not whole (entries refused on the way), sorted and escaped
    // as above.
    Q_PROPERTY(QStringList partlyReadFiles READ partlyReadFiles NOTIFY partlyReadFilesChanged)
public:
    // One product range: its fixtures, their versions and the files read.
    struct RangeEntry
    {
        QStringList fixtureNames;                    // sorted
        QMap<QString, QStringList> versions;         // fixture name -> versions, sorted
        QMap<QString, gdtfModelViewStruct> files;    // fixture name + "_" + version -> view
    };
    using Library = QMap<QString, RangeEntry>;

    // exportChunkWritten: given to each export's copy (a test's seam; empty in the program).
    explicit GdtfLibrary(QObject *parent = nullptr, const GdtfLimits &limits = {},
                         StoppableFileCopy::ChunkWritten exportChunkWritten = {});
    ~GdtfLibrary() override;

    // The one library of the process, living on the GUI thread.
    static GdtfLibrary *instance();

    // The data folder's "Tovrek_GDTFs" and its three sub-folders.
    static QString gdtfFolder();
    static QString userFolder();
    static QString shareFolder();
    static QString convertedFolder();

    // The names a converted folder's name stands for: "Maker@Beam_Wash-2@1.2" has the
    // fixture key "Beam_Wash-2", the version "1.2", the fixture name "Beam Wash-2"
    // and the range "Beam".
    struct FolderNames
    {
        QString fixtureKey;
        QString version;
        QString fixtureName;
        QString range;

        bool operator==(const FolderNames &other) const = default;
    };
    static FolderNames namesOf(const QString &folderName);
    // The names the library lists a converted folder under. A folder named after the
    // pattern "Maker@Fixture@Revision" (three "@" parts or more, the fixture's not
    // empty) is listed under the names its name gives (namesOf). One named otherwise
    // would have no fixture and no range: it is listed under the fixture type's name its
    // description gives ("Name", else "LongName", else the folder's own name), taken as
    // a fixture key with its blanks written "_" ("Beam Wash-2" is the fixture "Beam
    // Wash-2" of the range "Beam"), and the folder's name as its version, so that two
    // such files of one fixture are listed side by side. The maker's part of a name is
    // not listed.
    static FolderNames listedNames(const QString &folderName, const QString &typeName, const QString &longName);

    // "0x" and at least four upper-case hexadecimal digits of the number the text
    // reads as (base from its prefix); empty for 0 or an unreadable text.
    Q_INVOKABLE static QString normalizeHex(const QString &hex);

    // Unpacks sourceDir + "/" + fileName into its converted folder; the calling thread.
    // One unpack at a time: the cloud sync's thread and the library's own may be given
    // archives of the same name (in "Share" and in "User").
    bool unzipGDTF(const QString &fileName, const QString &sourceDir) override;
    // Read with the library's own limits, so that what the sync takes in is what the
    // library can show.
    QString descriptionFault(const QString &folder) const override;

    // The folder linked to a device model, empty when none.
    QString linkedFolder(quint16 deviceModel) const;
    // Fills a fixture record's GDTF folder from the link map; with isRecopy the old
    // folder is dropped first, without it a record that has one keeps it.
    void linkRecord(RDM_ConfigParameters &record, bool isRecopy) const;
    // The folder each device model is linked to.
    QMap<quint16, QString> linkMap() const;

    // Reads buf->name's converted folder for the viewer into *buf and files what the
    // reading found (mode descriptions, images, mode labels; with isSelected the
    // selected thumbnails, with isPreparing the link map). On the GUI thread only.
    void extractView(gdtfModelViewStruct *buf, bool isSelected, bool isPreparing);

    // Maps the viewer reading fills for the selection table.
    QMap<quint16, QMap<QString, QString>> modeDescriptionMap() const { return m_viewMaps.modeDescriptions(); }
    QMap<QString, QStringList> imageMap() const { return m_viewMaps.images(); }
    QMap<QString, QPair<QString, QStringList>> modeLabelMap() const { return m_viewMaps.modeLabels(); }

    const Library &library() const { return m_library; }
    bool isFilterActive() const { return m_filterActive; }
    // Work handed to the library's thread and not yet applied on the GUI thread,
    // unloads whose viewer refresh is still queued, and a change of the refused or
    // partly read files not yet announced.
    int pendingWork() const { return m_pending.loadAcquire(); }
    // Ends every export of the chosen file asked for and not yet reported, running or
    // waiting, as failed, and removes what it had written beside its target; returns how
    // many there were. A close whose wait is over calls it: the process ends right after,
    // and a copy cut where it stands would leave a partial file in the user's folder.
    // On the GUI thread.
    int stopExports();

    QStringList fixtureList() const { return m_fixtureList; }
    QStringList seriesList() const { return m_seriesList; }
    QStringList versionList() const { return m_versionList; }
    int fixtureIndex() const { return m_fixtureIndex; }
    int seriesIndex() const { return m_seriesIndex; }
    int versionIndex() const { return m_versionIndex; }
    QString selectedRange() const { return m_selectedRange; }
    QString selectedFixture() const { return m_selectedFixture; }
    QString selectedFileVersion() const { return m_selectedFileVersion; }
    QString selectedTopImage() const { return m_selectedTopImage; }
    QString selectedBotImage() const { return m_selectedBotImage; }
    QString selectedDevModel() const;
    QStringList fwTopImage() const { return m_fwTopImage; }
    GDTF_TableModel *dmxTableModel() const { return m_table; }
    QStringList refusedFiles() const;
    QStringList partlyReadFiles() const;

    QStringList wheelsName() const;
    Q_INVOKABLE QStringList wheelSlotsName(int index) const;
    Q_INVOKABLE QStringList wheelSlotsImage(int index) const;
    Q_INVOKABLE QStringList wheelSlotsColor(int index) const;

    Q_INVOKABLE int gdtfFilesCount() const { return m_filesCount; }
    void setGdtfFilesCount(int count);

public slots:
    void loadFile(QString file);
    void loadGDTFView();
    void setCurrentIndex(int r_index, int s_index, int m_index);
    void setFwImage(QString devid);
    void exportGDTF(QString destinationPath);
    void performSearchFilterOperation(QString searchString);

signals:
    void gdtfDownloadSts(QString sts);
    void syncStatus(QString type, int count, int total);
    void refreshTable(gdtfModelViewStruct gdtfStruct);
    void gdtfReadComplete();
    void gdtfFilesCountChanged();
    void prepareGDTFViews();
    void fixtureIndexChanged();
    void seriesIndexChanged();
    void versionIndexChanged();
    void fixtureListChanged();
    void seriesListChanged();
    void versionListChanged();
    void selectedRangeChanged();
    void selectedFixtureChanged();
    void selectedFileVersionChanged();
    void selectedDevModChanged();
    void selectedTopImageChanged();
    void selectedBotImageChanged();
    void selectedWheelsChanged();
    void fwTopImageChanged();
    // The link map was rebuilt: the selection table relinks its rows (with isRecopy).
    void relinkRequested();
    void refusedFilesChanged();
    void partlyReadFilesChanged();

protected:
    void doReadGDTFLinkBuffer(const QString &descriptionPath) override;
    void doHandleGDTFView(const QString &stem) override;
    void doUnzipAndReparseGdtf(const QString &userFolder) override;
    void doUnloadFile(const QString &stem) override;
    bool reparseEndsLater() const override { return true; }

private:
    struct FolderReading
    {
        QString name;
        GdtfDescriptionReader::ViewReading view;
    };
    struct ImportReading
    {
        bool listed = false;                                   // the folders could be listed
        QList<QPair<QString, QList<GdtfDescriptionReader::RdmLink>>> links;  // in listing order
        QList<FolderReading> folders;                          // in listing order
        QStringList dropped;  // converted folders unpacked anew or removed: their old links go
        QString source;       // the folder imported, as an absolute path
        QStringList archives;  // its ".gdtf" files
        QStringList unusable;  // of those, the ones whose name cannot name a folder
        QStringList notFiles;  // entries of an archive's name that are no plain file
        QStringList refused;   // of those, the ones that could not be unpacked
    };

    // Runs work on the library's thread, then apply with its result on the GUI thread.
    template<typename Work, typename Apply>
    void runInOrder(Work work, Apply apply);

    ImportReading importArchives(const QString &path);  // the library's thread
    void applyImport(const ImportReading &reading);     // the GUI thread
    static QList<FolderReading> readConverted(const GdtfLimits &limits);
    static QStringList convertedFolders();

    void applyLinks(const QString &folder, const QList<GdtfDescriptionReader::RdmLink> &links);
    // Files a folder among those naming a device model; the model is linked to the
    // newest of them (by the version in the folder's name, as the page orders versions),
    // whatever order they were read in.
    void linkModel(quint16 deviceModel, const QString &folder);
    // The folders no longer name what they linked; a model they held goes back to the
    // newest folder left that still names it. True when a model's link changed. Costs
    // what the folders linked, not the size of the link map nor of a model's folders.
    bool unlinkFolders(const QSet<QString> &folders);
    // Takes one file out of a library by range, fixture and version; false when its
    // range is not there.
    static bool dropFile(Library &library, const FolderNames &names);
    // Takes a converted folder out of the library (and the search's copy) under the
    // names it is listed by; false when it is not listed.
    bool dropListing(const QString &name);
    // After a file came (a view handled) or went (an unload): the viewer's lists and
    // selection (view) and the fixture table's links (relink) are refreshed once, on the
    // next turn of the event loop, for all the files a sync brings or takes away in one
    // go, not once per file: each refresh costs the library's size (the search in force
    // is run again over all of it), so one per file cost the square of their number.
    void refreshLater(bool view, bool relink);
    void applyReading(const FolderReading &reading, bool isSelected);
    // A file read anew (landed, or reloaded for the viewer): filed or, when refused,
    // taken out, counted, and the viewer and the links refreshed as after a landing,
    // so the pages never show a file the library no longer holds.
    void takeReading(const FolderReading &reading, bool isSelected);
    // Sets gdtfFilesCount to what the library lists now (its ranges), announcing a
    // change; every change of the library's entries ends with it.
    void countFiles();
    // Files what the description of the converted folder name gave the view maps, in
    // place of what it gave before.
    void fileViewMaps(const QString &name, const GdtfDescriptionReader::ViewReading &view);
    void applyLibrary(const QList<FolderReading> &readings);
    const Library &source() const { return m_filterActive ? m_filtered : m_library; }
    // Fills the filtered library from the library by the search text in force.
    void filterLibrary();
    // After a file came or went: the search in force is run again and the viewer keeps
    // the positions chosen, with a search as without one.
    void keepSelection();
    const gdtfModelViewStruct *selectedFile() const;
    bool indexesInside() const;
    void setSelectedImages(const QString &top, const QString &bottom);
    // Files what could not be unpacked (archive name) or read (folder name), and why.
    // On the GUI thread; an unpack on another thread reports through a queued call.
    void setRefused(QMap<QString, QString> &map, const QString &name, const QString &reason);
    // Emits changed once, on the next turn of the event loop, for every call until then
    // (refusedFilesChanged, partlyReadFilesChanged); queued is that signal's own flag.
    void announceOnce(bool &queued, void (GdtfLibrary::*changed)());
    // The same for an archive that could not be unpacked, kept findable by its folder.
    void setUnpackRefused(const QString &archive, const QString &reason);
    // Files what a listed folder's reading left out (empty: nothing).
    void setPartlyRead(const QString &name, const QString &leftOut);

    GdtfLimits m_limits;
    StoppableFileCopy::ChunkWritten m_exportChunkWritten;
    // The exports asked for and not yet reported, oldest first; the GUI thread.
    QList<std::shared_ptr<StoppableFileCopy>> m_exports;
    QThreadPool *m_worker = nullptr;
    QAtomicInt m_pending{0};
    QMutex m_unpackLock;
    GDTF_TableModel *m_table = nullptr;

    // Device model -> every folder whose description names it, oldest version first:
    // the last one is the link. The others stand behind it, so that a removed or
    // unreadable description leaves the model to the one that is still there. Kept in
    // that order as they come and go, so that a model many files claim costs the
    // logarithm of their number per file filed or dropped; two paths of one folder's
    // name, which the order holds equal, stand in the order they were filed.
    QMap<quint16, std::multiset<QString, GdtfFolderOrder::OlderFolder>> m_links;
    // Folder -> the device models whose folders in m_links hold it.
    QHash<QString, QSet<quint16>> m_linkedModels;
    // Mode descriptions, thumbnails and mode labels by device model, by the converted
    // folder each came from: what a folder gave goes with it.
    GdtfViewMaps m_viewMaps;
    QMap<QString, QString> m_unpackRefused;  // archive file name -> reason
    // Converted folder name -> its archives in m_unpackRefused: an unload takes its
    // folder's along without looking at every archive named.
    QHash<QString, QSet<QString>> m_unpackRefusedOf;
    QMap<QString, QString> m_readRefused;    // converted folder name -> reason
    QMap<QString, QString> m_partlyRead;     // converted folder name -> what was left out
    // Per imported folder, its archives named in m_unpackRefused: named only as long as
    // the folder still holds them.
    QHash<QString, QSet<QString>> m_importRefused;

    Library m_library;
    // Converted folder name -> the names m_library lists it under: a folder named
    // otherwise than "Maker@Fixture@Revision" is listed by its description, which may
    // name it otherwise when it is read again, and is gone when it is unloaded.
    QHash<QString, FolderNames> m_listedAs;
    Library m_filtered;
    bool m_filterActive = false;
    QString m_searchText;  // the search in force, rerun when the library changes

    QStringList m_fixtureList;
    QStringList m_seriesList;
    QStringList m_versionList;
    int m_fixtureIndex = 0;
    int m_seriesIndex = 0;
    int m_versionIndex = 0;
    QString m_selectedRange;
    QString m_selectedFixture;
    QString m_selectedFileVersion;
    QString m_selectedTopImage;
    QString m_selectedBotImage;
    QStringList m_fwTopImage;
    int m_filesCount = 0;
    // The refresh after views and unloads, queued and not yet run; it waits for the
    // views asked for and not yet applied, the last of which refreshes for them all.
    bool m_refreshQueued = false;
    int m_viewsAsked = 0;
    bool m_refreshView = false;
    bool m_refreshRelink = false;
    // refusedFilesChanged, partlyReadFilesChanged queued and not yet emitted.
    bool m_refusedAnnounceQueued = false;
    bool m_partlyReadAnnounceQueued = false;
};
