/*
 * Checks which folder is chosen for made-up lists of volumes, so no stick has to be plugged in,
 * then the file URL made from a real temporary folder. A usable stick gives its own root plus the
 * stick path; otherwise the choice falls back to the data folder.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <QUrl>

#include "platform/GdtfConsoleFolder.h"

using Volume = GdtfConsoleFolder::Volume;

namespace {
// The values go by position: root path, valid, ready, read-only, and a last flag that only the
// system volume's row sets.
Volume stick(const QString &root)
{
    return {root, true, true, false, false};
}
// Both paths are appended to a root as they are, so they need their leading slash.
const QString kStickPath = QStringLiteral("/grandMA3/gma3_library/fixturetypes/gdtf");
const QString kDataPath = QStringLiteral("/MALightingTechnology/gma3_library/fixturetypes/gdtf");
} // namespace

class TestGdtfConsoleFolder : public QObject
{
    Q_OBJECT

private slots:
    void folder_data()
    {
        QTest::addColumn<QList<Volume>>("volumes");
        QTest::addColumn<QString>("expected");
        const QString data = "/data";

        QTest::newRow("system volume only") << QList<Volume>{{"/", true, true, false, true}} << data + kDataPath;
        QTest::newRow("stick below /media") << QList<Volume>{stick("/media/tech/STICK")} << "/media/tech/STICK" + kStickPath;
        QTest::newRow("stick below /run/media")
            << QList<Volume>{stick("/run/media/tech/A")} << "/run/media/tech/A" + kStickPath;
        // The order of the list decides between two usable sticks.
        QTest::newRow("the last stick wins")
            << QList<Volume>{stick("/media/tech/A"), stick("/media/tech/B")} << "/media/tech/B" + kStickPath;
        // This row and the next two each change one flag of a usable stick, so the fallback has a
        // single cause.
        QTest::newRow("read-only stick") << QList<Volume>{{"/media/tech/RO", true, true, true, false}} << data + kDataPath;
        QTest::newRow("not ready") << QList<Volume>{{"/media/tech/X", true, false, false, false}} << data + kDataPath;
        QTest::newRow("invalid") << QList<Volume>{{"/media/tech/X", false, true, false, false}} << data + kDataPath;
        QTest::newRow("a fixed disk elsewhere") << QList<Volume>{stick("/srv/disk")} << data + kDataPath;
        // "/mediaX/disk" begins with "/media" but does not lie below it, so a plain prefix
        // comparison without the closing slash would fail here.
        QTest::newRow("a name only starting like media") << QList<Volume>{stick("/mediaX/disk")} << data + kDataPath;
    }

    void folder()
    {
        QFETCH(QList<Volume>, volumes);
        QFETCH(QString, expected);
        QCOMPARE(GdtfConsoleFolder::folder(volumes, "/data"), expected);
    }

    // The result is the file URL of an existing folder (it reads back as that path), or nothing.
    void defaultUrl()
    {
        QTemporaryDir dir;
        // The space in the name tests the round trip: however the URL writes it, toLocalFile()
        // must give back the plain path.
        const QString data = dir.filePath("program data");
        // The folder does not exist yet, so the result is empty; the same call succeeds once it is
        // created.
        QCOMPARE(GdtfConsoleFolder::defaultUrl({}, data), QString());
        QVERIFY(QDir().mkpath(data + kDataPath));
        const QString url = GdtfConsoleFolder::defaultUrl({}, data);
        QVERIFY(url.startsWith("file:///"));
        QCOMPARE(QUrl(url).toLocalFile(), data + kDataPath);
        QVERIFY(!GdtfConsoleFolder::mountedVolumes().isEmpty());
    }
};

QTEST_MAIN(TestGdtfConsoleFolder)
#include "tst_GdtfConsoleFolder.moc"
