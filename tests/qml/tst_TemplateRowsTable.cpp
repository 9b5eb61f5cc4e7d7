// The template window keeps its own table of rows (TemplateRows.js: the control of each
// parameter and its range) keyed by the parameter names of the C++ parameter table.
// A name renamed on one side, a row filed under another group, or a spin box or list
// that lets the user choose a value the apply refuses would each fail silently: the
// window would read "N/A" for that row, or a run would refuse what the window wrote.
#include <QtTest>

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

#include "templates/TemplateParameterEncoding.h"
#include "templates/TemplateParameterTable.h"

class tst_TemplateRowsTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyRowNamesAParameterOfItsGroup_data();
    void everyRowNamesAParameterOfItsGroup();
    void everyParameterHasARow();
    void windowValuesAreAccepted_data();
    void windowValuesAreAccepted();
    void incrementBoxesAreTheWindows();

private:
    QVariantMap rowOf(const QString &key) const;

    QVariantList m_rows;
    QStringList m_groups;
    QVariantList m_showIds;
    QVariantList m_contrastSteps;
};

void tst_TemplateRowsTable::initTestCase()
{
    const QString folder = QStringLiteral(ORBANIS_SOURCE_DIR "/qml/Views/FixtureConfiguration/");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQml\n"
                                     "import \"TemplateRows.js\" as Rows\n"
                                     "import \"TemplateSteps.js\" as Steps\n"
                                     "QtObject { property var rows: Rows.rows; property var groups: Rows.SECTION_GROUPS;"
                                     " property var showIds: Steps.showIdList; property var contrast: Steps.contrastSteps }")
                          .toUtf8(),
                      QUrl::fromLocalFile(folder + QStringLiteral("probe.qml")));
    const std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    auto list = [&probe](const char *name) { return probe->property(name).value<QJSValue>().toVariant().toList(); };
    m_rows = list("rows");
    m_groups = probe->property("groups").value<QJSValue>().toVariant().toStringList();
    m_showIds = list("showIds");
    m_contrastSteps = list("contrast");
    QVERIFY(m_rows.size() >= 60);
    QVERIFY(!m_groups.isEmpty());
    QVERIFY(!m_showIds.isEmpty());
    QVERIFY(!m_contrastSteps.isEmpty());
}

QVariantMap tst_TemplateRowsTable::rowOf(const QString &key) const
{
    for (const QVariant &row : m_rows)
        if (row.toMap().value(QStringLiteral("key")).toString() == key)
            return row.toMap();
    return {};
}

void tst_TemplateRowsTable::everyRowNamesAParameterOfItsGroup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("group");
    for (const QVariant &v : std::as_const(m_rows)) {
        const QVariantMap row = v.toMap();
        const QString key = row.value(QStringLiteral("key")).toString();
        QTest::newRow(qPrintable(key)) << key << m_groups.value(row.value(QStringLiteral("section")).toInt());
    }
}

// The window reads and writes each row under its group and name in the template file.
void tst_TemplateRowsTable::everyRowNamesAParameterOfItsGroup()
{
    QFETCH(QString, key);
    QFETCH(QString, group);
    const TemplateParameterTable::Row *row = TemplateParameterTable::row(key);
    QVERIFY2(row, qPrintable(key + QStringLiteral(" is no parameter of the template table")));
    QCOMPARE(group, QString::fromLatin1(row->group));
}

// Every parameter a default template writes is shown by the window (none is dropped).
void tst_TemplateRowsTable::everyParameterHasARow()
{
    QStringList missing;
    for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows())
        if (rowOf(QString::fromLatin1(row.name)).isEmpty())
            missing.append(QString::fromLatin1(row.name));
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no window row for: ") + missing.join(QStringLiteral(", "))));
}

void tst_TemplateRowsTable::windowValuesAreAccepted_data()
{
    // The lowest and the highest value each row's control can write; rows whose choices
    // the window learns from the fixture (modes, curves, self tests), texts, addresses
    // and the bare tick box write no number of their own.
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    const QString kind = QStringLiteral("kind");
    for (const QVariant &v : std::as_const(m_rows)) {
        const QVariantMap row = v.toMap();
        const QString key = row.value(QStringLiteral("key")).toString();
        const QString control = row.value(kind).toString();
        QVariantList ends;
        if (control == QLatin1String("spin"))
            ends = {row.value(QStringLiteral("min")), row.value(QStringLiteral("max"))};
        else if (control == QLatin1String("list") && row.contains(QStringLiteral("entries")))
            ends = {0, row.value(QStringLiteral("entries")).toList().size() - 1};
        else if (control == QLatin1String("showId"))
            ends = {m_showIds.first(), m_showIds.last()};
        else if (control == QLatin1String("contrast")) {
            // it holds a fixture's value anywhere in its range, its steps within it
            ends = {row.value(QStringLiteral("min")), row.value(QStringLiteral("max"))};
            QVERIFY(m_contrastSteps.first().toLongLong() >= ends[0].toLongLong());
            QVERIFY(m_contrastSteps.last().toLongLong() <= ends[1].toLongLong());
        }
        else
            continue;
        QTest::newRow(qPrintable(key)) << key << ends[0].toLongLong() << ends[1].toLongLong();
    }
}

// The window may offer less than the apply accepts (a template file can come from
// elsewhere), never more: each end of the control lies in the parameter's accepted range
// and is sent (or left out by the apply's own rule), on the cable and over Art-Net.
void tst_TemplateRowsTable::windowValuesAreAccepted()
{
    QFETCH(QString, key);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    const TemplateParameterTable::Row *row = TemplateParameterTable::row(key);
    QVERIFY2(row, qPrintable(key));
    const TemplateParameterTable::Accepts &accepts = row->accepts;
    QVERIFY2(low >= accepts.min && high <= accepts.max,
             qPrintable(QStringLiteral("window %1..%2, apply %3..%4").arg(low).arg(high).arg(accepts.min).arg(accepts.max)));
    for (const qint64 value : {low, high}) {
        for (const bool cable : {true, false}) {
            TemplateParameterEncoding::State state;
            const ApplyParameter parameter{TemplateParameterTable::heldPid(row->wirePid), key, QString::number(value)};
            const TemplateParameterEncoding::Request request = TemplateParameterEncoding::encode(parameter, state, cable);
            QVERIFY2(request.kind != TemplateParameterEncoding::Request::Kind::Refused, qPrintable(request.reason));
        }
    }
}

// A run honours an auto-increment flag only where the window shows its box: the two
// lists of boxes are one.
void tst_TemplateRowsTable::incrementBoxesAreTheWindows()
{
    using Box = TemplateParameterTable::IncrementBox;
    QStringList differing;
    for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows()) {
        const QString name = QString::fromLatin1(row.name);
        const QString incr = rowOf(name).value(QStringLiteral("incr")).toString();
        const Box window = incr == QLatin1String("address") ? Box::Address
                           : incr == QLatin1String("check") ? Box::Plain
                                                            : Box::None;
        if (window != TemplateParameterTable::incrementBox(name))
            differing.append(name);
    }
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral(", "))));
}

QTEST_MAIN(tst_TemplateRowsTable)
#include "tst_TemplateRowsTable.moc"
