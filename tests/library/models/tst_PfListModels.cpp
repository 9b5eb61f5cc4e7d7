/*
 * Checks the range, product and component list models, which show three levels of one tree. The
 * tests build that tree in m_tree and give the models a callback that reads it; after replacing
 * the tree they call a refresh and compare indexes, row data, texts and signals. One table-driven
 * test runs a common index repair rule through the three setters, the others replay sequences of
 * clicks, searches and refreshes. Several tests attach QAbstractItemModelTester, which watches a
 * model in the background and reports breaches of the item model rules as test failures.
 */
#include <QtTest>

#include <QAbstractItemModelTester>

#include <memory>

#include "library/models/PfComponentModel.h"
#include "library/models/PfProductModel.h"
#include "library/models/PfRangeModel.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_PfListModels {

namespace {
struct ProductSpec
{
    QString name;
    QString ids;
    QList<std::pair<QString, Enums::FileSource>> components;  // in the tree's (descending) order
};
using TreeSpec = QList<std::pair<QString, QList<ProductSpec>>>;

// Expands the short spec into full entries, keeping the given order and joining the names into
// keys and paths a test can predict. Range R, product P and component C2 give the key
// R_P_C2.TovrekPartsFinder and the path /R/P/C2/R_P_C2.TovrekPartsFinder.
QList<Range> makeTree(const TreeSpec &spec)
{
    QList<Range> tree;
    for (const auto &[rangeName, products] : spec) {
        Range range{rangeName, {}};
        for (const ProductSpec &p : products) {
            PfProductEntry product{p.name, p.ids, {}};
            for (const auto &[name, source] : p.components) {
                PfComponentEntry c;
                c.key = rangeName + "_" + p.name + "_" + name + ".TovrekPartsFinder";
                c.component = name;
                c.author = "Ann";
                c.fileSource = source;
                c.payloadType = "PDF";
                c.filePath = "/" + rangeName + "/" + p.name + "/" + name + "/" + c.key;
                product.components.append(c);
            }
            range.products.append(product);
        }
        tree.append(range);
    }
    return tree;
}

// A range "R" whose first product has n components, and n products.
QList<Range> treeOfSize(int n)
{
    if (n == 0)
        return {};
    // The first entry of each level gets n children, so one number serves the range, product and
    // component models alike. For n = 3 the ranges are R0, R1 and R2, R0 holds P0, P1 and P2, and
    // P0 holds C2, C1 and C0.
    ProductSpec first{"P0", "0x0101", {}};
    for (int i = n - 1; i >= 0; --i)
        first.components.append({"C" + QString::number(i), Enums::LOCAL});
    QList<ProductSpec> products{first};
    for (int i = 1; i < n; ++i)
        products.append({"P" + QString::number(i), "0x0101", {{"C0", Enums::LOCAL}}});
    TreeSpec spec{{"R0", products}};
    for (int i = 1; i < n; ++i)
        spec.append({"R" + QString::number(i), {{"Q", "0x0202", {{"X", Enums::CLOUD}}}}});
    return makeTree(spec);
}

QStringList names(const QAbstractItemModel &model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), role).toString();
    return out;
}
} // namespace

// One object serves the whole run, so m_tree keeps its contents from one test to the next. Each
// test therefore assigns or clears it before it builds a model.
class TestPfListModels : public QObject
{
    Q_OBJECT
    QList<Range> m_tree;
    // The callback copies m_tree at the time of the call, so a model can't change the test's tree
    // through it. It captures this and must not outlive the test object.
    PartsFinderListSource source()
    {
        return [this] { return m_tree; };
    }

    enum class Which { Range, Product, Component };
    // The stored index of the setter under test.
    int stored(QObject *model, Which which)
    {
        // The casts are unchecked, so which must be the value the model was made with in make().
        switch (which) {
        case Which::Range: return static_cast<PfRangeModel *>(model)->rangeIndex();
        case Which::Product: return static_cast<PfProductModel *>(model)->productIndex();
        case Which::Component: return static_cast<PfComponentModel *>(model)->componentIndex();
        }
        // No enumerator gets here. -2 differs from -1, which stands for no selection, and matches
        // no expected value of the table.
        return -2;
    }
    void set(QObject *model, Which which, int index)
    {
        switch (which) {
        case Which::Range: static_cast<PfRangeModel *>(model)->setRangeIndex(index); break;
        case Which::Product: static_cast<PfProductModel *>(model)->setProductIndex(index); break;
        case Which::Component: static_cast<PfComponentModel *>(model)->setComponentIndex(index); break;
        }
    }
    // The caller owns the model: its parent is null, so the unique_ptr alone deletes it, through
    // QObject's virtual destructor.
    std::unique_ptr<QObject> make(Which which)
    {
        switch (which) {
        case Which::Range: return std::make_unique<PfRangeModel>(source(), nullptr);
        case Which::Product: return std::make_unique<PfProductModel>(source(), nullptr);
        case Which::Component: return std::make_unique<PfComponentModel>(source(), nullptr);
        }
        return nullptr;
    }

private slots:
    // One repair rule, run through the three setters: (rows, current, requested) ->
    // stored. The current index is set up through the setter itself, which stores
    // any request while the current index is a row.
    void repairRule_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        struct Row { const char *name; int rows, current, requested, expected; };
        // Read a row as rows, current, requested, expected. With 5 rows, current -1 turns request
        // 3 into 0, and current 7 turns request 2 into 4, the last row. Once current is a row, 0
        // to 4, the request is stored as it is, even 7.
        const Row rows[] = {
            {"no rows", 0, -1, 3, -1},
            {"first selection lands on row 0", 5, -1, 3, 0},
            {"current beyond the end falls to the last row", 5, 7, 2, 4},
            {"current at the end falls to the last row", 5, 5, 1, 4},
            {"request beyond the end stored unchecked", 5, 2, 7, 7},
            {"request -1 stored while current is a row", 5, 2, -1, -1},
            {"plain request", 5, 2, 3, 3},
            {"last row", 5, 0, 4, 4},
        };
        const std::pair<const char *, Which> models[] = {
            {"range", Which::Range}, {"product", Which::Product}, {"component", Which::Component}};
        for (const auto &[modelName, which] : models) {
            // Three models by eight rows give 24 cases. The one row that requests -1 has current
            // 2, so the product model is expected to stay at 2 where the other two go to -1.
            for (const Row &row : rows) {
                // The product model refuses -1 and keeps its index.
                const int expected = (which == Which::Product && row.requested == -1) ? row.current : row.expected;
                QTest::addRow("%s: %s", modelName, row.name)
                    << int(which) << row.rows << row.current << row.requested << expected;
            }
        }
    }
    void repairRule()
    {
        QFETCH(int, which);
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, requested);
        QFETCH(int, expected);
        const Which w = Which(which);
        m_tree = treeOfSize(rows);
        auto model = make(w);
        if (rows > 0) {
            // A new model over a filled tree starts on row 0. That is a row, so the set() below
            // stores current unchecked, even 7 with 5 rows.
            QCOMPARE(stored(model.get(), w), 0);
            if (current == -1 && w == Which::Product) {
                // -1 is refused by this setter: reach it through an empty start.
                m_tree.clear();
                // Built over an empty tree, the product model holds -1. Filling the tree and
                // refreshing then brings in the rows without touching the index, which leaves 5
                // rows with current -1.
                model = make(w);
                m_tree = treeOfSize(rows);
                static_cast<PfProductModel *>(model.get())->refreshProductView();
            } else {
                set(model.get(), w, current);
            }
            QCOMPARE(stored(model.get(), w), current);
        }
        set(model.get(), w, requested);
        QCOMPARE(stored(model.get(), w), expected);
        // a stored index outside the rows shows no data and no crash
        auto *items = qobject_cast<QAbstractItemModel *>(model.get());
        // For expected 7 or -1 the first half has to hold. For a real row the second half makes
        // the check pass whatever data() returns.
        QVERIFY(!items->data(items->index(expected, 0), Qt::UserRole + 1).isValid() || (expected >= 0 && expected < items->rowCount()));
    }

    void emptyLibraryGivesPlaceholders()
    {
        m_tree.clear();
        PfRangeModel ranges(source(), nullptr);
        PfProductModel products(source(), nullptr);
        PfComponentModel components(source(), nullptr);
        QCOMPARE(ranges.rowCount(), 0);
        QCOMPARE(products.rowCount(), 0);
        QCOMPARE(components.rowCount(), 0);
        QCOMPARE(ranges.rangeIndex(), -1);
        QCOMPARE(products.rangeIndex(), -1);
        QCOMPARE(products.productIndex(), -1);
        QCOMPARE(components.rangeIndex(), -1);
        QCOMPARE(components.productIndex(), -1);
        QCOMPARE(components.componentIndex(), -1);
        const QString placeholder = PfComponentModel::PlaceholderText;
        QVERIFY(!placeholder.isEmpty());
        // There are two kinds of empty text: range, product and IDs show the placeholder, while
        // the component's own texts are empty strings and its source is NONE.
        QCOMPARE(components.rangeName(), placeholder);
        QCOMPARE(components.productName(), placeholder);
        QCOMPARE(components.devModelID(), placeholder);
        QCOMPARE(components.componentName(), QString());
        QCOMPARE(components.filePath(), QString());
        QCOMPARE(components.fileName(), QString());
        QCOMPARE(components.payloadType(), QString());
        QCOMPARE(components.fileSource(), Enums::NONE);
        // the refreshes of an empty library change nothing
        ranges.refreshRangeView(true);
        // The argument true asks for the first row, which doesn't exist here, so the index must
        // stay at -1 and not become 0.
        products.refreshProductView(true);
        components.refreshComponentView(true);
        QCOMPARE(components.componentIndex(), -1);
        QCOMPARE(components.rangeName(), placeholder);
    }

    void componentSelectionFillsTheDetails()
    {
        m_tree = makeTree({{"R", {{"P", "0x1A2B,0x0C3D", {{"C2", Enums::DOWNLOADED}, {"C1", Enums::LOCAL}}}}},
                           {"S", {{"Q", "0x0001", {{"X", Enums::CLOUD}}}}}});
        PfComponentModel components(source(), nullptr);
        QAbstractItemModelTester tester(&components, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(names(components, PfComponentModel::ComponentNameRole), (QStringList{"C2", "C1"}));
        QCOMPARE(components.componentIndex(), 0);
        QCOMPARE(components.rangeName(), QStringLiteral("R"));
        QCOMPARE(components.productName(), QStringLiteral("P"));
        QCOMPARE(components.devModelID(), QStringLiteral("0x1A2B,0x0C3D"));
        QCOMPARE(components.componentName(), QStringLiteral("C2"));
        QCOMPARE(components.fileName(), QStringLiteral("R_P_C2.TovrekPartsFinder"));
        QCOMPARE(components.filePath(), QStringLiteral("/R/P/C2/R_P_C2.TovrekPartsFinder"));
        QCOMPARE(components.payloadType(), QStringLiteral("PDF"));
        QCOMPARE(components.fileSource(), Enums::DOWNLOADED);
        QCOMPARE(components.data(components.index(1), PfComponentModel::FileSrcRole).value<Enums::FileSource>(),
                 Enums::LOCAL);
        QVERIFY(!components.data(components.index(2), PfComponentModel::ComponentNameRole).isValid());

        // a signal only when a value changes
        QSignalSpy rangeName(&components, &PfComponentModel::rangeNameChanged);
        QSignalSpy name(&components, &PfComponentModel::componentNameChanged);
        QSignalSpy index(&components, &PfComponentModel::componentIndexChanged);
        // Selecting the row that is already selected still emits componentIndexChanged, but not
        // componentNameChanged, because the name stays C2. Code that listens to the index signal
        // must therefore cope with repeats.
        components.setComponentIndex(0);
        QCOMPARE(name.count(), 0);
        QCOMPARE(index.count(), 1);
        components.setComponentIndex(1);
        QCOMPARE(name.count(), 1);
        QCOMPARE(components.fileSource(), Enums::LOCAL);
        QCOMPARE(rangeName.count(), 0);

        // the page's range click pattern
        components.setRangeIndex(1);
        QCOMPARE(components.rangeName(), QStringLiteral("S"));
        QCOMPARE(components.productIndex(), 0);
        QCOMPARE(components.componentName(), QStringLiteral("X"));
        QCOMPARE(components.fileSource(), Enums::CLOUD);
        // The component model repairs a range index past the end: 9 with two ranges gives 1. The
        // range model's own setter would store such a request while its current index is a row, as
        // repairRule shows.
        components.setRangeIndex(9);  // beyond the list: the last range
        QCOMPARE(components.rangeIndex(), 1);
    }

    // A range without products: placeholders for range, product and IDs; the
    // component texts empty again.
    void rangeWithoutProductClearsTheTexts()
    {
        m_tree = makeTree({{"R", {{"P", "0x1", {{"C", Enums::LOCAL}}}}}});
        PfComponentModel components(source(), nullptr);
        QCOMPARE(components.componentName(), QStringLiteral("C"));
        m_tree = makeTree({{"R", {}}});
        // The model still holds the selection of the earlier tree at this point. The refresh finds
        // range R without products and has to drop product and component to -1.
        components.refreshComponentView();
        QCOMPARE(components.rowCount(), 0);
        QCOMPARE(components.productIndex(), -1);
        QCOMPARE(components.componentIndex(), -1);
        QCOMPARE(components.productName(), PfComponentModel::PlaceholderText);
        QCOMPARE(components.devModelID(), PfComponentModel::PlaceholderText);
        QCOMPARE(components.componentName(), QString());
        QCOMPARE(components.fileSource(), Enums::NONE);
    }

    void fileSourceUpdateTouchesOneRow()
    {
        m_tree = makeTree({{"R", {{"P", "0x1", {{"C3", Enums::CLOUD}, {"C2", Enums::CLOUD}, {"C1", Enums::LOCAL}}}}}});
        PfComponentModel components(source(), nullptr);
        QAbstractItemModelTester tester(&components, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&components, &QAbstractItemModel::dataChanged);
        // From here on the name source means this spy and hides the method source(), so the model
        // has to be built before it.
        QSignalSpy source(&components, &PfComponentModel::fileSourceChanged);

        // The row is found by its three names, not by an index. m_tree is left as it is, so the
        // DOWNLOADED read back below comes from the model's own rows.
        components.updateFileSource("R", "P", "C2", Enums::DOWNLOADED);  // not the selected row
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{PfComponentModel::FileSrcRole});
        QCOMPARE(source.count(), 0);
        QCOMPARE(components.fileSource(), Enums::CLOUD);
        QCOMPARE(components.data(components.index(1), PfComponentModel::FileSrcRole).value<Enums::FileSource>(),
                 Enums::DOWNLOADED);
        QCOMPARE(components.data(components.index(0), PfComponentModel::FileSrcRole).value<Enums::FileSource>(),
                 Enums::CLOUD);

        components.updateFileSource("R", "P", "C3", Enums::DOWNLOADED);  // the selected row
        QCOMPARE(source.count(), 1);
        QCOMPARE(components.fileSource(), Enums::DOWNLOADED);

        components.updateFileSource("R", "Other", "C1", Enums::DELETED);  // another product
        components.updateFileSource("R", "P", "none", Enums::DELETED);    // no such component
        // Still the two signals of the C2 and C3 updates: names that match nothing emit nothing.
        QCOMPARE(changed.count(), 2);
    }

    // Refreshing the product model on the same range merges: kept rows stay, new
    // ones are appended, then all are sorted; changed IDs make a row go and come.
    void sameRangeMerges()
    {
        m_tree = makeTree({{"R", {{"B", "0x1", {{"C", Enums::LOCAL}}}, {"D", "0x1", {{"C", Enums::LOCAL}}}}}});
        PfProductModel products(source(), nullptr);
        QAbstractItemModelTester tester(&products, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(names(products, PfProductModel::ProductNameRole), (QStringList{"B", "D"}));
        // Row 1 is D at this point, for the stored index as well as for the persistent index taken
        // next. The refresh below treats the two differently.
        products.setProductIndex(1);
        const QPersistentModelIndex d = products.index(1);

        m_tree = makeTree({{"R", {{"A", "0x1", {{"C", Enums::LOCAL}}}, {"B", "0x1", {{"C", Enums::LOCAL}}},
                                  {"D", "0x1", {{"C", Enums::LOCAL}}}}}});
        QSignalSpy removed(&products, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&products, &QAbstractItemModel::rowsInserted);
        QSignalSpy layout(&products, &QAbstractItemModel::layoutChanged);
        products.refreshProductView();
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row: A arrives at row 2, behind B and D, and
        // gets to row 0 through the sort.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);  // appended at the end...
        QCOMPARE(layout.count(), 1);                // ...then sorted
        QCOMPARE(names(products, PfProductModel::ProductNameRole), (QStringList{"A", "B", "D"}));
        QCOMPARE(d.row(), 2);  // a held index follows its product
        // The stored index is a plain row number: it stays 1, which was D and is now B, while the
        // persistent index went with D to row 2.
        QCOMPARE(products.productIndex(), 1);  // the refresh keeps the stored index

        // B's IDs changed: removed and appended again, then sorted back
        m_tree = makeTree({{"R", {{"A", "0x1", {{"C", Enums::LOCAL}}}, {"B", "0x9", {{"C", Enums::LOCAL}}},
                                  {"D", "0x1", {{"C", Enums::LOCAL}}}}}});
        removed.clear();
        inserted.clear();
        products.refreshProductView();
        QCOMPARE(removed.count(), 1);
        // B sat at row 1 of A, B, D. With other IDs it counts as another product, hence a removal
        // and an insertion in place of a data change.
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(names(products, PfProductModel::ProductNameRole), (QStringList{"A", "B", "D"}));

        // a product gone
        m_tree = makeTree({{"R", {{"A", "0x1", {{"C", Enums::LOCAL}}}}}});
        products.refreshProductView();
        QCOMPARE(names(products, PfProductModel::ProductNameRole), (QStringList{"A"}));
        QCOMPARE(products.productIndex(), 0);  // the stored 1 fell to the last row
    }

    // A search asks every model for its first row; a selection beyond the new row
    // count falls to the last row instead.
    void searchSelectsFirstRows()
    {
        m_tree = makeTree({{"A", {{"P1", "0x1", {{"C2", Enums::LOCAL}, {"C1", Enums::LOCAL}}},
                                  {"P2", "0x1", {{"C1", Enums::LOCAL}}}}},
                           {"B", {{"Q", "0x2", {{"X", Enums::LOCAL}}}}},
                           {"C", {{"Z", "0x3", {{"Y", Enums::LOCAL}}}}}});
        PfRangeModel ranges(source(), nullptr);
        PfProductModel products(source(), nullptr);
        PfComponentModel components(source(), nullptr);
        QAbstractItemModelTester t1(&ranges, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&products, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t3(&components, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // the page's clicks: range 0, product 1
        ranges.setRangeIndex(0);
        // The models keep their selections separately, so a click has to be passed on to each of
        // them, as the test does here by hand.
        products.setRangeIndex(0, false);
        components.setRangeIndex(0);
        products.setProductIndex(1);
        components.setProductIndex(1, false);
        QCOMPARE(components.productName(), QStringLiteral("P2"));

        // a search whose result has two ranges, the first with two products
        m_tree = m_tree.mid(0, 2);
        // Product 1 is still a row of the new result and could have been kept; the argument true
        // has to move it to row 0.
        ranges.refreshRangeView(true);
        products.refreshProductView(true);
        components.refreshComponentView(true);
        QCOMPARE(ranges.rangeIndex(), 0);
        QCOMPARE(products.productIndex(), 0);
        QCOMPARE(components.rangeIndex(), 0);
        QCOMPARE(components.productIndex(), 0);
        QCOMPARE(components.componentIndex(), 0);
        QCOMPARE(components.productName(), QStringLiteral("P1"));
        QCOMPARE(components.componentName(), QStringLiteral("C2"));
        QCOMPARE(ranges.rowCount(), 2);
    }

    void searchBeyondTheEndFallsToTheLastRow()
    {
        m_tree = treeOfSize(5);
        PfRangeModel ranges(source(), nullptr);
        PfComponentModel components(source(), nullptr);
        ranges.setRangeIndex(4);
        components.setRangeIndex(4);
        QCOMPARE(components.rangeIndex(), 4);
        m_tree = treeOfSize(3);
        // Index 4 is past the end of three rows, so it becomes 2 although the first row was asked
        // for. The stored 1 further down lies inside the rows and becomes 0.
        ranges.refreshRangeView(true);
        components.refreshComponentView(true);
        QCOMPARE(ranges.rangeIndex(), 2);
        QCOMPARE(components.rangeIndex(), 2);
        QCOMPARE(components.rangeName(), QStringLiteral("R2"));
        m_tree = treeOfSize(3);
        ranges.setRangeIndex(1);
        ranges.refreshRangeView(true);
        QCOMPARE(ranges.rangeIndex(), 0);  // a selection inside the rows goes to the first row
        ranges.setRangeIndex(2);
        ranges.refreshRangeView(false);
        QCOMPARE(ranges.rangeIndex(), 2);  // a plain refresh keeps it
    }

    // A stored index below -1 (QML may write any number) never reaches a list.
    void wildIndexesAreHarmless()
    {
        // Passing means no crash and no complaint from the two testers; the indexes in between are
        // not compared.
        m_tree = treeOfSize(3);
        PfProductModel products(source(), nullptr);
        PfComponentModel components(source(), nullptr);
        QAbstractItemModelTester t1(&products, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&components, QAbstractItemModelTester::FailureReportingMode::QtTest);
        products.setRangeIndex(-5, false);
        products.setRangeIndex(-5, true);
        products.refreshProductView();
        components.setComponentIndex(-7);
        // The update comes right after a request for component -7, so it has to cope with a
        // selection that names no row.
        components.updateFileSource("R0", "P0", "C0", Enums::DELETED);
        components.setProductIndex(99, true);
        components.refreshComponentView();
        components.setComponentIndex(40);
        // No product of this tree has more than three components, so 40 is past the end whichever
        // product is selected.
        QVERIFY(!components.data(components.index(40), PfComponentModel::ComponentNameRole).isValid());
        QCOMPARE(components.componentName(), QString());
    }
};

} // namespace tst_PfListModels

using tst_PfListModels::TestPfListModels;
// The macro writes main() with a QCoreApplication, which is enough as no window is shown. The moc
// file is included below because a Q_OBJECT class defined in a .cpp file needs its generated code
// in the same unit.
QTEST_GUILESS_MAIN(TestPfListModels)
#include "tst_PfListModels.moc"
