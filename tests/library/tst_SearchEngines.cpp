#include <QtTest>

#include "library/FirmwareSearchEngine.h"
#include "library/FixtureSearchEngine.h"
#include "library/PartsFinderSearchEngine.h"

namespace {
// "Series:Fixture,Fixture;Series:Fixture" (series may repeat).
QList<Series> seriesTree(const QString &spec)
{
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
    Engine engine;
    engine.setSourceList(seriesTree(tree));
    if (previous != "<none>")
        engine.performSearchFilterOperation(previous);
    engine.performSearchFilterOperation(text);
    return {render(engine.filteredList()), engine.isSearchActive()};
}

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
    void search_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        const QString tree = "Alpha:Robe,Strobe Unit,Spot;Beta:Wash,Rover;Gamma:Pixel";
        for (const QString kind : {"fw", "fix", "pf"}) {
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
        }
        QTest::newRow("fw same fixture in two equal series once") << "fw" << "A:Spot;A:Spot,Wash" << "<none>" << "s"
                                                                  << "A:Spot,Wash";
        QTest::newRow("fw same fixture in another series twice") << "fw" << "A:Spot;B:Spot" << "<none>" << "s"
                                                                 << "A:Spot;B:Spot";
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
        QCOMPARE(active, !text.isEmpty());
        QCOMPARE(run(kind, tree, "<none>", text).first, result);
    }

    void aNewTreeEndsTheNarrowing()
    {
        FirmwareSearchEngine engine;
        engine.setSourceList(seriesTree("A:Spot,Wash"));
        engine.performSearchFilterOperation("s");
        engine.setSourceList(seriesTree("A:Wash;B:Sparkle,Spot"));
        engine.performSearchFilterOperation("sp");
        QCOMPARE(render(engine.filteredList()), QStringLiteral("B:Sparkle,Spot"));

        PartsFinderSearchEngine parts;
        parts.setSourceList(rangeTree("R:Pan"));
        parts.performSearchFilterOperation("p");
        parts.setSourceList(rangeTree("R:Pan,Pin"));
        parts.performSearchFilterOperation("pi");
        QCOMPARE(render(parts.filteredList()), QStringLiteral("R:Pin"));
    }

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
