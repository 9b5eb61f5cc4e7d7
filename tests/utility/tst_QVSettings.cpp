/*
 * Exercises the settings wrapper against the real QSettings store and checks how the theme name is
 * derived. Writes go through the wrapper and are read back through a separate QSettings object,
 * and the other way round, so both must use one store. The theme tests either install a probe with
 * a fixed answer or change the application palette. Cleanup after each test function or data row
 * restores an empty store and no installed probe, which the next one counts on.
 */
#include <QtTest>

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QSettings>

#include "platform/PaletteThemeProbe.h"
#include "platform/ThemeProbe.h"
#include "utility/QVSettings.h"

namespace {
// Answers with whatever variant it is given; an invalid QVariant plays the part of a missing
// setting.
class FixedThemeProbe : public ThemeProbe
{
public:
    explicit FixedThemeProbe(QVariant answer) : m_answer(std::move(answer)) {}
    QVariant appsUseLightTheme() const override { return m_answer; }

private:
    QVariant m_answer;
};

// Each call builds a new QSettings on the same organisation and application. Objects on one
// location in one process see each other's changes at once, so no sync() is needed.
QSettings otherHolder()
{
    return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
}
} // namespace

class TestQVSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        QVSettings().clear();
        ThemeProbe::install(nullptr);
    }

    void storeIsSharedAndNeverHeld()
    {
        QVSettings settings;
        settings.setValue("Theme/Mode", "Dark");
        // Another holder of the same store sees the write at once...
        QCOMPARE(otherHolder().value("Theme/Mode").toString(), QStringLiteral("Dark"));
        // ...and its writes are seen at once too.
        otherHolder().setValue("firmwarefiles_SyncMode", "Manual Download Only");
        QVERIFY(settings.contains("firmwarefiles_SyncMode"));
        QCOMPARE(settings.value("firmwarefiles_SyncMode").toString(), QStringLiteral("Manual Download Only"));
        // The store is the user's configuration of organisation and application.
        const QString file = otherHolder().fileName();
        QVERIFY2(file.endsWith("/Pellam/Kordane.conf"), qPrintable(file));
        QVERIFY(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    void valuesAndDefaults()
    {
        QVSettings settings;
        QVERIFY(!settings.value("missing").isValid());
        QCOMPARE(settings.value("missing", 7).toInt(), 7);
        settings.setValue("StandAlone/Type", 3);
        QCOMPARE(settings.value("StandAlone/Type", 7).toInt(), 3);
        // "StandAlone" is only the group in front of "Type"; no value was stored under that name,
        // so it does not count as a key.
        QVERIFY(!settings.contains("StandAlone"));
    }

    void removeTakesSubKeys()
    {
        QVSettings settings;
        settings.setValue("Data/LastCloudSync", "No Sync Data");
        settings.setValue("Data/Other", 1);
        // Shares its first letters with "Data" but is not below it, so a removal by mere text
        // prefix would wrongly take it.
        settings.setValue("DataKept", 2);
        settings.remove("Data");
        QVERIFY(!settings.contains("Data/LastCloudSync"));
        QVERIFY(!settings.contains("Data/Other"));
        QVERIFY(settings.contains("DataKept"));
        settings.clear();
        QVERIFY(otherHolder().allKeys().isEmpty());
    }

    void theme_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QVariant(1) << "Light";
        QTest::newRow("dark") << QVariant(0) << "Dark";
        QTest::newRow("missing reads as light") << QVariant() << "Light";
        QTest::newRow("any non-zero") << QVariant(2) << "Light";
        QTest::newRow("zero as text") << QVariant(QStringLiteral("0")) << "Dark";
        // Text that is no number converts to 0 and so reads as dark. A missing answer would
        // convert to 0 too, yet it must give "Light", so validity has to be considered before the
        // number.
        QTest::newRow("text that is no number") << QVariant(QStringLiteral("yes")) << "Dark";
    }
    void theme()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, theme);
        // Ownership passes to ThemeProbe; the probe stays in place until cleanup installs nullptr.
        ThemeProbe::install(std::make_unique<FixedThemeProbe>(answer));
        QCOMPARE(QVSettings().getTheme(), theme);
    }

    void paletteProbe_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("white") << QColor(Qt::white) << QVariant(1);
        // The greys lie well to either side of the middle, 239 and 53 of 255, so the exact
        // threshold is left open.
        QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << QVariant(1);
        QTest::newRow("dark grey") << QColor(0x35, 0x35, 0x35) << QVariant(0);
        QTest::newRow("black") << QColor(Qt::black) << QVariant(0);
    }
    void paletteProbe()
    {
        QFETCH(QColor, window);
        QFETCH(QVariant, answer);
        const QPalette saved = QGuiApplication::palette();
        QPalette palette = saved;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
        QCOMPARE(PaletteThemeProbe().appsUseLightTheme(), answer);
        // No probe is installed here, so the theme has to follow the palette set above.
        QCOMPARE(QVSettings().getTheme(), answer.toInt() ? QStringLiteral("Light") : QStringLiteral("Dark"));
        QGuiApplication::setPalette(saved);
    }

    void buildDateTime()
    {
        const QString text = QVSettings().getLastCompiledDateTime();
        // The text starts with a blank, and a one-digit day is padded with a blank as in __DATE__:
        // day 5 reads " 5", which "[ 1-3][0-9]" accepts.
        static const QRegularExpression shape(
            QStringLiteral("^ (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} "
                           "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$"));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
    }
};

// The palette test needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(TestQVSettings)
#include "tst_QVSettings.moc"
