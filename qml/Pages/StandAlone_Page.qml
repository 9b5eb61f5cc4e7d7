import QtQuick
import Quarvo.theme 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR

// The stand-alone page: its title, the views that replace each other (the fixture
// selection and the scene editor, loaded one after the other) and the shared footer.
Rectangle {
    id: page
    objectName: "standAlonePage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_STANDALONE
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    // the scene editor's mode text; empty while the selection view is shown
    property string lookType: ""
    // which view loaded last: 1 the selection view, 2 the scene editor
    property int loadedSts: 0
    property int editRowIndex: -1
    property int editColumnIndex: -1
    readonly property var selectView: selectLoader.item
    readonly property var createEditView: createEditLoader.item
    readonly property var selectTable: cfg && cfg.ctxRdmConfigure ? (cfg.ctxRdmConfigure.selectTableModel || null) : null

    signal createLookClicked()
    signal editLookClicked()
    signal loadShowClicked()
    signal selectChanged()
    signal popupInfoStateChanged(bool enable)

    color: ThemeHandler.pallete_color2

    function highlightsOff() {
        if (!cfg)
            return
        if (cfg.isHighlightAll) {
            cfg.isHighlightAll = false
            if (selectTable)
                selectTable.highlightFixture(true, false)
        }
        if (cfg.isHighlight)
            cfg.isHighlight = false
    }
    function showView(which) {
        if (selectLoader.item)
            selectLoader.item.visible = which === 1
        if (createEditLoader.item)
            createEditLoader.item.visible = which === 2
        if (cfg)
            cfg.standAloneCreateEditWindowVisible = which === 2
    }
    readonly property bool selectShown: selectView !== null && selectView.visible === true
    readonly property bool createEditShown: createEditView !== null && createEditView.visible === true

    onSelectChanged: {
        if (selectShown)
            return
        highlightsOff()
        if (selectTable)
            selectTable.clearSelectedCells()
        showView(1)
        lookType = ""
    }
    onCreateLookClicked: {
        if (createEditShown || !createEditLoader.item)
            return
        highlightsOff()
        showView(2)
        lookType = PR.const_SA_CREATE_MODE
    }
    onEditLookClicked: {
        if (createEditShown || !createEditLoader.item)
            return
        highlightsOff()
        showView(2)
        lookType = PR.const_SA_EDIT_MODE
    }

    TovrekTitleLabel {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16 * (page.globalConfig ? page.globalConfig.screenScaleX : 1.0)
        anchors.topMargin: 10 * page.scaleY
        lbl_text: page.pageTitle
        lbl_pixelSize: Number(PR.const_FONT_SIZE_22)
    }

    Item {
        id: views
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: footer.top
        Loader {
            id: selectLoader
            anchors.fill: parent
            Component.onCompleted: setSource("../Views/StandAlone/SelectView.qml",
                                             { globalConfig: page.globalConfig, page: page })
            onLoaded: { page.loadedSts = 1; nextViewTimer.start() }
        }
        Loader {
            id: createEditLoader
            anchors.fill: parent
            onLoaded: {
                item.visible = false
                item.modeText = Qt.binding(function () { return page.lookType })
                page.loadedSts = 2
            }
        }
        // The scene editor loads 50 ms after the selection view.
        Timer {
            id: nextViewTimer
            interval: 50
            onTriggered: {
                if (createEditLoader.status === Loader.Null)
                    createEditLoader.setSource("../Views/StandAlone/CreateEditShowView.qml",
                                               { globalConfig: page.globalConfig, visible: false })
            }
        }
    }

    TovrekPageFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        globalConfig: page.globalConfig
    }
}
