// The parameter catalog against the rest of the program: the pages' value lists, the
// tab column sets, and, on both links, every plain cell the reader fills from a
// full-featured simulated fixture.
#include <QtTest>

#include <QRegularExpression>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "library/FwFilehandler.h"

using Cat = RDM_ParameterCatalog;
using Link = SimLinkRig::Link;

namespace {
// An RDM UID has 48 bits, 16 for the manufacturer and 32 for the device, so this one splits into
// 0x7FF4 and 0x40000011.
constexpr qint64 kFixture = 0x7FF440000011LL;
constexpr int kWait = 30000;

// Folds the bytes most significant first, so 01 02 gives 258 and an empty array gives 0. Nothing
// is sign-extended: FF FF FF FE comes out as 4294967294, and turning it into a signed value is
// left to the catalog's conversion.
qint64 storedNumber(const QByteArray &b)
{
    qint64 v = 0;
    for (char c : b)
        v = (v << 8) | quint8(c);
    return v;
}

// The string lists the pages declare as `readonly property var name: [...]`.
QHash<QString, QStringList> pageLists()
{
    QFile file(QStringLiteral(ORBANIS_SOURCE_DIR "/qml/Views/Common/GlobalConfig.qml"));
    // A missing file yields an empty hash rather than an error; the size check in
    // labelsAreThePagesLists then fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QHash<QString, QStringList> out;
    // The body runs up to the first closing bracket and may span several lines. A list text that
    // itself contains a closing bracket would therefore be cut short.
    static const QRegularExpression list(QStringLiteral("readonly property var (\\w+):\\s*\\[([^\\]]*)\\]"));
    // Empty quotes match too, so a blank entry keeps its place and the texts after it do not
    // shift.
    static const QRegularExpression item(QStringLiteral("\"([^\"]*)\""));
    for (auto m = list.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        QStringList texts;
        for (auto i = item.globalMatch(match.captured(2)); i.hasNext();)
            texts << i.next().captured(1);
        // If a name is declared twice, the later list replaces the earlier one.
        out.insert(match.captured(1), texts);
    }
    return out;
}
} // namespace

class TestRDM_ParameterCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    // Qt Test runs this after every test function and every data row. The file handler is a shared
    // instance that outlives the row, so what one row left in it must not reach the next.
    void cleanup() { FwFilehandler::getInstance()->clearLatestVersions(); }

    // A number cell takes as many bytes as it is wide, big-endian, a limit read signed;
    // too few bytes, a text cell or no cell store nothing.
    void storeBigEndian()
    {
        namespace D = RDM_ParameterCatalogDetail;
        using R = RDM_ConfigParameters;
        // As four bytes this is 4294967294 unsigned and -2 signed, which tells a dword from a
        // limit. The fifth byte is surplus for the one-byte cell, which must take the leading 0xFF
        // and not the trailing 0x55.
        const quint8 bytes[] = {0xFF, 0xFF, 0xFF, 0xFE, 0x55};
        struct Case
        {
            const char *what;
            Cat::Cell cell;
            std::size_t given;
            bool stored;
            // What numberIn gives afterwards: the new number, the preset 7 where a numeric cell
            // was refused, or 0 where the cell holds no number at all.
            qint64 expected;
        };
        const Case cases[] = {
            {"byte", D::byte(&R::colorMode), 5, true, 0xFF},
            {"word", D::word(&R::fixtureId), 2, true, 0xFFFF},
            {"dword", D::dword(&R::lampHours), 4, true, 0xFFFFFFFE},
            {"limit", D::limit(&R::panLimitMin), 4, true, -2},
            {"word, one byte", D::word(&R::fixtureId), 1, false, 7},
            {"limit, three bytes", D::limit(&R::panLimitMin), 3, false, 7},
            {"text", D::text(&R::label), 5, false, 0},
            {"no cell", Cat::Cell{}, 5, false, 0},
        };
        for (const Case &c : cases) {
            // Each case starts from a new record preset to 7, so a refused store can be told from
            // one that wrote zero or only part of the value.
            R record;
            record.colorMode.value = 7;
            record.fixtureId.value = 7;
            record.lampHours.value = 7;
            record.panLimitMin.value = 7;
            record.label.value = QStringLiteral("kept");
            QCOMPARE(c.cell.storeBigEndian(record, std::span<const quint8>(bytes, c.given)), c.stored);
            QVERIFY2(c.cell.numberIn(record) == c.expected, c.what);
            QCOMPARE(record.label.value, QStringLiteral("kept"));
        }
    }

    // Every value list the catalog names is the list the pages show, text for text.
    void labelsAreThePagesLists()
    {
        const QHash<QString, QStringList> lists = pageLists();
        // Guards against a page file that was not found or no longer matches the pattern, before
        // single names are looked up.
        QVERIFY(lists.size() > 40);
        int named = 0;
        for (const Cat::Entry &e : Cat::entries()) {
            if (!e.labels.listName)
                continue;
            ++named;
            const QString name = QString::fromLatin1(e.labels.listName);
            QVERIFY2(lists.contains(name), qPrintable(name));
            // Compares count and order as well as wording, so two swapped entries fail even though
            // the same texts are present.
            QCOMPARE(e.labels.toList(), lists.value(name));
        }
        // Without a lower bound the loop would also pass on a catalog in which no entry names a
        // list.
        QVERIFY(named > 40);
    }

    // The tabs' column sets: Patch is 0 to 15, every other tab the seven lead columns
    // and then its own, in column order; the end-of-group columns belong to none.
    void tabColumnSets_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The ranges are inclusive and must match exactly. A column from a gap between them, such
        // as 25, would fail the row of whichever listed tab claimed it.
        QTest::newRow("UCM") << int(Cat::Tab::Ucm) << 17 << 24;
        QTest::newRow("Light & Color") << int(Cat::Tab::LightColor) << 26 << 36;
        QTest::newRow("Control") << int(Cat::Tab::Control) << 38 << 48;
        QTest::newRow("Display") << int(Cat::Tab::Display) << 50 << 54;
        QTest::newRow("Power") << int(Cat::Tab::Power) << 56 << 68;
        QTest::newRow("Outdoor") << int(Cat::Tab::Outdoor) << 70 << 70;
        QTest::newRow("Pan/Tilt Limits") << int(Cat::Tab::PanTiltLimits) << 72 << 76;
        QTest::newRow("Details") << int(Cat::Tab::Details) << 78 << 87;
        QTest::newRow("Service") << int(Cat::Tab::Service) << 89 << 97;
    }
    void tabColumnSets()
    {
        QFETCH(int, tab);
        QFETCH(int, first);
        QFETCH(int, last);
        QList<int> own;
        QList<int> lead;
        QList<int> patch;
        for (int col = 0; col < Cat::kColumnCount; ++col) {
            // The entry is dereferenced at once, so the catalog must have one for each index from
            // 0 to kColumnCount - 1.
            const Cat::Entry *e = Cat::column(col);
            if (int(e->tab) == tab)
                own << col;
            if (e->tab == Cat::Tab::Every)
                lead << col;
            if (e->tab == Cat::Tab::Every || e->tab == Cat::Tab::Patch)
                patch << col;
            // Checked in both directions: a column with the EOD_ prefix belongs to no tab, and a
            // column without a tab must carry the prefix. The width check below works the same
            // way, with 0 reserved for these columns.
            QCOMPARE(QString::fromLatin1(e->name).startsWith(QLatin1String("EOD_")), e->tab == Cat::Tab::None);
            QCOMPARE(e->width == 0, e->tab == Cat::Tab::None);
        }
        QList<int> expected;
        for (int col = first; col <= last; ++col)
            expected << col;
        QCOMPARE(own, expected);
        QCOMPARE(lead, (QList<int>{0, 1, 2, 3, 4, 6, 7}));
        // The columns were gathered in ascending order without repeats, so 16 of them ending at 15
        // can only be 0 to 15. Column 5, absent from the lead set, is thus Patch's own.
        QCOMPARE(patch.size(), 16);
        QCOMPARE(patch.last(), 15);
        QCOMPARE(Cat::column(Cat::kColumnCount), nullptr);
        QCOMPARE(Cat::column(-1), nullptr);
    }

    // Every catalog entry whose value the full-featured fixture keeps as one stored value
    // lands in its record cell, converted as the catalog says, on the root and on the
    // modules (which list fewer parameters), on both links.
    void catalogAgainstFullFixture_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void catalogAgainstFullFixture()
    {
        QFETCH(int, link);
        SimLinkRig rig{Link(link)};
        SimRdmResponder &fixture = rig.addFullFixture(kFixture, 2, 4);
        QVERIFY(rig.start());
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 50;
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, timings);
        // The spy is attached before the detection is queued, so no record can be emitted unseen.
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const Fixture_ConnectionType type = rig.announcedType();
        const ETH_Packet eth = rig.ethPacket();
        // The call runs later, from the event loop, which is why the connection type and packet
        // are captured by value.
        QMetaObject::invokeMethod(
            &reader, [&reader, type, eth] { reader.onNewFixtureDetected(kFixture, type, eth); }, Qt::QueuedConnection);
        // One record for the root and one for each of the two modules.
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 3, kWait);

        QList<quint16> stored;
        for (const SimFixtureModels::StoredPid &s : SimFixtureModels::storedPids())
            stored << s.pid;
        // Held to the end of the test, because the loop reads the fixture's stored values directly
        // and must not meet a change made under the same mutex.
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        int walked = 0;
        for (const QList<QVariant> &args : records) {
            const auto rec = args.first().value<RDM_ConfigParameters>();
            const int sub = rec.subDevice;
            const SimSubDevice &d = fixture.device(quint16(sub));
            const QList<uint16_t> listed = sub == 0 ? SimFixtureModels::rootPids() : SimFixtureModels::subDevicePids();
            for (const Cat::Entry &e : Cat::entries()) {
                if (!e.cell.isSet() || !stored.contains(e.pid))
                    continue;
                // Counted before the listing check, so a parameter the device does not list still
                // counts: its cell must be shown as not valid.
                ++walked;
                const QString what = QStringLiteral("%1 (PID %2) sub %3")
                                         .arg(QLatin1String(e.column >= 0 ? e.name : "no column"))
                                         .arg(e.pid, 4, 16, QLatin1Char('0'))
                                         .arg(sub);
                // A listed parameter must have been read and an unlisted one must not look read;
                // either mismatch fails here, before any value is compared.
                QVERIFY2(e.cell.flagsIn(rec)->valid() == listed.contains(e.pid), qPrintable(what));
                if (!listed.contains(e.pid))
                    continue;
                const QByteArray raw = d.values.value(e.pid);
                if (e.cell.text) {
                    QVERIFY2((rec.*e.cell.text).value == QString::fromLatin1(raw), qPrintable(what));
                } else {
                    // The raw number goes in as an unsigned 32-bit value, so the catalog's
                    // conversion alone decides about sign and scale.
                    const qint64 expected = Cat::shownFromRaw(e.conversion, quint32(storedNumber(raw)));
                    QVERIFY2(e.cell.numberIn(rec) == expected,
                             qPrintable(what + QStringLiteral(": %1, fixture %2").arg(e.cell.numberIn(rec)).arg(expected)));
                }
            }
        }
        // More than 180 checks over three records, so the walk cannot pass by skipping nearly
        // everything.
        QVERIFY(walked > 3 * 60);
    }
};

QTEST_GUILESS_MAIN(TestRDM_ParameterCatalog)
#include "tst_RDM_ParameterCatalog.moc"
