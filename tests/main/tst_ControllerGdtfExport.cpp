/*
 * Runs the controller's export of all shared GDTF archives against real folders. The test fills
 * the share folder, starts the export and follows it through the controller's progress, completion
 * and error signals, then compares the copies byte for byte. A second export on the same spies
 * covers a destination that cannot be created, so its signal counts build on the first run.
 */
#include <QtTest>

#include <QTemporaryDir>
#include <QUrl>

#include "main/Controller.h"
#include "RDM/Configuration/GdtfLibrary.h"

// The window menu's export of every shared GDTF archive.
class TestControllerGdtfExport : public QObject
{
    Q_OBJECT

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void exportsEveryShareArchive()
    {
        // The exact file list and percents below hold only if no other archives are in this
        // folder.
        const QString share = GdtfLibrary::shareFolder();
        QVERIFY(QDir().mkpath(share));
        for (int i = 0; i < 4; ++i)
            writeFile(share + QString("/Maker@Fix%1@1.2.gdtf").arg(i), QByteArray("archive ") + QByteArray::number(i));
        writeFile(share + "/notes.txt", "not an archive");

        QTemporaryDir target;
        const QString folder = target.filePath("exports here");
        QVERIFY(QDir().mkpath(folder));
        // Must be overwritten: the read-back below expects "archive 0" here.
        writeFile(folder + "/Maker@Fix0@1.2.gdtf", "an earlier copy");

        Controller *controller = Controller::getInstance();
        QList<int> percents;
        connect(controller, &Controller::filesExportedMessage, this, [&](int percent, const QString &message) {
            QCOMPARE(message, QString("Exporting All GDTF Files"));
            percents.append(percent);
        });
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(QUrl::fromLocalFile(folder).toString());
        // The wait counts only a signal emitted after it starts, so completion has to arrive
        // through the event loop.
        QVERIFY(done.wait(20000));
        // Four archives give steps of 25, each told before its file; 100 is not announced.
        QCOMPARE(percents, QList<int>({0, 25, 50, 75}));
        QCOMPARE(errors.size(), 0);
        // Hidden files are listed too, so a leftover partial copy would fail this, as would
        // notes.txt.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"Maker@Fix0@1.2.gdtf", "Maker@Fix1@1.2.gdtf", "Maker@Fix2@1.2.gdtf", "Maker@Fix3@1.2.gdtf"}));
        for (int i = 0; i < 4; ++i) {
            QFile copy(folder + QString("/Maker@Fix%1@1.2.gdtf").arg(i));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), QByteArray("archive ") + QByteArray::number(i));
        }

        // A destination that cannot be made: every archive is reported.
        writeFile(target.filePath("a file"), "x");
        controller->exportGDTFAll(target.filePath("a file/below"));
        // Two, because the spy still holds the first export's signal.
        QVERIFY(QTest::qWaitFor([&] { return done.size() == 2; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return errors.size() == 1; }, 20000));
        QVERIFY(errors.first().first().toString().contains("Maker@Fix3@1.2.gdtf"));
    }
};

QTEST_MAIN(TestControllerGdtfExport)
#include "tst_ControllerGdtfExport.moc"
