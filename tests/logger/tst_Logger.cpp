#include <QtTest>

#include <QQmlEngine>
#include <QQmlError>
#include <QRegularExpression>

#include <spdlog/spdlog.h>

#include "LogMacros.h"
#include "logger.h"

// The facade is one process-wide object: this test configures it once and then
// drives it through its level changes, reading the file after every step.
class TestLogger : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_logFile;
    qint64 m_readOffset = 0;

    // Whatever was written since the last call, without any flush by the test:
    // the file logger must have flushed every line itself.
    QString newText()
    {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(m_readOffset);
        const QByteArray bytes = file.readAll();
        m_readOffset += bytes.size();
        return QString::fromUtf8(bytes);
    }
    QStringList newLines()
    {
        QStringList lines = newText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static QString banner(const QString &name)
    {
        return QStringLiteral("[FacadeTest] [critical] ***********Log Level changed to %1*********** ").arg(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Logger *logger = Logger::instance();
        QVERIFY(logger);

        // Unconfigured: no backend, level Off, every call dropped without effect.
        QCOMPARE(logger->backend(), nullptr);
        QCOMPARE(logger->getLevel(), LoggerLevel::Off);
        LOG_CRITICAL("written before configuration");
        logger->qmlCritical(QStringLiteral("qml line before configuration"));
        QSignalSpy levelSpy(logger, &Logger::LogLevelChanged);
        logger->setLevel(LoggerLevel::Debug);
        QCOMPARE(levelSpy.count(), 0);
        QCOMPARE(logger->getLevel(), LoggerLevel::Off);

        logger->initialize(1, {{"LogStoragePath", m_dir.path()},
                               {"LogFileName", "/Logs/FacadeLog"},
                               {"AppLogInfo", "FacadeTest"}});
        QVERIFY(logger->backend());
        m_logFile = logger->backend()->currentLogFilePath();
        QCOMPARE(m_logFile, m_dir.path() + "/Logs/FacadeLog_"
                                + QDate::currentDate().toString("dd_MM_yyyy") + ".log");
        QCOMPARE(logger->getLevel(), LoggerLevel::Info);
        const QString before = newText();
        QVERIFY2(!before.contains("before configuration"), qPrintable(before));
    }

    void defaultPatternAndArguments()
    {
        LOG_INFO("abc", 5);
        LOG_INFO(QStringLiteral("text without quotes"));
        const QStringList lines = newLines();
        QCOMPARE(lines.size(), 2);
        // spdlog's default pattern; Qt's stream joins the arguments by blanks and
        // leaves one trailing blank.
        static const QRegularExpression pattern(
            QStringLiteral(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[FacadeTest\] \[info\] abc 5 $)"));
        QVERIFY2(pattern.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith("[info] text without quotes "), qPrintable(lines[1]));
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("spdlogName"); // empty: not written at Info
        QTest::newRow("trace") << 0 << QString();
        QTest::newRow("debug") << 1 << QString();
        QTest::newRow("info") << 2 << "info";
        QTest::newRow("warn") << 3 << "warning";
        QTest::newRow("error") << 4 << "error";
        QTest::newRow("critical") << 5 << "critical";
    }
    void levelFilter()
    {
        QFETCH(int, level);
        QFETCH(QString, spdlogName);
        QCOMPARE(Logger::instance()->getLevel(), LoggerLevel::Info);
        newText();
        const auto lvl = LoggerLevel::LogLevel(level);
        switch (lvl) {
        case LoggerLevel::Trace: LOG_TRACE("line at", level); break;
        case LoggerLevel::Debug: LOG_DEBUG("line at", level); break;
        case LoggerLevel::Info: LOG_INFO("line at", level); break;
        case LoggerLevel::Warn: LOG_WARN("line at", level); break;
        case LoggerLevel::Error: LOG_ERROR("line at", level); break;
        default: LOG_CRITICAL("line at", level); break;
        }
        // The QML entry points apply the same test.
        const QString qmlText = QStringLiteral("qml at %1").arg(level);
        switch (lvl) {
        case LoggerLevel::Trace: Logger::instance()->qmlTrace(qmlText); break;
        case LoggerLevel::Debug: Logger::instance()->qmlDebug(qmlText); break;
        case LoggerLevel::Info: Logger::instance()->qmlInfo(qmlText); break;
        case LoggerLevel::Warn: Logger::instance()->qmlWarn(qmlText); break;
        case LoggerLevel::Error: Logger::instance()->qmlError(qmlText); break;
        default: Logger::instance()->qmlCritical(qmlText); break;
        }
        const QStringList lines = newLines();
        if (spdlogName.isEmpty()) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].endsWith(QStringLiteral("[%1] line at %2 ").arg(spdlogName).arg(level)),
                     qPrintable(lines[0]));
            QVERIFY2(lines[1].endsWith(QStringLiteral("[%1] %2 ").arg(spdlogName, qmlText)),
                     qPrintable(lines[1]));
        }
    }

    void levelChangeBanners()
    {
        Logger *logger = Logger::instance();
        QSignalSpy spy(logger, &Logger::LogLevelChanged);
        newText();

        logger->setLevel(LoggerLevel::Debug);
        QCOMPARE(logger->getLevel(), LoggerLevel::Debug);
        QStringList lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(banner("Debug")), qPrintable(lines[0]));

        // The same level again: no banner, no signal.
        logger->setLevel(LoggerLevel::Debug);
        QCOMPARE(newLines(), QStringList());
        QCOMPARE(spy.count(), 1);

        logger->setLevel(LoggerLevel::Critical);
        lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(banner("Critical")), qPrintable(lines[0]));

        // Off: the banner is written once, before logging stops.
        logger->setLevel(LoggerLevel::Off);
        QCOMPARE(logger->getLevel(), LoggerLevel::Off);
        LOG_CRITICAL("after off");
        logger->qmlCritical("qml after off");
        lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(banner("Off")), qPrintable(lines[0]));

        logger->setLevel(LoggerLevel::Debug);
        lines = newLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(banner("Debug")), qPrintable(lines[0]));

        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(2).at(0).value<LoggerLevel::LogLevel>(), LoggerLevel::Off);
        logger->setLevel(LoggerLevel::Info);
        newText();
    }

    void qmlWarningsLine()
    {
        Logger *logger = Logger::instance();
        QQmlEngine first;
        QQmlEngine second;
        logger->setQmlEngine(&first);
        logger->setQmlEngine(&second); // ignored: the first engine stays

        QList<QQmlError> errors;
        QQmlError a;
        a.setLine(12);
        a.setUrl(QUrl("qrc:/qml/main.qml"));
        a.setDescription("first problem");
        QQmlError b;
        b.setLine(7);
        b.setUrl(QUrl("file:///tmp/Page.qml"));
        b.setDescription("second problem");
        errors << a << b;

        logger->setLevel(LoggerLevel::Info);
        newText();
        emit first.warnings(errors);
        QCOMPARE(newText(), QString()); // written at Debug only

        logger->setLevel(LoggerLevel::Debug);
        newText();
        emit first.warnings(errors);
        emit second.warnings(errors);
        const QString text = newText();
        const QString expected = QStringLiteral(
            "[FacadeTest] [debug] qml warnings --> 12 : qrc:/qml/main.qml, Description: first problem\n"
            "\n\n"
            "7 : file:///tmp/Page.qml, Description: second problem\n"
            " \n");
        QVERIFY2(text.endsWith(expected), qPrintable(text));
        QCOMPARE(text.count("qml warnings -->"), 1); // hooked once, first engine only
        logger->setLevel(LoggerLevel::Info);
        newText();
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_Logger.moc"
