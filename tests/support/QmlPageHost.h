#pragma once

#include <QByteArray>
#include <QList>
#include <QQuickItem>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// Shared pieces of the tests that load one real page of the program offscreen: the
// record of QML warnings (any of them fails such a test) and the window that holds
// the page with the frame's shared configuration beside it.
namespace QmlPageHost {

inline QStringList &problems()
{
    static QStringList recorded;
    return recorded;
}

inline QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Every warning a QML or script file reports is a failure of the page.
inline void recordQmlProblems(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fromQml = QByteArray(context.category ? context.category : "").startsWith("qml")
                         || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"))
                         || message.contains(QLatin1String("TypeError")) || message.contains(QLatin1String("ReferenceError"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        problems() << message;
    if (previousHandler())
        previousHandler()(type, context, message);
}

inline void startRecording() { previousHandler() = qInstallMessageHandler(recordQmlProblems); }
inline void stopRecording() { qInstallMessageHandler(previousHandler()); }

// A window with the frame's shared configuration ("cfg") and the page from the
// program's resources ("page", given the configuration as the frame gives it).
inline std::unique_ptr<QObject> create(QQmlEngine *engine, const QString &pageFile, QString *error)
{
    QQmlComponent host(engine);
    host.setData(QByteArray("import QtQuick\nimport QtQuick.Window\nimport \"qrc:/qml/Views/Common\" as Common\n"
                            "Window {\n"
                            "  width: 1400; height: 900; visible: true\n"
                            "  property alias cfg: config\n"
                            "  property alias page: pageLoader.item\n"
                            "  Common.GlobalConfig { id: config }\n"
                            "  Loader { id: pageLoader; anchors.fill: parent\n"
                            "    Component.onCompleted: setSource(\"qrc:/qml/Pages/")
                     + pageFile.toUtf8() + "\", { globalConfig: config }) }\n}\n",
                 QUrl(QStringLiteral("qrc:/page_host.qml")));
    std::unique_ptr<QObject> window(host.create());
    if (!window && error)
        *error = host.errorString();
    return window;
}

// Items of the drawn tree under root (delegates of repeaters and views too) that pass test.
inline QList<QQuickItem *> itemsWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (test(root))
        found << root;
    for (QQuickItem *child : root->childItems())
        found << itemsWhere(child, test);
    return found;
}

// The window at another size (a smaller screen) until the returned guard ends.
inline auto resizedWhileInScope(QQuickWindow *window, const QSize &size)
{
    const QSize before = window->size();
    window->resize(size);
    return qScopeGuard([window, before] { window->resize(before); });
}

// The controls of a scrolled form that do not stand whole inside its column, left of
// its vertical scroll bar while the bar shows ("name at left..right, room up to x").
inline QStringList controlsPastTheFormColumn(QQuickItem *form, QQuickItem *bar, const QList<QQuickItem *> &controls)
{
    QStringList past;
    const qreal room = bar && bar->property("size").toReal() < 1.0 ? bar->x() : form->width();
    for (QQuickItem *control : controls) {
        const QRectF at = control->mapRectToItem(form, QRectF(0, 0, control->width(), control->height()));
        if (at.left() < 0 || at.right() > room + 0.5 || at.width() <= 0)
            past << QStringLiteral("%1 at %2..%3, room up to %4").arg(control->objectName()).arg(at.left()).arg(at.right()).arg(room);
    }
    return past;
}

// What a list panel shows in place of its list: the text drawn while the list is
// empty, or nothing when no text is drawn there.
inline QString listPanelSays(QObject *panel)
{
    QObject *text = panel ? panel->findChild<QObject *>(QStringLiteral("listEmptyText")) : nullptr;
    return text && text->property("visible").toBool() ? text->property("text").toString() : QString();
}

// The RDM page's status table as drawn: "type|message" for each row, with
// "(rich text)" before a row whose texts would not show as plain text.
inline QStringList statusTableRows(QObject *statusTable)
{
    QStringList rows;
    auto *content = statusTable ? statusTable->property("contentItem").value<QQuickItem *>() : nullptr;
    const auto named = [content](const QString &name) {
        return itemsWhere(content, [&name](QQuickItem *item) { return item->objectName() == name; }).value(0);
    };
    for (int i = 0;; ++i) {
        QQuickItem *type = named(QStringLiteral("rdmStatusType%1").arg(i));
        QQuickItem *message = named(QStringLiteral("rdmStatusMessage%1").arg(i));
        if (!type || !message)
            return rows;
        if (type->property("textFormat").toInt() != Qt::PlainText || message->property("textFormat").toInt() != Qt::PlainText)
            rows << QStringLiteral("(rich text)");
        rows << type->property("text").toString() + QLatin1Char('|') + message->property("text").toString();
    }
}

// Stand-alone views
// The same window with one view of the program ("view"), given the configuration as
// its page gives it; `viewFile` is relative to the program's QML folder.
inline std::unique_ptr<QObject> createView(QQmlEngine *engine, const QString &viewFile, QString *error)
{
    QQmlComponent host(engine);
    host.setData(QByteArray("import QtQuick\nimport QtQuick.Window\nimport \"qrc:/qml/Views/Common\" as Common\n"
                            "Window {\n"
                            "  width: 1400; height: 900; visible: true\n"
                            "  property alias cfg: config\n"
                            "  property alias view: viewLoader.item\n"
                            "  Common.GlobalConfig { id: config }\n"
                            "  Loader { id: viewLoader; anchors.fill: parent\n"
                            "    Component.onCompleted: setSource(\"qrc:/qml/")
                     + viewFile.toUtf8() + "\", { globalConfig: config }) }\n}\n",
                 QUrl(QStringLiteral("qrc:/view_host.qml")));
    std::unique_ptr<QObject> window(host.create());
    if (!window && error)
        *error = host.errorString();
    return window;
}

} // namespace QmlPageHost
