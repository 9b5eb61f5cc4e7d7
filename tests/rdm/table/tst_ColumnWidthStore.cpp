// Column widths read back from the per-user settings file, which the user may edit by
// hand: whatever number a key holds, a column's width stays within what a screen can
// show and the table's total is a sum that does not overflow.
#include <QtTest>

#include <QSettings>

#include <climits>

#include "rdm/table/ColumnWidthStore.h"

namespace {
const QString kPrefix = QStringLiteral("CWTEST_Width-");
const QList<int> kDefaults{100, 200, 300};

QSettings widthSettings()
{
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}

// Writes the settings file as an editor would leave it: the group's lines as text.
void writeEditedFile(const QStringList &lines)
{
    const QString path = widthSettings().fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[column_width]\n");
    for (const QString &line : lines)
        f.write((line + QLatin1Char('\n')).toUtf8());
}
} // namespace

class tst_ColumnWidthStore : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QFile::remove(widthSettings().fileName()); }

    void editedNumbers_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("total");
        const int max = ColumnWidthStore::kMaximumWidth;
        QTest::newRow("int maximum in two columns")
            << QStringList{kPrefix + "0=2147483647", kPrefix + "1=2147483647"} << QList<int>{max, max, 300}
            << 2 * max + 300;
        QTest::newRow("int minimum in two columns")
            << QStringList{kPrefix + "0=-2147483648", kPrefix + "1=-2147483648"} << QList<int>{50, 50, 300}
            << 300;
        QTest::newRow("wider than any screen")
            << QStringList{kPrefix + "2=900000"} << QList<int>{100, 200, max} << 300 + max;
        // A number beyond int is no width a screen shows, and not the low bits it would
        // be cut to (2^32 + 50 is no width of 50).
        QTest::newRow("beyond int") << QStringList{kPrefix + "0=99999999999"} << QList<int>{max, 200, 300}
                                    << max + 500;
        QTest::newRow("2^32 + 50") << QStringList{kPrefix + "1=4294967346"} << QList<int>{100, max, 300}
                                   << 400 + max;
        QTest::newRow("not a number") << QStringList{kPrefix + "1=wide"} << QList<int>{100, 200, 300} << 400;
        QTest::newRow("in range") << QStringList{kPrefix + "0=30", kPrefix + "1=640"} << QList<int>{50, 640, 300}
                                  << 970;
    }
    void editedNumbers()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, widths);
        QFETCH(int, total);
        writeEditedFile(lines);
        ColumnWidthStore store(kPrefix, kDefaults, {0, 1, 2});
        // The total first, from the numbers as the file holds them (a stored 0 counts 0,
        // a width below 0 counts nothing, one beyond a screen counts as the widest).
        const int totalBefore = store.totalWidth();
        QList<int> read;
        for (int column = 0; column < kDefaults.size(); ++column)
            read.append(store.width(column));
        QCOMPARE(read, widths);
        // The widths read are kept: the total is theirs from now on.
        int sum = 0;
        for (int w : read)
            sum += w;
        QCOMPARE(store.totalWidth(), sum);
        QCOMPARE(totalBefore, total);
    }
};

QTEST_GUILESS_MAIN(tst_ColumnWidthStore)
#include "tst_ColumnWidthStore.moc"
