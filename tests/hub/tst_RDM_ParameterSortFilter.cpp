// The sort and filter proxy of the RDM tables: row filters by connection, manufacturer,
// model and label; the page's comparisons; sorting by a clicked header in every tab of
// the RDM page (the views speak source columns); and the two value types it works with.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QStandardItemModel>

#include <clocale>

#include "rdm/table/DetectedFixturesData.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_ShownValue.h"
#include "RdmRecordBuilder.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_ParameterSortFilter {

using Proxy = RDM_ParameterSortFilter;
using Model = RDM_ParameterTableModel;
using P = RDM_Table_Parameters;
using Filters = QMap<QString, Filter_Parameters>;

namespace {
// The first fixture's uid. Tests that add several fixtures count up from it so that each one gets
// a uid of its own.
constexpr qint64 kUid = 0x7FF400000200LL;

// The members stand in the order of the identity columns 1 to 4. pageModel() relies on that order
// when it fills the plain tables.
struct Row
{
    const char *connection;
    const char *manufacturer;
    const char *model;
    const char *label;
};
// Rows of every page kind: a cable fixture, Art-Net fixtures and an empty connection.
const Row kRows[] = {
    {"Orbanis Cable", "Tovrek", "Orbit", "Left"},
    {"Art-Net", "Tovrek", "Beam", "Left"},
    {"Node 2 (Stage)", "Vrenn", "Orbit", "Right"},
    {"", "Vrenn", "Wash", "Left"},
};

// Enters all four groups, even those with an empty list. An empty selection must let every row
// pass, which differs in form from a map without any groups; filterMatrix_data covers both.
Filters filters(const QStringList &connection, const QStringList &manufacturer, const QStringList &model,
                const QStringList &label)
{
    Filters f;
    f[QStringLiteral("Connection")].selectedValues = connection;
    f[QStringLiteral("Manufacturer")].selectedValues = manufacturer;
    f[QStringLiteral("Model")].selectedValues = model;
    f[QStringLiteral("Label")].selectedValues = label;
    return f;
}

// Lists the source rows in the order in which the proxy shows them. One comparison thus checks
// which rows pass the filter and also how they are sorted.
QList<int> visibleSourceRows(const Proxy &proxy)
{
    QList<int> rows;
    for (int r = 0; r < proxy.rowCount(); ++r)
        rows.append(proxy.getSourceModelRow(r));
    return rows;
}

// A page's table: the RDM parameter table for "RDM_PAGE", else a plain table whose
// identity columns 1 to 4 answer the page's role.
std::unique_ptr<QAbstractItemModel> pageModel(const QString &page)
{
    // The RDM page gets the real table model filled through its normal entry point, so the proxy
    // is tested against the texts that model itself produces.
    if (page == QLatin1String("RDM_PAGE")) {
        auto model = std::make_unique<Model>();
        qint64 uid = kUid;
        for (const Row &r : kRows)
            model->onNewFixtureParametersReceived(RdmRecordBuilder(uid++)
                                                      .connection(QString::fromUtf8(r.connection))
                                                      .manufacturer(QString::fromUtf8(r.manufacturer))
                                                      .model(QString::fromUtf8(r.model))
                                                      .text(P::LABEL_ID, QString::fromUtf8(r.label)));
        return model;
    }
    // 257 is Qt::UserRole + 1. The proxy reads the FC page through that role and the other pages
    // through role 1, so data stored under the wrong role would look like empty cells.
    const int role = page == QLatin1String("FC_PAGE") ? 257 : 1;
    // Six columns leave column 0 and column 5 empty around the identity columns. A proxy that read
    // one column too far left or right would find no text.
    auto model = std::make_unique<QStandardItemModel>(int(std::size(kRows)), 6);
    for (int row = 0; row < int(std::size(kRows)); ++row) {
        const Row &r = kRows[row];
        const char *texts[] = {r.connection, r.manufacturer, r.model, r.label};
        for (int i = 0; i < 4; ++i)
            model->setData(model->index(row, i + 1), QString::fromUtf8(texts[i]), role);
    }
    return model;
}

// The rule the page sorts by, written out for the test: four-part dotted texts by
// their numbers, the page's numeric columns by value, "(u) a" by universe then address,
// every other text by collation.
bool expectedLess(int column, const QString &l, const QString &r, const QString &lu, const QString &ru)
{
    // This second version of the sort rule is kept independent of the proxy, so that
    // sortEveryTabByEveryHeader compares two separate implementations.
    const QStringList lp = l.split(QLatin1Char('.'));
    const QStringList rp = r.split(QLatin1Char('.'));
    // Both texts must have four parts. "1.2.3" against "1.10.3" therefore falls through to the
    // text comparison at the end.
    if (lp.size() == 4 && rp.size() == 4) {
        for (int i = 0; i < 4; ++i)
            if (lp[i].toInt() != rp[i].toInt())
                return lp[i].toInt() < rp[i].toInt();
        // Equal addresses must answer false in both directions. Otherwise the comparison would not
        // be a valid ordering for std::stable_sort.
        return false;
    }
    if (column == P::ADDRESS_ID || column == P::FIXTURE_ID_ID)
        return l.toInt() < r.toInt();
    if (column == P::LAST_USED_ADDRESS_ID) {
        // Builds a pair of universe and address. "(4) 8" carries its own universe and gives (4,
        // 8); a plain "24" takes the universe from the row's universe column, for example (3, 24).
        auto key = [](const QString &t, const QString &u) {
            return t.startsWith(QLatin1Char('('))
                       ? std::pair(t.mid(1, t.indexOf(QLatin1Char(')')) - 1).toInt(), t.section(QLatin1Char(' '), 1).toInt())
                       : std::pair(u.toInt(), t.toInt());
        };
        // Pairs compare their first member before the second, so the address decides only between
        // rows of the same universe.
        return key(l, lu) < key(r, ru);
    }
    return QString::localeAwareCompare(l, r) < 0;
}
} // namespace

// Most of the tests build a source model, put the proxy on top and read back source rows or cell
// texts. The last two check the plain value types without a proxy.
class TestRDM_ParameterSortFilter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. Text order depends on the locale, so it is
    // fixed here; otherwise the expected orders could change with the machine's settings.
    void initTestCase()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        // The lookups by type name in filterParameters() depend on this registration having run.
        RDM_MetaTypes::registerAll();
    }

    void filterMatrix_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<Filters>("filter");
        QTest::addColumn<QList<int>>("visible");
        // The ten cases run on three pages, which makes 30 rows. The same filter must select the
        // same source rows whichever role and model type the page uses.
        for (const char *page : {"RDM_PAGE", "FC_PAGE", "STANDALONE_PAGE"}) {
            auto row = [page](const char *name, const Filters &f, const QList<int> &rows) {
                QTest::addRow("%s: %s", page, name) << QString::fromLatin1(page) << f << rows;
            };
            row("no groups", Filters{}, {0, 1, 2, 3});
            row("empty selections", filters({}, {}, {}, {}), {0, 1, 2, 3});
            // The filter's word for the cable differs from the record's text "Orbanis Cable", so
            // the proxy has to translate between them. Selecting the record's own texts, as a
            // later case does, matches nothing.
            row("cable", filters({"Tovrek Orbanis Cable"}, {}, {}, {}), {0});
            row("Ethernet: Art-Net, node and empty text", filters({"Ethernet"}, {}, {}, {}), {1, 2, 3});
            row("both links", filters({"Tovrek Orbanis Cable", "Ethernet"}, {}, {}, {}), {0, 1, 2, 3});
            row("record texts are not the filter's words", filters({"Orbanis Cable", "Art-Net"}, {}, {}, {}), {});
            row("manufacturer", filters({}, {"Vrenn"}, {}, {}), {2, 3});
            // Values within a group are alternatives, and the groups must all match. The models
            // leave rows 0, 2 and 3, and the label "Left" then removes row 2.
            row("two models, one label", filters({}, {}, {"Orbit", "Wash"}, {"Left"}), {0, 3});
            row("all four groups", filters({"Ethernet"}, {"Tovrek"}, {"Beam"}, {"Left"}), {1});
            row("case matters", filters({}, {"tovrek"}, {}, {}), {});
        }
    }
    void filterMatrix()
    {
        QFETCH(QString, page);
        QFETCH(Filters, filter);
        QFETCH(QList<int>, visible);
        // The proxy works on a raw pointer to this model. Declared first, the model is destroyed
        // after the proxy.
        const auto source = pageModel(page);
        Proxy proxy(source.get(), page);
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        QCOMPARE(proxy.visibleRowCount(), int(std::size(kRows)));  // as a view's binding reads it
        QSignalSpy counts(&proxy, &Proxy::modelChanged);
        // The key column is the same for every case, although the cases select in other groups
        // too. The whole map has to be applied, not just the group the key names.
        proxy.filterRow(P::Label_Filter, filter);
        QCOMPARE(visibleSourceRows(proxy), visible);
        QCOMPARE(proxy.visibleRowCount(), visible.size());
        // A notification is required only when the number of rows really changed. The cases that
        // keep all four rows make no demand on the signal.
        if (visible.size() != int(std::size(kRows)))
            QVERIFY(counts.count() > 0);
        // Filtering again with the same key column re-filters.
        proxy.filterRow(P::Label_Filter, Filters{});
        QCOMPARE(proxy.rowCount(), int(std::size(kRows)));
        proxy.filterRow(P::Label_Filter, filter);
        QCOMPARE(visibleSourceRows(proxy), visible);
    }

    void columnsShown()
    {
        const auto rdm = pageModel(QStringLiteral("RDM_PAGE"));
        Proxy rdmProxy(rdm.get(), QStringLiteral("RDM_PAGE"));
        // The RDM page shows no column until a tab has chosen some. Asking for a source column
        // must then give -1 instead of a wrong index.
        QCOMPARE(rdmProxy.columnCount(), 0);
        QCOMPARE(rdmProxy.getSourceModelColumn(0), -1);
        // The list has gaps, so view and source numbers drift apart: source column 5 is missing,
        // and view column 5 therefore stands for 6. View column 9 lies past the nine chosen ones.
        rdmProxy.filterColumn({0, 1, 2, 3, 4, 6, 7, 17, 18});
        QCOMPARE(rdmProxy.visibleColumnCount(), 9);
        QCOMPARE(rdmProxy.getSourceModelColumn(5), 6);
        QCOMPARE(rdmProxy.getSourceModelColumn(8), 18);
        QCOMPARE(rdmProxy.getSourceModelColumn(9), -1);
        // The header is asked for by view column. View column 7 is source column 17, and its title
        // must come from there.
        QCOMPARE(rdmProxy.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SHoW ID"));
        const auto fc = pageModel(QStringLiteral("FC_PAGE"));
        Proxy fcProxy(fc.get(), QStringLiteral("FC_PAGE"));
        // On the FC page all source columns are visible without a call to filterColumn().
        QCOMPARE(fcProxy.columnCount(), 6);
        QCOMPARE(fcProxy.getRole(QStringLiteral("FC_PAGE")), 257);
        // The role follows from the page name passed in, not from the page this proxy was created
        // for.
        QCOMPARE(fcProxy.getRole(QStringLiteral("RDM_PAGE")), 1);
        QCOMPARE(fcProxy.getSourceModelRow(9), -1);
    }

    // The page's comparison over one column of a small table (values in source order).
    void comparisons_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("sorted");
        const int asc = Qt::AscendingOrder;
        const int desc = Qt::DescendingOrder;
        QTest::newRow("IP addresses by number") << "RDM_PAGE" << int(P::IP_ADDRESS_ID) << asc
                                                << QStringList{"10.0.0.10", "10.0.0.9", "9.1.1.1"}
                                                << QStringList{"9.1.1.1", "10.0.0.9", "10.0.0.10"};
        QTest::newRow("three-part versions as text") << "RDM_PAGE" << int(P::FIRMWARE_VERSION_ID) << asc
                                                     << QStringList{"1.2.3", "1.10.3"}
                                                     << QStringList{"1.10.3", "1.2.3"};
        QTest::newRow("numbers, N/A last, ascending") << "RDM_PAGE" << int(P::ADDRESS_ID) << asc
                                                      << QStringList{"512", "N/A", "7"}
                                                      << QStringList{"7", "512", "N/A"};
        // Descending order reverses the numbers but not the place of "N/A". Simply swapping the
        // comparison's sides would bring it to the top.
        QTest::newRow("numbers, N/A last, descending") << "RDM_PAGE" << int(P::ADDRESS_ID) << desc
                                                       << QStringList{"512", "N/A", "7"}
                                                       << QStringList{"512", "7", "N/A"};
        // The two spellings count as equal, so they stay in source order behind the numbers.
        QTest::newRow("n/a in any case") << "RDM_PAGE" << int(P::FIXTURE_ID_ID) << asc
                                         << QStringList{"n/a", "3", "N/A", "1"}
                                         << QStringList{"1", "3", "n/a", "N/A"};
        QTest::newRow("non-numbers stay in order") << "RDM_PAGE" << int(P::ADDRESS_ID) << asc
                                                   << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c"};
        // The universe is not among the numeric columns of this page, so "10" sorts before "9" by
        // its first character.
        QTest::newRow("numbers as text outside numeric columns") << "RDM_PAGE" << int(P::UNIVERSE_ID) << asc
                                                                 << QStringList{"9", "10"} << QStringList{"10", "9"};
        QTest::newRow("template quantity") << "FC_PAGE" << int(P::ST_QUANTITY_ID) << asc
                                           << QStringList{"12", "3", "N/A"} << QStringList{"3", "12", "N/A"};
        QTest::newRow("auto increment universe") << "FC_AUTO_PAGE" << int(P::AINC_UNIVERSE_ID) << desc
                                                 << QStringList{"2", "10", "1"} << QStringList{"10", "2", "1"};
    }
    void comparisons()
    {
        QFETCH(QString, page);
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, values);
        QFETCH(QStringList, sorted);
        const int role = page == QLatin1String("FC_PAGE") ? 257 : 1;
        // The table is 99 columns wide so that the real column numbers can be used as they are,
        // although just one column is filled.
        QStandardItemModel source(int(values.size()), 99);
        for (int row = 0; row < values.size(); ++row)
            source.setData(source.index(row, column), values.at(row), role);
        Proxy proxy(&source, page);
        proxy.filterColumn({column});
        // Where the column filter applies, the single chosen column becomes view column 0. The FC
        // page shows every column, so there the view column equals the source column.
        const int shown = page == QLatin1String("RDM_PAGE") || page == QLatin1String("FC_AUTO_PAGE") ? 0 : column;
        // sort() expects the source column here, not the view column. Passing the shown index
        // would sort by another column on the filtered pages.
        proxy.sort(column, Qt::SortOrder(order));
        QCOMPARE(proxy.sourceSortColumn(), column);
        QStringList got;
        for (int row = 0; row < proxy.rowCount(); ++row)
            got.append(proxy.index(row, shown).data(role).toString());
        QCOMPARE(got, sorted);
    }

    // A value the fixture never reported, as the RDM table itself shows it, sorts after
    // every number in both orders: the page knows it by the table's own text.
    void notReadSortsLast_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("rows");
        // The rows hold 512, nothing and 7 in that order. Ascending gives 7, 512 and the unread
        // row, which is 2, 0, 1; descending swaps just the first two.
        QTest::newRow("address, ascending") << int(P::ADDRESS_ID) << int(Qt::AscendingOrder) << QList<int>{2, 0, 1};
        QTest::newRow("address, descending") << int(P::ADDRESS_ID) << int(Qt::DescendingOrder) << QList<int>{0, 2, 1};
        QTest::newRow("fixture ID, ascending") << int(P::FIXTURE_ID_ID) << int(Qt::AscendingOrder) << QList<int>{2, 0, 1};
        QTest::newRow("fixture ID, descending") << int(P::FIXTURE_ID_ID) << int(Qt::DescendingOrder)
                                                << QList<int>{0, 2, 1};
    }
    void notReadSortsLast()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, rows);
        Model model;
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid).value(column, 512));
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid + 1));
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid + 2).value(column, 7));
        // Checks the premise first: the table must really show its own text for an unread value,
        // or the order below would prove nothing about it.
        QCOMPARE(model.index(1, column).data(Model::ParameterValueRole), QVariant(RDM_ShownValue::notRead()));
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        proxy.sort(column, Qt::SortOrder(order));
        QCOMPARE(visibleSourceRows(proxy), rows);
    }

    // Last used sorts by universe, then address: "(4) 8" lies past "24" of universe 3.
    void lastUsedByUniverse()
    {
        Model model;
        const QStringList one{"M"};
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid).universe(5).address(1).modes(1, one, {1}));
        // A footprint of 16 from address 505 ends at 520, which is 8 in the next universe and
        // gives "(4) 8". The other fixtures end at 1 in universe 5 and at 24 in universe 3.
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid + 1).universe(3).address(505).modes(1, one, {16}));
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid + 2).universe(3).address(1).modes(1, one, {24}));
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        proxy.sort(P::LAST_USED_ADDRESS_ID, Qt::AscendingOrder);
        // The keys are (5, 1), (4, 8) and (3, 24). Sorting by the address alone would give exactly
        // the opposite order.
        QCOMPARE(visibleSourceRows(proxy), (QList<int>{2, 1, 0}));
        proxy.sort(P::LAST_USED_ADDRESS_ID, Qt::DescendingOrder);
        QCOMPARE(visibleSourceRows(proxy), (QList<int>{0, 1, 2}));
    }

    // In every tab, a click on each visible header sorts the rows by that source column.
    void sortEveryTabByEveryHeader()
    {
        Model model;
        // The records arrive out of order on purpose. With rows already in sorted order, a sort
        // that did nothing could pass unnoticed.
        for (int n : {3, 0, 5, 1, 4, 2, 13, 8})
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n * 37));
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        // One proxy serves all tabs, so every tab change after the first happens with a sort still
        // in place.
        for (RDM_ParameterCatalog::Tab tab : RDM_ParameterCatalog::pageTabs()) {
            const QList<int> columns = RDM_ParameterCatalog::tabColumns(tab);
            proxy.filterColumn(columns);
            QCOMPARE(proxy.columnCount(), columns.size());
            for (int viewColumn = 0; viewColumn < proxy.columnCount(); ++viewColumn) {
                const int source = proxy.getSourceModelColumn(viewColumn);
                QCOMPARE(source, columns.at(viewColumn));
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    proxy.sort(source, order);
                    QCOMPARE(proxy.sourceSortColumn(), source);
                    QList<int> expected;
                    for (int r = 0; r < model.rowCount(); ++r)
                        expected.append(r);
                    auto text = [&](int r, int c) { return model.data(model.index(r, c), 1).toString(); };
                    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                        // Descending order swaps the arguments instead of reversing the result, so
                        // rows with equal values keep their source order.
                        const int l = order == Qt::AscendingOrder ? a : b;
                        const int r = order == Qt::AscendingOrder ? b : a;
                        return expectedLess(source, text(l, source), text(r, source), text(l, P::UNIVERSE_ID),
                                            text(r, P::UNIVERSE_ID));
                    });
                    const QString what = QStringLiteral("%1 column %2").arg(RDM_ParameterCatalog::tabTitle(tab)).arg(source);
                    QList<QString> got, want;
                    for (int i = 0; i < expected.size(); ++i) {
                        // The texts are compared, not the row numbers. Rows with the same text may
                        // then change places without failing the test.
                        got.append(text(proxy.getSourceModelRow(i), source));
                        want.append(text(expected.at(i), source));
                    }
                    QVERIFY2(got == want, qPrintable(what + QStringLiteral(": ") + got.join(QLatin1Char('|'))));
                }
            }
        }
    }

    // A tab change keeps the sort on its source column, or drops it when hidden.
    void tabChangeKeepsSort()
    {
        Model model;
        for (int n : {3, 0, 5, 1, 4, 2})
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n * 37));
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        proxy.sort(P::ADDRESS_ID, Qt::DescendingOrder);
        // Remembers the order by address as the reference. After the tab change the same order
        // must appear without another call to sort().
        const QList<int> byAddress = visibleSourceRows(proxy);
        QSignalSpy sorting(&proxy, &Proxy::sortingChanged);
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Service));
        QVERIFY(sorting.count() > 0);
        QCOMPARE(proxy.sourceSortColumn(), int(P::ADDRESS_ID));
        QCOMPARE(proxy.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(visibleSourceRows(proxy), byAddress);

        // Device hours belong to the Service tab but not to the Patch tab, so the next tab change
        // hides the sorted column.
        proxy.sort(P::DEVICE_HOURS_ID, Qt::AscendingOrder);
        // Makes sure that sorting by hours really moved the rows, so that the later return to
        // source order means something.
        QVERIFY(visibleSourceRows(proxy) != byAddress);
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        // Once the sorted column is hidden, -1 stands for no sorting and the rows return to the
        // order in which they were received.
        QCOMPARE(proxy.sourceSortColumn(), -1);
        QCOMPARE(visibleSourceRows(proxy), (QList<int>{0, 1, 2, 3, 4, 5}));
    }

    // A header click while every row is filtered out still sorts by that column.
    void sortWhileAllRowsHidden()
    {
        Model model;
        for (int n : {3, 0, 5, 1})
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n * 37));
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        proxy.filterRow(P::Label_Filter, filters({}, {}, {}, {"nobody"}));
        QCOMPARE(proxy.rowCount(), 0);
        // The source column must be found even with no rows. A lookup through a cell of the first
        // row would fail here, because there is no such cell.
        const int source = proxy.getSourceModelColumn(4);
        QCOMPARE(source, int(P::FIXTURE_ID_ID));
        proxy.sort(source, Qt::AscendingOrder);
        QCOMPARE(proxy.sourceSortColumn(), int(P::FIXTURE_ID_ID));
        proxy.filterRow(P::Label_Filter, Filters{});
        QList<int> ids;
        for (int r = 0; r < proxy.rowCount(); ++r)
            ids.append(proxy.index(r, 4).data(1).toInt());
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        // An empty list also counts as sorted, so the number of rows has to be checked as well.
        QCOMPARE(ids.size(), 4);
    }

    // The proxy under the model tester while source rows come and change and filters
    // and tabs change; the counts' notification follows every change of the counts.
    void proxyUnderTester()
    {
        // Turns every warning into a failure unless its text contains QFont. The dot has to match
        // line breaks too, or a QFont on a later line of a message would be missed. It must be set
        // before the tester starts to report.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!.*QFont).*$"),
                                                QRegularExpression::DotMatchesEverythingOption));
        Model model;
        Proxy proxy(&model, QStringLiteral("RDM_PAGE"));
        // In this mode the tester reports broken model rules as warnings, which the line above
        // turns into test failures.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy counts(&proxy, &Proxy::modelChanged);
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Patch));
        QCOMPARE(proxy.columnCount(), 16);
        QVERIFY(counts.count() > 0);
        // Sorting is switched on before the fixtures arrive, so new rows have to be inserted at
        // their sorted places and not just appended.
        proxy.sort(P::LABEL_ID, Qt::AscendingOrder);
        for (int n = 0; n < 40; ++n) {
            counts.clear();
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
            // Exactly one notification per fixture is expected. A second one would make bound
            // views read the counts again for nothing.
            QCOMPARE(counts.count(), 1);
        }
        // Changes a cell of an existing row, so the tester also sees a data change pass through
        // the sorted proxy.
        model.setData(model.index(3, P::LABEL_ID), true, 6);
        counts.clear();
        // The rows were added while no filter was set. Half of the 40 fixtures are on the cable,
        // so 20 stay visible, and clearing the filter at the end must bring back all 40.
        proxy.filterRow(P::Connection_Filter, filters({"Tovrek Orbanis Cable"}, {}, {}, {}));
        QCOMPARE(proxy.rowCount(), 20);
        QVERIFY(counts.count() > 0);
        counts.clear();
        proxy.filterColumn(RDM_ParameterCatalog::tabColumns(RDM_ParameterCatalog::Tab::Outdoor));
        QCOMPARE(proxy.columnCount(), 8);
        QVERIFY(counts.count() > 0);
        proxy.filterRow(P::Connection_Filter, Filters{});
        QCOMPARE(proxy.rowCount(), 40);
    }

    void filterParameters()
    {
        Filter_Parameters group;
        QVERIFY(group.availableValues.isEmpty());
        QVERIFY(group.selectedValues.isEmpty());
        QVERIFY(group.valueMap.isEmpty());
        group.selectedValues << QStringLiteral("Ethernet");
        // The type has to behave as a value: adding to the copy must leave the original's list
        // unchanged, or two filter groups could influence each other.
        Filter_Parameters copy = group;
        copy.selectedValues << QStringLiteral("Tovrek Orbanis Cable");
        QCOMPARE(group.selectedValues, QStringList{QStringLiteral("Ethernet")});
        QVERIFY(QMetaType::fromName("Filter_Parameters").isValid());
        QVERIFY(QMetaType::fromName("DetectedFixturesData").isValid());
    }

    void detectedFixtureRow()
    {
        const DetectedFixturesData fresh;
        QCOMPARE(fresh.selectValue, quint8(0));
        QCOMPARE(fresh.enableButton, quint8(1));
        // Every cell of a fresh row starts with the same flag value. The loop names them one by
        // one, so a new cell has to be added here to be covered.
        for (const CellFlags &f : {fresh.selectFlags, fresh.connection.flags, fresh.manufacturer.flags,
                                   fresh.model.flags, fresh.label.flags, fresh.quantity.flags})
            QCOMPARE(f.bits, quint8(1));
        QVERIFY(fresh.connection.value.isEmpty());
        // The model text is held as bytes, and in a fresh row they must all be zero so that no
        // leftover data appears as text.
        QVERIFY(std::all_of(fresh.model.value.begin(), fresh.model.value.end(), [](quint8 b) { return b == 0; }));
        QCOMPARE(fresh.quantity.value, 0);
        QVERIFY(fresh.subDeviceMap.isEmpty() && fresh.connectionTypeMap.isEmpty());
        QVERIFY(fresh.dmxModeList.isEmpty() && fresh.dmxFootprintList.isEmpty());
        QCOMPARE(fresh.factoryDefaultSupport, quint8(0));

        // The model name is 32 characters long and must come back whole through modelText(),
        // without losing its last character.
        RDM_ConfigParameters record = RdmRecordBuilder(kUid)
                                          .model(QString(32, QLatin1Char('M')))
                                          .modes(1, {"Standard", "Extended", "Basic"}, {20, 32, 9});
        // Marks the factory defaults as read with the value 1, which the row then reports as
        // supported. A fresh row has 0 there.
        record.factoryDefaults.setRead(1);
        DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(record);
        QCOMPARE(row.modelText(), QString(32, QLatin1Char('M')));
        // Each entry joins the mode's number counted from 1, its name and its footprint: mode 1
        // with 20 channels becomes "1: Standard 20ch". The footprints are also kept as texts in a
        // list of their own.
        QCOMPARE(row.dmxModeList, (QStringList{"1: Standard 20ch", "2: Extended 32ch", "3: Basic 9ch"}));
        QCOMPARE(row.dmxFootprintList, (QStringList{"20", "32", "9"}));
        QCOMPARE(row.factoryDefaultSupport, quint8(1));

        // Now three names face two footprints. Since they can no longer be paired, both lists must
        // stay empty instead of offering some of the modes.
        record.personality.value.footprints.removeLast();
        const DetectedFixturesData uneven = DetectedFixturesData::fromFirstFixture(record);
        QVERIFY(uneven.dmxModeList.isEmpty() && uneven.dmxFootprintList.isEmpty());

        row.subDeviceMap[kUid] = {0};
        DetectedFixturesData copy = row;
        // The copy gets another sub-device while the original keeps {0}. Copies of a row must not
        // share changes to the nested lists.
        copy.subDeviceMap[kUid].append(3);
        QCOMPARE(row.subDeviceMap.value(kUid), QList<int>{0});
        QCOMPARE(copy.subDeviceMap.value(kUid), (QList<int>{0, 3}));
    }
};

} // namespace tst_RDM_ParameterSortFilter

using tst_RDM_ParameterSortFilter::TestRDM_ParameterSortFilter;
// Creates the main function with a core application and without a window system. The macro stands
// outside the namespace, so the using line above is needed to make the class name known here.
QTEST_GUILESS_MAIN(TestRDM_ParameterSortFilter)
#include "tst_RDM_ParameterSortFilter.moc"
