#include <QtTest>

#include <QTemporaryDir>

#include "GdtfBuilder.h"
#include "TestLog.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfModeCache.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_GdtfModeCache {

namespace {
QString dimmers(int count)
{
    QString channels;
    for (int i = 1; i <= count; ++i)
        channels += QStringLiteral("<DMXChannel Offset=\"%1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer %1\" "
                                   "Geometry=\"Base\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction "
                                   "Name=\"Dimmer %1\" OriginalAttribute=\"Dimmer\" DMXFrom=\"0/1\" Default=\"0/1\">"
                                   "<ChannelSet Name=\"Closed\" DMXFrom=\"0/1\"/></ChannelFunction>"
                                   "</LogicalChannel></DMXChannel>")
                        .arg(i);
    return channels;
}

// Modes "A" with aChannels dimmers and "B" with one.
QByteArray description(int aChannels)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
                          "<FixtureType Name=\"Spot\" Manufacturer=\"Maker\">"
                          "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
                          "<DMXMode Name=\"A\" Geometry=\"Base\"><DMXChannels>%1</DMXChannels></DMXMode>"
                          "<DMXMode Name=\"B\" Geometry=\"Base\"><DMXChannels>%2</DMXChannels></DMXMode>"
                          "</DMXModes></FixtureType></GDTF>")
        .arg(dimmers(aChannels), dimmers(1))
        .toUtf8();
}

qint64 readings()
{
    return GdtfDescriptionReader::dmxModeReadings();
}
}  // namespace

class TestGdtfModeCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_count = 0;

    QString folderWith(const QByteArray &xml)
    {
        const QString folder = m_dir.filePath(QStringLiteral("Maker@Spot@%1").arg(++m_count));
        if (!GdtfBuilder().description(xml).writeFolder(folder))
            qFatal("cannot write the description");
        return folder;
    }

private slots:
    void initTestCase() { QVERIFY(!TestLog::start().isEmpty()); }

    // Kept is what fixtures hold: a mode read for a fixture that has let it go is
    // dropped when another mode is read, so a fixture going through all the modes of a
    // description does not leave them all in memory.
    void keepsOnlyTheModesFixturesHold()
    {
        GdtfModeCache cache;
        const QString folder = folderWith(description(2));
        const qint64 before = readings();
        GdtfLinkInfo held = cache.read(folder, 1, {QStringLiteral("A mode")});
        QCOMPARE(held.channels.size(), 2);
        QCOMPARE(cache.read(folder, 1, {QStringLiteral("B")}).channels.size(), 1);
        QCOMPARE(readings() - before, 2);
        QCOMPARE(cache.size(), 2);

        // B is held by nobody: reading a third mode drops it, A stays with its holder.
        QVERIFY(cache.read(folder, 1, {QStringLiteral("C")}).channels.isEmpty());
        QCOMPARE(readings() - before, 3);
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.read(folder, 2, {QStringLiteral("x"), QStringLiteral("a")}).channels.constData(),
                 held.channels.constData());
        QCOMPARE(readings() - before, 3);

        held = {};
        QCOMPARE(cache.read(folder, 1, {QStringLiteral("B")}).channels.size(), 1);
        QCOMPARE(readings() - before, 4);
        QCOMPARE(cache.size(), 2);  // the refused "C" is kept (it costs nothing), A is not
        QCOMPARE(cache.read(folder, 1, {QStringLiteral("A")}).channels.size(), 2);
        QCOMPARE(readings() - before, 5);
        QCOMPARE(cache.size(), 2);  // B went as A came

        cache.forget(folder + QStringLiteral("/other"));
        QCOMPARE(cache.size(), 2);
        cache.forget(folder);
        QCOMPARE(cache.size(), 0);
    }

    // A description written anew is read anew, also while fixtures hold the old reading.
    void aChangedDescriptionIsReadAnew()
    {
        GdtfModeCache cache;
        const QString folder = folderWith(description(1));
        const GdtfLinkInfo before = cache.read(folder, 1, {QStringLiteral("A")});
        QCOMPARE(before.channels.size(), 1);
        QVERIFY(GdtfBuilder().description(description(3)).writeFolder(folder));
        const qint64 count = readings();
        const GdtfLinkInfo after = cache.read(folder, 1, {QStringLiteral("A")});
        QCOMPARE(readings() - count, 1);
        QCOMPARE(after.channels.size(), 3);
        QCOMPARE(before.channels.size(), 1);
        QCOMPARE(cache.read(folder, 1, {QStringLiteral("A")}), after);
        QCOMPARE(readings() - count, 1);
    }

    // What has nothing to share is left to the reader, which says why, each time.
    void whatCannotBeSharedIsNotKept_data()
    {
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<int>("personality");
        QTest::newRow("personality 0") << true << 0;
        QTest::newRow("personality past the list") << true << 2;
        QTest::newRow("no description") << false << 1;
    }

    void whatCannotBeSharedIsNotKept()
    {
        QFETCH(bool, withFolder);
        QFETCH(int, personality);
        GdtfModeCache cache;
        const QString folder = withFolder ? folderWith(description(1)) : m_dir.filePath(QStringLiteral("missing"));
        const QStringList modes{QStringLiteral("A")};
        QCOMPARE(cache.read(folder, personality, modes),
                 GdtfDescriptionReader::readDmxMode(folder, personality, modes).area);
        QCOMPARE(cache.size(), 0);
    }
};
} // namespace tst_GdtfModeCache

using tst_GdtfModeCache::TestGdtfModeCache;
QTEST_GUILESS_MAIN(TestGdtfModeCache)
#include "tst_GdtfModeCache.moc"
