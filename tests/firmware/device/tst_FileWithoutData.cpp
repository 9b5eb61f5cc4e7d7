#include <QtTest>

#include <functional>
#include <map>
#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimTestBootloader.h"
#include "SimulatedCable.h"
#include "TovrekImageBuilder.h"
#include "VrennFileBuilder.h"
#include "firmware/device/DTSDevice.h"
#include "firmware/device/GoldenSea.h"
#include "firmware/device/REZDevice.h"
#include "firmware/device/TovrekDevice.h"
#include "firmware/device/VrennDevice.h"
#include "firmware/device/ZIDDevice.h"
#include "firmware/device/ablelight.h"

// A firmware file that holds only its format's header gives the fixture nothing to
// install. Every family refuses it before the fixture is woken or put into its
// bootloader: no line set-up, no break, no bulk transfer, no success, whether it
// comes before or after a file with data (counting reads every file first).
class TestFileWithoutData : public QObject
{
    Q_OBJECT
private:
    using Maker = std::function<std::unique_ptr<BaseDevice>(Locker *, Communication *)>;

    struct Family
    {
        Maker make;
        QString suffix;        // the maker's file name ending
        QByteArray headerOnly; // the whole header, not one byte of data
        QByteArray withData;   // a good file of the same format
    };

    template <class Device, class Timings>
    static Maker maker()
    {
        return [](Locker *locker, Communication *cable) {
            return std::make_unique<Device>(locker, Timings{}.scaled(0.01), cable);
        };
    }

    static QByteArray bytes(int size, int seed)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 29 + seed * 7 + (i >> 3)) & 0xFF));
        return b;
    }

    static const std::map<QString, Family> &families()
    {
        using B = TovrekImageBuilder;
        using VB = VrennFileBuilder;
        static const std::map<QString, Family> table{
            {"Tovrek",
             {maker<TovrekDevice, TovrekTimings>(), ".MU3", B::mu3(B::image({})),
              B::mu3(B::image({{B::blockBytes(300, 1), 0}}))}},
            {"Vrenn",
             {maker<VrennDevice, VrennTimings>(), ".bin", VB::header(), VB::file({{1, 2, 3, VB::data(600, 1)}})}},
            {"DTS", {maker<DTSDevice, DTSTimings>(), ".bin", bytes(512, 1), bytes(600, 2)}},
            {"GoldenSea", {maker<GoldenSea, GoldenSeaTimings>(), ".bin", bytes(128, 1), bytes(128 + 64, 2)}},
            {"ZID", {maker<ZIDDevice, ZIDTimings>(), ".bin", bytes(128, 1), bytes(128 + 64, 2)}},
            {"REZ", {maker<REZDevice, REZTimings>(), ".REZ", bytes(128, 1), bytes(128 + 64, 2)}},
            {"AbleLight", {maker<ablelight, AbleLightTimings>(), ".bin", bytes(144, 1), bytes(144 + 256, 2)}},
        };
        return table;
    }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void refusedBeforeTheBootloader_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("dataFiles"); // -1: one before it, 0: none, 1: one after it
        for (const auto &[name, family] : families()) {
            QTest::addRow("%s alone", qPrintable(name)) << name << 0;
            QTest::addRow("%s before a file with data", qPrintable(name)) << name << 1;
            // An AbleLight upload carries the first file of a package only.
            if (name != QLatin1String("AbleLight"))
                QTest::addRow("%s after a file with data", qPrintable(name)) << name << -1;
        }
    }
    void refusedBeforeTheBootloader()
    {
        QFETCH(QString, family);
        QFETCH(int, dataFiles);
        const Family &f = families().at(family);
        SimTestBootloader boot;
        SimCableRig rig(&boot);
        auto device = f.make(&rig.locker, rig.comm.get());
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));

        const QString header = rig.dir.filePath(QStringLiteral("header") + f.suffix);
        const QString good = rig.dir.filePath(QStringLiteral("good") + f.suffix);
        QVERIFY(TovrekImageBuilder::write(header, f.headerOnly));
        QVERIFY(TovrekImageBuilder::write(good, f.withData));
        QStringList paths{header};
        if (dataFiles < 0)
            paths.prepend(good);
        else if (dataFiles > 0)
            paths.append(good);
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd());

        QVERIFY2(trace.endedWithout4(BaseDevice::FileRefused), qPrintable(trace.events.join(QLatin1Char(','))));
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        QCOMPARE(rig.cable->lineSettings().size(), 0);
        QCOMPARE(rig.cable->breakCount(), 0);
    }
};

QTEST_MAIN(TestFileWithoutData)
#include "tst_FileWithoutData.moc"
