#include <QtTest>

#include <QAbstractItemModel>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>

#include <memory>

#include <QDirIterator>
#include <QRegularExpression>

#include "gdtf/GDTF_TableModel.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "standalone/RDM_SelectTableModel.h"
// s49-tplwin: the template window's editor and template table
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/RDM_TemplateCreateEdit.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_SetTiming.h"
#include "hub/RDM_Controller.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "main/Controller.h"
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
#include "cloud/Downloader.h"
#include "cloud/FWcloudHandler.h"
#include "cloud/PFcloudHandler.h"
#include "cloud/TFcloudHandler.h"
#include "library/FwFilehandler.h"
#include "library/ParseXML.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"
#include "library/PartsFinderController.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"
// The fixture configuration page
#include "templates/RDM_AutoIncrement.h"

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

    // The names the program's QML gives the application objects (context properties and
    // the tables they hand out) and the class behind each. A call `name.member(args)` in
    // any QML or script file under qml/ must find a slot, invokable or signal `member` with
    // as many parameters on that class: the QML calls these members directly, so one the
    // class lacks is a TypeError in the program. A name bound to another object in some
    // file is listed for its files only.
    struct Receiver
    {
        const char *name;
        const QMetaObject *real;
        const char *onlyIn;  // a file below qml/; null: every file
    };
    static inline const Receiver Receivers[] = {
        {"Controller", &Controller::staticMetaObject, nullptr},
        {"ctxController", &Controller::staticMetaObject, nullptr},
        {"controller", &Controller::staticMetaObject, nullptr},
        {"syncWithCloud", &Downloader::staticMetaObject, nullptr},
        {"ctxSyncWithCloud", &Downloader::staticMetaObject, nullptr},
        {"cloudSync", &Downloader::staticMetaObject, nullptr},
        {"ctxPfController", &PartsFinderController::staticMetaObject, nullptr},
        {"pfController", &PartsFinderController::staticMetaObject, nullptr},
        {"RDM_ConfigureObj", &RDM_Configuration::staticMetaObject, nullptr},
        {"ctxRdmConfigure", &RDM_Configuration::staticMetaObject, nullptr},
        {"configure", &RDM_Configuration::staticMetaObject, nullptr},
        {"hub", &RDM_Configuration::staticMetaObject, nullptr},
        {"RDM_ControllerObj", &RDM_Controller::staticMetaObject, nullptr},
        {"ctxRdmController", &RDM_Controller::staticMetaObject, nullptr},
        {"rdmController", &RDM_Controller::staticMetaObject, nullptr},
        {"ctxRdmParameterVM", &RDM_ParametersVM::staticMetaObject, nullptr},
        {"vm", &RDM_ParametersVM::staticMetaObject, nullptr},
        {"parametersTableModel", &RDM_ParameterTableModel::staticMetaObject, nullptr},
        {"selectTableModel", &RDM_SelectTableModel::staticMetaObject, nullptr},
        {"selectTable", &RDM_SelectTableModel::staticMetaObject, nullptr},
        {"setTimingTableModel", &RDM_SetTiming::staticMetaObject, nullptr},
        {"timingTable", &RDM_SetTiming::staticMetaObject, nullptr},
        {"loadShowTableModel", &RDM_LoadShow::staticMetaObject, nullptr},
        {"loadShowTable", &RDM_LoadShow::staticMetaObject, nullptr},
        {"templateTableModel", &RDM_FixtureTemplateModel::staticMetaObject, nullptr},
        {"templateTable", &RDM_FixtureTemplateModel::staticMetaObject, nullptr},
        {"autoIncrTableModel", &RDM_AutoIncrement::staticMetaObject, nullptr},
        {"autoTable", &RDM_AutoIncrement::staticMetaObject, nullptr},
        {"createTableModel", &RDM_CreateTableModel::staticMetaObject, nullptr},
        {"dmxTableModel", &GDTF_TableModel::staticMetaObject, nullptr},
        {"dmxTable", &GDTF_TableModel::staticMetaObject, nullptr},
        {"ctxSettings", &ConnectionSettings::staticMetaObject, nullptr},
        {"settingsObj", &ConnectionSettings::staticMetaObject, nullptr},
        {"ctxUtils", &Utils::staticMetaObject, nullptr},
        {"utilsObj", &Utils::staticMetaObject, nullptr},
        {"ctxLogger", &WindowsLogger::staticMetaObject, nullptr},
        {"logger", &WindowsLogger::staticMetaObject, nullptr},
        {"ctxDfuModel", &DfuModel::staticMetaObject, nullptr},
        {"dfuModel", &DfuModel::staticMetaObject, nullptr},
        {"ctxXmlParse", &ParseXML::staticMetaObject, nullptr},
        {"xmlParse", &ParseXML::staticMetaObject, nullptr},
        {"tableModel", &RDM_ParameterTableModel::staticMetaObject, "Pages/RDM_Page.qml"},
        {"tableModel", &RDM_SelectTableModel::staticMetaObject, "Views/StandAlone/SelectTableDelegate.qml"},
        {"editor", &RDM_CreateTableModel::staticMetaObject, "Views/StandAlone/CreateEditShowView.qml"},
        {"settings", &ConnectionSettings::staticMetaObject, "Pages/Admin_FirmwareCloud_Page.qml"},
        {"settings", &ConnectionSettings::staticMetaObject, "Components/AppArea.qml"},
        {"dfu", &DfuModel::staticMetaObject, "Components/AppArea.qml"},
        {"Settings", &ConnectionSettings::staticMetaObject, nullptr},
        {"connection", &ConnectionSettings::staticMetaObject, "Pages/FirmwareUpdate_Page.qml"},
        {"PF_Controller", &PartsFinderController::staticMetaObject, nullptr},
        {"DfuModel", &DfuModel::staticMetaObject, nullptr},
        {"TovrekLogger", &WindowsLogger::staticMetaObject, nullptr},
        {"XMLParse", &ParseXML::staticMetaObject, nullptr},
        {"utils", &Utils::staticMetaObject, nullptr},
        {"RDM_ParameterVM", &RDM_ParametersVM::staticMetaObject, nullptr},
        {"parameterVM", &RDM_ParametersVM::staticMetaObject, nullptr},
        {"FwFilehandler", &FwFilehandler::staticMetaObject, nullptr},
        {"ctxFwFilehandler", &FwFilehandler::staticMetaObject, nullptr},
        {"fwFiles", &FwFilehandler::staticMetaObject, nullptr},
        {"TfFilehandler", &TfFilehandler::staticMetaObject, nullptr},
        {"ctxTfFilehandler", &TfFilehandler::staticMetaObject, nullptr},
        {"tfFiles", &TfFilehandler::staticMetaObject, nullptr},
        {"pfFilehandler", &PfFileHandler::staticMetaObject, nullptr},
        {"ctxPfFilehandler", &PfFileHandler::staticMetaObject, nullptr},
        {"pfFiles", &PfFileHandler::staticMetaObject, nullptr},
        {"timing", &RDM_SetTiming::staticMetaObject, nullptr},
        {"editor", &RDM_CreateTableModel::staticMetaObject, "Views/StandAlone/SceneFaderDelegate.qml"},
        {"editor", &RDM_CreateTableModel::staticMetaObject, "Views/StandAlone/ShowViewTableDelegate.qml"},
        {"tableModel", &RDM_ParameterTableModel::staticMetaObject, "Views/RDM/RdmActionRow.qml"},
        {"tableModel", &RDM_ParameterTableModel::staticMetaObject, "Views/RDM/RdmTableDelegate.qml"},
        // the tables' proxies and selections
        {"selectProxy", &RDM_ParameterSortFilter::staticMetaObject, nullptr},
        {"showProxy", &RDM_ParameterSortFilter::staticMetaObject, nullptr},
        {"timingProxy", &RDM_ParameterSortFilter::staticMetaObject, nullptr},
        {"loadShowProxy", &RDM_ParameterSortFilter::staticMetaObject, nullptr},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Pages/RDM_Page.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/FixtureConfiguration/SelectView.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/StandAlone/SceneTimingDelegate.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/StandAlone/ShowViewTableDelegate.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/FixtureConfiguration/AutoIncrView.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/FixtureConfiguration/SelectViewTableDelegate.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/RDM/RdmTableDelegate.qml"},
        {"proxy", &RDM_ParameterSortFilter::staticMetaObject, "Views/StandAlone/SelectTableDelegate.qml"},
        {"selectSelection", &QItemSelectionModel::staticMetaObject, nullptr},
        {"showSelection", &QItemSelectionModel::staticMetaObject, nullptr},
        {"timingSelection", &QItemSelectionModel::staticMetaObject, nullptr},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Pages/RDM_Page.qml"},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Views/FixtureConfiguration/SelectView.qml"},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Views/FixtureConfiguration/AutoIncrView.qml"},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Views/FixtureConfiguration/SelectViewTableDelegate.qml"},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Views/RDM/RdmTableDelegate.qml"},
        {"selectionModel", &QItemSelectionModel::staticMetaObject, "Views/StandAlone/SelectTableDelegate.qml"},
    };

    // The names the pages and views give the window's GlobalConfig item.
    static inline const QStringList ConfigNames = {QStringLiteral("cfg"), QStringLiteral("globalConfig")};

    struct Call
    {
        QString receiver;
        QString member;
        int arguments = -1;  // -1: not counted (the text ends inside the list)
        int line = 0;
    };

    // The number of arguments of the list that opens at text[open] ("(").
    static int argumentCount(const QString &text, qsizetype open)
    {
        int depth = 0;
        int commas = 0;
        bool any = false;
        QChar quote;
        for (qsizetype i = open; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
                quote = c;
                any = true;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
                if (depth++ > 0)
                    any = true;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (--depth == 0)
                    return any ? commas + 1 : 0;
            } else if (depth == 1 && c == QLatin1Char(',')) {
                ++commas;
            } else if (!c.isSpace()) {
                any = true;
            }
        }
        return -1;
    }

    // A QML or script text without its line comments, lines kept where they were.
    static QString withoutComments(const QString &source)
    {
        QString text;
        for (const QString &line : source.split(QLatin1Char('\n'))) {
            static const QRegularExpression comment(QStringLiteral("(?<![:\"'])//.*$"));
            text += QString(line).remove(comment) + QLatin1Char('\n');
        }
        return text;
    }

    // Every `receiver.member(` of a QML or script text; line comments are left out.
    static QList<Call> callsIn(const QString &source)
    {
        const QString text = withoutComments(source);
        static const QRegularExpression call(QStringLiteral("(?<![\\w$])(?:[A-Za-z_$][\\w$]*\\.)*"
                                                            "([A-Za-z_$][\\w$]*)\\.([A-Za-z_$][\\w$]*)\\s*\\("));
        QList<Call> calls;
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            Call found;
            found.receiver = match.captured(1);
            found.member = match.captured(2);
            found.arguments = argumentCount(text, match.capturedEnd(0) - 1);
            found.line = int(text.left(match.capturedStart(2)).count(QLatin1Char('\n'))) + 1;
            calls << found;
        }
        return calls;
    }

    static bool realCallable(const QMetaObject *real, const QString &member, int arguments)
    {
        const QByteArray name = member.toLatin1();
        for (int i = 0; i < real->methodCount(); ++i) {
            const QMetaMethod method = real->method(i);
            if (method.name() != name || method.methodType() == QMetaMethod::Constructor)
                continue;
            if (arguments < 0 || method.parameterCount() == arguments)
                return true;
        }
        return false;
    }

    // The receiver a name stands for in one file (path below qml/), or null.
    static const Receiver *receiverIn(const QString &file, const QString &name)
    {
        const Receiver *match = nullptr;
        for (const Receiver &receiver : Receivers) {
            if (name != QLatin1String(receiver.name))
                continue;
            if (receiver.onlyIn && file != QLatin1String(receiver.onlyIn))
                continue;
            match = &receiver;
        }
        return match;
    }

    // The calls of one file (path below qml/) that the real classes cannot take, as
    // "file:line receiver.member/arguments (Class)"; checked counts every call checked.
    static QStringList unanswerableCalls(const QString &file, const QString &source, int *checked)
    {
        QStringList refused;
        for (const Call &call : callsIn(source)) {
            const Receiver *match = receiverIn(file, call.receiver);
            if (!match)
                continue;
            ++*checked;
            if (!realCallable(match->real, call.member, call.arguments))
                refused << QStringLiteral("%1:%2 %3.%4/%5 (%6)")
                               .arg(file)
                               .arg(call.line)
                               .arg(call.receiver, call.member)
                               .arg(call.arguments)
                               .arg(QLatin1String(match->real->className()));
        }
        return refused;
    }

    // A name QML may read from the real object: a property, a signal or method (to
    // connect it or hand it on), or a key of one of its enums.
    static bool realReadable(const QMetaObject *real, const QString &member)
    {
        const QByteArray name = member.toLatin1();
        if (real->indexOfProperty(name.constData()) >= 0)
            return true;
        for (int i = 0; i < real->methodCount(); ++i)
            if (real->method(i).name() == name)
                return true;
        for (int i = 0; i < real->enumeratorCount(); ++i) {
            bool found = false;
            real->enumerator(i).keyToValue(name.constData(), &found);
            if (found)
                return true;
        }
        return false;
    }

    // The reads and writes (`receiver.member` not called) of one file that the real
    // classes cannot answer, as "file:line receiver.member (Class)". A read of a member
    // the class lacks gives undefined without a word: a binding on it silently shows
    // nothing, a condition on it is silently false. A write of a read-only property
    // throws only when it runs.
    static QStringList unanswerableReads(const QString &file, const QString &source, int *checked,
                                         const QMetaObject *config = nullptr)
    {
        const QString text = withoutComments(source);
        static const QRegularExpression read(QStringLiteral("(?<![\\w$])(?=([A-Za-z_$][\\w$]*)\\s*\\??\\.\\s*"
                                                            "([A-Za-z_$][\\w$]*)(?![\\w$])(?!\\s*\\()(\\s*(?:[-+*/]?=(?![=>])|\\+\\+|--))?)"));
        // an item's own id shadows the object's name in its file
        QSet<QString> ids;
        static const QRegularExpression id(QStringLiteral("\\bid\\s*:\\s*([A-Za-z_$][\\w$]*)"));
        for (auto it = id.globalMatch(text); it.hasNext();)
            ids.insert(it.next().captured(1));
        // the registered types a file creates, under their ids and the aliases of those
        QHash<QString, const QMetaObject *> created;
        static const QRegularExpression made(QStringLiteral("\\b([A-Z][\\w$]*)\\s*\\{\\s*id\\s*:\\s*([A-Za-z_$][\\w$]*)"));
        for (auto it = made.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            for (const StandIn &type : TypeStandIns)
                if (QFileInfo(QLatin1String(type.file)).baseName() == match.captured(1))
                    created.insert(match.captured(2), type.real);
        }
        static const QRegularExpression alias(QStringLiteral("\\bproperty\\s+alias\\s+([A-Za-z_$][\\w$]*)\\s*:\\s*"
                                                             "([A-Za-z_$][\\w$]*)\\s*$"),
                                              QRegularExpression::MultilineOption);
        for (auto it = alias.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (created.contains(match.captured(2)))
                created.insert(match.captured(1), created.value(match.captured(2)));
        }
        QStringList refused;
        for (auto it = read.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QMetaObject *made = created.value(match.captured(1));
            const Receiver *receiver = receiverIn(file, match.captured(1));
            // the window's shared configuration, handed to every page and view
            const bool isConfig = config && ConfigNames.contains(match.captured(1));
            if (!made && ((!receiver && !isConfig) || ids.contains(match.captured(1))))
                continue;
            const QMetaObject *real = made ? made : isConfig ? config : receiver->real;
            ++*checked;
            // a write needs a property that takes one
            const int property = real->indexOfProperty(match.captured(2).toLatin1().constData());
            const bool refusedWrite = !match.captured(3).isEmpty() && property >= 0 && !real->property(property).isWritable();
            if (!realReadable(real, match.captured(2)) || refusedWrite)
                refused << QStringLiteral("%1:%2 %3.%4 (%5)")
                               .arg(file)
                               .arg(text.left(match.capturedStart(2)).count(QLatin1Char('\n')) + 1)
                               .arg(match.captured(1), match.captured(2))
                               .arg(isConfig ? QStringLiteral("GlobalConfig") : QLatin1String(real->className()));
        }
        return refused;
    }

    // The handlers of each `Connections` block whose target is an application object or
    // the window's configuration that name no signal of its class, as
    // "file:line target.onSignal (Class)". A handler for a signal the class lacks never
    // runs, and says so only when the block does not ignore unknown signals.
    static QStringList unanswerableHandlers(const QString &file, const QString &source, int *checked,
                                            const QMetaObject *config)
    {
        const QString text = withoutComments(source);
        static const QRegularExpression block(QStringLiteral("\\bConnections\\s*\\{"));
        static const QRegularExpression target(QStringLiteral(
            "^\\s*target\\s*:\\s*(?:.*\\?\\s*)?(?:[A-Za-z_$][\\w$]*\\s*\\.\\s*)*([A-Za-z_$][\\w$]*)"
            "(?:\\s*:\\s*null)?\\s*(?:;|$)"),
            QRegularExpression::MultilineOption);
        static const QRegularExpression handler(QStringLiteral("\\bfunction\\s+on([A-Z][\\w$]*)\\s*\\("));
        QStringList refused;
        for (auto it = block.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch opened = it.next();
            qsizetype end = opened.capturedEnd(0);
            for (int depth = 1; end < text.size() && depth > 0; ++end)
                depth += text.at(end) == QLatin1Char('{') ? 1 : text.at(end) == QLatin1Char('}') ? -1 : 0;
            const QString body = text.mid(opened.capturedEnd(0), end - opened.capturedEnd(0));
            const QRegularExpressionMatch named = target.match(body);
            if (!named.hasMatch())
                continue;
            const QString name = named.captured(1);
            const Receiver *receiver = receiverIn(file, name);
            const bool isConfig = config && ConfigNames.contains(name);
            if (!receiver && !isConfig)
                continue;
            const QMetaObject *real = isConfig ? config : receiver->real;
            for (auto h = handler.globalMatch(body); h.hasNext();) {
                const QRegularExpressionMatch found = h.next();
                QString signal = found.captured(1);
                signal[0] = signal.at(0).toLower();
                ++*checked;
                bool isSignal = false;
                for (int i = 0; i < real->methodCount() && !isSignal; ++i)
                    isSignal = real->method(i).methodType() == QMetaMethod::Signal
                               && real->method(i).name() == signal.toLatin1();
                if (!isSignal)
                    refused << QStringLiteral("%1:%2 %3.on%4 (%5)")
                                   .arg(file)
                                   .arg(text.left(opened.capturedEnd(0) + found.capturedStart(1)).count(QLatin1Char('\n')) + 1)
                                   .arg(name, found.captured(1))
                                   .arg(isConfig ? QStringLiteral("GlobalConfig") : QLatin1String(real->className()));
            }
        }
        return refused;
    }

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

    // Every call the program's QML makes on an application object names a member the
    // object's class has, with as many arguments.
    void qmlCallsOnlyRealMembers()
    {
        const QDir qml(QStringLiteral(ORBANIS_SOURCE_DIR "/qml"));
        QStringList refused;
        int checked = 0;
        QSet<QString> receiversSeen;
        QDirIterator files(qml.path(), {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            refused << unanswerableCalls(qml.relativeFilePath(path), source, &checked);
            for (const Call &call : callsIn(source))
                receiversSeen.insert(call.receiver);
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        // The scan sees the pages' calls: the main objects are called under their names.
        QVERIFY2(checked > 150, qPrintable(QString::number(checked)));
        for (const char *name : {"controller", "cloudSync", "pfController", "selectTable", "hub", "vm", "timingTable",
                                 "loadShowTable", "templateTable", "rdmController"})
            QVERIFY2(receiversSeen.contains(QLatin1String(name)), name);
    }

    // Every member the program's QML reads or sets on an application object without
    // calling it is a property (or signal, method, enum key) of the object's class, and
    // every handler of a `Connections` block on such an object names one of its signals.
    void qmlReadsOnlyRealMembers()
    {
        const QDir qml(QStringLiteral(ORBANIS_SOURCE_DIR "/qml"));
        QQmlComponent configComponent(&m_engine, QUrl::fromLocalFile(qml.filePath(QStringLiteral("Views/Common/GlobalConfig.qml"))));
        std::unique_ptr<QObject> config = create(configComponent);
        QVERIFY2(config, qPrintable(configComponent.errorString()));
        QStringList refused;
        int checked = 0;
        int handlers = 0;
        QDirIterator files(qml.path(), {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString source = QString::fromUtf8(file.readAll());
            refused << unanswerableReads(qml.relativeFilePath(path), source, &checked, config->metaObject());
            refused << unanswerableHandlers(qml.relativeFilePath(path), source, &handlers, config->metaObject());
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        QVERIFY2(checked > 150, qPrintable(QString::number(checked)));
        QVERIFY2(handlers > 50, qPrintable(QString::number(handlers)));
    }

    void handlerScanFindsMissingSignals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("signal the class lacks")
            << "Item {\n  Connections {\n    target: page.controller\n    function onRetiredSignal(a) {}\n  }\n}"
            << QStringList{"Pages/X.qml:4 controller.onRetiredSignal (Controller)"};
        QTest::newRow("a conditional target, a property is no signal")
            << "Connections {\n  target: page.cfg ? page.cfg.ctxController : null\n  function onFwFilesCount() {}\n}"
            << QStringList{"Pages/X.qml:3 ctxController.onFwFilesCount (Controller)"};
        QTest::newRow("the configuration's own signals")
            << "Connections { target: view.cfg; function onObjectNameChanged() {} function onRetired() {} }"
            << QStringList{"Pages/X.qml:1 cfg.onRetired (GlobalConfig)"};
        QTest::newRow("real signals, nested blocks and other targets pass")
            << "Connections {\n  target: page.controller\n  function onError(text) { if (text) { f() } }\n"
               "  function onFwFilesCountChanged() {}\n}\nConnections { target: loader.item; function onAnything() {} }"
            << QStringList{};
    }
    void handlerScanFindsMissingSignals()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, refused);
        int checked = 0;
        // a plain object stands in for the configuration item here
        QCOMPARE(unanswerableHandlers(QStringLiteral("Pages/X.qml"), source, &checked, &QObject::staticMetaObject),
                 refused);
    }

    void readScanFindsMissingMembers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("property the class lacks")
            << "Pages/X.qml" << "Text { text: controller.retiredCount }"
            << QStringList{"Pages/X.qml:1 controller.retiredCount (Controller)"};
        QTest::newRow("guarded read of a property the class lacks")
            << "Pages/X.qml" << "visible: page.ctxController && page.ctxController.retiredFlag\nx: 1"
            << QStringList{"Pages/X.qml:1 ctxController.retiredFlag (Controller)"};
        QTest::newRow("write of a property the class lacks")
            << "Pages/X.qml" << "function f() {\n  ctxSettings.retiredMode = 2\n}"
            << QStringList{"Pages/X.qml:2 ctxSettings.retiredMode (ConnectionSettings)"};
        QTest::newRow("write of a read-only property")
            << "Pages/X.qml" << "function f() {\n  if (controller.fwFilesCount == 0) controller.fwFilesCount = 2\n}"
            << QStringList{"Pages/X.qml:2 controller.fwFilesCount (Controller)"};
        QTest::newRow("a created model under its id and its alias")
            << "Pages/X.qml"
            << "Item {\n  FWVersionModel { id: versionModelObject }\n  property alias versionModel: versionModelObject\n"
               "  x: versionModelObject.retiredFlag\n  y: page.versionModel.retiredCount\n  z: versionModelObject.objectName\n}"
            << QStringList{"Pages/X.qml:4 versionModelObject.retiredFlag (FWVersionModel)",
                           "Pages/X.qml:5 versionModel.retiredCount (FWVersionModel)"};
        QTest::newRow("a table reached through the hub")
            << "Pages/X.qml" << "hub.selectTableModel.retiredCount"
            << QStringList{"Pages/X.qml:1 selectTableModel.retiredCount (RDM_SelectTableModel)"};
        QTest::newRow("properties, signals handed on, enum-free names and calls pass")
            << "Pages/X.qml"
            << "x: controller.fwFilesCount\ncontroller.error.connect(f)\nhub.selectTableModel\n"
               "controller.holdDFUThread(true)\nvar a = pfController.pfFilesCount"
            << QStringList{};
        QTest::newRow("a commented read is no read")
            << "Pages/X.qml" << "// controller.retiredCount" << QStringList{};
        QTest::newRow("a name bound elsewhere is checked only where listed")
            << "Pages/Other.qml" << "tableModel.anything" << QStringList{};
        QTest::newRow("an item's id shadows the name")
            << "Pages/X.qml" << "Item { id: timingTable }\nx: timingTable.width" << QStringList{};
        QTest::newRow("the window's configuration under both its names")
            << "Views/X.qml" << "a: cfg.objectName\nb: globalConfig.retiredMode\nc: cfg.retiredFlag"
            << QStringList{"Views/X.qml:2 globalConfig.retiredMode (GlobalConfig)",
                           "Views/X.qml:3 cfg.retiredFlag (GlobalConfig)"};
    }
    void readScanFindsMissingMembers()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QStringList, refused);
        int checked = 0;
        // a plain object stands in for the configuration item here
        QCOMPARE(unanswerableReads(file, source, &checked, &QObject::staticMetaObject), refused);
    }

    // The scan itself: what it must refuse, and what it must let pass.
    void callScanFindsMissingMembers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("member the class lacks")
            << "Pages/X.qml" << "function f() { if (selectTable) selectTable.dropRetiredFixture(row) }"
            << QStringList{"Pages/X.qml:1 selectTable.dropRetiredFixture/1 (RDM_SelectTableModel)"};
        QTest::newRow("another number of arguments")
            << "Pages/X.qml" << "function f() {\n  controller.importFile(a, b)\n}"
            << QStringList{"Pages/X.qml:2 controller.importFile/2 (Controller)"};
        QTest::newRow("a member reached through other objects")
            << "Pages/X.qml" << "page.cfg.ctxSyncWithCloud.syncEverythingNow()"
            << QStringList{"Pages/X.qml:1 ctxSyncWithCloud.syncEverythingNow/0 (Downloader)"};
        QTest::newRow("real members, nested arguments, default arguments pass")
            << "Pages/X.qml"
            << "controller.showReadMe(path(1, 2), \"a,b\")\ncontroller.showReadMe(p)\ncloudSync.forceSync()\n"
               "vm.highlightFixture(true, [1, 2].length > 0)"
            << QStringList{};
        QTest::newRow("a commented call is no call")
            << "Pages/X.qml" << "// controller.importEverything(url)\nvar u = \"http://x\" // cloudSync.nothing()"
            << QStringList{};
        QTest::newRow("a name bound elsewhere is checked only where listed")
            << "Pages/Other.qml" << "tableModel.anything(1)" << QStringList{};
        QTest::newRow("a name bound in its file")
            << "Pages/RDM_Page.qml" << "tableModel.anything(1)"
            << QStringList{"Pages/RDM_Page.qml:1 tableModel.anything/1 (RDM_ParameterTableModel)"};
    }
    void callScanFindsMissingMembers()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(QStringList, refused);
        int checked = 0;
        QCOMPARE(unanswerableCalls(file, source, &checked), refused);
    }
};

QTEST_MAIN(TestStandIns)
#include "tst_StandIns.moc"
