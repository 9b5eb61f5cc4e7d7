#include <QtTest>

#include <QAbstractItemModel>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>

#include <memory>

#include "RDM/Configuration/RDM_Configuration.h"
#include "RDM/Configuration/RDM_ParameterSortFilter.h"
#include "RDM/Configuration/RDM_ParameterTableModel.h"
#include "RDM/Configuration/RDM_ParametersVM.h"
#include "RDM/Configuration/RDM_SelectTableModel.h"
// s49-tplwin: the template window's editor and template table
#include "RDM/Configuration/Templates/RDM_FixtureTemplateModel.h"
#include "RDM/Configuration/Templates/RDM_TemplateCreateEdit.h"
#include "RDM/Configuration/StandAlone/RDM_CreateTableModel.h"
#include "RDM/Configuration/StandAlone/RDM_LoadShow.h"
#include "RDM/Configuration/StandAlone/RDM_SetTiming.h"
#include "RDM/workers/RDM_Controller.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "main/Controller.h"
#include "model/CloudFixtureModel.h"
#include "model/CloudPfCmponentModel.h"
#include "model/CloudPfProductModel.h"
#include "model/CloudPfRangeModel.h"
#include "model/CloudSeriesModel.h"
#include "model/CloudTFFixtureModel.h"
#include "model/CloudTFSeriesModel.h"
#include "model/CloudTFVersionModel.h"
#include "model/CloudVersionModel.h"
#include "model/FWFixtureModel.h"
#include "model/FWSeriesModel.h"
#include "model/FWVersionModel.h"
#include "model/PfComponentModel.h"
#include "model/PfProductModel.h"
#include "model/PfRangeModel.h"
#include "sync/Downloader.h"
#include "sync/FWcloudHandler.h"
#include "sync/PFcloudHandler.h"
#include "sync/TFcloudHandler.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"
// The fixture configuration page
#include "RDM/Configuration/Templates/RDM_AutoIncrement.h"
#include "RDM/Configuration/Templates/RDM_FixtureTemplateModel.h"

// The QML tests stand in for the application objects with the QML files in
// tests/qml/stubs. A stand-in may offer only what its real object offers: every
// property, signal and function a stand-in declares must exist on the real class,
// signals as signals with the same number of arguments, functions as slots or
// invokables with the same number of arguments. Otherwise a test would pass against
// a member that the program's QML would throw on.
class TestStandIns : public QObject
{
    Q_OBJECT

    struct StandIn
    {
        const char *file;
        const QMetaObject *real;
    };
    // Each stand-in and the class of the context property it stands for.
    static inline const StandIn StandIns[] = {
        {"StubController.qml", &Controller::staticMetaObject},           // "Controller"
        {"StubDfuModel.qml", &DfuModel::staticMetaObject},               // "DfuModel"
        {"StubLoadShowTable.qml", &RDM_LoadShow::staticMetaObject},      // "RDM_ConfigureObj.loadShowTableModel"
        {"StubLogger.qml", &WindowsLogger::staticMetaObject},            // "TovrekLogger"
        {"StubParameterVM.qml", &RDM_ParametersVM::staticMetaObject},    // "RDM_ParameterVM"
        {"StubParameterTable.qml", &RDM_ParameterTableModel::staticMetaObject},  // its table
        {"StubParameterProxy.qml", &RDM_ParameterSortFilter::staticMetaObject},  // its proxy
        {"StubRdmConfigure.qml", &RDM_Configuration::staticMetaObject},  // "RDM_ConfigureObj"
        {"StubRdmController.qml", &RDM_Controller::staticMetaObject},    // "RDM_ControllerObj"
        {"StubSelectTable.qml", &RDM_SelectTableModel::staticMetaObject},  // "RDM_ConfigureObj.selectTableModel"
        {"StubSceneEditor.qml", &RDM_CreateTableModel::staticMetaObject},  // "RDM_ConfigureObj.createTableModel"
        {"StubSettings.qml", &ConnectionSettings::staticMetaObject},     // "Settings"
        {"StubSplash.qml", &QQuickWidget::staticMetaObject},             // "splashscreen"
        {"StubSyncWithCloud.qml", &Downloader::staticMetaObject},        // "syncWithCloud"
        {"StubUtils.qml", &Utils::staticMetaObject},                     // "utils"
        // The fixture configuration page
        {"StubTemplateHub.qml", &RDM_Configuration::staticMetaObject},   // "RDM_ConfigureObj", its page's part
        {"StubFixtureTemplateModel.qml", &RDM_FixtureTemplateModel::staticMetaObject},  // its template table
        {"StubAutoIncrement.qml", &RDM_AutoIncrement::staticMetaObject},  // its auto-increment table
        // s49-tplwin: the template window's editor and template table
        {"StubTemplateCreateEdit.qml", &RDM_TemplateCreateEdit::staticMetaObject},  // the window's editor
        {"StubTemplateTable.qml", &RDM_FixtureTemplateModel::staticMetaObject},     // "RDM_ConfigureObj.templateTableModel"
        // s49-integ: the scene timing table
        {"StubTimingTable.qml", &RDM_SetTiming::staticMetaObject},       // "RDM_ConfigureObj.setTimingTableModel"
    };

    // The stand-in modules of the QML types the pages create (tests/qml/imports).
    static inline const StandIn TypeStandIns[] = {
        {"PFRangeModel/PFRangeModel.qml", &PfRangeModel::staticMetaObject},
        {"PFProductModel/PFProductModel.qml", &PfProductModel::staticMetaObject},
        {"PFComponentModel/PFComponentModel.qml", &PfComponentModel::staticMetaObject},
        {"FWSeriesModel/FWSeriesModel.qml", &FWSeriesModel::staticMetaObject},
        {"FWFixtureModel/FWFixtureModel.qml", &FWFixtureModel::staticMetaObject},
        {"FWVersionModel/FWVersionModel.qml", &FWVersionModel::staticMetaObject},
        // Administration pages
        {"CloudSeriesModel/CloudSeriesModel.qml", &CloudSeriesModel::staticMetaObject},
        {"CloudFixtureModel/CloudFixtureModel.qml", &CloudFixtureModel::staticMetaObject},
        {"CloudVersionModel/CloudVersionModel.qml", &CloudVersionModel::staticMetaObject},
        {"CloudTFSeriesModel/CloudTFSeriesModel.qml", &CloudTFSeriesModel::staticMetaObject},
        {"CloudTFFixtureModel/CloudTFFixtureModel.qml", &CloudTFFixtureModel::staticMetaObject},
        {"CloudTFVersionModel/CloudTFVersionModel.qml", &CloudTFVersionModel::staticMetaObject},
        {"CloudPFRangeModel/CloudPFRangeModel.qml", &CloudPfRangeModel::staticMetaObject},
        {"CloudPFProductModel/CloudPFProductModel.qml", &CloudPfProductModel::staticMetaObject},
        {"CloudPFComponentModel/CloudPFComponentModel.qml", &CloudPfCmponentModel::staticMetaObject},
        {"FWcloudHandler/FWcloudHandler.qml", &FWcloudHandler::staticMetaObject},
        {"TFcloudHandler/TFcloudHandler.qml", &TFcloudHandler::staticMetaObject},
        {"PFcloudHandler/PFcloudHandler.qml", &PFcloudHandler::staticMetaObject},
        // s49-tplwin: the template window's editor
        {"RDM_TemplateCreateEdit/RDM_TemplateCreateEdit.qml", &RDM_TemplateCreateEdit::staticMetaObject},
    };

    static QString stubsFolder() { return QStringLiteral(ORBANIS_SOURCE_DIR "/tests/qml/stubs"); }
    static QString importsFolder() { return QStringLiteral(ORBANIS_SOURCE_DIR "/tests/qml/imports"); }

    QQmlEngine m_engine;

    std::unique_ptr<QObject> create(QQmlComponent &component)
    {
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }

    static bool realHasMethod(const QMetaObject *real, const QMetaMethod &declared)
    {
        for (int i = 0; i < real->methodCount(); ++i) {
            const QMetaMethod method = real->method(i);
            if (method.name() != declared.name() || method.parameterCount() != declared.parameterCount())
                continue;
            const bool declaredSignal = declared.methodType() == QMetaMethod::Signal;
            const bool realSignal = method.methodType() == QMetaMethod::Signal;
            if (declaredSignal == realSignal && method.methodType() != QMetaMethod::Constructor)
                return true;
        }
        return false;
    }

    // The members the stand-in declares (beyond its QML base type) that the real
    // class lacks, as "property name", "signal name/arity" or "function name/arity".
    static QStringList missingOnReal(const QObject *standIn, const QMetaObject *real)
    {
        const QMetaObject *declared = standIn->metaObject();
        // The QML base type: the first class of the chain that QML did not make.
        const QMetaObject *base = declared;
        while (base && QByteArray(base->className()).contains("_QML"))
            base = base->superClass();
        QStringList missing;
        QSet<int> notifySignals;
        for (int i = base->propertyCount(); i < declared->propertyCount(); ++i) {
            const QMetaProperty property = declared->property(i);
            if (property.hasNotifySignal())
                notifySignals.insert(property.notifySignalIndex());
            if (real->indexOfProperty(property.name()) < 0)
                missing << QStringLiteral("property ") + QLatin1String(property.name());
        }
        for (int i = base->methodCount(); i < declared->methodCount(); ++i) {
            if (notifySignals.contains(i))
                continue; // a declared property's own change signal
            const QMetaMethod method = declared->method(i);
            if (realHasMethod(real, method))
                continue;
            const bool isSignal = method.methodType() == QMetaMethod::Signal;
            missing << QStringLiteral("%1 %2/%3")
                           .arg(isSignal ? QStringLiteral("signal") : QStringLiteral("function"),
                                QString::fromLatin1(method.name()))
                           .arg(method.parameterCount());
        }
        // A list-model stand-in stands for a model.
        if (declared->inherits(&QAbstractItemModel::staticMetaObject)
            && !real->inherits(&QAbstractItemModel::staticMetaObject))
            missing << QStringLiteral("item model");
        return missing;
    }

    void checkStandIn(const QString &path, const QMetaObject *real)
    {
        QQmlComponent component(&m_engine, QUrl::fromLocalFile(path));
        std::unique_ptr<QObject> standIn = create(component);
        QVERIFY2(standIn, qPrintable(component.errorString()));
        const QStringList missing = missingOnReal(standIn.get(), real);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 offers what %2 lacks: %3")
                                                   .arg(QFileInfo(path).fileName(), QLatin1String(real->className()),
                                                        missing.join(QStringLiteral(", ")))));
    }

private slots:
    void initTestCase()
    {
        m_engine.addImportPath(QStringLiteral(ORBANIS_SOURCE_DIR "/tests/qml/imports"));
    }

    // Every stand-in is listed with its real class, so none escapes the check.
    void everyStandInHasItsRealClass()
    {
        QStringList listed;
        for (const StandIn &standIn : StandIns)
            listed << QString::fromLatin1(standIn.file);
        QStringList present = QDir(stubsFolder()).entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
        listed.sort();
        QCOMPARE(present, listed);
    }

    void standInOffersOnlyRealMembers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<const QMetaObject *>("real");
        for (const StandIn &standIn : StandIns)
            QTest::newRow(standIn.file) << QString::fromLatin1(standIn.file) << standIn.real;
    }
    void standInOffersOnlyRealMembers()
    {
        QFETCH(QString, file);
        QFETCH(const QMetaObject *, real);
        checkStandIn(stubsFolder() + QLatin1Char('/') + file, real);
    }

    void typeStandInOffersOnlyRealMembers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<const QMetaObject *>("real");
        for (const StandIn &standIn : TypeStandIns)
            QTest::newRow(standIn.file) << QString::fromLatin1(standIn.file) << standIn.real;
    }
    void typeStandInOffersOnlyRealMembers()
    {
        QFETCH(QString, file);
        QFETCH(const QMetaObject *, real);
        checkStandIn(importsFolder() + QLatin1Char('/') + file, real);
    }

    // The check itself: what it must find, and what it must let pass.
    void checkFindsDrift_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<const QMetaObject *>("real");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("function the real object lacks")
            << QByteArray("QtObject { function importEverything(url) {} }") << &Controller::staticMetaObject
            << QStringList{QStringLiteral("function importEverything/1")};
        QTest::newRow("table the hub lacks")
            << QByteArray("QtObject { property var retiredTableModel: null }") << &RDM_Configuration::staticMetaObject
            << QStringList{QStringLiteral("property retiredTableModel")};
        QTest::newRow("signal the real object lacks")
            << QByteArray("QtObject { signal syncProgress(string message, int count, int total) }")
            << &Downloader::staticMetaObject << QStringList{QStringLiteral("signal syncProgress/3")};
        QTest::newRow("other number of arguments")
            << QByteArray("QtObject { function holdDFUThread() {} }") << &Controller::staticMetaObject
            << QStringList{QStringLiteral("function holdDFUThread/0")};
        QTest::newRow("a signal is not a function")
            << QByteArray("QtObject { function deviceStatus(s) {} }") << &Controller::staticMetaObject
            << QStringList{QStringLiteral("function deviceStatus/1")};
        QTest::newRow("list model for a plain object")
            << QByteArray("import QtQml.Models\nListModel { property string dfuVersion }") << &Utils::staticMetaObject
            << QStringList{QStringLiteral("property dfuVersion"), QStringLiteral("item model")};
        QTest::newRow("list model for a model")
            << QByteArray("import QtQml.Models\nListModel { property string dfuVersion; function getFWVersion() {} }")
            << &DfuModel::staticMetaObject << QStringList{};
        QTest::newRow("real members pass")
            << QByteArray("QtObject { property bool authenticate; property int fwFilesCount; "
                          "signal error(string text); function holdDFUThread(s) {} }")
            << &Controller::staticMetaObject << QStringList{};
        QTest::newRow("inherited members pass")
            << QByteArray("QtObject { property bool logEnabled; function exportLogs(path) {} }")
            << &WindowsLogger::staticMetaObject << QStringList{};
    }
    void checkFindsDrift()
    {
        QFETCH(QByteArray, qml);
        QFETCH(const QMetaObject *, real);
        QFETCH(QStringList, missing);
        QQmlComponent component(&m_engine);
        component.setData("import QtQml\n" + qml, QUrl(QStringLiteral("file:///standin.qml")));
        std::unique_ptr<QObject> standIn = create(component);
        QVERIFY2(standIn, qPrintable(component.errorString()));
        QCOMPARE(missingOnReal(standIn.get(), real), missing);
    }
};

QTEST_MAIN(TestStandIns)
#include "tst_StandIns.moc"
