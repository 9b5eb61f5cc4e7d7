// The cloud's manifest and a fixture package's mapping file are read from outside:
// a document type declaration (the way a small file expands into gigabytes of text)
// and an element with thousands of attributes or namespace declarations (the way a
// small file costs the parser minutes) are refused, and a plain document is read as
// before.
#include <QtTest>

#include <QTemporaryDir>

#include "cloud/CloudManifest.h"
#include "cloud/TFcloudHandler.h"

namespace {
const QByteArray kBomb = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n";
const QByteArray kManifest =
    "<Manifest><Revision Version=\"7\" FirmwareEntries_v220Url=\"https://h/c/fw.json\"/>"
    "<SoftwareNotifyText>New &amp; better</SoftwareNotifyText></Manifest>";
const QByteArray kMapping =
    "<Mapping><K7Model RDMDeviceModelID=\"4660\"/><Feature RDMPID=\"1\" FeatureId=\"2\"/></Mapping>";

// count attributes " a0='u'" ... (or namespace declarations " xmlns:a0='u'") put on the
// first element named element: the parser's work on them grows with the square of count.
QByteArray widened(const QByteArray &document, const QByteArray &element, int count, const QByteArray &prefix = "a")
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += " " + prefix + QByteArray::number(i) + "='u'";
    QByteArray out = document;
    return out.insert(out.indexOf("<" + element) + 1 + element.size(), list);
}
}

class TestCloudXmlReaders : public QObject
{
    Q_OBJECT
private slots:
    void manifest_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain") << kManifest << true;
        QTest::newRow("declaration") << kBomb + kManifest << false;
        QTest::newRow("declaration naming its entity")
            << kBomb + QByteArray(kManifest).replace("New &amp; better", "&b;&b;&b;") << false;
        QTest::newRow("64 attributes on one element") << widened(kManifest, "Revision", 62) << true;
        QTest::newRow("5000 attributes on one element") << widened(kManifest, "Revision", 5000) << false;
        QTest::newRow("5000 namespace declarations on one element") << widened(kManifest, "Manifest", 5000, "xmlns:a") << false;
    }
    void manifest()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, read);
        CloudManifest::Values earlier;
        earlier.cloudVersion = QStringLiteral("6");
        const CloudManifest::Values values = CloudManifest::parse(document, earlier);
        QCOMPARE(CloudManifest::wellFormed(document), read);
        QCOMPARE(values.cloudVersion, read ? QStringLiteral("7") : QStringLiteral("6"));
        QCOMPARE(values.softwareNotifyText, read ? QStringLiteral("New & better") : QString());
    }

    // The notification text is taken with the text of the markup inside it, however
    // deep that is nested within the limit for outside XML. A manifest of under a
    // megabyte nesting it a hundred thousand levels deep is refused whole, the earlier
    // values kept; it must not take the program down.
    void manifestNotifyTextNestedDeep_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("read");
        QTest::newRow("4000 levels") << 4000 << true;
        QTest::newRow("100000 levels") << 100000 << false;
    }
    void manifestNotifyTextNestedDeep()
    {
        QFETCH(int, depth);
        QFETCH(bool, read);
        const QByteArray document = "<Manifest><Revision Version=\"7\" FirmwareEntries_v220Url=\"https://h/c/fw.json\"/>"
                                    "<SoftwareNotifyText>New "
                                    + QByteArray("<b>").repeated(depth) + "and" + QByteArray("</b>").repeated(depth)
                                    + " better</SoftwareNotifyText></Manifest>";
        QCOMPARE(CloudManifest::wellFormed(document), read);
        CloudManifest::Values earlier;
        earlier.cloudVersion = QStringLiteral("6");
        const CloudManifest::Values values = CloudManifest::parse(document, earlier);
        QCOMPARE(values.cloudVersion, read ? QStringLiteral("7") : QStringLiteral("6"));
        QCOMPARE(values.softwareNotifyText, read ? QStringLiteral("New and better") : QString());
    }

    void mappingFacts_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("model");
        QTest::addColumn<quint32>("rdmPid");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain") << kMapping << QStringLiteral("0X1234") << 1u << true;
        QTest::newRow("declaration") << kBomb + kMapping << QString() << 0u << false;
        QTest::newRow("5000 attributes on one element") << widened(kMapping, "Mapping", 5000) << QString() << 0u << false;
        QTest::newRow("5000 namespace declarations on one element") << widened(kMapping, "Mapping", 5000, "xmlns:a") << QString() << 0u << false;
        // A device model ID is 16 bits: a number outside them names no fixture's model
        // and is read as no ID, as text that is no number is.
        const auto withModel = [](const QByteArray &id) {
            return QByteArray(kMapping).replace("\"4660\"", "\"" + id + "\"");
        };
        QTest::newRow("model 65535") << withModel("65535") << QStringLiteral("0XFFFF") << 1u << true;
        QTest::newRow("model 65536") << withModel("65536") << QString() << 1u << true;
        QTest::newRow("model -1") << withModel("-1") << QString() << 1u << true;
        QTest::newRow("model 2147483648") << withModel("2147483648") << QString() << 1u << true;
        QTest::newRow("model not a number") << withModel("12ab") << QString() << 1u << true;
        QTest::newRow("cut off after the model") << kMapping.left(kMapping.indexOf("RDMPID") + 4) << QString() << 0u << false;
    }
    void mappingFacts()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, model);
        QFETCH(quint32, rdmPid);
        QFETCH(bool, read);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("mapping.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        const TFcloudHandler::MappingFacts facts = TFcloudHandler::readMappingFacts(path);
        QCOMPARE(facts.deviceModelID.toUpper(), model);
        QCOMPARE(facts.hasRdmPid, rdmPid);
        QCOMPARE(facts.unread.isEmpty(), read);
    }
};

QTEST_GUILESS_MAIN(TestCloudXmlReaders)
#include "tst_CloudXmlReaders.moc"
