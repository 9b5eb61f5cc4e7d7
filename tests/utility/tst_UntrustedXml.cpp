// The shape check that keeps outside XML from costing the parser the square of its
// size: it counts what the parser would count, in the encoding the parser would read.
#include <QtTest>

#include <QBuffer>

#include "utility/UntrustedXml.h"

namespace tst_UntrustedXml {

namespace {
// One element with count attributes named prefix0, prefix1, ..., each holding value.
QByteArray element(int count, const QByteArray &prefix = "a", const QByteArray &value = "\"\"")
{
    QByteArray xml = "<e";
    for (int i = 0; i < count; ++i)
        xml += " " + prefix + QByteArray::number(i) + "=" + value;
    return xml + "/>";
}

QByteArray utf16(const QByteArray &latin1, bool bom)
{
    const QString text = QString::fromLatin1(latin1);
    const QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bom ? QByteArray("\xff\xfe") + bytes : bytes;
}

// The text written in the EBCDIC code page 37, for its few characters used here.
QByteArray ebcdic(const QByteArray &ascii)
{
    QByteArray out;
    for (const char c : ascii) {
        switch (c) {
        case '<': out += '\x4c'; break;
        case '>': out += '\x6e'; break;
        case '/': out += '\x61'; break;
        case '=': out += '\x7e'; break;
        case '"': out += '\x7f'; break;
        case ' ': out += '\x40'; break;
        case 'a': out += '\x81'; break;
        case 'e': out += '\x85'; break;
        default:
            if (c >= '0' && c <= '9')
                out += char(0xf0 + (c - '0'));
            else
                qFatal("no EBCDIC code for the test");
        }
    }
    return out;
}
} // namespace

class TestUntrustedXml : public QObject
{
    Q_OBJECT
private slots:
    void shape_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("refusal"); // part of the refusal, empty when accepted
        const QString attributes = QStringLiteral("more than 64 attributes");
        const QString namespaces = QStringLiteral("more than 64 namespace declarations");
        const QString depth = QStringLiteral("nested more than 4096 levels deep");
        const auto nested = [](int levels, const QByteArray &open = "<e>") {
            return open.repeated(levels) + QByteArray("</e>").repeated(levels);
        };

        QTest::newRow("plain") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a=1 b=2 -->"
                                             "<GDTF DataVersion=\"1.1\"><FixtureType Name=\"x\"/></GDTF>")
                               << QString();
        QTest::newRow("64 attributes") << element(64) << QString();
        QTest::newRow("65 attributes") << element(65) << attributes;
        QTest::newRow("65 attributes, each value holding \">\"") << element(65, "a", "'a>b'") << attributes;
        QTest::newRow("one value of 200 \"=\"") << "<e a=\"" + QByteArray(200, '=') + "\"/>" << QString();
        QTest::newRow("60 attributes on each of 1000 elements")
            << "<r>" + element(60).repeated(1000) + "</r>" << QString();
        QTest::newRow("64 namespace declarations on two elements")
            << "<r" + element(32, "xmlns:p").mid(2).chopped(2) + ">" + element(32, "xmlns:q") + "</r>" << QString();
        QTest::newRow("65 namespace declarations on two elements")
            << "<r" + element(32, "xmlns:p").mid(2).chopped(2) + ">" + element(33, "xmlns:q") + "</r>" << namespaces;
        QTest::newRow("65 default namespace declarations")
            << "<r>" + QByteArray("<e xmlns=\"u\"/>").repeated(65) + "</r>" << namespaces;
        QTest::newRow("65 names that only start like a declaration")
            << "<r>" + QByteArray("<e xmlnsx=\"u\"/>").repeated(65) + "</r>" << QString();
        // The parser keeps a record of every open element: a few hundred kilobytes
        // nested a hundred thousand levels deep cost it tens of megabytes, a
        // description at its size limit gigabytes.
        QTest::newRow("4096 levels") << nested(4096) << QString();
        QTest::newRow("4097 levels") << nested(4097) << depth;
        QTest::newRow("100000 levels") << nested(100000) << depth;
        QTest::newRow("100000 levels never closed") << QByteArray("<e>").repeated(100000) << depth;
        QTest::newRow("100000 siblings") << "<r>" + QByteArray("<e></e><e/>").repeated(50000) + "</r>" << QString();
        QTest::newRow("4097 levels, \">\" and \"/>\" in values") << nested(4097, "<e a='/>' b=\">\">") << depth;
        QTest::newRow("4097 levels, end tags in a comment")
            << "<!-- " + QByteArray("</e>").repeated(5000) + " -->" + nested(4097) << depth;
        QTest::newRow("4097 levels, end tags in a CDATA section and an instruction")
            << "<r><![CDATA[" + QByteArray("</e>").repeated(5000) + "]]><?p " + QByteArray("</e>").repeated(5000) + "?>"
                   + nested(4096) + "</r>"
            << depth;
        QTest::newRow("start tags in a comment, a CDATA section and an instruction")
            << "<r><!--" + QByteArray("<e>").repeated(5000) + "--><![CDATA[" + QByteArray("<e>").repeated(5000)
                   + "]]><?p " + QByteArray("<e>").repeated(5000) + "?></r>"
            << QString();
        QTest::newRow("UTF-16, 4097 levels") << utf16(nested(4097), true) << depth;
        QTest::newRow("UTF-16 without a byte order mark") << utf16(element(65), false) << attributes;
        QTest::newRow("UTF-16 with a byte order mark") << utf16(element(65), true) << attributes;
        QTest::newRow("UTF-16, 64 attributes") << utf16(element(64), true) << QString();
        // The parser reads what follows the declaration in the code page it names.
        QTest::newRow("declared EBCDIC") << "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + ebcdic(element(65))
                                         << attributes;
    }
    void shape()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const QString fromBytes = UntrustedXml::shapeRefusal(document);
        QVERIFY2(refusal.isEmpty() ? fromBytes.isEmpty() : fromBytes.contains(refusal), qPrintable(fromBytes));

        // Read from where the device stands, and put back there.
        QBuffer buffer;
        buffer.setData("ignored" + document);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(7));
        QCOMPARE(UntrustedXml::shapeRefusal(buffer), fromBytes);
        QCOMPARE(buffer.pos(), qint64(7));
    }

    // Every accepted document is one the parser reads without fault, and every
    // element the parser reports has no more attributes than the check allows.
    void acceptedDocumentsStayWithinTheLimit()
    {
        const QByteArray document = "<?xml version=\"1.0\"?><r xmlns:p=\"u\">" + element(64) + element(3, "p:a")
                                    + "<![CDATA[<e a=1 b=2>]]></r>";
        QVERIFY(UntrustedXml::shapeRefusal(document).isEmpty());
        QXmlStreamReader reader(document);
        int elements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                ++elements;
                QVERIFY(reader.attributes().size() <= UntrustedXml::MaxAttributes);
            }
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(elements, 3);
    }
};

} // namespace tst_UntrustedXml

using tst_UntrustedXml::TestUntrustedXml;
QTEST_GUILESS_MAIN(TestUntrustedXml)
#include "tst_UntrustedXml.moc"
