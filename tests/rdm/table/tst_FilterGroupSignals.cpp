// The filter panels' owners (the RDM page's view model and the stand-alone selection
// table) announce a filter group's change on that group's own signals, found through
// their filter properties: the group that changed is announced once, no other group.
#include <QtTest>

#include <functional>
#include <memory>

#include "hub/RDM_MetaTypes.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "standalone/RDM_SelectTableModel.h"

namespace {
const char *const kListProperties[] = {"connectionList", "manufacturerList", "modelList", "labelList"};
const char *const kFlagProperties[] = {"isConnectionSelectedAll", "isManufacturerSelectedAll", "isModelSelectedAll",
                                       "isLabelSelectedAll"};

// One owner and its way to set a group's all-selected flag.
struct Owner
{
    std::unique_ptr<QObject> object;
    std::function<void(int group)> selectAll;
    // The selection table announces the group's offered values with the flag.
    bool announcesList = false;
};

Owner viewModel()
{
    auto vm = std::make_unique<RDM_ParametersVM>();
    RDM_ParametersVM *raw = vm.get();
    return {std::move(vm), [raw](int group) { raw->setSelectedAll(group, true); }, false};
}

Owner selectionTable()
{
    auto table = std::make_unique<RDM_SelectTableModel>(nullptr, nullptr);
    RDM_SelectTableModel *raw = table.get();
    return {std::move(table), [raw](int group) { raw->setSelectedAll(group, true); }, true};
}

using MakeOwner = Owner (*)();

std::unique_ptr<QSignalSpy> notifySpy(QObject *owner, const char *property)
{
    const QMetaObject *meta = owner->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    return std::make_unique<QSignalSpy>(owner, p.notifySignal());
}
} // namespace

Q_DECLARE_METATYPE(MakeOwner)

class TestFilterGroupSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void eachGroupOnItsOwnSignals_data()
    {
        QTest::addColumn<MakeOwner>("make");
        QTest::addColumn<int>("group");
        const std::pair<const char *, MakeOwner> owners[] = {{"view model", &viewModel},
                                                             {"selection table", &selectionTable}};
        for (const auto &[name, make] : owners) {
            for (int group = 0; group < 4; ++group)
                QTest::addRow("%s, %s", name, kListProperties[group]) << make << group;
        }
    }

    void eachGroupOnItsOwnSignals()
    {
        QFETCH(MakeOwner, make);
        QFETCH(int, group);
        Owner owner = make();
        std::vector<std::unique_ptr<QSignalSpy>> lists;
        std::vector<std::unique_ptr<QSignalSpy>> flags;
        for (int g = 0; g < 4; ++g) {
            lists.push_back(notifySpy(owner.object.get(), kListProperties[g]));
            flags.push_back(notifySpy(owner.object.get(), kFlagProperties[g]));
            QVERIFY(lists.back()->isValid());
            QVERIFY(flags.back()->isValid());
        }

        owner.selectAll(group);

        for (int g = 0; g < 4; ++g) {
            QCOMPARE(flags[g]->size(), g == group ? 1 : 0);
            QCOMPARE(lists[g]->size(), g == group && owner.announcesList ? 1 : 0);
        }
        QCOMPARE(owner.object->property(kFlagProperties[group]).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestFilterGroupSignals)
#include "tst_FilterGroupSignals.moc"
