#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "utility/FolderCompressor.h"
#include "library/FwToken.h"
#include "library/ParseXML.h"
#include "library/PfToken.h"

// Imports package files the user picks into the local "Package" libraries and unpacks
// library packages beside themselves for the firmware update and the parts finder.
// Owned by the main controller and by the parts finder controller; GUI thread only.
// An import runs synchronously: reader -> copy into the library -> addEntries.
class ImportFileFromLocal : public QObject
{
    Q_OBJECT
public:
    explicit ImportFileFromLocal(QObject *parent = nullptr);

public slots:
    // True only when the package was read and is in place in the library (its
    // entry went out).
    bool importLocalFile(const QString &filePath);
    bool importLocalPfFile(const QString &filePath);
    // Each unpacks the package into destPath (its own folder) and lists the files of
    // that kind; empty when the package cannot be unpacked.
    QStringList extractFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractBankFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractK7FWFiles(const QString &sourceFile, const QString &destPath);
    QStringList extractReadMeFiles(const QString &sourceFile, const QString &destPath);
    bool decompressFolder(const QString &sourceFile, const QString &destPath);
    // Unpacks the package into destPath (its own folder) and reads its descriptor once
    // for an upload; empty when the package cannot be unpacked or its descriptor is
    // refused.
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
    void keepPlaced();
    // Its entry could not be written, so it is no import: the package it put in place
    // is taken back out and the one it replaced, if any, is put back byte for byte.
    void withdrawPlaced();

signals:
    // The imported package is in place in the library and its entry is ready.
    void addEntries(QString key, FwToken value);
    void addEntries(QString key, PfToken value);

private:
    // Copies the picked package into the library folder of its entry; false when it
    // is not there afterwards. The same file or the same bytes are kept; another file
    // of that name is replaced whole.
    bool placePackage(const QString &packagePath, const QString &root, const QString &entryPath, const QString &key);
    // Unpacks the package into destPath; the path of its descriptor there, or empty when
    // it does not unpack.
    QString unpackedDescriptor(const QString &sourceFile, const QString &destPath);
    QStringList extract(const QString &sourceFile, const QString &destPath,
                        QStringList (ParseXML::*list)(const QString &));

    FolderCompressor m_compressor;
    ParseXML m_reader;
    QString m_fwPackagePath;
    QString m_pfPackagePath;
    bool m_placed = false;
    // The package file the last import put in place, and its library folder; empty
    // when it put none.
    QString m_newlyPlaced;
    QString m_newlyPlacedRoot;
    // Where the package file the last import replaced waits until the import is
    // settled; empty when the import replaced none.
    QString m_setAside;
};
