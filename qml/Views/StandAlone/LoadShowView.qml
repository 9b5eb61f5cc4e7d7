import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The show-loading view of the stand-alone page: the fixtures of the chosen show,
// linked by hand to the fixture that identifies itself. A click on a show row of the
// lit fixture's model loads that row into it; Previous and Next light another
// fixture, IGNORE drops the lit one, DONE moves the loaded scenes into the editor.
Item {
    id: view
    objectName: "standAloneLoadShowView"
    property var globalConfig: null
    property var page: null
    readonly property var configure: globalConfig ? globalConfig.ctxRdmConfigure : null
    readonly property var loadShowTable: configure ? configure.loadShowTableModel : null
    readonly property var loadShowProxy: configure ? configure.stLoadShowModelSortFilter : null
    readonly property var selectTable: configure ? configure.selectTableModel : null
    readonly property var rdmController: globalConfig ? globalConfig.ctxRdmController : null
    readonly property bool doneEnabled: loadShowTable !== null && loadShowTable.doneStatus === true
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    function clickRow(proxyRow) {
        if (!loadShowTable)
            return
        var row = loadShowProxy ? loadShowProxy.getSourceModelRow(proxyRow) : proxyRow
        loadShowTable.clickedOnCell(row)
    }
    function done() { if (selectTable) selectTable.loadShowTableRefresh() }
    function cancel() { if (globalConfig) globalConfig.backToStandAloneSelectReq() }

    onVisibleChanged: {
        if (rdmController)
            rdmController.notifyFixtureIdentifyModeChange(visible)
        if (loadShowTable) {
            loadShowTable.onVisibleChanged(visible)
            if (!visible)
                loadShowTable.deselectAllCellsInTable()
        }
    }

    // Loading ended (the refresh after DONE or after the last automatic fixture).
    Connections {
        target: view.selectTable
        function onEmitSceneFetchMessage(str, perc) {
            if (view.visible && str === PR.const_SA_MSG_COMPLETED && view.page)
                view.page.editLookClicked()
        }
    }

    Text {
        id: header
        objectName: "loadShowHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        text: PR.const_LS_HEADER
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_14) * view.scaleY
    }

    TovrekTableView {
        id: showTable
        objectName: "loadShowTable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: buttons.top
        anchors.margins: 8
        tableModel: view.loadShowProxy
        columnWidthProvider: function (column) {
            return view.loadShowTable && view.loadShowProxy
                    ? view.loadShowTable.getColumnWidth(view.loadShowProxy.getSourceModelColumn(column)) : 150
        }
        tableDelegate: Rectangle {
            id: cell
            required property int row
            required property int column
            required property var parameterValue
            required property var selection
            required property var support
            required property var progressValue
            readonly property int sourceColumn: view.loadShowProxy ? view.loadShowProxy.getSourceModelColumn(column) : column
            readonly property bool usable: support === true
            readonly property bool showsProgress: sourceColumn < 4 && progressValue !== undefined && progressValue !== null
            implicitWidth: 150
            implicitHeight: PR.const_SA_CELL_HEIGHT
            enabled: usable
            opacity: usable ? 1.0 : 0.5
            color: selection === true ? ThemeHandler.spreadsheetSelected_color2 : ThemeHandler.spreadsheetUnselected_color
            border.width: 1
            border.color: ThemeHandler.tableHeaderBorder_color
            Rectangle {
                objectName: "loadProgress_" + cell.row + "_" + cell.sourceColumn
                visible: cell.showsProgress
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 1
                width: cell.showsProgress ? (parent.width - 2) * Math.max(0, Math.min(100, Number(cell.progressValue))) / 100 : 0
                color: ThemeHandler.tableCellModified_color
            }
            Text {
                objectName: "loadShowCell_" + cell.row + "_" + cell.sourceColumn
                anchors.fill: parent
                anchors.leftMargin: 6
                visible: cell.sourceColumn !== 4
                text: (cell.parameterValue === undefined || cell.parameterValue === null) ? "" : String(cell.parameterValue)
                // model names, labels and mode texts come from the show file and the fixtures
                textFormat: Text.PlainText
                color: cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12)
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            CheckBox {
                objectName: "loadShowDone_" + cell.row
                // the style rims its box in a shade of the window colour: in the tables' shade, an
                // unticked box stays seen on the cells of both themes
                palette.window: ThemeHandler.tableChkRimShade_color
                visible: cell.sourceColumn === 4
                anchors.centerIn: parent
                checked: cell.parameterValue === true
                enabled: false
            }
            MouseArea {
                anchors.fill: parent
                enabled: cell.usable
                cursorShape: cell.usable ? Qt.PointingHandCursor : Qt.ForbiddenCursor
                onClicked: view.clickRow(cell.row)
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 8 * view.scaleX
        TovrekButton {
            objectName: "loadShowPrevious"
            lbl_text: PR.const_LS_PREVIOUS
            onClickedList: if (view.loadShowTable) view.loadShowTable.prevFixture()
        }
        TovrekButton {
            objectName: "loadShowNext"
            lbl_text: PR.const_LS_NEXT
            onClickedList: if (view.loadShowTable) view.loadShowTable.nextFixture()
        }
        TovrekButton {
            objectName: "loadShowIgnore"
            lbl_text: PR.const_LS_IGNORE
            onClickedList: if (view.loadShowTable) view.loadShowTable.ignoreFixture()
        }
        TovrekButton {
            objectName: "loadShowDone"
            lbl_text: PR.const_LS_DONE
            enabled: view.doneEnabled
            opacity: enabled ? 1.0 : 0.5
            onClickedList: view.done()
        }
        TovrekButton {
            objectName: "loadShowCancel"
            lbl_text: PR.const_CANCEL_SMALL
            onClickedList: view.cancel()
        }
    }
}
