#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

#include "utility/FolderCompressor.h"
#include "utility/LibraryPaths.h"
#include "library/FwToken.h"
#include "library/PfToken.h"

class DescriptorElements;

// Reads and writes the package descriptor XML of firmware and parts-finder packages,
// and imports a package by unpacking it and reading its descriptor. Start-up keeps one
// process-wide instance for the QML pages ("XMLParse"); importers make their own.
// Instances share nothing; an instance keeps the results of its last operation, so
// it runs one operation at a time (GUI thread).
//
// Descriptors come from package files of unknown origin: they are read with a size
// cap, a document type declaration (whose entities could expand a small file into
// gigabytes) is refused, names that would leave the library or shift an index entry
// are refused, and a listed file is only given out when it lies in the descriptor's
// own folder.
class ParseXML : public QObject
{
    Q_OBJECT
public:
    explicit ParseXML(QObject *parent = nullptr);

    // Descriptors above this size are not parsed.
    static constexpr qint64 MaxDescriptorBytes = 1024 * 1024;

    // The two attribute lookups use no instance.
    // The first non-empty value of the attribute on an element named tag, read with a
    // stream reader; an invalid value when there is none or the file cannot be read.
    static QVariant getAttributeValueInsideXMLFile(const QString &tag, const QString &attributes, QString &xmlF);
    // Every non-empty value of the attribute on elements named tag, in document order.
    static QVariantList getAttributeValueListInsideXMLFile(const QString &tag, const QString &attributes,
                                                           QString &xmlF);

    // The descriptor documents; the file lists hold "Name" values.
    struct FirmwareDescription
    {
        QString series, fixture, version, bootMode, manufacturer, bootLoaderDeviceModelID;
        QStringList deviceModelIDs;  // hexadecimal, without "0x"
        bool viaDMX = false;
        bool viaNetwork = false;
        QStringList firmwareFiles, bankFiles, k7Files, supportFiles;
    };
    struct PartsFinderDescription
    {
        QString range, product, component, authorInfo;
        QStringList deviceModelIDs;
        QStringList payloadFiles, supportFiles;
    };
    static QDomDocument firmwareDescriptor(const FirmwareDescription &description);
    static QDomDocument partsFinderDescriptor(const PartsFinderDescription &description);
    // The descriptor's text: UTF-8, no declaration, one blank per level.
    static QByteArray descriptorText(const QDomDocument &doc);

    // What a firmware upload takes from an unpacked package's descriptor, read once:
    // the details of its last "FirmwareDetails" element (texts as written) and its
    // firmware and bank files as the extractions give them (absolute paths of files
    // in the descriptor's own folder, in document order, each file once).
    struct FirmwarePackage
    {
        QString descriptorPath;
        QString fixture, version, deviceModelID, bootLoaderDeviceModelID;
        QStringList firmwareFiles, bankFiles;
    };
    // Empty when the descriptor is refused, with the same refusals (and log lines) as
    // the extractions: unreadable, too large, of a refused shape, or not well formed
    // anywhere in the file.
    std::optional<FirmwarePackage> readFirmwarePackage(const QString &path);

    // With a package file name set, readXML and readXMLofPF also refuse a descriptor
    // whose key differs from it (an import); empty: no such check.
    void setExpectedPackageFile(const QString &fileName) { m_expectedPackageFile = fileName; }
    // The package name of the package being created (the descriptor's base name).
    void setPackageName(const QString &name) { m_packageName = name; }
    // The read importFile makes, of a package file whose own name is fileName wherever
    // it lies now, unpacked into workFolder (emptied before and removed after).
    bool readPackage(const QString &packagePath, const QString &fileName, bool isPfFileImported,
                     const QString &workFolder);

    // The last firmware descriptor read.
    QString series() const { return m_series; }
    QString fixture() const { return m_fixture; }
    QString version() const { return m_version; }
    QString manufacturer() const { return m_manufacturer; }
    QString bootMode() const { return m_bootMode; }
    QString deviceModelID() const { return m_deviceModelID; }
    QString bootLoaderDeviceModelID() const { return m_bootLoaderDeviceModelID; }
    QString libraryRoot() const { return m_libraryRoot; }

public slots:
    bool readXML(const QString &path);
    bool readXMLofPF(const QString &path);
    QStringList extractFwFiles(const QString &path);
    QStringList extractBankFiles(const QString &path);
    QStringList extractK7FWFiles(const QString &path);
    QStringList extractReadMeFiles(const QString &path);
    // The files the descriptor at path lists under tag ("FirmwareFile", "BankFile",
    // "K7FWFile", "SupportFile"), as the four above; none, rather than an empty list,
    // when the descriptor is missing or refused: a package that cannot be read is told
    // apart from one that lists no such file.
    std::optional<QStringList> readFileList(const QString &path, const QString &tag);
    // Writes the descriptor of the package being created into the creation work
    // folder; false when it cannot be written.
    bool writeXmlFile(const QDomDocument &doc);
    // Unpacks the package into the import folder of its library (below the data
    // folder's "Uncompress") and reads its descriptor (named after the package file);
    // true when read, which has emitted the entry.
    bool importFile(const QString &packagePath, bool isPfFileImported = false);
    // Creation of a package from picked files (paths joined by ","; file URLs or
    // paths) in the local "Package" library. The package file's name, or the empty
    // text when a picked file is missing or cannot be copied, two share a name, a name
    // is unsafe, the descriptor cannot be written, the packing fails or the library's
    // index lists a package of that name; an earlier package of that name then stays
    // as it was.
    QString createXMLAndCompressFile(const QString &series, const QString &fixture, const QString &version,
                                     const QString &firmware, const QString &bootMode, const QString &manufacturer,
                                     const QString &supportingFiles, const QString &bankFiles,
                                     const QString &k7fwFiles, const QStringList &deviceModelID,
                                     const QString &bootDeviceModelID, bool isUpdatableViaDMX,
                                     bool isUpdatableViaNetwork);
    QString partsFinder_createXMLAndCompressPackage(const QString &range, const QString &fixture,
                                                    const QString &component, const QStringList &deviceModelID,
                                                    const QString &releaseNotePaths, const QString &payloadPaths,
                                                    const QString &authorAndComment);

signals:
    void addEntries(QString key, FwToken value);
    void addPfEntries(QString key, PfToken value);

private:
    // Reads the descriptor at path into elements, after the checks every reader makes.
    bool loadDescriptor(const QString &path, DescriptorElements &elements, const char *operation) const;
    void retrievElements(const DescriptorElements &elements, const QString &tag, const QString &attribute);
    void retrievElementsOfPF(const DescriptorElements &elements, const QString &tag, const QString &attribute);
    QStringList fileList(const QString &path, const QString &tag, const char *operation);
    std::optional<QStringList> readFileList(const QString &path, const QString &tag, const char *operation);
    // The "Name" values of tag that elements read, as absolute paths below the library
    // root of the descriptor at path, each name once in the order of its first mention;
    // a name of a file outside the descriptor's own folder is dropped (logged).
    QStringList listedFiles(const QString &path, const DescriptorElements &elements, const QString &tag);
    // Copies the picked files of one list into the work folder; their "Name" values
    // ("/" + entry path + "/" + file name) are appended to names. False on any failure.
    bool copyPicked(const QString &pathList, const QString &entryPath, const QString &workFolder,
                    QStringList &names, QStringList &taken);
    // Creates a package named after its three names (each a key name; fields must fit
    // an index entry) from a fresh work folder: copy puts the picked files there and
    // fills the description, then the descriptor is written and the folder packed into
    // the local library. The package file name, or the empty text on any failure; the
    // work folder is removed either way.
    using CopyPicked = std::function<bool(const QString &entryPath, const QString &workFolder, QStringList &taken)>;
    QString createPackage(const QStringList &names, const QStringList &fields, LibraryPaths::Library library,
                          const QString &suffix, const CopyPicked &copy,
                          const std::function<QDomDocument()> &descriptor);
    // Writes the descriptor and packs the work folder into the package, which is
    // replaced only when the packing succeeded.
    bool packInto(const QDomDocument &doc, const QString &workFolder, const QString &packageFolder,
                  const QString &packageFile);

    FolderCompressor m_compressor;
    QString m_packagePath;
    QString m_packageName;
    QString m_expectedPackageFile;
    qint32 m_bankFileFlag = 100;
    qint32 m_k7FileFlag = 100;
    QString m_series, m_fixture, m_version, m_bootMode, m_deviceModelID, m_bootLoaderDeviceModelID, m_manufacturer;
    QString m_libraryRoot;
    bool m_viaDMX = false;
    bool m_viaNetwork = false;
    QString m_range, m_product, m_component, m_payloadType, m_pfKey, m_pfPath, m_author, m_pfDeviceModelID;
    QString m_lastPfFileName;  // the last "PartsFinderFile" Name read
};
