import QtQuick
import Quarvo.theme 1.0
import Quarvo.screenid 1.0
import "../Components"
import "../Views/Common" as Common
import "../../other/QuarvoConst.js" as PR

// The fixture configuration page: the fixture filter pane on the left (shown with
// the select view only) and three views that replace each other on the right: the
// select view (template table and template list), the template window and the
// auto-increment view. The select view loads with the page, the other two follow one
// after the other; a view that is missing or fails to load leaves the others working.
Rectangle {
    id: page
    objectName: "fixtureConfigPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_FIXTURE_CONFIG
    // kept: at tear-down the configuration may be destroyed before this item, its members gone
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    readonly property var vm: cfg ? cfg.ctxRdmParameterVM : null
    readonly property var hub: cfg ? cfg.ctxRdmConfigure : null
    readonly property var templateTable: hub ? hub.templateTableModel : null

    // the shown view (ScreenIds.fcSelect, fcCreateEdit, fcAuto), -1 before the first
    property int currentPage: -1
    // 1 while the select view was navigated to last, 2 while the template window was
    property int configType: -1
    // which view loaded last: 1 the select view, 2 the template window
    property int loadedSts: 0
    readonly property var selectView: selectLoader.item
    readonly property var templateView: templateLoader.item
    readonly property var autoIncrView: autoLoader.item
    readonly property alias filterPane: pane
    readonly property alias templateLoader: templateLoader

    signal navigateFcSubPage(var page)

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    readonly property var viewFiles: ["../Views/FixtureConfiguration/SelectView.qml",
                                      "../Views/FixtureConfiguration/TemplateView.qml",
                                      "../Views/FixtureConfiguration/AutoIncrView.qml"]
    function loaderOf(view) {
        return view === ScreenIds.fcSelect ? selectLoader : view === ScreenIds.fcCreateEdit ? templateLoader
             : view === ScreenIds.fcAuto ? autoLoader : null
    }
    function ensureLoaded(view) {
        var l = loaderOf(view)
        if (!l || l.status !== Loader.Null)
            return
        // the template window knows the page only through its navigation signal
        if (view === ScreenIds.fcCreateEdit)
            l.setSource(viewFiles[view], { globalConfig: page.cfg })
        else
            l.setSource(viewFiles[view], { globalConfig: page.cfg, page: page })
    }

    onNavigateFcSubPage: function(view) {
        if (view === currentPage || loaderOf(view) === null)
            return
        currentPage = view
        ensureLoaded(view)
        if (view === ScreenIds.fcSelect)
            configType = 1
        else if (view === ScreenIds.fcCreateEdit)
            configType = 2
    }

    // The template window, opened by the select view: kind "create", "edit" or
    // "configure", the template table's row, the three names of the working copy
    // (a model name may itself hold "_", so they travel apart) and whether the window
    // reads the one checked fixture's current values.
    function openTemplateWindow(kind, row, manufacturer, model, workingName, readFromFixture) {
        ensureLoaded(ScreenIds.fcCreateEdit)
        var view = page.templateView
        if (view) // the template view's loader may not have its item yet
            view.openWindow(kind, row, manufacturer, model, workingName, readFromFixture)
        navigateFcSubPage(ScreenIds.fcCreateEdit)
    }
    Connections {
        target: templateLoader.item
        ignoreUnknownSignals: true // kept: the loader shows three views; only the template views ask for another
        function onNavigateFcSubPage(view) { page.navigateFcSubPage(view) }
    }

    Connections {
        target: page.hub
        function onOpenAICPage() { page.navigateFcSubPage(ScreenIds.fcAuto) }
    }

    // ------------------------------------------------------------ filter pane
    Common.ConfigFilterPane {
        id: pane
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: footer.top
        width: page.dpX(page.currentPage === ScreenIds.fcSelect ? 299 : 0)
        Behavior on width { NumberAnimation { duration: 300 } }
        globalConfig: page.cfg
        source: page.vm
        hub: page.hub
        onHighlightAllToggled: function(on) {
            if (page.vm)
                page.vm.highlightFixture(true, on)
        }
    }

    // ------------------------------------------------------------ views
    Item {
        id: views
        anchors.left: pane.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        Loader {
            id: selectLoader
            anchors.fill: parent
            visible: page.currentPage === ScreenIds.fcSelect
            Component.onCompleted: page.ensureLoaded(ScreenIds.fcSelect)
            onLoaded: {
                page.loadedSts = 1
                nextViewTimer.start()
            }
        }
        Loader {
            id: templateLoader
            anchors.fill: parent
            visible: page.currentPage === ScreenIds.fcCreateEdit
            onLoaded: page.loadedSts = 2
            onStatusChanged: if (status === Loader.Ready || status === Loader.Error) nextViewTimer.start()
        }
        Loader {
            id: autoLoader
            anchors.fill: parent
            visible: page.currentPage === ScreenIds.fcAuto
            onStatusChanged: {
                if ((status === Loader.Ready || status === Loader.Error) && page.currentPage === -1)
                    page.navigateFcSubPage(ScreenIds.fcSelect)
            }
        }
        // The template window 50 ms after the select view, the auto-increment view
        // 50 ms after the template window.
        Timer {
            id: nextViewTimer
            interval: 50
            onTriggered: {
                if (templateLoader.status === Loader.Null)
                    page.ensureLoaded(ScreenIds.fcCreateEdit)
                else if (autoLoader.status === Loader.Null)
                    page.ensureLoaded(ScreenIds.fcAuto)
                else if (page.currentPage === -1)
                    page.navigateFcSubPage(ScreenIds.fcSelect)
            }
        }
    }

    TovrekPageFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        globalConfig: page.cfg
    }
}
