/*
 * Checks how USB IDs are read from text and gathered into the cable list, and what the libusb
 * device answers when nothing matching is attached. The list tests pass their input through the
 * application's settings, where cableIds() reads it, and remove the key again so that it does not
 * reach later tests.
 */
#include <QtTest>

#include "platform/LibUsbDevice.h"
#include "platform/UsbDeviceId.h"

// The libusb layer where no cable is attached (as on every test machine), and
// the cable ID list.
class TestLibUsbDevice : public QObject
{
    Q_OBJECT
private slots:
    // Each half must be exactly four hex digits. Case and surrounding blanks do not matter, but
    // "5fc:501" is refused and not padded.
    void parseId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::newRow("lower case") << "05fc:0501" << true << 0x05FC << 0x0501;
        QTest::newRow("upper case, spaces") << " 05FC:0A00 " << true << 0x05FC << 0x0A00;
        QTest::newRow("no colon") << "05fc0501" << false << 0 << 0;
        QTest::newRow("short") << "5fc:501" << false << 0 << 0;
        QTest::newRow("not hex") << "05fg:0501" << false << 0 << 0;
        // "+5fc" is four characters long, so a length check alone would let it through.
        QTest::newRow("sign") << "+5fc:0501" << false << 0 << 0;
    }
    void parseId()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, vendor);
        QFETCH(int, product);
        bool parsed = false;
        const UsbDeviceId id = UsbDeviceId::parse(text, &parsed);
        QCOMPARE(parsed, ok);
        // For refused text only the flag counts; the zeros in those rows are not compared.
        if (ok) {
            QCOMPARE(int(id.vendor), vendor);
            QCOMPARE(int(id.product), product);
        }
    }

    void cableIdsFromSetting()
    {
        // Three entries give two IDs: "junk" is dropped, and 05FC:0500 is the built-in cable,
        // which already leads the list and is not repeated.
        QSettings().setValue("Cable/AdditionalUsbIds", QStringList{"05fc:0501", "junk", "05FC:0500"});
        const QList<UsbDeviceId> ids = UsbDeviceId::cableIds();
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids[0], (UsbDeviceId{0x05FC, 0x0500}));
        QCOMPARE(ids[1], (UsbDeviceId{0x05FC, 0x0501}));
        QSettings().remove("Cable/AdditionalUsbIds");
    }

    // The setting may have been edited by hand or by a script gone wrong: a long list
    // gives the first distinct IDs up to the limit, not a cable search per entry.
    void cableIdsSettingIsBounded()
    {
        QStringList texts;
        // i stays below 0x8000, so the vendor is 1000 throughout and the product runs from 0000 to
        // 07cf: 2000 distinct IDs.
        for (int i = 0; i < 2000; ++i)
            texts.append(QStringLiteral("%1:%2").arg(0x1000 + i / 0x8000, 4, 16, QLatin1Char('0')).arg(i % 0x8000, 4, 16, QLatin1Char('0')));
        texts.prepend(QStringLiteral("1000:0000")); // a repeat of the first
        QSettings().setValue("Cable/AdditionalUsbIds", texts);
        const QList<UsbDeviceId> ids = UsbDeviceId::cableIds();
        // Removed before the comparisons, because a failed one returns from the function and would
        // leave the long list in the settings.
        QSettings().remove("Cable/AdditionalUsbIds");
        QCOMPARE(ids.size(), 1 + UsbDeviceId::kMaxAdditionalIds);
        QCOMPARE(ids[0], (UsbDeviceId{UsbDeviceId::kCableVendor, UsbDeviceId::kCableProduct}));
        // The repeat takes up no place: ids[1] is 1000:0000 and ids[2] is already 1000:0001.
        for (int i = 0; i < UsbDeviceId::kMaxAdditionalIds; ++i)
            QCOMPARE(ids[1 + i], (UsbDeviceId{0x1000, uint16_t(i)}));
    }

    void noCableAttached()
    {
        LibUsbDevice device({{0xFFFF, 0xFFFE}});
        QVERIFY(!device.isPresent());
        bool noDevice = false;
        QVERIFY(device.open(&noDevice) != UsbDevice::Ok);
        QVERIFY(!device.isOpen());
        uint8_t buffer[255] = {};
        // Starts at 7, as the received count below starts at 1, so that the zeros checked
        // afterwards prove that a failing call resets its count.
        uint32_t transferred = 7;
        QCOMPARE(device.controlTransfer(0xC0, 0x1C, 5, 0, buffer, 255, &transferred), int(UsbDevice::ErrorNoDevice));
        QCOMPARE(transferred, 0u);
        QCOMPARE(device.bulkWrite(2, buffer, 10, &transferred), int(UsbDevice::ErrorNoDevice));
        int received = 1;
        QCOMPARE(device.readDeviceDescriptor(buffer, &received), int(UsbDevice::ErrorNoDevice));
        QCOMPARE(received, 0);
        QVERIFY(device.setAlternateSetting(0) != UsbDevice::Ok);
        // Closing must be harmless for a device that never opened, and when repeated.
        device.close();
        device.close();
    }
};

QTEST_GUILESS_MAIN(TestLibUsbDevice)
#include "tst_LibUsbDevice.moc"
