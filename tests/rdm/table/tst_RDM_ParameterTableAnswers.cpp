// The answers to one edit of many selected fixtures, as the RDM page shows them while
// it is sorted by the edited column. The answers that arrive together are shown
// together: one re-sort of the view for all of them, not one per answer (each re-sort
// also moves the whole selection, so a big rig's answers took time growing with the
// square of its size). Each cell still shows what its own fixture answered, the view's
// selection stays on the same fixtures and the open editor's index on its fixture.
#include <QtTest>

#include <QAbstractItemModelTester>

#include <algorithm>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/transport/RDM_Communication.h"
#include "RdmRecordBuilder.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_ParameterTableAnswers {

using Model = RDM_ParameterTableModel;
using VM = RDM_ParametersVM;
using C = RDM_Table_Parameters;
using P = RDM_Pid;
using B = RdmRecordBuilder;

namespace {
constexpr qint64 kFirstUid = 0x0A1000000000LL;
constexpr quint16 kFormatError = 0x0001;

qint64 uidOf(int n)
{
    return kFirstUid + n;
}

RDM_ConfigParameters fixture(int n, bool artNet = false)
{
    return B(uidOf(n))
        .connection(artNet ? QStringLiteral("Node (10.0.0.1)") : QStringLiteral("Orbanis Cable"),
                    artNet ? ETHERNET_ARTNET : USB_CABLE)
        .manufacturer(QStringLiteral("Tovrek"))
        .model(QStringLiteral("Model %1").arg(n % 3))
        .text(C::LABEL_ID, QStringLiteral("Fixture %1").arg(n, 4, 10, QLatin1Char('0')))
        .value(C::FIXTURE_ID_ID, 1000 + n)
        .universe(quint16(1 + n % 4));
}

// What a cell of fixture n shows before any answer.
QString oldText(int column, int n)
{
    if (column == C::LABEL_ID)
        return QStringLiteral("Fixture %1").arg(n, 4, 10, QLatin1Char('0'));
    return QString::number(column == C::UNIVERSE_ID ? 1 + n % 4 : 1000 + n);
}

// What fixture n holds after the edit: its own value, so that the answers sort the
// view differently from the fixtures' old values.
QByteArray heldData(int column, int n, int rows)
{
    if (column == C::LABEL_ID)
        return QStringLiteral("Stage %1").arg((n * 37) % rows, 4, 10, QLatin1Char('0')).toUtf8();
    const quint16 id = quint16((n * 37) % rows);
    QByteArray data(2, '\0');
    data[0] = char(id >> 8);
    data[1] = char(id & 0xFF);
    return data;
}

QString heldText(int column, int n, int rows)
{
    const QByteArray data = heldData(column, n, rows);
    if (column == C::LABEL_ID)
        return QString::fromUtf8(data);
    return QString::number(quint8(data[0]) << 8 | quint8(data[1]));
}

quint16 pidOf(int column)
{
    return P::held(column == C::LABEL_ID ? P::DEVICE_LABEL : P::FIXTURE_ID);
}

// The setter's answer for one fixture to edit `sequence`: taken with what the fixture
// holds, or refused with a reason.
ModifiedFixture answer(int column, int n, int rows, quint32 sequence, bool refused)
{
    SetRDMParameter cell;
    cell.pid = pidOf(column);
    cell.editSequence = sequence;
    if (refused) {
        cell.nack = 1;
        cell.nackReason = kFormatError;
    } else {
        const QByteArray data = heldData(column, n, rows);
        std::copy(data.begin(), data.end(), cell.data.begin());
        cell.length = quint8(data.size());
    }
    ModifiedFixture f;
    f.devUID = uidOf(n);
    f.modifiedParameters[0] = {cell};
    return f;
}

// As the hub delivers the workers' answers: queued, each its own event.
void deliver(VM &vm, const ModifiedFixture &f)
{
    QMetaObject::invokeMethod(&vm, [&vm, f] { vm.onReceivedModifiedParameters(f); }, Qt::QueuedConnection);
}

// The row number behind the fixture whose UID is `uid`, in the table.
int fixtureOfRow(const Model &m, int row)
{
    return int(m.record(row).devUID.value - kFirstUid);
}

bool numericColumn(int column)
{
    return column == C::FIXTURE_ID_ID;
}

// The texts of `column` in the view's order, and the same texts as the view must order
// them (equal texts compare equal either way).
QStringList viewTexts(const RDM_ParameterSortFilter &proxy, int column)
{
    QStringList texts;
    const int shown = proxy.getProxyModelColumn(column);
    for (int r = 0; r < proxy.rowCount(); ++r)
        texts.append(proxy.index(r, shown).data(Model::ParameterValueRole).toString());
    return texts;
}

QStringList sortedTexts(QStringList texts, int column, Qt::SortOrder order)
{
    auto less = [column](const QString &l, const QString &r) {
        if (numericColumn(column))
            return l.toLongLong() < r.toLongLong();
        return QString::localeAwareCompare(l, r) < 0;
    };
    std::stable_sort(texts.begin(), texts.end(), less);
    if (order == Qt::DescendingOrder)
        std::reverse(texts.begin(), texts.end());
    return texts;
}

QSet<qint64> selectedFixtures(const VM &vm)
{
    QSet<qint64> uids;
    const auto *proxy = vm.parameterTableSortFilterProxyModel();
    for (const QModelIndex &index : vm.parametersTableSelectionModel()->selectedIndexes())
        uids.insert(vm.parametersTableModel()->record(proxy->mapToSource(index).row()).devUID.value);
    return uids;
}

// Whether some dataChanged of `spy` named the cell with the value role.
bool told(const QSignalSpy &spy, int row, int column)
{
    for (const QList<QVariant> &args : spy) {
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        const auto roles = args.at(2).value<QList<int>>();
        if ((roles.isEmpty() || roles.contains(Model::ParameterValueRole)) && top.row() <= row
            && row <= bottom.row() && top.column() <= column && column <= bottom.column())
            return true;
    }
    return false;
}
} // namespace

class TestRDM_ParameterTableAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void answersToAnEditOfTheSelection_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<int>("refusedEvery");  // 0: every fixture takes the change
        QTest::addColumn<int>("resorts");

        QTest::newRow("labels, sorted by label") << int(C::LABEL_ID) << int(C::LABEL_ID) << Qt::AscendingOrder << 0 << 1;
        QTest::newRow("labels, sorted by label down, some refused")
            << int(C::LABEL_ID) << int(C::LABEL_ID) << Qt::DescendingOrder << 5 << 1;
        QTest::newRow("fixture IDs, sorted as numbers, some refused")
            << int(C::FIXTURE_ID_ID) << int(C::FIXTURE_ID_ID) << Qt::AscendingOrder << 3 << 1;
        // Sorted by another column: nothing moves, every answered cell is still told.
        QTest::newRow("labels, sorted by model") << int(C::LABEL_ID) << int(C::MODEL_ID) << Qt::AscendingOrder << 4 << 0;
        // The nodes' answers to a universe edit over Art-Net; a refused one states its own.
        QTest::newRow("universes over Art-Net, some nodes keep theirs")
            << int(C::UNIVERSE_ID) << int(C::UNIVERSE_ID) << Qt::AscendingOrder << 3 << 1;
    }

    void answersToAnEditOfTheSelection()
    {
        QFETCH(int, column);
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(int, refusedEvery);
        QFETCH(int, resorts);
        constexpr int kRows = 150;

        const bool universe = column == C::UNIVERSE_ID;

        VM vm;
        Model &m = *vm.parametersTableModel();
        RDM_ParameterSortFilter &proxy = *vm.parameterTableSortFilterProxyModel();
        for (int n = 0; n < kRows; ++n)
            vm.onNewFixtureParametersReceived(fixture(n, universe));
        vm.tabModified(QStringLiteral("Patch"));
        proxy.sort(sortColumn, order);
        QCOMPARE(proxy.rowCount(), kRows);

        // Every fixture but each seventh selected, in the edited column.
        QItemSelectionModel *selection = vm.parametersTableSelectionModel();
        const int shownColumn = proxy.getProxyModelColumn(column);
        QVERIFY(shownColumn >= 0);
        QItemSelection chosen;
        for (int r = 0; r < kRows; ++r) {
            if (fixtureOfRow(m, proxy.getSourceModelRow(r)) % 7 != 0)
                chosen.select(proxy.index(r, shownColumn), proxy.index(r, shownColumn));
        }
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
        const int selected = kRows - (kRows + 6) / 7;
        QTRY_COMPARE(m.selectedRows().size(), selected);
        const QSet<qint64> selectedBefore = selectedFixtures(vm);
        QCOMPARE(selectedBefore.size(), selected);
        // The open editor, on fixture 10's cell.
        const int editedSourceRow = m.getRowValueFromList(uidOf(10));
        const QPersistentModelIndex editor = proxy.index(proxy.getProxyModelRow(editedSourceRow), shownColumn);

        QSignalSpy sent(&m, &Model::setRDMParameter);
        QSignalSpy nodes(&m, &Model::sendUniversePacket);
        m.valueChanged(editedSourceRow, column, column == C::LABEL_ID ? QVariant(QStringLiteral("Stage")) : QVariant(9));
        QList<int> asked;  // the fixture numbers
        quint32 sequence = 0;
        if (universe) {
            for (const QList<QVariant> &args : std::as_const(nodes))
                asked << int(args.at(1).toLongLong() - kFirstUid);
        } else {
            QCOMPARE(sent.size(), 1);
            const auto edit = sent.first().first().value<SetRDMParameter>();
            sequence = edit.editSequence;
            for (auto it = edit.deviceList.cbegin(); it != edit.deviceList.cend(); ++it)
                asked << int(it.key() - kFirstUid);
        }
        QCOMPARE(asked.size(), selected);

        QAbstractItemModelTester modelTester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resorted(&proxy, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        QHash<int, bool> refusedOf;  // by fixture number, the fixtures asked
        for (int n : std::as_const(asked)) {
            const bool refused = refusedEvery > 0 && n % refusedEvery == 0;
            refusedOf.insert(n, refused);
            if (!universe) {
                deliver(vm, answer(column, n, kRows, sequence, refused));
                continue;
            }
            using Answer = RDM_Communication::PortAddressAnswer;
            const int stated = (n * 37) % kRows;  // port-address, the universe less one
            emit vm.universeAnswered(uidOf(n), 8, int(refused ? Answer::OtherAddress : Answer::Taken),
                                     refused ? ushort(stated) : ushort(0));
        }
        const auto expectedText = [&](int n) {
            if (universe && refusedOf.contains(n))
                return QString::number(refusedOf.value(n) ? (n * 37) % kRows + 1 : 9);
            if (refusedOf.value(n, true))
                return oldText(column, n);
            return heldText(column, n, kRows);
        };
        // Every answer in, every answered cell told, and the view in order again.
        const auto settled = [&] {
            for (int row = 0; row < kRows; ++row) {
                const int n = fixtureOfRow(m, row);
                if (refusedOf.contains(n)
                    && (m.data(m.index(row, column), Model::ModifiedRole).toBool() || !told(changed, row, column)))
                    return false;
            }
            const QStringList texts = viewTexts(proxy, sortColumn);
            return texts == sortedTexts(texts, sortColumn, order);
        };
        QTRY_VERIFY(settled());
        QCoreApplication::processEvents();

        for (int row = 0; row < kRows; ++row) {
            const int n = fixtureOfRow(m, row);
            QCOMPARE(m.cellText(row, column), expectedText(n));
            QCOMPARE(m.data(m.index(row, column), Model::ModifiedRole).toBool(), false);
            const bool refused = refusedOf.value(n, false);
            QCOMPARE(m.data(m.index(row, column), Model::RefusalRole).toString().isEmpty(), !refused);
            if (refusedOf.contains(n))
                QVERIFY2(told(changed, row, column), qPrintable(QStringLiteral("row %1 not told").arg(row)));
        }
        // One re-sort for the answers that came together.
        QCOMPARE(resorted.size(), resorts);
        QCOMPARE(selectedFixtures(vm), selectedBefore);
        QVERIFY(editor.isValid());
        QCOMPARE(fixtureOfRow(m, proxy.mapToSource(editor).row()), 10);
        QCOMPARE(editor.column(), shownColumn);
    }

    // Rows that come and go, a selection click and a re-filter between answers of one
    // turn: the table tells the view of the answered cells before it changes anything
    // else, so the view stays in order and no signal names a row that has moved.
    void otherChangesBetweenAnswers()
    {
        constexpr int kRows = 40;
        VM vm;
        Model &m = *vm.parametersTableModel();
        RDM_ParameterSortFilter &proxy = *vm.parameterTableSortFilterProxyModel();
        for (int n = 0; n < kRows; ++n)
            vm.onNewFixtureParametersReceived(fixture(n));
        vm.tabModified(QStringLiteral("Patch"));
        proxy.sort(C::LABEL_ID, Qt::AscendingOrder);
        const int labelColumn = proxy.getProxyModelColumn(C::LABEL_ID);
        QAbstractItemModelTester modelTester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Each change is checked against the rows as they are when it is signalled.
        QStringList wrong;
        connect(&m, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &top, const QModelIndex &bottom) {
                    if (!top.isValid() || !bottom.isValid() || bottom.row() >= m.rowCount())
                        wrong << QStringLiteral("%1..%2").arg(top.row()).arg(bottom.row());
                });

        for (int n = 0; n < 10; ++n)
            deliver(vm, answer(C::LABEL_ID, n, kRows, 0, false));
        QMetaObject::invokeMethod(&vm, [&vm] { vm.onExistingFixtureRemoved(uidOf(3)); }, Qt::QueuedConnection);
        for (int n = 10; n < 20; ++n)
            deliver(vm, answer(C::LABEL_ID, n, kRows, 0, false));
        QMetaObject::invokeMethod(&vm, [&] {
            vm.parametersTableSelectionModel()->select(proxy.index(0, labelColumn), QItemSelectionModel::ClearAndSelect);
        }, Qt::QueuedConnection);
        for (int n = 20; n < 30; ++n)
            deliver(vm, answer(C::LABEL_ID, n, kRows, 0, false));
        QMetaObject::invokeMethod(&vm, [&vm] { vm.onNewFixtureParametersReceived(fixture(kRows)); },
                                  Qt::QueuedConnection);
        for (int n = 30; n < kRows; ++n)
            deliver(vm, answer(C::LABEL_ID, n, kRows, 0, false));
        // (a rename clears the filters: the filter comes after the answers)
        QMetaObject::invokeMethod(&vm, [&vm] { vm.applyFilterChoice(VM::MODEL, QStringLiteral("Model 1"), true); },
                                  Qt::QueuedConnection);

        // Model 1's fixtures, the new one among them, each with what it answered.
        QStringList expected;
        for (int n = 0; n <= kRows; ++n) {
            if (n % 3 == 1)
                expected << (n < kRows ? heldText(C::LABEL_ID, n, kRows)
                                       : QStringLiteral("Fixture %1").arg(n, 4, 10, QLatin1Char('0')));
        }
        expected = sortedTexts(expected, C::LABEL_ID, Qt::AscendingOrder);
        QTRY_COMPARE(viewTexts(proxy, C::LABEL_ID), expected);
        QCOMPARE(m.rowCount(), kRows);
        QCOMPARE(m.getRowValueFromList(uidOf(3)), -1);
        QCOMPARE(wrong, QStringList());
    }
};

} // namespace tst_RDM_ParameterTableAnswers

using tst_RDM_ParameterTableAnswers::TestRDM_ParameterTableAnswers;
QTEST_MAIN(TestRDM_ParameterTableAnswers)
#include "tst_RDM_ParameterTableAnswers.moc"
