#include <QtTest>

#include "platform/UsbDfuProbe.h"

using Ids = std::vector<UsbDfuProbe::UsbId>;
Q_DECLARE_METATYPE(Ids)

class TestUsbDfuProbe : public QObject
{
    Q_OBJECT
private slots:
    void presence_data()
    {
        QTest::addColumn<Ids>("bus");
        QTest::addColumn<bool>("present");
        QTest::newRow("empty bus") << Ids{} << false;
        // The cable in its normal mode is not a cable in DFU mode.
        QTest::newRow("cable in application mode") << Ids{{0x05FC, 0x0500}, {0x1d6b, 0x0002}} << false;
        QTest::newRow("cable in DFU mode") << Ids{{0x1d6b, 0x0002}, {0x0483, 0xDF11}} << true;
        QTest::newRow("same vendor, other product") << Ids{{0x0483, 0x5740}, {0x0483, 0x3748}} << false;
        QTest::newRow("same product, other vendor") << Ids{{0x0484, 0xDF11}} << false;
    }
    void presence()
    {
        QFETCH(Ids, bus);
        QFETCH(bool, present);
        int listings = 0;
        const UsbDfuProbe probe([&] {
            ++listings;
            return bus;
        });
        QCOMPARE(probe.isPresent(), present);
        // Each question reads the bus afresh: a cable switched to DFU mode shows up.
        QCOMPARE(probe.isPresent(), present);
        QCOMPARE(listings, 2);
    }

    void libusbListingAgreesWithProbe()
    {
        // Whatever this machine has attached, the product probe and its own listing agree.
        const Ids bus = UsbDfuProbe::enumerateWithLibusb();
        const bool listed = std::any_of(bus.begin(), bus.end(), [](const UsbDfuProbe::UsbId &id) {
            return id.vendorId == UsbDfuProbe::DfuVendorId && id.productId == UsbDfuProbe::DfuProductId;
        });
        QCOMPARE(UsbDfuProbe().isPresent(), listed);
    }
};

QTEST_GUILESS_MAIN(TestUsbDfuProbe)
#include "tst_UsbDfuProbe.moc"
