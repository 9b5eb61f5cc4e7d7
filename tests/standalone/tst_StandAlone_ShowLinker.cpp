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
        QList<StandAlone_ShowFixture> showFixtures;
        for (const auto &[model, id] : parse(show)) {
            StandAlone_ShowFixture f;
            f.deviceModelId = model;
            f.fixtureId = id;
            showFixtures.append(f);
        }
        QList<RDM_ConfigParameters> editorFixtures;
        for (const auto &[model, id] : parse(editor)) {
            RDM_ConfigParameters r = RdmRecordBuilder(0x545200000001LL + editorFixtures.size());
            r.deviceModelId.setRead(model);
            r.fixtureId.setRead(id);
            editorFixtures.append(r);
        }
        QCOMPARE(StandAlone_ShowLinker::checkForAutoLink(showFixtures, editorFixtures), automatic);
        QCOMPARE(StandAlone_ShowLinker::linkMap(showFixtures, int(editorFixtures.size())), links);
    }
};

QTEST_GUILESS_MAIN(tst_StandAlone_ShowLinker)
#include "tst_StandAlone_ShowLinker.moc"
