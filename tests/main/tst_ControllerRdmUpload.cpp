#include <QtTest>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "RDM/transport/RDM_USB_Communication.h"
#include "SimFirmwareTarget.h"
#include "SimRig.h"
#include "main/Controller.h"

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray imageOf(int size)
{
    QByteArray image(size, 0);
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 13 + 5) & 0xFF);
    return image;
}
} // namespace

// The RDM road from the main controller: a package made here, three fixtures on a
// simulated cable, the page's answers through send_Message.
class TestControllerRdmUpload : public QObject
{
    Q_OBJECT
private:
    struct Road
    {
        Road() : rig(0)
        {
            for (qint64 uid : {0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL}) {
                auto t = std::make_unique<SimFirmwareTarget>(rig.bus.add(uid), SimFirmwareTarget::Config());
                t->setNewVersion(0x02010700);
                targets.push_back(std::move(t));
            }
            rig.start();
            controller = std::make_unique<Controller>(QList<DeviceFactory::Row>{});
            TovrekRDM::Link link;
            Communication *cable = rig.communication.get();
            link.makeTransport = [cable]() -> std::unique_ptr<RDM_Communication> {
                return std::make_unique<RDM_USB_Communication>(nullptr, cable, SimRig::fastTimings());
            };
            link.cable = cable;
            link.discoveryRefresh = [] {};
            controller->setRdmUploadSeams(&Controller::rdmPackageFilesFromDescriptor, link,
                                          RDM_FirmwareUploadTimings::fast());
        }
        ~Road()
        {
            controller->send_Message(QStringLiteral("ABORT OR STOP"));
            controller->waitForRdmWorkerRetired(20000);
        }
        // A package: "<name>.tvk" beside its descriptor and its files.
        QString package(const QString &files, const QString &details = QStringLiteral(
                                                   "DeviceModelID=\"0101\" BootLoaderDeviceModelID=\"B101\" "
                                                   "Version=\"2.1.7\" Fixture=\"Spot\""))
        {
            const QString path = dir.filePath(QStringLiteral("pkg.tvk"));
            writeFile(path, "package");
            writeFile(dir.filePath(QStringLiteral("pkg.xml")),
                      "<root><FirmwareDetails " + details.toUtf8() + "/>" + files.toUtf8() + "</root>");
            return path;
        }
        SimRig rig;
        std::vector<std::unique_ptr<SimFirmwareTarget>> targets;
        std::unique_ptr<Controller> controller;
        QTemporaryDir dir;
    };

private slots:
    void uploadVerifiedByteForByte()
    {
        Road road;
        const QByteArray image = imageOf(1001);
        writeFile(road.dir.filePath("a.bank"), image);
        writeFile(road.dir.filePath("b.bank"), "second file, ignored");
        const QString pkg = road.package("<BankFile Name=\"a.bank\"/><BankFile Name=\"b.bank\"/>");
        QSignalSpy dialogs(road.controller.get(), &Controller::displayTovrekRDMFwUpldDialog);
        QSignalSpy erase(road.controller.get(), &Controller::eraseTimeChanged);
        Controller *c = road.controller.get();
        connect(c, &Controller::displayTovrekRDMFwUpldDialog, c, [c](const QString &title) {
            if (title == QLatin1String("Discovered Fixtures"))
                c->send_Message(QStringLiteral("TRIGGER"));
            else if (title == QLatin1String("Verifying Firmware End"))
                c->send_Message(QStringLiteral("RESUME"));
        });
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QList<QVariant> &a) { return a[0] == "COMPLETED"; }),
            30000);
        // The three times reached the properties, never the page, and went back to "0".
        QCOMPARE(erase.first().first().toString(), QStringLiteral("20"));
        QCOMPARE(c->eraseTime(), QStringLiteral("0"));
        for (const QList<QVariant> &a : std::as_const(dialogs))
            QVERIFY(a[0] != "eraseTime" && a[0] != "fractionTime" && a[0] != "installationTime");
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY(!c->rdmWorker());
        QVERIFY(c->waitForRdmWorkerRetired(20000));
        std::lock_guard lock(road.rig.bus.mutex());
        for (const auto &t : road.targets)
            QCOMPARE(t->lastImage, image);
    }

    void refusedPackages_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QByteArray>("image");
        const QString ok = "DeviceModelID=\"0101\" Version=\"2.1.7\" Fixture=\"Spot\"";
        QTest::newRow("no file entries") << QString() << ok << QByteArray("x");
        QTest::newRow("empty image") << "<FirmwareFile Name=\"a.bank\"/>" << ok << QByteArray();
        QTest::newRow("image outside the package") << "<FirmwareFile Name=\"../a.bank\"/>" << ok << QByteArray("x");
        QTest::newRow("no version") << "<FirmwareFile Name=\"a.bank\"/>"
                                    << "DeviceModelID=\"0101\" Fixture=\"Spot\"" << QByteArray("x");
        QTest::newRow("no model IDs") << "<FirmwareFile Name=\"a.bank\"/>" << "Version=\"2.1.7\"" << QByteArray("x");
    }
    void refusedPackages()
    {
        QFETCH(QString, files);
        QFETCH(QString, details);
        QFETCH(QByteArray, image);
        Road road;
        writeFile(road.dir.filePath("a.bank"), image);
        QVERIFY(!road.controller->updateFirmwareToTovrekRDMDevice(road.package(files, details), false));
        QVERIFY(!road.controller->rdmWorker());
        // A missing descriptor is refused too.
        QFile::remove(road.dir.filePath("pkg.xml"));
        QVERIFY(!road.controller->updateFirmwareToTovrekRDMDevice(road.dir.filePath("pkg.tvk"), false));
    }

    void commandTexts()
    {
        Road road;
        Controller *c = road.controller.get();
        c->send_Message(QStringLiteral("TRIGGER")); // no worker: only logged
        writeFile(road.dir.filePath("a.bank"), imageOf(300));
        const QString pkg = road.package("<FirmwareFile Name=\"a.bank\"/>");
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        TovrekRDM *first = c->rdmWorker();
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.count() >= 2, 20000);
        c->send_Message(QStringLiteral("abort or stop")); // forwarded, but the worker stays
        QCOMPARE(c->rdmWorker(), first);
        // A second update replaces the first worker.
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QVERIFY(c->rdmWorker() != nullptr);
        // The same time text twice notifies once.
        QSignalSpy fraction(c, &Controller::fractionTimeChanged);
        c->receiveMessageFromTovrekRDM("fractionTime", "1200");
        c->receiveMessageFromTovrekRDM("fractionTime", "1200");
        QCOMPARE(fraction.count(), 1);
    }
};

QTEST_MAIN(TestControllerRdmUpload)
#include "tst_ControllerRdmUpload.moc"
