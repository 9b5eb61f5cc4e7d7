#include <QtTest>

#include "standalone/StandAlone_ShowLinker.h"
#include "RdmRecordBuilder.h"

// Automatic linking of a show's fixtures to the editor's fixtures: by model and
// fixture ID, by model alone, and the cases left to linking by hand.
namespace {
using LinkMap = QMap<int, int>;
// "model:id model:id ..." (model in hex)
QList<QPair<quint16, quint16>> parse(const QString &text)
{
    QList<QPair<quint16, quint16>> out;
    for (const QString &part : text.split(' ', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(':');
        out.append({quint16(f.at(0).toUInt(nullptr, 16)), quint16(f.at(1).toUInt())});
    }
    return out;
}

QList<StandAlone_ShowFixture> showOf(const QString &text, qint32 linkedRow)
{
    QList<StandAlone_ShowFixture> show;
    for (const auto &[model, id] : parse(text)) {
        StandAlone_ShowFixture f;
        f.deviceModelId = model;
        f.fixtureId = id;
        f.linkedRow = linkedRow;
        show.append(f);
    }
    return show;
}

QList<RDM_ConfigParameters> rigOf(const QString &text)
{
    QList<RDM_ConfigParameters> rig;
    for (const auto &[model, id] : parse(text)) {
        RDM_ConfigParameters r = RdmRecordBuilder(0x545200000001LL + rig.size());
        r.deviceModelId.setRead(model);
        r.fixtureId.setRead(id);
        rig.append(r);
    }
    return rig;
}
} // namespace

class tst_StandAlone_ShowLinker : public QObject
{
    Q_OBJECT
private slots:
    void link_data()
    {
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<LinkMap>("links");
        QTest::newRow("by fixture ID") << QString("a:1 b:2") << QString("b:2 a:1") << true
                                       << QMap<int, int>{{0, 1}, {1, 0}};
        QTest::newRow("same model, by fixture ID") << QString("a:1 a:2") << QString("a:2 a:1") << true
                                                   << QMap<int, int>{{0, 1}, {1, 0}};
        QTest::newRow("by model") << QString("a:1 b:2") << QString("a:7 b:8") << true
                                  << QMap<int, int>{{0, 0}, {1, 1}};
        QTest::newRow("two editor fixtures share model and ID") << QString("a:1 a:2") << QString("a:1 a:1")
                                                                << false << QMap<int, int>{{0, 0}, {1, 0}};
        QTest::newRow("fewer show fixtures than editor") << QString("a:1") << QString("a:1 b:2") << false
                                                         << QMap<int, int>{{0, 0}};
        QTest::newRow("same model, other IDs: by hand") << QString("a:1 a:2") << QString("a:7 a:8") << false
                                                        << QMap<int, int>{{0, 0}, {1, 0}};
        QTest::newRow("a model the editor lacks") << QString("a:1 c:3") << QString("a:7") << false
                                                  << QMap<int, int>{{0, 0}, {1, 0}};
    }

    void link()
    {
        QFETCH(QString, show);
        QFETCH(QString, editor);
        QFETCH(bool, automatic);
        QFETCH(LinkMap, links);
        QList<StandAlone_ShowFixture> showFixtures = showOf(show, 0);
        const QList<RDM_ConfigParameters> editorFixtures = rigOf(editor);
        QCOMPARE(StandAlone_ShowLinker::checkForAutoLink(showFixtures, editorFixtures), automatic);
        QCOMPARE(StandAlone_ShowLinker::linkMap(showFixtures, int(editorFixtures.size())), links);
    }

    // Which rig row each show fixture is left linked to when several rows could take
    // it, also when the show is left to linking by hand (-1: never linked). Stage one
    // walks the show in order and, per fixture, the rig in order; the first (model,
    // fixture ID) that a second pair would share ends it with the links made so far.
    // Stage two links each model with exactly one pair, in ascending model order.
    void tieRules_data()
    {
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QList<int>>("linked");
        QTest::newRow("two rig rows of one model and ID: the first, then by hand")
            << QString("a:1 b:2") << QString("a:1 a:1") << false << QList<int>{0, -1};
        QTest::newRow("two show fixtures of one model and ID: the first, then by hand")
            << QString("a:1 a:1") << QString("a:1") << false << QList<int>{0, -1};
        QTest::newRow("a shared ID ends the walk, earlier links stay")
            << QString("b:2 a:1 c:3") << QString("b:2 a:1 a:1") << false << QList<int>{0, 1, -1};
        QTest::newRow("a shared ID in another model, earlier show fixture")
            << QString("a:1 b:4 b:4") << QString("b:4 a:1") << false << QList<int>{1, 0, -1};
        QTest::newRow("by ID in rig order within a model")
            << QString("a:3 a:1 a:2") << QString("a:2 a:3 a:1") << true << QList<int>{1, 2, 0};
        QTest::newRow("the rig row with the ID, not an earlier one of the model")
            << QString("a:1 b:1") << QString("a:9 a:1") << false << QList<int>{1, -1};
        QTest::newRow("IDs in part, the rest by model")
            << QString("a:1 b:5") << QString("a:1 b:6") << true << QList<int>{0, 1};
        QTest::newRow("a model of several pairs keeps its ID link, others by model")
            << QString("a:1 a:2 b:5") << QString("a:1 a:9 b:6") << false << QList<int>{0, -1, 2};
        QTest::newRow("a single ID match among more show fixtures of the model")
            << QString("a:1 a:2") << QString("a:2") << false << QList<int>{-1, 0};
        QTest::newRow("models after a failing one are still linked")
            << QString("c:1 a:1 a:2") << QString("c:9 a:8") << false << QList<int>{0, -1, -1};
        QTest::newRow("by model across a show longer than the rig")
            << QString("a:1 b:2 c:3") << QString("b:9 a:8") << false << QList<int>{1, 0, -1};
        QTest::newRow("by model over an ID link of a crowded model")
            << QString("a:1 b:2 b:3") << QString("b:3 a:7") << false << QList<int>{1, -1, 0};
        QTest::newRow("an ID of another model does not link")
            << QString("a:1") << QString("b:1") << false << QList<int>{-1};
        QTest::newRow("model IDs above the byte range")
            << QString("1a00:1 a1:1") << QString("a1:1 1a00:1") << true << QList<int>{1, 0};
    }

    void tieRules()
    {
        QFETCH(QString, show);
        QFETCH(QString, editor);
        QFETCH(bool, automatic);
        QFETCH(QList<int>, linked);
        QList<StandAlone_ShowFixture> showFixtures = showOf(show, -1);
        QCOMPARE(StandAlone_ShowLinker::checkForAutoLink(showFixtures, rigOf(editor)), automatic);
        QList<int> rows;
        for (const StandAlone_ShowFixture &f : std::as_const(showFixtures))
            rows.append(f.linkedRow);
        QCOMPARE(rows, linked);
    }
};

QTEST_GUILESS_MAIN(tst_StandAlone_ShowLinker)
#include "tst_StandAlone_ShowLinker.moc"
