#include <QtTest>

#include <QMetaEnum>
#include <QMetaProperty>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include "library/models/CloudFixtureModel.h"
#include "library/models/CloudPfCmponentModel.h"
#include "library/models/CloudPfProductModel.h"
#include "library/models/CloudPfRangeModel.h"
#include "library/models/CloudSeriesModel.h"
#include "library/models/CloudTFFixtureModel.h"
#include "library/models/CloudTFSeriesModel.h"
#include "library/models/CloudTFVersionModel.h"
#include "library/models/CloudVersionModel.h"
#include "library/models/FWFixtureModel.h"
#include "library/models/FWSeriesModel.h"
#include "library/models/FWVersionModel.h"
#include "library/models/PfComponentModel.h"
#include "library/models/PfProductModel.h"
#include "library/models/PfRangeModel.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_ListModelNotify {
namespace {

// One series "S" with one fixture and one version stored on this machine.
QList<Series> seriesTree()
{
    FixtureVersion version;
    version.versionName = "1.0";
    version.key = "S_F_1.0.TovrekFirmware";
    version.filePath = "/S/F/1.0/" + version.key;
    version.fileSource = Enums::LOCAL;
    const SeriesFixture fixture{.name = "F", .manufacturer = "Tovrek", .versions = {version}};
    return {Series{.name = "S", .fixtures = {fixture}}};
}

// One range "R" with one product and one component stored on this machine.
QList<Range> rangeTree()
{
    PfComponentEntry component;
    component.key = "R_P_C.TovrekPartsFinder";
    component.component = "C";
    component.fileSource = Enums::LOCAL;
    component.filePath = "/R/P/C/" + component.key;
    return {Range{"R", {PfProductEntry{"P", "0x1", {component}}}}};
}

using Make = std::function<std::unique_ptr<QObject>()>;

template<typename Model>
Make firmware()
{
    return [] { return std::make_unique<Model>([] { return seriesTree(); }, nullptr); };
}

template<typename Model>
Make partsFinder()
{
    return [] { return std::make_unique<Model>([] { return rangeTree(); }, nullptr); };
}

// A value of the property's type that differs from now, so that a setter that
// announces only changes announces it too; invalid for a type this table lacks.
QVariant differing(const QMetaProperty &property, const QVariant &now)
{
    if (property.isEnumType()) {
        const QMetaEnum values = property.enumerator();
        for (int i = 0; i < values.keyCount(); ++i) {
            int value = values.value(i);
            if (value != now.toInt() && property.metaType().sizeOf() == sizeof(int))
                return QVariant(property.metaType(), &value);
        }
        return QVariant();
    }
    switch (property.metaType().id()) {
    case QMetaType::Int: return now.toInt() + 1;
    case QMetaType::Bool: return !now.toBool();
    case QMetaType::QString: return now.toString() + "x";
    case QMetaType::QVariantList: return now.toList() << QVariant("x");
    default: return QVariant();
    }
}

} // namespace

// What QML sees of the list models' properties: a binding follows a property only
// through the notify signal the property names, wherever in the class chain that
// signal and the setter are declared.
class TestListModelNotify : public QObject
{
    Q_OBJECT

private slots:
    void writingAPropertyAnnouncesIt_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addRow("FWSeriesModel") << firmware<FWSeriesModel>();
        QTest::addRow("FWFixtureModel") << firmware<FWFixtureModel>();
        QTest::addRow("FWVersionModel") << firmware<FWVersionModel>();
        QTest::addRow("CloudSeriesModel") << firmware<CloudSeriesModel>();
        QTest::addRow("CloudFixtureModel") << firmware<CloudFixtureModel>();
        QTest::addRow("CloudVersionModel") << firmware<CloudVersionModel>();
        QTest::addRow("CloudTFSeriesModel") << firmware<CloudTFSeriesModel>();
        QTest::addRow("CloudTFFixtureModel") << firmware<CloudTFFixtureModel>();
        QTest::addRow("CloudTFVersionModel") << firmware<CloudTFVersionModel>();
        QTest::addRow("PfRangeModel") << partsFinder<PfRangeModel>();
        QTest::addRow("PfProductModel") << partsFinder<PfProductModel>();
        QTest::addRow("PfComponentModel") << partsFinder<PfComponentModel>();
        QTest::addRow("CloudPfRangeModel") << partsFinder<CloudPfRangeModel>();
        QTest::addRow("CloudPfProductModel") << partsFinder<CloudPfProductModel>();
        QTest::addRow("CloudPfCmponentModel") << partsFinder<CloudPfCmponentModel>();
    }

    // Every writable property with a notify signal, its own or inherited, sends that
    // signal when QML writes a new value.
    void writingAPropertyAnnouncesIt()
    {
        QFETCH(Make, make);
        const std::unique_ptr<QObject> model = make();
        const QMetaObject *meta = model->metaObject();
        int checked = 0;
        for (int i = QAbstractListModel::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isWritable() || !property.hasNotifySignal())
                continue;
            const QByteArray name = property.name();
            QSignalSpy announced(model.get(), property.notifySignal());
            QVERIFY2(announced.isValid(), name.constData());
            const QVariant value = differing(property, property.read(model.get()));
            QVERIFY2(value.isValid(), ("no differing value for the type of " + name).constData());
            QVERIFY2(property.write(model.get(), value), name.constData());
            QVERIFY2(!announced.isEmpty(), name.constData());
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    void changesOnlyAreAnnounced_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QByteArrayList>("properties");
        QTest::addRow("FWVersionModel") << firmware<FWVersionModel>()
                                        << QByteArrayList{"bootMode", "manufacturer", "devModel", "canUpdateViaDmx",
                                                          "canUpdateViaNetwork"};
        QTest::addRow("PfComponentModel") << partsFinder<PfComponentModel>()
                                          << QByteArrayList{"rangeName", "productName", "componentName", "filePath",
                                                            "fileName", "payloadType", "devModelID"};
        QTest::addRow("CloudPfCmponentModel")
            << partsFinder<CloudPfCmponentModel>()
            << QByteArrayList{"rangeName", "productName", "componentName", "filePath", "readMePath",
                              "lastModified", "author", "comment", "payloadPath", "devModelID"};
    }

    // These properties keep what QML writes and announce it once; writing the same
    // value again announces nothing, so bindings on them do not run for nothing.
    void changesOnlyAreAnnounced()
    {
        QFETCH(Make, make);
        QFETCH(QByteArrayList, properties);
        const std::unique_ptr<QObject> model = make();
        const QMetaObject *meta = model->metaObject();
        for (const QByteArray &name : properties) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            QVERIFY2(property.isWritable() && property.hasNotifySignal(), name.constData());
            QSignalSpy announced(model.get(), property.notifySignal());
            const QVariant value = differing(property, property.read(model.get()));
            QVERIFY2(property.write(model.get(), value), name.constData());
            QCOMPARE(property.read(model.get()), value);
            QCOMPARE(announced.count(), 1);
            QVERIFY2(property.write(model.get(), value), name.constData());
            QCOMPARE(announced.count(), 1);
        }
    }
};

} // namespace tst_ListModelNotify

using tst_ListModelNotify::TestListModelNotify;
QTEST_GUILESS_MAIN(TestListModelNotify)
#include "tst_ListModelNotify.moc"
