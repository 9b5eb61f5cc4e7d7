#include "library/ParseXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstdio>

#include "utility/FileLoader.h"
#include "utility/FileUrl.h"
#include "utility/LibraryPaths.h"
#include "LogMacros.h"

namespace ParseXMLDetail {
// A name that becomes a folder of the library and a part of an index entry.
bool isEntryName(const QString &name)
{
    return LibraryPaths::isPlainName(name) && !name.contains(QLatin1Char('|')) && !name.contains(QLatin1Char('\n'))
        && !name.contains(QLatin1Char('\r'));
}

// One of the three names of a package being created: a key joins them with "_" and is
// split back at "_", so a name holding "_" would be found as another package or never.
bool isKeyName(const QString &name)
{
    return isEntryName(name) && !name.contains(QLatin1Char('_'));
}

// A field of an index entry: no separator, no line break.
bool isEntryField(const QString &text)
{
    return !text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

void appendFiles(QDomDocument &doc, QDomElement &root, const char *tag, const QStringList &names)
{
    for (const QString &name : names) {
        QDomElement element = doc.createElement(QString::fromLatin1(tag));
        element.setAttribute(QStringLiteral("Name"), name);
        root.appendChild(element);
    }
}

QStringList prefixed(const QStringList &ids, bool upper)
{
    QStringList out;
    for (const QString &id : ids)
        out << QStringLiteral("0x") + (upper ? id.toUpper() : id);
    return out;
}
} // namespace ParseXMLDetail

ParseXML::ParseXML(QObject *parent) : QObject(parent) {}

// ---- attribute lookups --------------------------------------------------------------

QVariant ParseXML::getAttributeValueInsideXMLFile(const QString &tag, const QString &attributes, QString &xmlF)
{
    QFile file(xmlF);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_INFO(Q_FUNC_INFO, " -> Failed to load the xmlfile for reading.", xmlF, file.errorString());
        return QVariant();
    }
    if (file.size() > MaxDescriptorBytes) {
        LOG_INFO(Q_FUNC_INFO, " -> Failed to load the xmlfile for reading.", xmlF, "file too large");
        return QVariant();
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == tag) {
            const QString value = reader.attributes().value(attributes).toString();
            if (!value.isEmpty())
                return QVariant(value);
        }
    }
    if (reader.hasError())
        LOG_INFO(Q_FUNC_INFO, " -> Failed to parse XML:", reader.errorString());
    return QVariant();
}

QVariantList ParseXML::getAttributeValueListInsideXMLFile(const QString &tag, const QString &attributes,
                                                          QString &xmlF)
{
    QVariantList values;
    QFile file(xmlF);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_WARN(Q_FUNC_INFO, " -> Failed to open XML file.", xmlF);
        return values;
    }
    if (file.size() > MaxDescriptorBytes) {
        LOG_WARN(Q_FUNC_INFO, " -> Failed to open XML file.", xmlF, "file too large");
        return values;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == tag) {
            const QString value = reader.attributes().value(attributes).toString();
            if (!value.isEmpty())
                values.append(value);
        }
    }
    if (reader.hasError())
        LOG_WARN(Q_FUNC_INFO, " -> Failed to parse XML:", reader.errorString());
    return values;
}

// ---- writing ----------------------------------------------------------------------------

QDomDocument ParseXML::firmwareDescriptor(const FirmwareDescription &d)
{
    using namespace ParseXMLDetail;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement details = doc.createElement(QStringLiteral("FirmwareDetails"));
    details.setAttribute(QStringLiteral("Series"), d.series);
    details.setAttribute(QStringLiteral("Fixture"), d.fixture);
    details.setAttribute(QStringLiteral("Version"), d.version);
    details.setAttribute(QStringLiteral("BootMode"), d.bootMode);
    details.setAttribute(QStringLiteral("Manufacturer"), d.manufacturer);
    const bool rdm = d.manufacturer == QLatin1String("Tovrek RDM");
    if (rdm) {
        details.setAttribute(QStringLiteral("UpdateViaDMX"), d.viaDMX ? QStringLiteral("true") : QStringLiteral("false"));
        details.setAttribute(QStringLiteral("UpdateViaNetwork"),
                             d.viaNetwork ? QStringLiteral("true") : QStringLiteral("false"));
    }
    details.setAttribute(QStringLiteral("DeviceModelID"), prefixed(d.deviceModelIDs, false).join(QLatin1Char(',')));
    if (rdm)
        details.setAttribute(QStringLiteral("BootLoaderDeviceModelID"), QStringLiteral("0x") + d.bootLoaderDeviceModelID);
    root.appendChild(details);
    appendFiles(doc, root, "FirmwareFile", d.firmwareFiles);
    appendFiles(doc, root, "BankFile", d.bankFiles);
    appendFiles(doc, root, "K7FWFile", d.k7Files);
    appendFiles(doc, root, "SupportFile", d.supportFiles);
    return doc;
}

QDomDocument ParseXML::partsFinderDescriptor(const PartsFinderDescription &d)
{
    using namespace ParseXMLDetail;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement details = doc.createElement(QStringLiteral("PartsFinderDetails"));
    details.setAttribute(QStringLiteral("Range"), d.range);
    details.setAttribute(QStringLiteral("Fixture"), d.product);
    details.setAttribute(QStringLiteral("Component"), d.component);
    details.setAttribute(QStringLiteral("AuthorInfo"), d.authorInfo);
    details.setAttribute(QStringLiteral("DeviceModelID"), prefixed(d.deviceModelIDs, true).join(QLatin1Char(',')));
    root.appendChild(details);
    appendFiles(doc, root, "PartsFinderFile", d.payloadFiles);
    appendFiles(doc, root, "SupportFile", d.supportFiles);
    return doc;
}

QByteArray ParseXML::descriptorText(const QDomDocument &doc)
{
    return doc.toString(1).toUtf8();
}

bool ParseXML::writeXmlFile(const QDomDocument &doc)
{
    const QString target = LibraryPaths::dataFolder() + QStringLiteral("/Files/") + m_packageName + QStringLiteral(".xml");
    if (!LibraryPaths::isPlainName(m_packageName + QStringLiteral(".xml"))
        || !FileLoader::writeBufToFile(target, descriptorText(doc))) {
        LOG_INFO("Open the file for writing failed", target);
        return false;
    }
    LOG_INFO("Writing is done");
    return true;
}

// ---- reading -----------------------------------------------------------------------------

bool ParseXML::loadDescriptor(const QString &path, QDomDocument &doc, const char *operation) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_INFO(QString::fromLatin1(operation) + QStringLiteral(" Failed to open the file for reading. "), path);
        return false;
    }
    if (file.size() > MaxDescriptorBytes) {
        LOG_INFO("Failed to load the file for reading.", path, "file too large");
        return false;
    }
    const QByteArray bytes = file.read(MaxDescriptorBytes + 1);
    if (bytes.size() > MaxDescriptorBytes || !doc.setContent(bytes)) {
        LOG_INFO("Failed to load the file for reading.", path);
        return false;
    }
    return true;
}

void ParseXML::retrievElements(const QDomElement &element, const QString &tag, const QString &attribute)
{
    const QDomNodeList nodes = element.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) {
        const QString value = nodes.at(i).toElement().attribute(attribute);
        LOG_INFO(tag, attribute, value);
        if (attribute == QLatin1String("Series"))
            m_series = value;
        else if (attribute == QLatin1String("Fixture"))
            m_fixture = value;
        else if (attribute == QLatin1String("Version"))
            m_version = value;
        else if (attribute == QLatin1String("BootMode"))
            m_bootMode = value;
        else if (attribute == QLatin1String("DeviceModelID"))
            m_deviceModelID = value;
        else if (attribute == QLatin1String("BootLoaderDeviceModelID"))
            m_bootLoaderDeviceModelID = value;
        else if (attribute == QLatin1String("Manufacturer"))
            m_manufacturer = value;
        else if (attribute == QLatin1String("Name") && tag == QLatin1String("BankFile"))
            m_bankFileFlag = value.isEmpty() ? 0 : 1;
        else if (attribute == QLatin1String("Name") && tag == QLatin1String("K7FWFile"))
            m_k7FileFlag = value.isEmpty() ? 0 : 1;
        else if (attribute == QLatin1String("UpdateViaDMX"))
            m_viaDMX = value == QLatin1String("true");
        else if (attribute == QLatin1String("UpdateViaNetwork"))
            m_viaNetwork = value == QLatin1String("true");
    }
}

bool ParseXML::readXML(const QString &path)
{
    using namespace ParseXMLDetail;
    QDomDocument doc;
    if (!loadDescriptor(path, doc, "readXML"))
        return false;
    const QDomElement top = doc.firstChildElement();
    // The texts of an earlier read never stand in for this one.
    m_series.clear();
    m_fixture.clear();
    m_version.clear();
    m_bootMode.clear();
    m_deviceModelID.clear();
    m_bootLoaderDeviceModelID.clear();
    m_manufacturer.clear();
    m_viaDMX = m_viaNetwork = false;
    if (top.elementsByTagName(QStringLiteral("FirmwareDetails")).isEmpty()) {
        LOG_WARN("Refused firmware descriptor without FirmwareDetails:", path);
        return false;
    }
    for (const char *attribute :
         {"Series", "Fixture", "Version", "BootMode", "DeviceModelID", "BootLoaderDeviceModelID", "Manufacturer"})
        retrievElements(top, QStringLiteral("FirmwareDetails"), QString::fromLatin1(attribute));
    retrievElements(top, QStringLiteral("FirmwareFile"), QStringLiteral("Name"));
    retrievElements(top, QStringLiteral("SupportFile"), QStringLiteral("Name"));
    m_bankFileFlag = 100;
    retrievElements(top, QStringLiteral("BankFile"), QStringLiteral("Name"));
    if (m_bankFileFlag == 100)
        m_bankFileFlag = 0;
    m_k7FileFlag = 100;
    retrievElements(top, QStringLiteral("K7FWFile"), QStringLiteral("Name"));
    if (m_k7FileFlag == 100)
        m_k7FileFlag = 0;
    if (m_manufacturer == QLatin1String("File Only")) {
        m_viaDMX = m_viaNetwork = false;
    } else if (m_manufacturer == QLatin1String("Tovrek RDM")) {
        retrievElements(top, QStringLiteral("FirmwareDetails"), QStringLiteral("UpdateViaDMX"));
        retrievElements(top, QStringLiteral("FirmwareDetails"), QStringLiteral("UpdateViaNetwork"));
    } else {
        m_viaDMX = true;
        m_viaNetwork = false;
    }

    FwToken token;
    token.series = m_series;
    token.fixture = m_fixture;
    token.version = m_version;
    token.path = QLatin1Char('/') + m_series + QLatin1Char('/') + m_fixture + QLatin1Char('/') + m_version;
    token.key = m_series + QLatin1Char('_') + m_fixture + QLatin1Char('_') + m_version + QStringLiteral(".TovrekFirmware");
    bool ok = false;
    token.bootMode = m_bootMode.toUInt(&ok, 10);
    if (!ok)
        token.bootMode = 0;
    token.manufacturer = m_manufacturer;
    token.fileSource = Enums::LOCAL;
    token.hasBankFile = quint32(m_bankFileFlag);
    token.hasK7FWFile = quint32(m_k7FileFlag);
    token.deviceModelID = m_deviceModelID;
    token.viaDMX = m_viaDMX;
    token.viaNetwork = m_viaNetwork;

    if (!isEntryName(m_series) || !isEntryName(m_fixture) || !isEntryName(m_version)
        || !isEntryField(m_manufacturer) || !isEntryField(m_deviceModelID)) {
        LOG_WARN("Refused firmware descriptor with unsafe names or fields:", path);
        return false;
    }
    if (!m_expectedPackageFile.isEmpty() && token.key != m_expectedPackageFile) {
        LOG_WARN("Refused firmware descriptor of another package:", token.key, m_expectedPackageFile);
        return false;
    }
    emit addEntries(token.key, token);
    return true;
}

void ParseXML::retrievElementsOfPF(const QDomElement &element, const QString &tag, const QString &attribute)
{
    const QDomNodeList nodes = element.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) {
        const QString value = nodes.at(i).toElement().attribute(attribute);
        LOG_INFO(tag, attribute, value);
        if (attribute == QLatin1String("Range"))
            m_range = value;
        else if (attribute == QLatin1String("Fixture"))
            m_product = value;
        else if (attribute == QLatin1String("Component"))
            m_component = value;
        else if (attribute == QLatin1String("DeviceModelID"))
            m_pfDeviceModelID = value;
        else if (attribute == QLatin1String("AuthorInfo"))
            m_author = value;
        else if (attribute == QLatin1String("Name")) {
            m_lastPfFileName = value;
            const QString fileName = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
            const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
            m_payloadType = dot >= 0 ? fileName.mid(dot + 1).toUpper() : QString();
            m_pfPath = value.left(value.lastIndexOf(QLatin1Char('/')));
            m_pfKey = m_pfPath.mid(1).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".TovrekPartsFinder");
        }
    }
}

bool ParseXML::readXMLofPF(const QString &path)
{
    using namespace ParseXMLDetail;
    QDomDocument doc;
    if (!loadDescriptor(path, doc, "readXML"))
        return false;
    const QDomElement top = doc.firstChildElement();
    for (QString *text : {&m_range, &m_product, &m_component, &m_payloadType, &m_pfKey, &m_pfPath, &m_author,
                          &m_pfDeviceModelID, &m_lastPfFileName})
        text->clear();
    for (const char *attribute : {"Range", "Fixture", "Component", "DeviceModelID", "AuthorInfo"})
        retrievElementsOfPF(top, QStringLiteral("PartsFinderDetails"), QString::fromLatin1(attribute));
    retrievElementsOfPF(top, QStringLiteral("PartsFinderFile"), QStringLiteral("Name"));

    PfToken token;
    token.key = m_pfKey;
    token.path = m_pfPath;
    token.authorAndComment = m_author;
    token.deviceModelIDs = m_pfDeviceModelID;
    token.range = m_range;
    token.product = m_product;
    token.component = m_component;
    token.payloadType = m_payloadType;
    token.fileSource = Enums::LOCAL;

    const QString expectedPath = QLatin1Char('/') + m_range + QLatin1Char('/') + m_product + QLatin1Char('/') + m_component;
    if (!isEntryName(m_range) || !isEntryName(m_product) || !isEntryName(m_component) || !isEntryField(m_author)
        || !isEntryField(m_pfDeviceModelID) || !isEntryField(m_payloadType) || m_pfPath != expectedPath) {
        LOG_WARN("Refused parts-finder descriptor with unsafe names, fields or payload path:", path);
        return false;
    }
    if (!m_expectedPackageFile.isEmpty() && token.key != m_expectedPackageFile) {
        LOG_WARN("Refused parts-finder descriptor of another package:", token.key, m_expectedPackageFile);
        return false;
    }
    emit addPfEntries(token.key, token);
    return true;
}

// ---- file lists -----------------------------------------------------------------------------

QStringList ParseXML::fileList(const QString &path, const QString &tag, const char *operation)
{
    const QString folder = QFileInfo(path).absolutePath();
    m_libraryRoot = QDir::cleanPath(folder + QStringLiteral("/../../.."));
    QStringList files;
    QDomDocument doc;
    if (!loadDescriptor(path, doc, operation))
        return files;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QDomNodeList nodes = doc.firstChildElement().elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i) {
        const QString name = nodes.at(i).toElement().attribute(QStringLiteral("Name"));
        // A listed file must lie in the descriptor's own folder: "/" + the three
        // names of that folder + "/" + a plain file name.
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        const QString resolved =
            slash > 0 ? LibraryPaths::resolve(m_libraryRoot, name.left(slash), 3, name.mid(slash + 1)) : QString();
        if (resolved.isEmpty() || QFileInfo(resolved).path() != canonicalFolder) {
            LOG_WARN("Dropped a listed file outside the package's folder:", name);
            continue;
        }
        files.append(m_libraryRoot + name);
    }
    return files;
}

QStringList ParseXML::extractFwFiles(const QString &path)
{
    return fileList(path, QStringLiteral("FirmwareFile"), "extractFwFiles");
}

QStringList ParseXML::extractBankFiles(const QString &path)
{
    return fileList(path, QStringLiteral("BankFile"), "extractBankFiles");
}

QStringList ParseXML::extractK7FWFiles(const QString &path)
{
    return fileList(path, QStringLiteral("K7FWFile"), "extractK7FWFiles");
}

QStringList ParseXML::extractReadMeFiles(const QString &path)
{
    return fileList(path, QStringLiteral("SupportFile"), "extractReadMeFiles");
}

// ---- import -----------------------------------------------------------------------------------

bool ParseXML::importFile(const QString &packagePath, bool isPfFileImported)
{
    LOG_INFO(Q_FUNC_INFO, packagePath, isPfFileImported);
    const QString importFolder = LibraryPaths::dataFolder() + QStringLiteral("/Uncompress/");
    QDir(importFolder).removeRecursively();
    QDir().mkpath(importFolder);
    if (!m_compressor.unpackFileToFolder(packagePath, importFolder)) {
        QDir(importFolder).removeRecursively();
        return false;
    }
    const QString fileName = packagePath.mid(packagePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot >= 0 ? fileName.left(dot) : fileName;
    const QString descriptor = importFolder + baseName + QStringLiteral(".xml");
    m_expectedPackageFile = fileName;
    const bool read = isPfFileImported ? readXMLofPF(descriptor) : readXML(descriptor);
    m_expectedPackageFile.clear();
    // The work folder holds nothing the library needs once the package was read.
    QDir(importFolder).removeRecursively();
    return read;
}

// ---- creation ------------------------------------------------------------------------------------

bool ParseXML::copyPicked(const QString &pathList, const QString &entryPath, const QString &workFolder,
                          QStringList &names, QStringList &taken)
{
    if (pathList.isEmpty())
        return true;
    for (const QString &picked : pathList.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        const QString local = FileUrl::toLocalPath(picked);
        const QString fileName = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
        if (!ParseXMLDetail::isEntryName(fileName) || taken.contains(fileName)) {
            LOG_WARN("Copy Failed ", picked, "the file name is empty, unsafe or taken twice");
            return false;
        }
        if (!QFile::copy(local, workFolder + QLatin1Char('/') + fileName)) {
            LOG_WARN("Copy Failed ", local);
            return false;
        }
        taken.append(fileName);
        names.append(entryPath + QLatin1Char('/') + fileName);
    }
    return true;
}

bool ParseXML::packInto(const QDomDocument &doc, const QString &workFolder, const QString &packageFolder,
                        const QString &packageFile)
{
    if (!writeXmlFile(doc))
        return false;
    if (!QDir().mkpath(packageFolder))
        return false;
    const QString target = packageFolder + QLatin1Char('/') + packageFile;
    const QString partial = target + QStringLiteral(".part");
    if (!m_compressor.packFolderToFile(workFolder, partial)) {
        QFile::remove(partial);
        return false;
    }
    // rename(2) replaces the old package in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    m_packagePath = target;
    return true;
}

QString ParseXML::createXMLAndCompressFile(const QString &series, const QString &fixture, const QString &version,
                                           const QString &firmware, const QString &bootMode,
                                           const QString &manufacturer, const QString &supportingFiles,
                                           const QString &bankFiles, const QString &k7fwFiles,
                                           const QStringList &deviceModelID, const QString &bootDeviceModelID,
                                           bool isUpdatableViaDMX, bool isUpdatableViaNetwork)
{
    using namespace ParseXMLDetail;
    LOG_INFO(Q_FUNC_INFO, series, fixture, version, manufacturer);
    if (!isKeyName(series) || !isKeyName(fixture) || !isKeyName(version) || !isEntryField(manufacturer)
        || !isEntryField(bootMode) || !isEntryField(deviceModelID.join(QLatin1Char(',')))) {
        LOG_WARN("Refused package names or fields:", series, fixture, version);
        return QString();
    }
    FirmwareDescription d;
    d.series = series;
    d.fixture = fixture;
    d.version = version;
    d.bootMode = bootMode;
    d.manufacturer = manufacturer;
    d.deviceModelIDs = deviceModelID;
    d.bootLoaderDeviceModelID = bootDeviceModelID;
    d.viaDMX = isUpdatableViaDMX;
    d.viaNetwork = isUpdatableViaNetwork;
    m_packageName = series + QLatin1Char('_') + fixture + QLatin1Char('_') + version;
    const QString entryPath = QLatin1Char('/') + series + QLatin1Char('/') + fixture + QLatin1Char('/') + version;
    const QString work = LibraryPaths::dataFolder() + QStringLiteral("/Files");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList taken;
    const bool ok = copyPicked(firmware, entryPath, work, d.firmwareFiles, taken)
        && copyPicked(bankFiles, entryPath, work, d.bankFiles, taken)
        && copyPicked(k7fwFiles, entryPath, work, d.k7Files, taken)
        && copyPicked(supportingFiles, entryPath, work, d.supportFiles, taken)
        && packInto(firmwareDescriptor(d), work,
                    LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + entryPath,
                    m_packageName + QStringLiteral(".TovrekFirmware"));
    QDir(work).removeRecursively();
    return ok ? m_packageName + QStringLiteral(".TovrekFirmware") : QString();
}

QString ParseXML::partsFinder_createXMLAndCompressPackage(const QString &range, const QString &fixture,
                                                          const QString &component, const QStringList &deviceModelID,
                                                          const QString &releaseNotePaths,
                                                          const QString &payloadPaths,
                                                          const QString &authorAndComment)
{
    using namespace ParseXMLDetail;
    LOG_INFO(Q_FUNC_INFO, range, fixture, component);
    if (!isKeyName(range) || !isKeyName(fixture) || !isKeyName(component) || !isEntryField(authorAndComment)
        || !isEntryField(deviceModelID.join(QLatin1Char(',')))) {
        LOG_WARN("Refused package names or fields:", range, fixture, component);
        return QString();
    }
    PartsFinderDescription d;
    d.range = range;
    d.product = fixture;
    d.component = component;
    d.authorInfo = authorAndComment;
    d.deviceModelIDs = deviceModelID;
    m_packageName = range + QLatin1Char('_') + fixture + QLatin1Char('_') + component;
    const QString entryPath = QLatin1Char('/') + range + QLatin1Char('/') + fixture + QLatin1Char('/') + component;
    const QString work = LibraryPaths::dataFolder() + QStringLiteral("/Files");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList taken;
    bool ok = copyPicked(payloadPaths, entryPath, work, d.payloadFiles, taken);
    LOG_INFO(ok ? "PartsFinder Payload Copy Done" : "PartsFinder Payload Copy Failed ");
    ok = ok && copyPicked(releaseNotePaths, entryPath, work, d.supportFiles, taken);
    ok = ok && packInto(partsFinderDescriptor(d), work,
                        LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + entryPath,
                        m_packageName + QStringLiteral(".TovrekPartsFinder"));
    QDir(work).removeRecursively();
    if (!ok) {
        LOG_ERROR("Package compression failed -->", m_packageName);
        return QString();
    }
    LOG_INFO("Package compression success -->", m_packageName);
    return m_packageName + QStringLiteral(".TovrekPartsFinder");
}
