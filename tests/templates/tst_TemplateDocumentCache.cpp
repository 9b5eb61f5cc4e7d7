#include <QtTest>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateDocumentCache.h"

namespace TemplateDocumentCacheTest {
const QDateTime kTick(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

QJsonObject doc(const QString &value)
{
    return QJsonObject{{"Model Name", "Spot"}, {"Patch", QJsonObject{{"Fixture ID", QJsonObject{{"Value", value}}}}}};
}

QString valueIn(const QJsonObject &document)
{
    return document.value("Patch").toObject().value("Fixture ID").toObject().value("Value").toString("<none>");
}

void setTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(path));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Another program writing the file in place.
void writeFromOutside(const QString &path, const QJsonObject &document)
{
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A change to the file at the path, given the folder it lies in; it leaves the
// value the next read must give.
using Change = std::function<void(const QString &path, const QString &folder)>;
} // namespace TemplateDocumentCacheTest

Q_DECLARE_METATYPE(TemplateDocumentCacheTest::Change)

using namespace TemplateDocumentCacheTest;

class TestTemplateDocumentCache : public QObject
{
    Q_OBJECT

private slots:
    // Hundreds of cells of one unchanged file cost one parse; names a fixture reports
    // may hold any letter.
    void unchangedFileIsParsedOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("working copy") << "TempFile.json";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Tövrek_Spöt_Nacht \u5149.json");
    }
    void unchangedFileIsParsedOnce()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(SettingsTemplateFile::write(path, doc("1")));
        TemplateDocumentCache cache;
        for (int i = 0; i < 300; ++i)
            QCOMPARE(valueIn(cache.document(path)), QString("1"));
        QCOMPARE(cache.loads(), 1);
    }

    // Each change is read once, then kept again. The file is stamped with one fixed
    // time before and after the change unless the row moves it.
    void eachChangeIsReadOnce_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("loads");
        QTest::newRow("written by this program, same size, same time")
            << Change([](const QString &path, const QString &) {
                   QVERIFY(SettingsTemplateFile::write(path, doc("2")));
                   setTime(path, kTick);
               }) << "2" << 2;
        QTest::newRow("written from outside, other size, same time")
            << Change([](const QString &path, const QString &) {
                   writeFromOutside(path, doc("22"));
                   setTime(path, kTick);
               }) << "22" << 2;
        QTest::newRow("written from outside, same size, later time")
            << Change([](const QString &path, const QString &) {
                   writeFromOutside(path, doc("3"));
                   setTime(path, kTick.addMSecs(1));
               }) << "3" << 2;
        QTest::newRow("replaced from outside by a renamed file")
            << Change([](const QString &path, const QString &folder) {
                   writeFromOutside(folder + "/new.tmp", doc("44"));
                   QVERIFY(QFile::remove(path));
                   QVERIFY(QFile::rename(folder + "/new.tmp", path));
               }) << "44" << 2;
        // Another program that keeps size and time as they were: the document read
        // before must not be handed out for the file's new content.
        QTest::newRow("written from outside, same size, same time")
            << Change([](const QString &path, const QString &) {
                   writeFromOutside(path, doc("4"));
                   setTime(path, kTick);
               }) << "4" << 2;
        QTest::newRow("replaced from outside by a renamed file, same size, same time")
            << Change([](const QString &path, const QString &folder) {
                   writeFromOutside(folder + "/new.tmp", doc("5"));
                   setTime(folder + "/new.tmp", kTick);
                   QVERIFY(QFile::remove(path));
                   QVERIFY(QFile::rename(folder + "/new.tmp", path));
               }) << "5" << 2;
        QTest::newRow("removed") << Change([](const QString &path, const QString &) { QVERIFY(QFile::remove(path)); })
                                 << "<none>" << 1;
        QTest::newRow("damaged") << Change([](const QString &path, const QString &) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"Patch\":");
        }) << "<none>" << 2;
    }

    void eachChangeIsReadOnce()
    {
        QFETCH(Change, change);
        QFETCH(QString, expected);
        QFETCH(int, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath("TempFile.json");
        QVERIFY(SettingsTemplateFile::write(path, doc("1")));
        setTime(path, kTick);
        TemplateDocumentCache cache;
        QCOMPARE(valueIn(cache.document(path)), QString("1"));
        change(path, dir.path());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueIn(cache.document(path)), expected);
        QCOMPARE(valueIn(cache.document(path)), expected);
        QCOMPARE(cache.loads(), loads);
    }

    // A document this program wrote is kept without a parse, until the file changes.
    void writtenDocumentIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("TempFile.json");
        TemplateDocumentCache cache;
        QVERIFY(SettingsTemplateFile::write(path, doc("5")));
        cache.remember(path, doc("5"));
        QCOMPARE(valueIn(cache.document(path)), QString("5"));
        QCOMPARE(cache.loads(), 0);
        writeFromOutside(path, doc("66"));
        QCOMPARE(valueIn(cache.document(path)), QString("66"));
        QCOMPARE(cache.loads(), 1);
        // Remembered for a file that is not there: nothing is kept.
        QVERIFY(QFile::remove(path));
        cache.remember(path, doc("7"));
        QCOMPARE(cache.document(path), QJsonObject());
    }

    // Two files read in turn are each read anew: one document is kept, for one path.
    void anotherPathIsReadAnew()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("A.json");
        const QString second = dir.filePath("B.json");
        QVERIFY(SettingsTemplateFile::write(first, doc("1")));
        QVERIFY(SettingsTemplateFile::write(second, doc("2")));
        setTime(first, kTick);
        setTime(second, kTick);
        TemplateDocumentCache cache;
        QCOMPARE(valueIn(cache.document(first)), QString("1"));
        QCOMPARE(valueIn(cache.document(second)), QString("2"));
        QCOMPARE(valueIn(cache.document(first)), QString("1"));
        QCOMPARE(cache.loads(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTemplateDocumentCache)
#include "tst_TemplateDocumentCache.moc"
