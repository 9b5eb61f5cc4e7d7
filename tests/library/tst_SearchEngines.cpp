/*
 * Checks three library search engines on small trees written as text. A tree spec is parsed into
 * the engine's source list, one or two searches run over it, and the filtered list is rendered
 * back into the same notation, so expected results are plain strings. Most cases are table rows
 * that search() runs through run(), with and without an earlier search. The remaining tests drive
 * an engine directly, because they replace the tree between searches or look at versions, which
 * the notation does not carry.
 */
#include <QtTest>

#include "library/FirmwareSearchEngine.h"
#include "library/FixtureSearchEngine.h"
#include "library/PartsFinderSearchEngine.h"

namespace {
// "Series:Fixture,Fixture;Series:Fixture" (series may repeat).
QList<Series> seriesTree(const QString &spec)
{
    // Empty parts are skipped, so an empty spec gives an empty list. The text before the first
    // colon is the series name and the rest is split at commas: "Alpha:Robe,Spot" gives the series
    // Alpha with two fixtures, each holding one version, "1.0".
    QList<Series> list;
    for (const QString &group : spec.split(';', Qt::SkipEmptyParts)) {
        Series series;
        series.name = group.section(':', 0, 0);
        for (const QString &name : group.section(':', 1).split(',', Qt::SkipEmptyParts)) {
            SeriesFixture fixture;
            fixture.name = name;
            FixtureVersion version;
            version.versionName = QStringLiteral("1.0");
            fixture.versions.append(version);
            series.fixtures.append(fixture);
        }
        list.append(series);
    }
    return list;
}

// Reads the same notation through seriesTree(), so one spec in a row serves all three kinds. Each
// product gets a single default component, and the fixture's version is dropped.
QList<Range> rangeTree(const QString &spec)
{
    QList<Range> list;
    for (const Series &series : seriesTree(spec)) {
        Range range{series.name, {}};
        for (const SeriesFixture &fixture : series.fixtures)
            range.products.append(PfProductEntry{fixture.name, QStringLiteral("0x0101"), {PfComponentEntry{}}});
        list.append(range);
    }
    return list;
}

// Reverses seriesTree() for names only, keeping the list's order. An empty list gives an empty
// string, while a series left without fixtures would still show as "A:", so a result that keeps an
// emptied series fails the comparison.
QString render(const QList<Series> &list)
{
    QStringList groups;
    for (const Series &s : list) {
        QStringList names;
        for (const SeriesFixture &f : s.fixtures)
            names << f.name;
        groups << s.name + ":" + names.join(',');
    }
    return groups.join(';');
}

QString render(const QList<Range> &list)
{
    QStringList groups;
    for (const Range &r : list) {
        QStringList names;
        for (const PfProductEntry &p : r.products)
            names << p.name;
        groups << r.name + ":" + names.join(',');
    }
    return groups.join(';');
}

// Runs previous then text on an engine of the kind over the tree; returns the result.
template <typename Engine>
std::pair<QString, bool> runSeries(const QString &tree, const QString &previous, const QString &text)
{
    // Each call builds its own engine, so nothing but the previous text given here can influence
    // the result.
    Engine engine;
    engine.setSourceList(seriesTree(tree));
    if (previous != "<none>")
        engine.performSearchFilterOperation(previous);
    engine.performSearchFilterOperation(text);
    return {render(engine.filteredList()), engine.isSearchActive()};
}

// Picks the engine by kind; whatever is neither "fw" nor "fix" runs the parts finder. That one is
// written out because it takes ranges from rangeTree(), which runSeries() does not build.
std::pair<QString, bool> run(const QString &kind, const QString &tree, const QString &previous, const QString &text)
{
    if (kind == "fw")
        return runSeries<FirmwareSearchEngine>(tree, previous, text);
    if (kind == "fix")
        return runSeries<FixtureSearchEngine>(tree, previous, text);
    PartsFinderSearchEngine engine;
    engine.setSourceList(rangeTree(tree));
    if (previous != "<none>")
        engine.performSearchFilterOperation(previous);
    engine.performSearchFilterOperation(text);
    return {render(engine.filteredList()), engine.isSearchActive()};
}
} // namespace

class TestSearchEngines : public QObject
{
    Q_OBJECT
private slots:
    // The shared rows run for each of the three kinds, with the kind in front of the row name.
    // They pair an earlier text with the searched one, because an engine that reuses its last
    // result must still answer as if it had searched the whole tree.
    void search_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        const QString tree = "Alpha:Robe,Strobe Unit,Spot;Beta:Wash,Rover;Gamma:Pixel";
        for (const QString kind : {"fw", "fix", "pf"}) {
            // Returns a pointer because a lambda without a declared return type would return the
            // row by value, and QTestData cannot be copied.
            auto row = [&](const char *name) { return &QTest::addRow("%s %s", qPrintable(kind), name); };
            *row("one more character narrows") << kind << tree << "r" << "ro"
                                               << "Alpha:Robe,Strobe Unit;Beta:Rover";
            *row("one removed searches the whole tree") << kind << tree << "ro" << "r"
                                                        << "Alpha:Robe,Strobe Unit;Beta:Rover";
            *row("two added search the whole tree") << kind << tree << "r" << "rov" << "Beta:Rover";
            *row("text added in front") << kind << tree << "ro" << "tro" << "Alpha:Strobe Unit";
            *row("case is ignored") << kind << tree << "<none>" << "ROB" << "Alpha:Robe,Strobe Unit";
            *row("empty text gives everything once") << kind << tree << "x" << ""
                                                     << "Alpha:Robe,Strobe Unit,Spot;Beta:Wash,Rover;Gamma:Pixel";
            *row("nothing matches") << kind << tree << "<none>" << "zzz" << "";
            *row("pattern characters are plain text") << kind << "A:Spot*,Sp.t,Wash(2)" << "<none>" << "p*"
                                                      << "";
            *row("a dot is a dot") << kind << "A:Spot*,Sp.t,Wash(2)" << "<none>" << "p." << "A:Sp.t";
            *row("a bracket is a bracket") << kind << "A:Spot*,Sp.t,Wash(2)" << "<none>" << "h(" << "A:Wash(2)";
            *row("case of non-ASCII letters is ignored") << kind << "Ä:Öko Spot,Wash" << "<none>" << "öKO"
                                                          << "Ä:Öko Spot";
        }
        // Equal series names merge into one group and the repeated Spot is listed once. Wash
        // matches as well, because the text may stand anywhere in a name.
        QTest::newRow("fw same fixture in two equal series once") << "fw" << "A:Spot;A:Spot,Wash" << "<none>" << "s"
                                                                  << "A:Spot,Wash";
        // The series name is part of what makes a fixture the same, so Spot stays under both A and
        // B.
        QTest::newRow("fw same fixture in another series twice") << "fw" << "A:Spot;B:Spot" << "<none>" << "s"
                                                                 << "A:Spot;B:Spot";
        // For the parts finder the product name alone counts: Spot is kept under A, and B, left
        // with nothing, disappears from the result.
        QTest::newRow("pf same product in another range once") << "pf" << "A:Spot;B:Spot" << "<none>" << "s"
                                                               << "A:Spot";
    }

    // Each row also equals a fresh search of the whole tree: narrowing never changes
    // the answer.
    void search()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tree);
        QFETCH(QString, previous);
        QFETCH(QString, text);
        QFETCH(QString, result);
        const auto [found, active] = run(kind, tree, previous, text);
        QCOMPARE(found, result);
        // Being active depends on the text and not on matches: "zzz" finds nothing yet the search
        // is active, while empty text lists the whole tree with no search active.
        QCOMPARE(active, !text.isEmpty());
        QCOMPARE(run(kind, tree, "<none>", text).first, result);
    }

    void aNewTreeEndsTheNarrowing()
    {
        // The second text adds one character to the first, which is the case where an engine may
        // narrow its last result. Narrowing what "s" found in the old tree would give "A:Spot";
        // the new tree has to give "B:Sparkle,Spot".
        FirmwareSearchEngine engine;
        engine.setSourceList(seriesTree("A:Spot,Wash"));
        engine.performSearchFilterOperation("s");
        engine.setSourceList(seriesTree("A:Wash;B:Sparkle,Spot"));
        engine.performSearchFilterOperation("sp");
        QCOMPARE(render(engine.filteredList()), QStringLiteral("B:Sparkle,Spot"));

        // Here the old result holds Pan alone, so narrowing it by "pi" would give nothing instead
        // of the new Pin.
        PartsFinderSearchEngine parts;
        parts.setSourceList(rangeTree("R:Pan"));
        parts.performSearchFilterOperation("p");
        parts.setSourceList(rangeTree("R:Pan,Pin"));
        parts.performSearchFilterOperation("pi");
        QCOMPARE(render(parts.filteredList()), QStringLiteral("R:Pin"));
    }

    // A search in force stays in force over a new tree: what it shows is what the new
    // tree holds (a package gone is no longer shown, one come is), not the result of
    // the tree it was made over.
    void aNewTreeIsSearchedByTheSearchInForce()
    {
        FirmwareSearchEngine firmware;
        firmware.setSourceList(seriesTree("A:Spot,Wash"));
        firmware.performSearchFilterOperation("sp");
        firmware.setSourceList(seriesTree("A:Wash;B:Sparkle"));
        QVERIFY(firmware.isSearchActive());
        QCOMPARE(render(firmware.filteredList()), QStringLiteral("B:Sparkle"));
        // and narrowing goes on from there
        firmware.performSearchFilterOperation("spa");
        QCOMPARE(render(firmware.filteredList()), QStringLiteral("B:Sparkle"));

        // An empty tree under a search in force must clear the earlier hit.
        FixtureSearchEngine fixtures;
        fixtures.setSourceList(seriesTree("A:Spot"));
        fixtures.performSearchFilterOperation("sp");
        fixtures.setSourceList({});
        QCOMPARE(render(fixtures.filteredList()), QString());

        // The last text, "pi", is the one applied to the new tree. If "p" were applied again, Pan
        // would show up too.
        PartsFinderSearchEngine parts;
        parts.setSourceList(rangeTree("R:Pan,Pin"));
        parts.performSearchFilterOperation("p");
        parts.performSearchFilterOperation("pi");
        parts.setSourceList(rangeTree("R:Pan;S:Pinion"));
        QCOMPARE(render(parts.filteredList()), QStringLiteral("S:Pinion"));
        parts.performSearchFilterOperation("pin");
        QCOMPARE(render(parts.filteredList()), QStringLiteral("S:Pinion"));

        // No search in force: a new tree leaves the result empty.
        PartsFinderSearchEngine idle;
        idle.setSourceList(rangeTree("R:Pan"));
        QVERIFY(!idle.isSearchActive());
        QCOMPARE(render(idle.filteredList()), QString());
    }

    // A second version is added by hand, since seriesTree() gives each fixture just one. The hit
    // must carry both, because a filtered fixture is still expected to offer its versions.
    void versionsTravelWithTheirFixture()
    {
        FixtureSearchEngine engine;
        QList<Series> tree = seriesTree("A:Spot");
        tree[0].fixtures[0].versions.append(FixtureVersion{});
        engine.setSourceList(tree);
        engine.performSearchFilterOperation("spo");
        QCOMPARE(engine.filteredList().at(0).fixtures.at(0).versions.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSearchEngines)
#include "tst_SearchEngines.moc"
