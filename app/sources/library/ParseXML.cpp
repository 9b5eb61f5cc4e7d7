/*
 * Reads the XML descriptors inside firmware and parts-finder packages and creates new packages
 * with such descriptors. An import unpacks the package into a work folder, loads its descriptor,
 * fills members from the attributes, checks them, and only then emits the index entry. A creation
 * goes the other way: it checks names and index, copies the picked files into a work folder,
 * writes the descriptor beside them, packs all of it and renames the result into place. Members
 * carry state between these steps, so one object handles one read or creation at a time.
 */
#include "library/ParseXML.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

#include "utility/FileLoader.h"
#include "utility/FileUrl.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "utility/UntrustedXml.h"
#include "library/DescriptorElements.h"
#include "library/IndexEntryFields.h"
#include "library/LibraryIndexFacts.h"
#include "library/LibraryIndexFile.h"
#include "LogMacros.h"

namespace ParseXMLDetail {
// A name that becomes a folder of the library and a part of an index entry.
bool isEntryName(const QString &name)
{
    // Both checks are needed: the first is for its use as a folder name, the second for its place
    // among the fields of an index entry.
    return LibraryPaths::isPlainName(name) && IndexEntryFields::fit({&name});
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
    return IndexEntryFields::fit({&text});
}

// A descriptor: a root element holding the details element with its attributes in
// the order given, then one element per listed file, each list under its tag.
QDomDocument descriptorOf(const char *detailsTag, const QList<std::pair<const char *, QString>> &attributes,
                          const QList<std::pair<const char *, QStringList>> &fileLists)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement details = doc.createElement(QString::fromLatin1(detailsTag));
    // Every attribute given is written, even with an empty value; callers leave out an attribute
    // by not listing it.
    for (const auto &[name, value] : attributes)
        details.setAttribute(QString::fromLatin1(name), value);
    root.appendChild(details);
    for (const auto &[tag, names] : fileLists) {
        // An empty list adds no element, so a reader sees a package without bank files as one with
        // no BankFile elements at all.
        for (const QString &name : names) {
            QDomElement element = doc.createElement(QString::fromLatin1(tag));
            element.setAttribute(QStringLiteral("Name"), name);
            root.appendChild(element);
        }
    }
    return doc;
}

// Puts "0x" before each id and changes case only when asked: "1a2b" becomes "0x1A2B" with upper
// and "0x1a2b" without. The prefix itself stays in lower case, and an empty list stays empty.
QStringList prefixed(const QStringList &ids, bool upper)
{
    QStringList out;
    for (const QString &id : ids)
        out << QStringLiteral("0x") + (upper ? id.toUpper() : id);
    return out;
}

// Streams the descriptor at path and hands every non-empty value of attribute on an
// element named tag to take, until take returns false. A file that cannot be read or
// parsed is logged at `level` with `failure`.
template<typename Take>
void streamAttribute(const QString &path, const QString &tag, const QString &attribute, LoggerLevel::LogLevel level,
                     const char *failure, const char *function, Take take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZLOG_AT(level, function, failure, path, file.errorString());
        return;
    }
    // Size and shape are checked before the reader sees any of the file, so an oversized or
    // refused document costs no parsing.
    if (file.size() > ParseXML::MaxDescriptorBytes) {
        ZLOG_AT(level, function, failure, path, "file too large");
        return;
    }
    const QString shape = UntrustedXml::shapeRefusal(file);
    if (!shape.isEmpty()) {
        ZLOG_AT(level, function, failure, path, shape);
        return;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        UntrustedXml::readNext(reader);
        if (reader.isStartElement() && reader.name() == tag) {
            // A missing attribute reads as an empty string and is passed over just like an empty
            // one, so take sees only real values.
            const QString value = reader.attributes().value(attribute).toString();
            // Stopping here leaves the rest of the document unparsed, so an error further down
            // goes unnoticed by a caller that wants one value.
            if (!value.isEmpty() && !take(value))
                return;
        }
    }
    // Values handed over before the error stay with the caller; a document broken halfway gives
    // its first part and this log line.
    if (reader.hasError())
        ZLOG_AT(level, function, " -> Failed to parse XML:", reader.errorString());
}

// Reads attribute of every element named tag that elements read: into the text the
// table names for it, else through other. Each value read is logged.
template<typename Owner, typename Other>
void readAttribute(Owner *owner, const DescriptorElements &elements, const QString &tag, const QString &attribute,
                   std::initializer_list<std::pair<const char *, QString Owner::*>> texts, Other other)
{
    // Stays null when the table does not name the attribute. "Series" finds its member in the
    // firmware table, while "UpdateViaDMX" finds none and its values go to other.
    QString Owner::*text = nullptr;
    for (const auto &[name, member] : texts)
        if (attribute == QLatin1String(name))
            text = member;
    for (const QString &value : elements.values(tag, attribute)) {
        LOG_INFO(tag, attribute, value);
        // Each value overwrites the one before, so with several elements of the tag the last one
        // stands. With no value at all the member keeps what it held, which is why the readers
        // clear their members first.
        if (text)
            owner->*text = value;
        else
            other(value);
    }
}

// Whether a descriptor read may give its entry: its names and fields are safe and, for
// an import, it is the descriptor of the package file imported. A refusal is logged.
bool acceptsDescriptor(bool safe, const char *unsafeRefusal, const QString &path, const QString &key,
                       const QString &expected, const char *otherRefusal)
{
    if (!safe) {
        LOG_WARN(unsafeRefusal, path);
        return false;
    }
    // The expected name is set only while readPackage runs. A descriptor read directly has nothing
    // to be compared with, and its own key stands.
    if (expected.isEmpty() || key == expected)
        return true;
    // The names inside disagree with the file's name. Accepting them would write an entry whose
    // key is not the name of the file imported.
    LOG_WARN(otherRefusal, key, expected);
    return false;
}

// The entry path of a package: "/" + its three names.
QString entryPathOf(const QString &first, const QString &second, const QString &third)
{
    return QLatin1Char('/') + first + QLatin1Char('/') + second + QLatin1Char('/') + third;
}
} // namespace ParseXMLDetail

ParseXML::ParseXML(QObject *parent) : QObject(parent) {}

// ---- attribute lookups --------------------------------------------------------------

QVariant ParseXML::getAttributeValueInsideXMLFile(const QString &tag, const QString &attributes, QString &xmlF)
{
    // Gives the first non-empty value in document order, or an invalid QVariant when the file
    // cannot be read or holds no such value; the two cases differ only in the log.
    QVariant first;
    ParseXMLDetail::streamAttribute(xmlF, tag, attributes, LoggerLevel::Info,
                                    " -> Failed to load the xmlfile for reading.", Q_FUNC_INFO,
                                    [&](const QString &value) {
                                        first = value;
                                        // Ends the streaming after the first value.
                                        return false;
                                    });
    return first;
}

// Gives all non-empty values in document order. An empty list means none were found or the file
// could not be read, and after a parse error the list holds the values read up to there.
QVariantList ParseXML::getAttributeValueListInsideXMLFile(const QString &tag, const QString &attributes,
                                                          QString &xmlF)
{
    QVariantList values;
    ParseXMLDetail::streamAttribute(xmlF, tag, attributes, LoggerLevel::Warn, " -> Failed to open XML file.",
                                    Q_FUNC_INFO, [&](const QString &value) {
                                        values.append(value);
                                        return true;
                                    });
    return values;
}

// ---- writing ----------------------------------------------------------------------------

QDomDocument ParseXML::firmwareDescriptor(const FirmwareDescription &d)
{
    using namespace ParseXMLDetail;
    QList<std::pair<const char *, QString>> attributes{{"Series", d.series},
                                                       {"Fixture", d.fixture},
                                                       {"Version", d.version},
                                                       {"BootMode", d.bootMode},
                                                       {"Manufacturer", d.manufacturer}};
    // The two update flags and the boot loader's id are written for this manufacturer alone. For
    // the others readXML works the flags out from the manufacturer text, so a change here needs
    // its counterpart there.
    const bool rdm = d.manufacturer == QLatin1String("Tovrek RDM");
    if (rdm) {
        attributes.append({"UpdateViaDMX", d.viaDMX ? QStringLiteral("true") : QStringLiteral("false")});
        attributes.append({"UpdateViaNetwork", d.viaNetwork ? QStringLiteral("true") : QStringLiteral("false")});
    }
    // The ids share one attribute, separated by commas: "a1" and "b2" are written as "0xa1,0xb2".
    attributes.append({"DeviceModelID", prefixed(d.deviceModelIDs, false).join(QLatin1Char(','))});
    if (rdm)
        attributes.append({"BootLoaderDeviceModelID", QStringLiteral("0x") + d.bootLoaderDeviceModelID});
    return descriptorOf("FirmwareDetails", attributes,
                        {{"FirmwareFile", d.firmwareFiles},
                         {"BankFile", d.bankFiles},
                         {"K7FWFile", d.k7Files},
                         {"SupportFile", d.supportFiles}});
}

QDomDocument ParseXML::partsFinderDescriptor(const PartsFinderDescription &d)
{
    using namespace ParseXMLDetail;
    // The product is stored under the attribute name "Fixture", and retrievElementsOfPF reads it
    // back from there into m_product. The ids are put in upper case here, unlike those of a
    // firmware descriptor.
    return descriptorOf("PartsFinderDetails",
                        {{"Range", d.range},
                         {"Fixture", d.product},
                         {"Component", d.component},
                         {"AuthorInfo", d.authorInfo},
                         {"DeviceModelID", prefixed(d.deviceModelIDs, true).join(QLatin1Char(','))}},
                        {{"PartsFinderFile", d.payloadFiles}, {"SupportFile", d.supportFiles}});
}

QByteArray ParseXML::descriptorText(const QDomDocument &doc)
{
    // Indents by one space for each level.
    return doc.toString(1).toUtf8();
}

bool ParseXML::writeXmlFile(const QDomDocument &doc)
{
    // The folder is the one createPackage empties and fills, so the descriptor ends up packed with
    // the copied files. m_packageName must be set before; its ".xml" name is the one readPackage
    // looks for after unpacking.
    const QString target = LibraryPaths::dataFolder() + QStringLiteral("/Files/") + m_packageName + QStringLiteral(".xml");
    // The name is checked first, and a refused one writes nothing because the second test is then
    // not reached.
    if (!LibraryPaths::isPlainName(m_packageName + QStringLiteral(".xml"))
        || !FileLoader::writeBufToFile(target, descriptorText(doc))) {
        LOG_INFO("Open the file for writing failed", target);
        return false;
    }
    LOG_INFO("Writing is done");
    return true;
}

// ---- reading -----------------------------------------------------------------------------

bool ParseXML::loadDescriptor(const QString &path, DescriptorElements &elements, const char *operation) const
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
    // Asks for one byte more than allowed: a file that has grown since its size was taken, or that
    // reports no true size, then shows up as too large instead of being cut off silently at the
    // limit.
    const QByteArray bytes = file.read(MaxDescriptorBytes + 1);
    if (bytes.size() > MaxDescriptorBytes) {
        LOG_INFO("Failed to load the file for reading.", path, "file too large");
        return false;
    }
    // The shape first: looking for a declaration parses the root element's start tag,
    // whose attributes the parser compares with each other.
    const QString shape = UntrustedXml::shapeRefusal(bytes);
    if (!shape.isEmpty()) {
        LOG_INFO("Failed to load the file for reading.", path, shape);
        return false;
    }
    // Entities of a declaration would be expanded by the document parser.
    if (UntrustedXml::declaresDocumentType(bytes)) {
        LOG_INFO("Failed to load the file for reading.", path, "document type declarations are not accepted");
        return false;
    }
    // Parses the bytes already checked above rather than the file again, so what was checked is
    // what gets read.
    if (!elements.read(bytes)) {
        LOG_INFO("Failed to load the file for reading.", path);
        return false;
    }
    return true;
}

// Reads one attribute into the member that belongs to it. The file flags and the update flags are
// no texts and are set in the callback; a Name of any other tag is only logged.
void ParseXML::retrievElements(const DescriptorElements &elements, const QString &tag, const QString &attribute)
{
    ParseXMLDetail::readAttribute(this, elements, tag, attribute,
                                  {{"Series", &ParseXML::m_series}, {"Fixture", &ParseXML::m_fixture},
                                   {"Version", &ParseXML::m_version}, {"BootMode", &ParseXML::m_bootMode},
                                   {"DeviceModelID", &ParseXML::m_deviceModelID},
                                   {"BootLoaderDeviceModelID", &ParseXML::m_bootLoaderDeviceModelID},
                                   {"Manufacturer", &ParseXML::m_manufacturer}},
                                  [&](const QString &value) {
                                      // The index entry records only whether a bank file or K7
                                      // file is there, not its name. extractBankFiles and
                                      // extractK7FWFiles fetch the names from the descriptor when
                                      // they are needed.
                                      if (attribute == QLatin1String("Name") && tag == QLatin1String("BankFile"))
                                          m_bankFileFlag = value.isEmpty() ? 0 : 1;
                                      else if (attribute == QLatin1String("Name") && tag == QLatin1String("K7FWFile"))
                                          m_k7FileFlag = value.isEmpty() ? 0 : 1;
                                      else if (attribute == QLatin1String("UpdateViaDMX"))
                                          m_viaDMX = value == QLatin1String("true");
                                      else if (attribute == QLatin1String("UpdateViaNetwork"))
                                          m_viaNetwork = value == QLatin1String("true");
                                  });
}

// Loads a firmware descriptor, fills the firmware members from it and emits its entry. False means
// nothing was emitted, whether the file could not be loaded, lacked its details element, held
// unfit names or belonged to another package.
bool ParseXML::readXML(const QString &path)
{
    using namespace ParseXMLDetail;
    const QString name = QStringLiteral("Name");
    // Names the tags and attributes to collect in the one parse; the lookups below ask this object
    // and do not go back to the file.
    DescriptorElements top({{QStringLiteral("FirmwareDetails"),
                             {QStringLiteral("Series"), QStringLiteral("Fixture"), QStringLiteral("Version"),
                              QStringLiteral("BootMode"), QStringLiteral("DeviceModelID"),
                              QStringLiteral("BootLoaderDeviceModelID"), QStringLiteral("Manufacturer"),
                              QStringLiteral("UpdateViaDMX"), QStringLiteral("UpdateViaNetwork")}},
                            {QStringLiteral("FirmwareFile"), {name}},
                            {QStringLiteral("SupportFile"), {name}},
                            {QStringLiteral("BankFile"), {name}},
                            {QStringLiteral("K7FWFile"), {name}}});
    // Comes before the clearing, so a file that cannot be loaded leaves the members of the
    // previous read as they were.
    if (!loadDescriptor(path, top, "readXML"))
        return false;
    // The texts of an earlier read never stand in for this one.
    m_series.clear();
    m_fixture.clear();
    m_version.clear();
    m_bootMode.clear();
    m_deviceModelID.clear();
    m_bootLoaderDeviceModelID.clear();
    m_manufacturer.clear();
    m_viaDMX = m_viaNetwork = false;
    if (top.count(QStringLiteral("FirmwareDetails")) == 0) {
        LOG_WARN("Refused firmware descriptor without FirmwareDetails:", path);
        return false;
    }
    for (const char *attribute :
         {"Series", "Fixture", "Version", "BootMode", "DeviceModelID", "BootLoaderDeviceModelID", "Manufacturer"})
        retrievElements(top, QStringLiteral("FirmwareDetails"), QString::fromLatin1(attribute));
    // These two reads store nothing; readAttribute logs the names, and so the import's log shows
    // which files the package lists.
    retrievElements(top, QStringLiteral("FirmwareFile"), QStringLiteral("Name"));
    retrievElements(top, QStringLiteral("SupportFile"), QStringLiteral("Name"));
    // 100 marks "no element seen", as the callback sets only 0 or 1. If it is still there after
    // the read, the package lists no such file and the flag becomes 0.
    m_bankFileFlag = 100;
    retrievElements(top, QStringLiteral("BankFile"), QStringLiteral("Name"));
    if (m_bankFileFlag == 100)
        m_bankFileFlag = 0;
    m_k7FileFlag = 100;
    retrievElements(top, QStringLiteral("K7FWFile"), QStringLiteral("Name"));
    if (m_k7FileFlag == 100)
        m_k7FileFlag = 0;
    // Decided after the loop above has read the manufacturer. The file-only kind gets neither
    // update way, the RDM kind gets what its descriptor says, and any other is updated via DMX
    // only.
    if (m_manufacturer == QLatin1String("File Only")) {
        m_viaDMX = m_viaNetwork = false;
    } else if (m_manufacturer == QLatin1String("Tovrek RDM")) {
        retrievElements(top, QStringLiteral("FirmwareDetails"), QStringLiteral("UpdateViaDMX"));
        retrievElements(top, QStringLiteral("FirmwareDetails"), QStringLiteral("UpdateViaNetwork"));
    } else {
        m_viaDMX = true;
        m_viaNetwork = false;
    }

    bool ok = false;
    // Read as a decimal number. An empty text, "0x10" or a number too large for 32 bits fails to
    // convert, and the entry then gets 0.
    const quint32 bootMode = m_bootMode.toUInt(&ok, 10);
    // Series "A", fixture "B" and version "1.0" give the path "/A/B/1.0" and a key of "A_B_1.0"
    // plus the package suffix. The key must be built just as createPackage names its file, or an
    // import of a created package would be refused as another one.
    const FwToken token{
        .path = entryPathOf(m_series, m_fixture, m_version),
        .key = m_series + QLatin1Char('_') + m_fixture + QLatin1Char('_') + m_version + QStringLiteral(".TovrekFirmware"),
        .series = m_series, .fixture = m_fixture, .version = m_version, .comment = {},
        .bootMode = ok ? bootMode : 0,
        .manufacturer = m_manufacturer, .fileSource = Enums::LOCAL, .hasBankFile = quint32(m_bankFileFlag),
        .hasK7FWFile = quint32(m_k7FileFlag), .deviceModelID = m_deviceModelID, .viaDMX = m_viaDMX,
        .viaNetwork = m_viaNetwork};

    // The names become folders and the two other texts become fields of the index entry. The boot
    // mode needs no check, as the entry holds it as a number.
    const bool safe = isEntryName(m_series) && isEntryName(m_fixture) && isEntryName(m_version)
        && isEntryField(m_manufacturer) && isEntryField(m_deviceModelID);
    if (!acceptsDescriptor(safe, "Refused firmware descriptor with unsafe names or fields:", path, token.key,
                           m_expectedPackageFile, "Refused firmware descriptor of another package:"))
        return false;
    // Emitted last, once every check has passed, so a listener never gets an entry of a refused
    // descriptor.
    emit addEntries(token.key, token);
    return true;
}

// Texts go to their members as in the firmware reader. The Name of a payload file does more: the
// entry's path, its key and the payload type are all derived from it.
void ParseXML::retrievElementsOfPF(const DescriptorElements &elements, const QString &tag, const QString &attribute)
{
    ParseXMLDetail::readAttribute(this, elements, tag, attribute,
                                  {{"Range", &ParseXML::m_range}, {"Fixture", &ParseXML::m_product},
                                   {"Component", &ParseXML::m_component}, {"AuthorInfo", &ParseXML::m_author},
                                   {"DeviceModelID", &ParseXML::m_pfDeviceModelID}},
                                  [&](const QString &value) {
                                      if (attribute != QLatin1String("Name"))
                                          return;
                                      m_lastPfFileName = value;
                                      // For "/R/P/C/data.pdf" the file name is "data.pdf", the
                                      // type "PDF", the path "/R/P/C" and the key "R_P_C" plus the
                                      // suffix. A file name without a dot gives an empty type.
                                      // With several payload files the last one decides.
                                      const QString fileName = value.mid(value.lastIndexOf(QLatin1Char('/')) + 1);
                                      const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
                                      m_payloadType = dot >= 0 ? fileName.mid(dot + 1).toUpper() : QString();
                                      // A name without any "/" gives left(-1), which is the whole
                                      // text; it cannot equal the expected path, so readXMLofPF
                                      // refuses it.
                                      m_pfPath = value.left(value.lastIndexOf(QLatin1Char('/')));
                                      // mid(1) drops the leading "/" and makes a copy, so the
                                      // replacing leaves m_pfPath untouched.
                                      m_pfKey = m_pfPath.mid(1).replace(QLatin1Char('/'), QLatin1Char('_'))
                                          + QStringLiteral(".TovrekPartsFinder");
                                  });
}

// The parts-finder counterpart of readXML. Here path and key come from the payload file's name and
// not from the details, so the two have to be compared before the entry is emitted.
bool ParseXML::readXMLofPF(const QString &path)
{
    using namespace ParseXMLDetail;
    DescriptorElements top({{QStringLiteral("PartsFinderDetails"),
                             {QStringLiteral("Range"), QStringLiteral("Fixture"), QStringLiteral("Component"),
                              QStringLiteral("DeviceModelID"), QStringLiteral("AuthorInfo")}},
                            {QStringLiteral("PartsFinderFile"), {QStringLiteral("Name")}}});
    if (!loadDescriptor(path, top, "readXML"))
        return false;
    // Without this a descriptor lacking a payload file would take over the path and key of the one
    // read before it.
    for (QString *text : {&m_range, &m_product, &m_component, &m_payloadType, &m_pfKey, &m_pfPath, &m_author,
                          &m_pfDeviceModelID, &m_lastPfFileName})
        text->clear();
    for (const char *attribute : {"Range", "Fixture", "Component", "DeviceModelID", "AuthorInfo"})
        retrievElementsOfPF(top, QStringLiteral("PartsFinderDetails"), QString::fromLatin1(attribute));
    retrievElementsOfPF(top, QStringLiteral("PartsFinderFile"), QStringLiteral("Name"));

    const PfToken token{.key = m_pfKey, .path = m_pfPath, .authorAndComment = m_author,
                        .deviceModelIDs = m_pfDeviceModelID, .range = m_range, .product = m_product,
                        .component = m_component, .payloadType = m_payloadType, .fileSource = Enums::LOCAL};

    // Ties the payload's path to the three names. Range "R", product "P" and component "C" with a
    // payload "/X/P/C/f.bin" are refused, as the entry would stand under names that are not its
    // own. A descriptor without any payload file has an empty path and fails here too.
    const QString expectedPath = entryPathOf(m_range, m_product, m_component);
    const bool safe = isEntryName(m_range) && isEntryName(m_product) && isEntryName(m_component)
        && isEntryField(m_author) && isEntryField(m_pfDeviceModelID) && isEntryField(m_payloadType)
        && m_pfPath == expectedPath;
    if (!acceptsDescriptor(safe, "Refused parts-finder descriptor with unsafe names, fields or payload path:", path,
                           token.key, m_expectedPackageFile, "Refused parts-finder descriptor of another package:"))
        return false;
    emit addPfEntries(token.key, token);
    return true;
}

// ---- file lists -----------------------------------------------------------------------------

QStringList ParseXML::fileList(const QString &path, const QString &tag, const char *operation)
{
    // An unreadable descriptor and one that lists nothing both give an empty list here. A caller
    // that has to tell them apart uses the public readFileList, which gives nullopt for the first.
    return readFileList(path, tag, operation).value_or(QStringList());
}

std::optional<QStringList> ParseXML::readFileList(const QString &path, const QString &tag)
{
    return readFileList(path, tag, "readFileList");
}

std::optional<QStringList> ParseXML::readFileList(const QString &path, const QString &tag, const char *operation)
{
    // The descriptor lies three folders below the library root: for /lib/A/B/1.0/A_B_1.0.xml this
    // gives /lib. It is set before the load, so it follows the path asked for even when the read
    // fails.
    m_libraryRoot = QDir::cleanPath(QFileInfo(path).absolutePath() + QStringLiteral("/../../.."));
    DescriptorElements elements({{tag, {QStringLiteral("Name")}}});
    if (!loadDescriptor(path, elements, operation))
        return std::nullopt;
    return listedFiles(path, elements, tag);
}

// Turns the names a descriptor lists under a tag into full paths and drops those that do not lie
// in the descriptor's own folder. A dropped name does not fail the read; the remaining files are
// still returned in document order.
QStringList ParseXML::listedFiles(const QString &path, const DescriptorElements &elements, const QString &tag)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString root = QDir::cleanPath(folder + QStringLiteral("/../../.."));
    QStringList files;
    // Has its links resolved because it is compared with the folder of a resolved path below; a
    // library reached through a symbolic link would otherwise lose all its files.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // A name given again names the file already listed (or refused): the upload reads
    // and parses every listed file and sends each in turn, so a descriptor of a megabyte
    // naming one firmware image tens of thousands of times would have that image read
    // and sent as many times. The first mention stands; the repeats are logged once,
    // with their number.
    QSet<QString> named;
    // Counts only the repeats: the names a, a, b, a give 2, with a as the first one.
    qsizetype repeats = 0;
    QString firstRepeat;
    for (const QString &name : elements.values(tag, QStringLiteral("Name"))) {
        if (named.contains(name)) {
            if (repeats++ == 0)
                firstRepeat = name;
            continue;
        }
        named.insert(name);
        // A listed file must lie in the descriptor's own folder: "/" + the three
        // names of that folder + "/" + a plain file name.
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        // "/A/B/1.0/fw.bin" splits at position 8 into the entry path "/A/B/1.0" and the file name
        // "fw.bin". Without a slash, or with only a leading one, there is no entry path, and the
        // empty result drops the name.
        const QString resolved =
            slash > 0 ? LibraryPaths::resolve(root, name.left(slash), 3, name.mid(slash + 1)) : QString();
        // A name can resolve properly and still point into another package of the library; the
        // folder comparison drops that one.
        if (resolved.isEmpty() || QFileInfo(resolved).path() != canonicalFolder) {
            LOG_WARN("Dropped a listed file outside the package's folder:", name);
            continue;
        }
        // The path is built from the root as the caller spelled it, not from the resolved form, so
        // it begins like the descriptor's own path when that is absolute and has no detours.
        files.append(root + name);
    }
    if (repeats > 0)
        LOG_WARN("Dropped", repeats, "repeated names of listed files, the first:",
                 LineText::escaped(firstRepeat), path);
    return files;
}

// Collects the details and both file lists in one load, so they all come from the same state of
// the descriptor. Nullopt means it could not be loaded; a missing detail or an empty list is left
// for the caller to judge.
std::optional<ParseXML::FirmwarePackage> ParseXML::readFirmwarePackage(const QString &path)
{
    const QString details = QStringLiteral("FirmwareDetails");
    const QString name = QStringLiteral("Name");
    const QString firmware = QStringLiteral("FirmwareFile");
    const QString bank = QStringLiteral("BankFile");
    DescriptorElements elements({{details,
                                  {QStringLiteral("Fixture"), QStringLiteral("Version"), QStringLiteral("DeviceModelID"),
                                   QStringLiteral("BootLoaderDeviceModelID")}},
                                 {firmware, {name}},
                                 {bank, {name}}});
    m_libraryRoot = QDir::cleanPath(QFileInfo(path).absolutePath() + QStringLiteral("/../../.."));
    if (!loadDescriptor(path, elements, "readFirmwarePackage"))
        return std::nullopt;
    // As every reader of the details: the last element's value stands, a missing
    // attribute reads as empty.
    const auto last = [&](const char *attribute) {
        const QStringList values = elements.values(details, QString::fromLatin1(attribute));
        return values.isEmpty() ? QString() : values.constLast();
    };
    return FirmwarePackage{.descriptorPath = path,
                           .fixture = last("Fixture"),
                           .version = last("Version"),
                           .deviceModelID = last("DeviceModelID"),
                           .bootLoaderDeviceModelID = last("BootLoaderDeviceModelID"),
                           .firmwareFiles = listedFiles(path, elements, firmware),
                           .bankFiles = listedFiles(path, elements, bank)};
}

// Like the three after it, this differs only in the tag it asks for, and it sets m_libraryRoot on
// the way through readFileList.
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
    // The file name is handed on because it is both the key the descriptor has to match and the
    // source of the descriptor's own name.
    const QString fileName = packagePath.mid(packagePath.lastIndexOf(QLatin1Char('/')) + 1);
    // Each library's imports unpack into a folder of their own in the work folder: a
    // library snapshot stages its files there too, and the two libraries' imports may
    // run at the same time.
    const LibraryPaths::Library library =
        isPfFileImported ? LibraryPaths::Library::PartsFinder : LibraryPaths::Library::Firmware;
    return readPackage(packagePath, fileName, isPfFileImported,
                       LibraryPaths::dataFolder() + QStringLiteral("/Uncompress/")
                           + LibraryPaths::libraryFolderName(library) + QLatin1Char('/'));
}

// Unpacks a package, reads the descriptor named after it and empties the work folder again. The
// folder given is removed with everything in it, before and after, so it must belong to this
// import alone.
bool ParseXML::readPackage(const QString &packagePath, const QString &fileName, bool isPfFileImported,
                           const QString &workFolder)
{
    const QString importFolder = workFolder.endsWith(QLatin1Char('/')) ? workFolder : workFolder + QLatin1Char('/');
    // Files left by an import that was cut short would otherwise mix with the new ones, and an old
    // descriptor could be read in place of a missing one.
    QDir(importFolder).removeRecursively();
    QDir().mkpath(importFolder);
    if (!m_compressor.unpackFileToFolder(packagePath, importFolder)) {
        // A failed unpack may have written part of the package already.
        QDir(importFolder).removeRecursively();
        return false;
    }
    // Cuts at the last dot only, so a version with dots survives: "A_B_1.0" plus the suffix gives
    // "A_B_1.0", and the descriptor looked for is "A_B_1.0.xml".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot >= 0 ? fileName.left(dot) : fileName;
    const QString descriptor = importFolder + baseName + QStringLiteral(".xml");
    // Makes acceptsDescriptor compare the descriptor's key with this name. It is set for just this
    // read and cleared after it, so a later direct read is not measured against an old import.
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
    // Picking no file of a kind is allowed. Splitting an empty text would give one empty name,
    // which the loop refuses.
    if (pathList.isEmpty())
        return true;
    // Empty parts are kept so that a list such as "a,,b" fails on its empty name instead of being
    // quietly shortened.
    for (const QString &picked : pathList.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        const QString local = FileUrl::toLocalPath(picked);
        const QString fileName = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
        // The files of all kinds land in one folder, so taken is shared by all calls of one
        // creation: a support file may not bear the name of a firmware file.
        if (!ParseXMLDetail::isEntryName(fileName) || taken.contains(fileName)) {
            LOG_WARN("Copy Failed ", picked, "the file name is empty, unsafe or taken twice");
            return false;
        }
        if (!QFile::copy(local, workFolder + QLatin1Char('/') + fileName)) {
            LOG_WARN("Copy Failed ", local);
            return false;
        }
        taken.append(fileName);
        // Written as "/A/B/1.0/fw.bin", the form listedFiles expects when the package is read
        // again. The name is added only after its copy has succeeded, so the descriptor never
        // lists a file that was not copied.
        names.append(entryPath + QLatin1Char('/') + fileName);
    }
    return true;
}

bool ParseXML::packInto(const QDomDocument &doc, const QString &workFolder, const QString &packageFolder,
                        const QString &packageFile)
{
    // The descriptor must be in the work folder before packing, as the folder is packed as it
    // stands.
    if (!writeXmlFile(doc))
        return false;
    if (!QDir().mkpath(packageFolder))
        return false;
    const QString target = packageFolder + QLatin1Char('/') + packageFile;
    // Packed beside its target so that the rename stays within one file system, and under another
    // name so that a half-written package never stands at the target.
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
    // Set only after the rename, so a failed creation leaves the path of the last package that was
    // made.
    m_packagePath = target;
    return true;
}

// The frame shared by both kinds of creation: copy brings in the picked files and descriptor
// builds the document. Returns the package's file name, which is its key, or an empty string for
// any refusal or failure; the reason is then in the log at most.
QString ParseXML::createPackage(const QStringList &names, const QStringList &fields, LibraryPaths::Library library,
                                const QString &suffix, const CopyPicked &copy,
                                const std::function<QDomDocument()> &descriptor)
{
    using namespace ParseXMLDetail;
    // Checked before anything is touched on disk. For the names "A_B", "C" and "1" the joined
    // "A_B_C_1" could not be split back into three.
    if (!std::all_of(names.begin(), names.end(), isKeyName)
        || !std::all_of(fields.begin(), fields.end(), isEntryField)) {
        LOG_WARN("Refused package names or fields:", names.value(0), names.value(1), names.value(2));
        return QString();
    }
    // Needed from here on: the index lookup uses it, and writeXmlFile and the file name of the
    // package are built from it.
    m_packageName = names.join(QLatin1Char('_'));
    // A listed package keeps its file: its entry is not replaced by a creation, so the
    // new file would stand under the old package's entry. An index that cannot be read
    // cannot say which packages it lists: nothing is packed over then.
    QJsonObject index;
    if (!LibraryIndexFile(LibraryPaths::indexFile(library)).readSound(index)) {
        LOG_WARN("Refused package creation, the library index cannot be read:", m_packageName + suffix);
        return QString();
    }
    // An index without the list gives an empty object, so no package counts as listed and the
    // creation goes on.
    const QJsonObject listed = index.value(LibraryIndexFacts::of(library).listKey).toObject();
    if (listed.contains(m_packageName + suffix)) {
        LOG_WARN("Refused package creation, the library lists a package of that name:", m_packageName + suffix);
        return QString();
    }
    const QString entryPath = entryPathOf(names.value(0), names.value(1), names.value(2));
    const QString work = LibraryPaths::dataFolder() + QStringLiteral("/Files");
    // Starts from an empty folder, since everything in it gets packed. The folder is the same for
    // both libraries, so two creations must not run at the same time.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList taken;
    // The order matters: copy fills the file lists of the description, and descriptor() is called
    // only afterwards. Built earlier, the document would list no files. A failed copy skips both
    // the document and the packing.
    const bool ok = copy(entryPath, work, taken)
        && packInto(descriptor(), work, LibraryPaths::localRoot(library) + entryPath, m_packageName + suffix);
    // Removed after a failure as well, when it may hold only some of the picked files.
    QDir(work).removeRecursively();
    return ok ? m_packageName + suffix : QString();
}

QString ParseXML::createXMLAndCompressFile(const QString &series, const QString &fixture, const QString &version,
                                           const QString &firmware, const QString &bootMode,
                                           const QString &manufacturer, const QString &supportingFiles,
                                           const QString &bankFiles, const QString &k7fwFiles,
                                           const QStringList &deviceModelID, const QString &bootDeviceModelID,
                                           bool isUpdatableViaDMX, bool isUpdatableViaNetwork)
{
    LOG_INFO(Q_FUNC_INFO, series, fixture, version, manufacturer);
    // The file lists start empty; the copy step below fills them with the names the files have
    // inside the package.
    FirmwareDescription d{.series = series, .fixture = fixture, .version = version, .bootMode = bootMode,
                          .manufacturer = manufacturer, .bootLoaderDeviceModelID = bootDeviceModelID,
                          .deviceModelIDs = deviceModelID, .viaDMX = isUpdatableViaDMX,
                          .viaNetwork = isUpdatableViaNetwork, .firmwareFiles = {}, .bankFiles = {}, .k7Files = {},
                          .supportFiles = {}};
    // Both lambdas hold d by reference, which is sound because createPackage calls them before it
    // returns and does not keep them.
    return createPackage(
        {series, fixture, version}, {manufacturer, bootMode, deviceModelID.join(QLatin1Char(','))},
        LibraryPaths::Library::Firmware, QStringLiteral(".TovrekFirmware"),
        [&](const QString &entryPath, const QString &work, QStringList &taken) {
            // Stops at the first list that fails. All four share taken, so a file name may occur
            // only once across the whole package.
            return copyPicked(firmware, entryPath, work, d.firmwareFiles, taken)
                && copyPicked(bankFiles, entryPath, work, d.bankFiles, taken)
                && copyPicked(k7fwFiles, entryPath, work, d.k7Files, taken)
                && copyPicked(supportingFiles, entryPath, work, d.supportFiles, taken);
        },
        [&] { return firmwareDescriptor(d); });
}

QString ParseXML::partsFinder_createXMLAndCompressPackage(const QString &range, const QString &fixture,
                                                          const QString &component, const QStringList &deviceModelID,
                                                          const QString &releaseNotePaths,
                                                          const QString &payloadPaths,
                                                          const QString &authorAndComment)
{
    LOG_INFO(Q_FUNC_INFO, range, fixture, component);
    PartsFinderDescription d{.range = range, .product = fixture, .component = component,
                             .authorInfo = authorAndComment, .deviceModelIDs = deviceModelID, .payloadFiles = {},
                             .supportFiles = {}};
    const QString package = createPackage(
        {range, fixture, component}, {authorAndComment, deviceModelID.join(QLatin1Char(','))},
        LibraryPaths::Library::PartsFinder, QStringLiteral(".TovrekPartsFinder"),
        [&](const QString &entryPath, const QString &work, QStringList &taken) {
            // The payload goes first; when it fails, the release notes are not copied.
            const bool copied = copyPicked(payloadPaths, entryPath, work, d.payloadFiles, taken);
            LOG_INFO(copied ? "PartsFinder Payload Copy Done" : "PartsFinder Payload Copy Failed ");
            return copied && copyPicked(releaseNotePaths, entryPath, work, d.supportFiles, taken);
        },
        [&] { return partsFinderDescriptor(d); });
    // Covers every reason createPackage has for giving nothing, such as refused names, a package
    // already listed or a failed copy, and not the packing alone.
    if (package.isEmpty()) {
        LOG_ERROR("Package compression failed -->", m_packageName);
        return QString();
    }
    LOG_INFO("Package compression success -->", m_packageName);
    return package;
}
