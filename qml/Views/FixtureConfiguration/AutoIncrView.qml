import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import Quarvo.screenid 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The auto-increment view: one row per fixture of a template run with the values it
// is to get. One fixture identifies; a click on the row that belongs to it writes the
// template with that row's values into it. PREVIOUS, NEXT and IGNORE move through or
// drop fixtures, DONE ends the run, Cancel goes back to the view the run came from.
// The view tells the table and the RDM page controller whenever it is shown or hidden.
Item {
    id: view
    objectName: "fcAutoIncrView"
    property var globalConfig: null
    property var page: null
    readonly property var cfg: globalConfig
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    readonly property var hub: cfg ? cfg.ctxRdmConfigure : null
    readonly property var rdmController: cfg ? cfg.ctxRdmController : null
    readonly property var autoTable: hub ? hub.autoIncrTableModel : null
    readonly property var proxy: hub ? hub.autoIncrModelSortFilter : null
    readonly property var selectionModel: hub ? hub.autoIncrTableSelectionModel : null
    readonly property var templateTable: hub ? hub.templateTableModel : null

    property int modelRevision: 0
    readonly property int rowTotal: { modelRevision; return autoTable ? autoTable.rowCount() : 0 }
    readonly property bool doneEnabled: autoTable !== null && autoTable.doneStatus === true
    readonly property bool writing: autoTable !== null && autoTable.updateStatus === true
    readonly property bool ignoreEnabled: rowTotal >= 2 && !doneEnabled
    property string statusText: ""
    // The template's entries the run leaves out stay named below the last write's outcome.
    readonly property string leftOutText: autoTable !== null ? autoTable.leftOutText : ""
    readonly property string shownStatus: statusText !== "" && leftOutText !== "" ? statusText + "\n" + leftOutText
                                                                                : statusText + leftOutText
    // the table last told that the view is shown
    property var shownTable: null

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    // ------------------------------------------------------------ showing and hiding
    // A new run's table arrives while the view may already be shown: it is told too.
    function syncShown() {
        var table = hub ? hub.autoIncrTableModel : null
        // (a table on its way out, as at shutdown, is left alone)
        if (table !== null && typeof table.visibilityChange !== "function") // kept: a table being destroyed has lost its members
            table = null
        if (reportedShown) {
            if (table !== null && table !== shownTable) {
                shownTable = table
                table.visibilityChange(true)
            }
        } else if (shownTable !== null) {
            var old = shownTable
            shownTable = null
            if (typeof old.visibilityChange === "function") { // kept: the old table may be being destroyed
                old.visibilityChange(false)
                old.deselectAllCellsInTable()
            }
        }
    }
    // whether the view was last reported shown (it is built hidden)
    property bool reportedShown: false
    onVisibleChanged: {
        if (visible === reportedShown)
            return
        reportedShown = visible
        syncShown()
        statusText = ""
        if (rdmController)
            rdmController.notifyFixtureIdentifyModeChange(visible)
    }
    onAutoTableChanged: {
        ++modelRevision
        statusText = ""
        syncShown()
    }
    Connections {
        target: view.autoTable
        function onRowsInserted() { ++view.modelRevision }
        function onRowsRemoved() { ++view.modelRevision }
        function onModelReset() { ++view.modelRevision }
        function onWriteRefused(reason) { view.statusText = reason }
        // written, with values the fixture acknowledged that were not read back
        function onWriteNoted(note) { view.statusText = note }
        // a new write: the last one's refusal no longer stands (its row keeps its mark)
        function onUpdateStatusChanged() {
            if (view.autoTable.updateStatus === true)
                view.statusText = ""
        }
    }
    Connections {
        target: view.proxy
        function onLayoutChanged() { ++view.modelRevision }
        function onModelReset() { ++view.modelRevision }
    }

    // ------------------------------------------------------------ actions
    function previousClicked() { if (autoTable) autoTable.prevFixture() }
    function nextClicked() { if (autoTable) autoTable.nextFixture() }
    function ignoreClicked() { if (autoTable && ignoreEnabled) autoTable.ignoreFixture() }
    function doneClicked() {
        if (!doneEnabled)
            return
        if (templateTable)
            templateTable.clearFixtureUID()
        autoTable.clearAutoChkBuffer()
        ++modelRevision
        if (page)
            page.navigateFcSubPage(ScreenIds.fcSelect)
    }
    function cancelClicked() {
        if (page)
            page.navigateFcSubPage(page.configType === 2 ? ScreenIds.fcCreateEdit : ScreenIds.fcSelect)
    }
    // A click on a row's bar writes the row into the lit fixture; refused while a
    // write runs.
    function rowClicked(sourceRow) {
        if (autoTable && !writing)
            autoTable.clickedOnCell(sourceRow)
    }
    // A dragged header border: the table keeps the column id's width per user, and
    // the table is laid out again with it.
    function resizeColumn(column, width) {
        if (!autoTable || !proxy)
            return
        var source = proxy.getSourceModelColumn(column)
        if (source < 0)
            return
        autoTable.setColumnWidth(source, Math.round(width))
        table.forceLayout()
    }

    // ------------------------------------------------------------ table
    Component {
        id: cellDelegate
        Rectangle {
            id: cell
            required property int row
            required property int column
            required property var parameterValue
            required property var selection
            required property var progressValue
            required property var writeFailure
            required property var writeNote
            // the row was written, but nothing confirmed that the fixture holds this value
            // (or, in the Done cell, some value of the row)
            readonly property bool noted: !cell.writeFailure && !!cell.writeNote
            readonly property int sourceRow: { view.modelRevision; return view.proxy ? view.proxy.getSourceModelRow(row) : row }
            readonly property int sourceColumn: { view.modelRevision; return view.proxy ? view.proxy.getSourceModelColumn(column) : column }
            readonly property bool isDone: sourceColumn === 7
            readonly property string shownText: (parameterValue === undefined || parameterValue === null) ? "" : String(parameterValue)
            objectName: "fcAutoCell_" + sourceRow + "_" + sourceColumn
            implicitWidth: 110
            implicitHeight: PR.const_SA_CELL_HEIGHT
            color: selection === true ? ThemeHandler.spreadsheetSelected_color : ThemeHandler.spreadsheetUnselected_color
            border.width: 1
            border.color: ThemeHandler.tableHeaderBorder_color
            ProgressBar {
                id: bar
                objectName: "fcAutoBar"
                visible: !cell.isDone
                anchors.fill: parent
                anchors.margins: 2
                from: 0
                to: 100
                value: typeof cell.progressValue === "number" ? cell.progressValue : 0
            }
            Text {
                visible: !cell.isDone
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: cell.writeFailure || cell.noted ? 24 : 0
                text: cell.shownText
                textFormat: Text.PlainText
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12)
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            TovrekImage {
                objectName: "fcAutoDoneTick"
                visible: cell.isDone && cell.parameterValue === true
                anchors.centerIn: parent
                // not alone when the row carries a note: the note's mark stands beside it
                anchors.horizontalCenterOffset: cell.noted ? -12 : 0
                width: 16
                height: 16
                source: ThemeHandler.isDarkMode ? PR.const_IMG_TICK_WHITE : PR.const_IMG_TICK_BLACK
            }
            // The row's last write was refused or unanswered: the status box says what.
            // The mark sits in the Done cell, and at the end of the (empty) bar of each
            // value the fixture did not take.
            TovrekImage {
                objectName: "fcAutoFailedMark"
                visible: !!cell.writeFailure
                anchors.verticalCenter: parent.verticalCenter
                x: cell.isDone ? (parent.width - width) / 2 : parent.width - width - 6
                width: 16
                height: 16
                source: PR.const_IMG_WARNING
            }
            // The row is written, but values the fixture acknowledged were not read back:
            // the mark stands beside the Done tick and at the end of each such value's
            // bar; the status box names them.
            TovrekImage {
                objectName: "fcAutoNotedMark"
                visible: cell.noted
                anchors.verticalCenter: parent.verticalCenter
                x: cell.isDone ? (parent.width - width) / 2 + 12 : parent.width - width - 6
                width: 16
                height: 16
                source: PR.const_IMG_WARNING
            }
            MouseArea {
                anchors.fill: parent
                enabled: !cell.isDone
                onClicked: view.rowClicked(cell.sourceRow)
            }
        }
    }
    TovrekTableView {
        id: table
        objectName: "fcAutoTable"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: side.left
        anchors.margins: view.dpX(8)
        tableModel: view.proxy
        tableSelectionModel: view.selectionModel
        tableDelegate: cellDelegate
        tableStateText: PR.const_FC_NO_FIXTURES
        columnWidthProvider: function(column) {
            return view.autoTable && view.proxy ? view.autoTable.getColumnWidth(view.proxy.getSourceModelColumn(column)) : 110
        }
        resizableColumns: true
        onColumnResized: function(column, width) { view.resizeColumn(column, width) }
    }

    // ------------------------------------------------------------ actions and status
    Column {
        id: side
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: view.dpX(8)
        width: view.dpX(PR.const_FC_SIDE_WIDTH)
        spacing: view.dpY(8)
        Text {
            width: parent.width
            text: PR.const_FC_AUTO_GUIDANCE
            wrapMode: Text.WordWrap
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_13)
        }
        Text {
            text: PR.const_FC_ACTIONS
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_13)
            font.weight: Font.DemiBold
        }
        Repeater {
            model: [
                { name: "fcAutoPrevious", text: PR.const_FC_PREVIOUS },
                { name: "fcAutoNext", text: PR.const_FC_NEXT },
                { name: "fcAutoIgnore", text: PR.const_FC_IGNORE },
                { name: "fcAutoCancel", text: PR.const_FC_AUTO_CANCEL },
                { name: "fcAutoDone", text: PR.const_FC_DONE }
            ]
            delegate: TovrekButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: side.width
                lbl_text: modelData.text
                enabled: index === 2 ? view.ignoreEnabled : index === 4 ? view.doneEnabled
                       : index === 3 ? true : view.autoTable !== null
                onClickedList: {
                    switch (index) {
                    case 0: view.previousClicked(); break
                    case 1: view.nextClicked(); break
                    case 2: view.ignoreClicked(); break
                    case 3: view.cancelClicked(); break
                    case 4: view.doneClicked(); break
                    }
                }
            }
        }
        Text {
            text: PR.const_FC_STATUS
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_13)
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: view.dpY(80)
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            // a long list of entries left out scrolls inside the box
            Flickable {
                anchors.fill: parent
                anchors.margins: view.dpX(6)
                clip: true
                contentWidth: width
                contentHeight: statusLabel.paintedHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Text {
                    id: statusLabel
                    objectName: "fcAutoStatus"
                    width: parent.width
                    text: view.shownStatus
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: Number(PR.const_FONT_SIZE_12)
                }
            }
        }
    }
}
