#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "utility/FolderCompressor.h"
#include "library/FwToken.h"
#include "library/ParseXML.h"
#include "library/PfToken.h"
#include "library/UnpackedPackages.h"

// Imports package files the user picks into the local "Package" libraries and unpacks
// library packages beside themselves for the firmware update and the parts finder.
// Owned by the main controller and by the parts finder controller, on the GUI thread.
// An import through an object runs synchronously: reader -> copy into the library ->
// addEntries. The controllers read and place a pick on a worker instead (place()),
// with an object made there, and write its entry and settle it on the GUI thread.
class ImportFileFromLocal : public QObject
{
    Q_OBJECT
public:
    explicit ImportFileFromLocal(QObject *parent = nullptr);

    // What reading and placing one picked package did, before its entry is written.
    struct Placement
    {
        // Read and in place: its entry (key with the entry of its kind) is ready.
        bool placed = false;
        QString key;
        FwToken firmware;
        PfToken partsFinder;
        // The package file put in place and its library folder; empty when none was.
        QString newlyPlaced;
        QString newlyPlacedRoot;
        // Where the package it replaced waits until it is settled; empty when none.
        QString setAside;
    };
    // Reads the picked package and puts it in place in its library, on the calling
    // thread, with an importer of its own (a reader keeps the results of its last
    // operation: a worker never shares its owner's). Emits nothing; the caller writes
    // the entry and then settles the placement with keepPlaced or withdrawPlaced.
    static Placement place(const QString &filePath, bool partsFinder);
    static void keepPlaced(Placement &placement);
    static void withdrawPlaced(Placement &placement);

public slots:
    // True only when the package was read and is in place in the library (its
    // entry went out).
    bool importLocalFile(const QString &filePath);
    bool importLocalPfFile(const QString &filePath);
    // Each unpacks the package into destPath (its own folder) and lists the files of
    // that kind; empty when the package cannot be unpacked, and empty when its
    // descriptor is missing or refused, which then takes back what the unpacking made.
    QStringList extractFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractBankFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractK7FWFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractReadMeFiles(const QString &sourceFile, const QString &destPath);
    // As extractReadMeFiles; `refusal` is set to why the package could not be read, and
    // left empty when it was read (with or without notes).
    QStringList readReadMeFiles(const QString &sourceFile, const QString &destPath, QString *refusal);
    // What the release notes area shows for a package that could not be read.
    static QString unreadableNotes(const QString &refusal)
    {
        return QStringLiteral("The package could not be read: ") + refusal;
    }
    // Unpacks the package beside itself; its descriptor there afterwards is its own
    // (UnpackedPackages).
    bool decompressFolder(const QString &sourceFile, const QString &destPath);
    // As extractFiles, but none, rather than an empty list, when the package cannot be
    // unpacked or its descriptor is missing or refused: a package that cannot be read
    // is told apart from one that lists no firmware file.
    std::optional<QStringList> extractFirmwareFiles(const QString &sourceFile, const QString &destPath);
    // Unpacks the package into destPath (its own folder) and reads its descriptor once
    // for an upload; empty when the package cannot be unpacked or its descriptor is
    // refused, and then the files and folders the unpacking made are removed again.
    std::optional<ParseXML::FirmwarePackage> extractFirmwarePackage(const QString &sourceFile,
                                                                    const QString &destPath);
    void createFolderOnLocalImport(const QString &key, const FwToken &value);
    void createFolderOnLocalImportOfPF(const QString &key, const PfToken &value);
    // Every import that placed a package is settled by one of these two once its entry
    // was or was not written. An import that replaces a package keeps the old file
    // beside it under another name until then, and holds its place meanwhile; what a
    // process that ended in between left is settled by the library's first load (see
    // ReplacedPackages).
    // Its entry was written: the package it replaced is let go.
    void keepPlaced() { keepPlaced(m_placement); }
    // Its entry could not be written, so it is no import: the package it put in place
    // is taken back out and the one it replaced, if any, is put back byte for byte.
    void withdrawPlaced() { withdrawPlaced(m_placement); }

signals:
    // The imported package is in place in the library and its entry is ready.
    void addEntries(QString key, FwToken value);
    void addEntries(QString key, PfToken value);

private:
    // Copies the picked package into the library folder of its entry; false when it
    // is not there afterwards. The same file or the same bytes are kept; another file
    // of that name is replaced whole.
    bool placePackage(const QString &packagePath, const QString &root, const QString &entryPath, const QString &key);
    bool importPicked(const QString &filePath, bool partsFinder);
    // Unpacks the package into destPath; the path of its descriptor there, or empty when
    // it does not unpack. `made`: what the unpacking made there (see FolderCompressor).
    // A descriptor an earlier unpacking of another file left is removed first, so one
    // that is there afterwards is this package's; `before`: the package file as it was
    // before. A failed unpacking forgets the package (UnpackedPackages).
    QString unpackedDescriptor(const QString &sourceFile, const QString &destPath, QStringList *made = nullptr,
                               UnpackedPackages::Stamp *before = nullptr);
    // Unpacks the package and lists the files its descriptor names under tag; a
    // descriptor that is missing or refused lists none and takes back what the
    // unpacking made.
    QStringList extract(const QString &sourceFile, const QString &destPath, const QString &tag,
                        QString *refusal = nullptr);
    // Removes the files and folders an unpacking made (folders after what is in them).
    static void takeBack(const QString &sourceFile, const QStringList &made);

    FolderCompressor m_compressor;
    ParseXML m_reader;
    QString m_fwPackagePath;
    QString m_pfPackagePath;
    // What the last import placed, until it is settled.
    Placement m_placement;
};
