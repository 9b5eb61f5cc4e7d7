#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

// The real program with its real QML under a virtual X server: it must get past
// the splash and draw its main window. The program saves a picture of the window
// when asked through "ORBANIS_SCREENSHOT" and then closes it.
class TestSmokeXvfb : public QObject
{
    Q_OBJECT

    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 1024;

private slots:
    void mainWindowIsDrawn()
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun.isEmpty())
            QSKIP("xvfb-run is not installed: the smoke test needs a virtual X server");

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("tmp")));
        const QString picture = root.filePath(QStringLiteral("main.png"));
        {
            // The program's own settings store (this test's private XDG_CONFIG_HOME):
            // both sync modes chosen, so the main window follows the splash.
            QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
            settings.setValue(QStringLiteral("firmwarefiles_SyncMode"), QStringLiteral("Manual Download Only"));
            settings.setValue(QStringLiteral("partsfinderfiles_SyncMode"), QStringLiteral("Manual Download Only"));
            settings.setValue(QStringLiteral("Logging/LogLevel"), QStringLiteral("Debug"));
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A private temporary folder: the single-instance keys of other tests'
        // instances must not make this one step aside.
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("ORBANIS_SCREENSHOT"), picture);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Its own process group, so that the server and the program go together
        // should the run have to be stopped.
        program.setChildProcessModifier([] { ::setsid(); });
        program.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                                QStringLiteral("-screen 0 %1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                                QStringLiteral(ORBANIS_BINARY_DIR "/app/orbanis")});
        QVERIFY(program.waitForStarted(10000));
        auto stop = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                ::kill(-pid_t(program.processId()), SIGKILL);
                program.waitForFinished(10000);
            }
        });
        const bool finished = program.waitForFinished(180000);
        const QString output = QString::fromLocal8Bit(program.readAll());
        QVERIFY2(finished, qPrintable(output));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(output));

        QImage image(picture);
        QVERIFY2(!image.isNull(), qPrintable(output));
        // 0.8 of the screen as the main window asks for; a window manager that
        // honours the maximising gives the whole screen.
        const QSize normal(int(ScreenWidth * 0.8), int(ScreenHeight * 0.8));
        const QSize maximised(ScreenWidth, ScreenHeight);
        QVERIFY2(image.size() == normal || image.size() == maximised,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));

        // Drawn: the picture holds the frame's texts and icons, not one flat colour.
        image = image.convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, int> colours;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++colours[line[x]];
        }
        QVERIFY2(colours.size() >= 16, qPrintable(QString::number(colours.size())));
        int most = 0;
        for (int count : std::as_const(colours))
            most = qMax(most, count);
        const qint64 pixels = qint64(image.width()) * image.height();
        QVERIFY2(pixels - most > pixels / 1000, "almost every pixel has the same colour");
        // The title bar (top rows) is drawn too, not only the page.
        QSet<QRgb> titleColours;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < image.width(); x += 2)
                titleColours.insert(image.pixel(x, y));
        QVERIFY(titleColours.size() >= 4);
    }
};

QTEST_GUILESS_MAIN(TestSmokeXvfb)
#include "tst_SmokeXvfb.moc"
