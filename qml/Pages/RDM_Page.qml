import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt5Compat.GraphicalEffects
import Qt.labs.platform as Platform
import Quarvo.theme 1.0
import "../Components"
import "../Views/RDM"
import "../../other/QuarvoConst.js" as PR
import "../Views/RDM/RdmEditors.js" as Editors

// The RDM page: every fixture and sub-device found by RDM in the tabbed parameter
// table, with the fixture filter, the sensor readout and the fixture actions on the
// left. The page does no work of its own: it binds to the RDM page's view model, its
// table model and proxy, and calls the configuration hub for the filter. Any of the
// application objects may be missing (tests, early start).
Rectangle {
    id: page
    objectName: "rdmPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_RDM
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    readonly property var vm: cfg ? cfg.ctxRdmParameterVM : null
    readonly property var hub: cfg ? cfg.ctxRdmConfigure : null
    readonly property var tableModel: vm ? vm.parametersTableModel : null
    readonly property var proxy: vm ? vm.parameterTableSortFilterProxyModel : null
    readonly property var selectionModel: vm ? vm.parametersTableSelectionModel : null
    readonly property var selectTable: hub ? hub.selectTableModel : null

    property string tabName: PR.const_RDM_TABS[0]
    property int editRowIndex: -1
    property int editColumnIndex: -1
    // The source cell the open editor belongs to: the view row above follows it when the
    // sorted or filtered view moves it, and the editor closes when it leaves the view.
    property int editSourceRow: -1
    property int editSourceColumn: -1
    property bool sensorsOn: false
    // counts the proxy's row and column moves; the cells map to source rows and
    // columns again on each
    property int proxyRevision: 0
    readonly property int discoveredFixtureCount: vm ? vm.discoveredFixtureCount : 0
    readonly property string tableStateText: discoveredFixtureCount === 0 ? PR.const_RDM_NO_FIXTURES : PR.const_RDM_NO_MATCH
    readonly property alias tabBar: tabs
    readonly property alias exportDialog: csvDialog
    readonly property alias exportStatusDialog: csvStatusDialog
    readonly property alias dmxTimer: dmxInfoTimer
    readonly property var table: tableLoader.item
    readonly property alias statusTable: statusPopup

    signal tabNameModified(string name)
    signal setTableFocus()
    signal sensorButtonsClicked()
    // the filter rows of a group ask `checkSelection` again; -1: every group
    signal filterRecheck(int group)
    signal filtersCleared()

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }
    // Widths of the view's columns: the table model's width of the source column behind
    // each, kept per user; a dragged border stores the new width and lays the table out.
    function sourceColumnOf(column) {
        var mapped = proxy ? proxy.getSourceModelColumn(column) : column
        return mapped >= 0 ? mapped : -1
    }
    function columnWidthOf(column) {
        var source = sourceColumnOf(column)
        if (source < 0 || !tableModel)
            return 110
        var width = tableModel.getColumnWidth(tabName, source)
        return width > 0 ? width : 110
    }
    function resizeColumn(column, width) {
        var source = sourceColumnOf(column)
        if (source < 0 || !tableModel)
            return
        tableModel.setColumnWidth(tabName, source, Math.round(width))
        if (table)
            table.forceLayout()
    }

    // ------------------------------------------------------------ filter
    readonly property var groupSelectedAll: vm ? [vm.isConnectionSelectedAll, vm.isManufacturerSelectedAll,
                                                  vm.isModelSelectedAll, vm.isLabelSelectedAll] : [false, false, false, false]
    readonly property var groupOpenKeys: ["isConnectionVisible", "isManufactureVisible", "isModelVisible", "isLabelVisible"]
    function groupOpen(group) { return cfg !== null && cfg[groupOpenKeys[group]] === true }
    function setGroupOpen(group, open) { if (cfg) cfg[groupOpenKeys[group]] = open }
    function setAllGroupsOpen(open) { for (var g = 0; g < 4; ++g) setGroupOpen(g, open) }
    function isValueSelected(group, value) { return vm !== null && vm.checkSelection(group, value) }
    function filterValueClicked(group, value, selected) {
        if (hub)
            hub.filterRow(group, value, selected)
    }
    function clearFilters() {
        filtersCleared()
        if (hub)
            hub.clearFilter()
    }

    Connections {
        target: page.vm
        function onIsConnectionSelectedAllChanged() { page.filterRecheck(0) }
        function onIsManufacturerSelectedAllChanged() { page.filterRecheck(1) }
        function onIsModelSelectedAllChanged() { page.filterRecheck(2) }
        function onIsLabelSelectedAllChanged() { page.filterRecheck(3) }
    }

    function openCellEditor(row, column) {
        // mapped now: a cell's own mapping may be one proxy change behind
        editSourceRow = proxy ? proxy.getSourceModelRow(row) : row
        editSourceColumn = proxy ? proxy.getSourceModelColumn(column) : column
        editRowIndex = row
        editColumnIndex = column
    }
    function closeCellEditor() {
        editRowIndex = -1
        editColumnIndex = -1
        editSourceRow = -1
        editSourceColumn = -1
    }
    function followEditedCell() {
        if (editRowIndex < 0 || editSourceRow < 0 || !proxy)
            return
        var row = proxy.getProxyModelRow(editSourceRow)
        var column = proxy.getProxyModelColumn(editSourceColumn)
        if (row < 0 || column < 0) {
            closeCellEditor()
            return
        }
        editRowIndex = row
        editColumnIndex = column
    }
    Timer { id: sourceRowsTimer; interval: 0; onTriggered: ++page.proxyRevision }
    onProxyRevisionChanged: {
        followEditedCell()
        followStatusCell()
    }
    // Source rows move up when a row before them goes; the edited fixture's own row going
    // (or a reset of the table) ends the edit.
    Connections {
        target: page.tableModel
        function onRowsAboutToBeRemoved(parent, first, last) {
            page.statusRowsGoing(first, last)
            if (page.editSourceRow < 0)
                return
            if (page.editSourceRow > last)
                page.editSourceRow -= last - first + 1
            else if (page.editSourceRow >= first)
                page.closeCellEditor()
        }
        function onModelAboutToBeReset() {
            page.closeStatusTable()
            page.statusHeldRow = -1
            page.statusPointerRow = -1
            if (page.editSourceRow >= 0)
                page.closeCellEditor()
        }
        // A row that goes while the filter hides it moves the source rows after it with
        // no word from the proxy: the cells map to their source rows again all the same,
        // once the proxy has taken the removal in (after this signal).
        function onRowsRemoved() { sourceRowsTimer.restart() }
        function onDataChanged(topLeft, bottomRight) {
            if (page.statusSourceRow >= topLeft.row && page.statusSourceRow <= bottomRight.row
                    && page.statusColumn >= topLeft.column && page.statusColumn <= bottomRight.column)
                page.refreshStatusTable()
        }
    }

    // ------------------------------------------------------------ status messages
    // The status table: the status messages of one fixture, beside its Status cell, while
    // the pointer is on the cell or, after a click on it (touch and keyboard users), until
    // a press elsewhere, Escape, another click on the cell or a click on the table itself
    // (it lies over the cells below the cell; a click there closes it and lands on the
    // cell beneath). It is the table of the fixture's source row: it follows that row
    // when rows before it go, is filled again when the row's status changes, and closes
    // when the row goes, when the list becomes empty, or when the cell it is shown beside
    // maps to another fixture (a sort, a filter, the view reusing the cell).
    readonly property int statusColumn: Editors.STATUS_ID
    property var statusCell: null
    property int statusSourceRow: -1
    property bool statusPinned: false
    // The fixture whose table the user closed (a click on its cell, a press elsewhere,
    // Escape) while the pointer rests on its Status cell: it stays closed until the
    // pointer leaves the cell. The cell hears of the pointer anew when the table goes,
    // and when the view draws the cell anew under a resting pointer (new fixtures
    // arriving: the old cell hears the pointer left, the new one that it came, at the
    // view's next frame, however late that comes); neither is the user's move.
    property int statusHeldRow: -1
    // the fixture whose Status cell the pointer is on (-1: none); a cell the view no
    // longer draws does not tell that the pointer left
    property int statusPointerRow: -1
    // The cells' own word that the pointer left is not enough to end either: the view
    // reuses a cell for another row or column while the pointer is still on it, and the
    // word then comes from a cell that shows something else. So the pointer seen to move
    // anywhere off that fixture's Status cell (another cell, the page around the table,
    // out of the page, a press somewhere else) ends both. The pointer seen again where it
    // rested (the view drawing anew beneath it) is no move.
    property point statusPointerPlace: Qt.point(-1, -1)
    function statusPointerMoved(scenePosition, onPage) {
        if (onPage && scenePosition.x === statusPointerPlace.x && scenePosition.y === statusPointerPlace.y)
            return
        statusPointerPlace = onPage ? scenePosition : Qt.point(-1, -1)
        var cell = onPage ? statusCellAt(scenePosition) : null
        var row = cell ? cell.sourceRow : -1
        if (statusHeldRow >= 0 && row !== statusHeldRow)
            statusHeldRow = -1
        if (statusPointerRow >= 0 && row !== statusPointerRow)
            statusPointerRow = -1
    }
    // the cell the view draws at a point of the window, if any
    function drawnCellAt(scenePosition) {
        var view = table ? table.tableView : null
        if (!view || !view.contains(view.mapFromItem(null, scenePosition.x, scenePosition.y)))
            return null
        var cell = view.itemAtCell(view.cellAtPosition(view.contentItem.mapFromItem(null, scenePosition.x, scenePosition.y)))
        return cell && cell.drawn ? cell : null
    }
    function statusCellAt(scenePosition) {
        var cell = drawnCellAt(scenePosition)
        return cell && cell.isStatusCell ? cell : null
    }
    HoverHandler {
        onPointChanged: page.statusPointerMoved(point.scenePosition, hovered)
        onHoveredChanged: if (!hovered) page.statusPointerMoved(point.scenePosition, false)
    }
    // A click on the table closes it and lands on the cell beneath, as if the table were
    // not there: another fixture's Status cell then opens that fixture's table in place of
    // this one, an "OK" one opens none. The table takes the press from the cells (only the
    // view's own pointer handling beneath hears of it), so it hands the click on to the
    // cell drawn under the pointer. Both click handlers of the table (the list's, and the
    // table's around it) hear of one click, in no set order: the first acts, and only on
    // the opening its press found (statusOpening counts the openings). The view's own
    // handling of the click makes the cell under it current and clears the selection; the
    // cell takes the click once that click has been delivered, so that it is chosen as a
    // direct click chooses it.
    property int statusOpening: 0
    property int statusPressedOpening: -1
    property point statusClickPlace: Qt.point(-1, -1)
    function statusTablePressed() {
        statusPressedOpening = statusOpening
    }
    function statusTableClicked(scenePosition) {
        if (statusPressedOpening !== statusOpening)
            return
        statusPressedOpening = -1
        closeStatusTable()
        statusClickPlace = scenePosition
        statusClickOn.restart()
    }
    function passStatusTableClick() {
        var cell = drawnCellAt(statusClickPlace)
        if (cell)
            cell.clickedThroughStatusTable()
    }
    Timer { id: statusClickOn; interval: 0; onTriggered: page.passStatusTableClick() }
    function statusPointerCame(cell) {
        statusPointerRow = cell.sourceRow
        showStatusTable(cell, false)
    }
    function holdStatusTable(row) {
        if (row >= 0 && row === statusPointerRow)
            statusHeldRow = row
    }
    function showStatusTable(cell, pinned) {
        if (!tableModel || !cell)
            return
        // one opened by a click stays while the pointer passes other cells
        if (!pinned && statusPinned && statusPopup.opened)
            return
        if (!pinned && cell.sourceRow === statusHeldRow)
            return
        statusHeldRow = -1
        var row = cell.sourceRow
        tableModel.prepareAndDisplayStatusTable(row)
        if (tableModel.statusMsgList.length === 0) {
            closeStatusTable()
            return
        }
        ++statusOpening
        statusCell = cell
        statusSourceRow = row
        statusPinned = pinned
        statusPopup.parent = cell
        statusPopup.open()
        // Escape closes one opened by a click: the keys go to the focused item
        if (pinned)
            statusPopup.forceActiveFocus()
        placeStatusTable()
    }
    function closeStatusTable() {
        statusCell = null
        statusSourceRow = -1
        statusPinned = false
        statusRedrawTimer.stop()
        statusPopup.close()
    }
    // A click on the Status cell keeps the table open (one shown on hover, or none). The
    // press of a click on the cell of a table opened by a click closed that table, as
    // any press outside it does: the click then leaves it closed, and so does the pointer
    // resting on the cell.
    function statusCellClicked(cell, pressClosedIt) {
        if (!pressClosedIt)
            showStatusTable(cell, true)
    }
    // The fixture whose table the press now being delivered closed. The cell pressed asks
    // for it while that press reaches it; the cell is known by its fixture (the view may
    // have drawn it anew since the table opened).
    property int statusPressClosedRow: -1
    function statusCellPressed(cell) {
        statusPointerRow = cell.sourceRow
        if (statusPressClosedRow < 0 || cell.sourceRow !== statusPressClosedRow)
            return false
        statusHeldRow = cell.sourceRow
        // the cell hears of the pointer anew when the table goes, and showed it again
        if (statusSourceRow === cell.sourceRow && !statusPinned)
            closeStatusTable()
        return true
    }
    Timer { id: statusPressOver; interval: 0; onTriggered: page.statusPressClosedRow = -1 }
    // (a cell that leaves while the table waits for the view's new drawing is the table's
    // own cell too: the cell drawn in its place tells when the pointer is on it)
    function statusPointerLeft(cell) {
        if (cell.drawn && cell.sourceRow === statusHeldRow)
            statusHeldRow = -1
        if (cell.drawn && cell.sourceRow === statusPointerRow)
            statusPointerRow = -1
        if (!statusPinned && (statusCell === cell || (statusCell === null && cell.sourceRow === statusSourceRow)))
            closeStatusTable()
    }
    // The view takes a cell back when it stops drawing it, and takes every cell back to
    // lay them out anew when the rows change twice before a frame (new fixtures arriving).
    // The table waits for that layout: it stays beside the cell then drawn in the same
    // place if that cell still shows its fixture, and closes otherwise.
    property point statusPlace: Qt.point(-1, -1)
    function statusCellLeft(cell) {
        if (statusCell !== cell)
            return
        statusPlace = Qt.point(cell.column, cell.row)
        statusCell = null
        statusRedrawTimer.restart()
    }
    function statusCellRedrawn() {
        if (statusSourceRow < 0 || statusCell !== null)
            return
        var cell = table && statusPopup.opened ? table.tableView.itemAtCell(statusPlace) : null
        if (!cell || !cell.drawn || !cell.isStatusCell || cell.sourceRow !== statusSourceRow) {
            closeStatusTable()
            return
        }
        statusCell = cell
        statusPopup.parent = cell
        placeStatusTable()
    }
    Timer { id: statusRedrawTimer; interval: 0; onTriggered: page.statusCellRedrawn() }
    function statusCellMoved(cell) {
        if (statusCell === cell && (cell.sourceRow !== statusSourceRow || !cell.isStatusCell))
            closeStatusTable()
    }
    function followStatusCell() {
        if (statusCell && proxy && proxy.getSourceModelRow(statusCell.row) !== statusSourceRow)
            closeStatusTable()
    }
    function statusRowsGoing(first, last) {
        if (statusHeldRow > last)
            statusHeldRow -= last - first + 1
        else if (statusHeldRow >= first)
            statusHeldRow = -1
        if (statusPointerRow > last)
            statusPointerRow -= last - first + 1
        else if (statusPointerRow >= first)
            statusPointerRow = -1
        if (statusSourceRow < 0)
            return
        if (statusSourceRow > last)
            statusSourceRow -= last - first + 1
        else if (statusSourceRow >= first)
            closeStatusTable()
    }
    function refreshStatusTable() {
        if (statusSourceRow < 0 || !tableModel)
            return
        tableModel.prepareAndDisplayStatusTable(statusSourceRow)
        if (tableModel.statusMsgList.length === 0)
            closeStatusTable()
        else
            placeStatusTable()
    }
    // Below the cell, or above it where the window has no room below: over the cell it
    // would take the pointer from it.
    function placeStatusTable() {
        var cell = statusCell
        if (!cell || !cell.Window.window)
            return
        var below = cell.mapToItem(null, 0, cell.height).y
        var above = below - cell.height
        var height = statusPopup.implicitHeight
        statusPopup.y = below + height <= cell.Window.height || above < height ? cell.height : -height
    }
    Popup {
        id: statusPopup
        objectName: "rdmStatusTable"
        x: 0
        // kept inside the window
        margins: 0
        padding: 6
        closePolicy: page.statusPinned ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
        // a press elsewhere (its own cell too) or Escape closed it
        onClosed: {
            if (visible || page.statusSourceRow < 0)
                return
            page.statusPressClosedRow = page.statusSourceRow
            statusPressOver.restart()
            page.holdStatusTable(page.statusSourceRow)
            page.closeStatusTable()
        }
        readonly property var types: page.tableModel ? page.tableModel.statusMsgTypes : []
        readonly property var messages: page.tableModel ? page.tableModel.statusMsgList : []
        // its height is known only once its rows are laid out, after it opened
        onImplicitHeightChanged: if (opened) page.placeStatusTable()
        background: Rectangle {
            color: ThemeHandler.popupPallet_color
            border.width: 1
            border.color: ThemeHandler.popupPalletBorder_color
        }
        contentItem: Column {
            spacing: 4
            // a click on the table closes it and lands on the cell beneath
            TapHandler {
                onPressedChanged: if (pressed) page.statusTablePressed()
                onTapped: function(eventPoint) { page.statusTableClicked(eventPoint.scenePosition) }
            }
            Text {
                objectName: "rdmStatusTitle"
                text: PR.const_RDM_STATUS_TITLE
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            // a list longer than half the window scrolls
            Flickable {
                width: contentWidth
                height: Math.min(contentHeight, page.height / 2)
                contentWidth: contentItem.childrenRect.width
                contentHeight: contentItem.childrenRect.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // a list that fits leaves a click to the table
                interactive: contentHeight > height
                ScrollBar.vertical: TovrekScrollbar {}
                Grid {
                    columns: 2
                    // a click on a list that scrolls
                    TapHandler {
                        onPressedChanged: if (pressed) page.statusTablePressed()
                        onTapped: function(eventPoint) { page.statusTableClicked(eventPoint.scenePosition) }
                    }
                    columnSpacing: 12
                    rowSpacing: 2
                    Repeater {
                        model: statusPopup.messages.length * 2
                        // the type text, then the message text; both as the fixture gave
                        // them, plain
                        Text {
                            required property int index
                            readonly property int message: Math.floor(index / 2)
                            objectName: (index % 2 === 0 ? "rdmStatusType" : "rdmStatusMessage") + message
                            text: String((index % 2 === 0 ? statusPopup.types : statusPopup.messages)[message] || "")
                            textFormat: Text.PlainText
                            color: ThemeHandler.popupText_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: page.proxy
        function onLayoutChanged() { ++page.proxyRevision }
        function onModelReset() { ++page.proxyRevision }
        function onRowsInserted() { ++page.proxyRevision }
        function onRowsRemoved() { ++page.proxyRevision }
        function onColumnsInserted() { ++page.proxyRevision }
        function onColumnsRemoved() { ++page.proxyRevision }
    }

    // ------------------------------------------------------------ highlight
    function clickHighlight() {
        if (!cfg)
            return
        if (cfg.isHighlightAll)
            clickHighlightAll()
        cfg.qRDM_FixtureIdentify = !cfg.qRDM_FixtureIdentify
        cfg.isHighlight = !cfg.isHighlight
    }
    function clickHighlightAll() {
        if (!cfg)
            return
        if (cfg.isHighlight)
            clickHighlight()
        cfg.qRDM_FixtureIdentify = !cfg.qRDM_FixtureIdentify
        cfg.isHighlightAll = !cfg.isHighlightAll
        if (vm)
            vm.highlightFixture(true, cfg.isHighlightAll)
    }
    // Both highlights off, through their own clicks.
    function highlightsOff() {
        if (!cfg)
            return
        if (cfg.isHighlightAll)
            clickHighlightAll()
        if (cfg.isHighlight)
            clickHighlight()
    }
    // the chosen rows identify only while their page is shown
    onVisibleChanged: {
        if (vm)
            vm.pageShown(visible)
    }
    Connections {
        target: page.cfg ? page.cfg.ctxRdmController : null
        function onRdmPageEntered() {
            if (page.visible)
                page.highlightsOff()
        }
    }
    // A switch-on that no fixture took leaves no highlight claiming it did (the frame
    // shows which fixtures, and why). A stale report, made before the user asked a newer
    // switch, leaves the newer highlight alone.
    Connections {
        target: page.hub
        function onIdentifyNotTaken(on, targets, missed, stale) {
            if (on && !stale && page.visible && targets > 0 && missed.length >= targets)
                page.highlightsOff()
        }
    }

    // ------------------------------------------------------------ sensors
    readonly property bool sensorState: tableModel !== null && tableModel.sensorState === true
    readonly property string sensorToolTip: !sensorState ? PR.const_RDM_SENSOR_DISABLED
                                            : sensorsOn ? PR.const_RDM_SENSOR_STOP : PR.const_RDM_SENSOR_START
    function setSensors(on) {
        if (sensorsOn === on || !tableModel)
            return
        sensorsOn = on
        if (on) {
            tableModel.fetchFixtureSensorData()
        } else {
            tableModel.clearSensorsData()
            tableModel.stopFixtureSensorData()
        }
    }
    function sensorSwitchClicked() {
        sensorButtonsClicked()
        if (sensorState)
            setSensors(!sensorsOn)
    }
    onSensorStateChanged: if (!sensorState && sensorsOn) setSensors(false)
    readonly property string sensorReadState: tableModel ? tableModel.sensorReadState : ""
    function sensorText(text) { return String(text).replace(/\(deg\)/g, "\u00B0") }

    // ------------------------------------------------------------ actions
    function runAction(action, value) {
        if (tableModel)
            tableModel.actionChanged(action, value)
    }

    // ------------------------------------------------------------ tabs
    function tabChanged(index) {
        if (sensorsOn)
            setSensors(false)
        tabNameModified(PR.const_RDM_TABS[index])
        if (selectionModel)
            selectionModel.clear()
    }
    onTabNameModified: function(name) {
        tabName = name
        if (!tabTimer.running)
            tabTimer.start()
        if (table)
            table.positionViewAtBegining()
    }
    Timer {
        id: tabTimer
        interval: 100
        onTriggered: {
            if (page.vm)
                page.vm.tabModified(page.tabName)
            if (page.table)
                page.table.forceLayout()
        }
    }

    // ------------------------------------------------------------ DMX information
    // The popup's three texts for a source row; `ended` when the slot list is
    // complete (its end marker is taken out of the text).
    function dmxInfoOf(row) {
        var description = selectTable
                ? selectTable.getDes(0, row, tableModel.getModel(row), tableModel.getMode(row)) : ""
        var text = tableModel.getList(row)
        var ended = text.indexOf(PR.const_RDM_DMX_END) >= 0
        if (ended)
            text = text.replace(PR.const_RDM_DMX_END, "")
        if (text === "")
            text = PR.const_RDM_DMX_WAIT
        return { head: tableModel.getHead(row), description: description, text: text, ended: ended }
    }
    function dmxInfoTick() {
        if (!tableModel || !proxy || !selectionModel || !cfg)
            return
        var current = selectionModel.currentIndex
        var info = dmxInfoOf(proxy.getSourceModelRow(current.valid ? current.row : -1))
        if (info.ended)
            dmxInfoTimer.stop()
        cfg.popupDmxInfoUpdate(info.head, info.description, info.text)
    }
    // The Mode cell's info icon: the cell becomes the current one (the popup keeps
    // following the current row while it is open), then the popup opens.
    function showDmxInfo(proxyRow, proxyColumn) {
        if (!tableModel || !proxy || !cfg)
            return
        if (selectionModel)
            selectionModel.setCurrentIndex(proxy.index(proxyRow, proxyColumn), ItemSelectionModel.ClearAndSelect)
        var info = dmxInfoOf(proxy.getSourceModelRow(proxyRow))
        cfg.popupDmxInfoOpen(info.head, info.description, info.text)
    }
    // The Latest Firmware cell's info icon: the firmware page, at the newest
    // firmware the library holds for the fixture.
    function showLatestFirmware(sourceRow) {
        if (!tableModel || !cfg)
            return
        cfg.redirectToFWIndex(tableModel.getSeriesIndex(sourceRow), tableModel.getFixtureIndex(sourceRow),
                              tableModel.getVersionIndex(sourceRow))
    }
    Timer {
        id: dmxInfoTimer
        interval: 100
        repeat: true
        running: page.cfg !== null && page.cfg.dmxInfoVisible && page.visible
        onTriggered: page.dmxInfoTick()
    }

    // ------------------------------------------------------------ export
    // The chosen file URL, with ".csv" added when the name has no suffix (the
    // non-native dialog adds none).
    function withCsvSuffix(url) {
        var text = String(url)
        var name = text.substring(text.lastIndexOf("/") + 1)
        return name.indexOf(".") >= 0 ? text : text + ".csv"
    }
    function exportAccepted(url) {
        if (tableModel)
            tableModel.exportCSV(withCsvSuffix(url))
    }
    Connections {
        target: page.cfg
        function onExportRDMList() { page.openCsvDialog() }
    }
    // Every export starts in the documents folder with a fresh name: the dialog keeps
    // the folder and name of the last export otherwise, and a typed name is appended
    // to the old one.
    function openCsvDialog() {
        // a documents folder URL built by the platform, never by joining texts
        var documents = Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)
        csvDialog.currentFolder = documents
        csvDialog.selectedFile = String(documents) + "/" + PR.const_RDM_CSV_NAME
                                 + Qt.formatDateTime(new Date(), "yyyy-MM-dd_hh-mm-ss") + ".csv"
        csvDialog.open()
    }
    // How the export ended, as the table model reports it: a list that could not be
    // written must not pass for saved.
    Connections {
        target: page.tableModel
        function onExportStatus(sts) {
            csvStatusDialog.dialogBoxContentChange("csvExportStatus", PR.const_DLG_EXPORT_RDM, sts, true)
            csvStatusDialog.show()
        }
    }
    TovrekDialog {
        id: csvStatusDialog
        objectName: "csvExportStatus"
        globalConfig: page.cfg
        // the text is the table model's own
        messageTextFormat: Text.PlainText
        onOkButtonPressed: close()
    }
    FileDialog {
        id: csvDialog
        title: PR.const_DLG_EXPORT_RDM
        fileMode: FileDialog.SaveFile
        acceptLabel: PR.const_RDM_CSV_SAVE
        nameFilters: [PR.const_RDM_CSV_FILTER]
        onAccepted: page.exportAccepted(selectedFile)
    }

    // ------------------------------------------------------------ keyboard focus
    // The filter panel never keeps the keyboard: focus that reaches a header, a
    // menu icon or a filter value goes back to the table (an open cell editor
    // closes with it).
    // once, after the focus change has ended
    function focusReachedPanel() { panelFocusTimer.restart() }
    Timer { id: panelFocusTimer; interval: 0; onTriggered: page.setTableFocus() }
    onSetTableFocus: {
        if (table && table.tableView)
            table.tableView.forceActiveFocus()
    }

    // ------------------------------------------------------------ other reactions
    // The cable status reaches the connection settings through the frame, once.

    // ------------------------------------------------------------ layout
    Item {
        id: leftColumn
        objectName: "rdmLeftColumn"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: page.dpX(299)
        readonly property real areaHeight: height / 2.7

        // ---------------- filter area
        Item {
            id: filterArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: leftColumn.areaHeight

            Rectangle {
                id: filterHeader
                objectName: "rdmFilterHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                height: page.dpY(28)
                color: ThemeHandler.sidePalletHeader_color
                activeFocusOnTab: true
                onActiveFocusChanged: if (activeFocus) page.focusReachedPanel()
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(6)
                    anchors.verticalCenter: parent.verticalCenter
                    text: PR.const_RDM_FIXTURE_FILTER
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: page.dpX(4)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: page.dpX(4)
                    Repeater {
                        model: [
                            { name: "rdmClearFilters", tip: PR.const_RDM_CLEAR_FILTERS, pic: PR.const_IMG_CLEAR_FILTER },
                            { name: "rdmHighlight", tip: PR.const_RDM_HIGHLIGHT, pic: PR.const_IMG_HIGHLIGHT },
                            { name: "rdmHighlightAll", tip: PR.const_RDM_HIGHLIGHT_ALL, pic: PR.const_IMG_HIGHLIGHT_ALL },
                            { name: "rdmExpandFilters", tip: PR.const_RDM_EXPAND_FILTERS, pic: PR.const_IMG_EXPAND },
                            { name: "rdmCollapseFilters", tip: PR.const_RDM_COLLAPSE_FILTERS, pic: PR.const_IMG_COLLAPSE }
                        ]
                        delegate: Item {
                            id: menuIcon
                            required property var modelData
                            required property int index
                            objectName: modelData.name
                            width: page.dpX(20)
                            height: page.dpY(20)
                            activeFocusOnTab: true
                            onActiveFocusChanged: if (activeFocus) page.focusReachedPanel()
                            readonly property bool glowing: page.cfg !== null
                                                            && ((index === 1 && page.cfg.isHighlight)
                                                                || (index === 2 && page.cfg.isHighlightAll))
                            TovrekImage { id: menuPic; anchors.fill: parent; source: menuIcon.modelData.pic }
                            Glow {
                                anchors.fill: menuPic
                                source: menuPic
                                visible: menuIcon.glowing
                                samples: 31
                                radius: 8
                                transparentBorder: true
                                color: ThemeHandler.selected_color
                            }
                            MouseArea {
                                id: menuMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: menuIcon.clicked()
                            }
                            ToolTip.visible: menuMouse.containsMouse
                            ToolTip.text: modelData.tip
                            ToolTip.delay: 500
                            function clicked() {
                                switch (index) {
                                case 0: page.clearFilters(); break
                                case 1: page.clickHighlight(); break
                                case 2: page.clickHighlightAll(); break
                                case 3: page.setAllGroupsOpen(true); break
                                case 4: page.setAllGroupsOpen(false); break
                                }
                            }
                        }
                    }
                }
            }

            Flickable {
                id: filterFlick
                anchors.top: filterHeader.bottom
                anchors.topMargin: page.dpY(6)
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: page.dpX(4)
                anchors.rightMargin: page.dpX(4)
                anchors.bottom: parent.bottom
                clip: true
                contentHeight: groupColumn.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar {}
                Column {
                    id: groupColumn
                    width: filterFlick.width
                    Repeater {
                        model: 4
                        delegate: Column {
                            id: group
                            required property int index
                            readonly property bool open: page.groupOpen(index)
                            width: groupColumn.width
                            Rectangle {
                                id: groupHeader
                                objectName: "rdmFilterGroup" + group.index
                                width: parent.width
                                height: page.dpY(20)
                                activeFocusOnTab: true
                                onActiveFocusChanged: if (activeFocus) page.focusReachedPanel()
                                color: page.groupSelectedAll[group.index] ? ThemeHandler.filterSelected_color
                                                                          : ThemeHandler.filterUnselected_color
                                TovrekImage {
                                    id: arrow
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: page.dpX(12)
                                    height: page.dpY(12)
                                    source: PR.const_IMG_EXPAND_COLLAPSE
                                    rotation: group.open ? 0 : -90
                                    Behavior on rotation { NumberAnimation { duration: 250 } }
                                }
                                Text {
                                    anchors.left: arrow.right
                                    anchors.leftMargin: page.dpX(4)
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: PR.const_RDM_FILTER_GROUPS[group.index]
                                    color: page.groupSelectedAll[group.index] ? ThemeHandler.filterSelectedText_color
                                                                              : ThemeHandler.text_color
                                    font.family: PR.const_FONT_FAMILY
                                    font.pixelSize: 12
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: page.setGroupOpen(group.index, !group.open)
                                }
                            }
                            // A closed group builds no rows. An open one follows its list by
                            // appending what is new (the list grows by a value per fixture
                            // during a discovery): rebuilding every row on each change made
                            // a discovery take time growing with the square of its size.
                            readonly property var values: !group.open || !page.vm ? []
                                       : group.index === 0 ? page.vm.connectionList
                                       : group.index === 1 ? page.vm.manufacturerList
                                       : group.index === 2 ? page.vm.modelList : page.vm.labelList
                            property var shown: []
                            onValuesChanged: syncRows()
                            Component.onCompleted: syncRows()
                            function syncRows() {
                                var list = values
                                var kept = shown.length <= list.length ? shown.length : 0
                                for (var i = 0; i < kept; ++i) {
                                    if (shown[i] !== list[i]) {
                                        kept = 0
                                        break
                                    }
                                }
                                if (kept < shown.length)
                                    shownValues.clear()
                                for (var j = kept; j < list.length; ++j)
                                    shownValues.append({ value: String(list[j]) })
                                shown = Array.prototype.slice.call(list)
                            }
                            ListModel { id: shownValues }
                            Repeater {
                                model: shownValues
                                delegate: Rectangle {
                                    id: valueRow
                                    required property string value
                                    readonly property string modelData: value
                                    property bool shownSelected: page.isValueSelected(group.index, modelData)
                                    objectName: "rdmFilterValue" + group.index + "_" + modelData
                                    width: group.width
                                    height: group.open ? page.dpY(20) : 0
                                    visible: height > 0
                                    clip: true
                                    activeFocusOnTab: true
                                    onActiveFocusChanged: if (activeFocus) page.focusReachedPanel()
                                    Behavior on height { NumberAnimation { duration: 250 } }
                                    color: shownSelected ? ThemeHandler.filterSelected_color : ThemeHandler.filterUnselected_color
                                    Text {
                                        anchors.fill: parent
                                        anchors.leftMargin: page.dpX(20)
                                        text: valueRow.modelData
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        verticalAlignment: Text.AlignVCenter
                                        color: valueRow.shownSelected ? ThemeHandler.filterSelectedText_color : ThemeHandler.text_color
                                        font.family: PR.const_FONT_FAMILY
                                        font.pixelSize: 11
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: valueRow.clicked()
                                    }
                                    function clicked() {
                                        shownSelected = !shownSelected
                                        page.filterValueClicked(group.index, modelData, shownSelected)
                                    }
                                    Connections {
                                        target: page
                                        function onFilterRecheck(g) {
                                            if (g === group.index || g < 0)
                                                valueRow.shownSelected = page.isValueSelected(group.index, valueRow.modelData)
                                        }
                                        function onFiltersCleared() { valueRow.shownSelected = false }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // ---------------- sensor area
        Item {
            id: sensorArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: filterArea.bottom
            height: leftColumn.areaHeight
            Rectangle {
                id: sensorHeader
                anchors.left: parent.left
                anchors.right: parent.right
                height: page.dpY(28)
                color: ThemeHandler.sidePalletHeader_color
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(6)
                    anchors.verticalCenter: parent.verticalCenter
                    text: PR.const_RDM_SENSORS
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Switch {
                    id: sensorSwitch
                    objectName: "rdmSensorSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checkable: false
                    checked: page.sensorsOn
                    opacity: page.sensorState ? 1.0 : 0.5
                    onClicked: page.sensorSwitchClicked()
                    ToolTip.visible: hovered
                    ToolTip.text: page.sensorToolTip
                    ToolTip.delay: 500
                }
            }
            ListView {
                id: sensorList
                objectName: "rdmSensorList"
                anchors.top: sensorHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                flickableDirection: Flickable.AutoFlickDirection
                contentWidth: Math.max(width, contentItem.childrenRect.width)
                boundsBehavior: Flickable.StopAtBounds
                model: page.tableModel ? page.tableModel.sensorNameList : []
                // readings shown while the rest still come, or after reading ended
                footer: Text {
                    objectName: "rdmSensorsFooter"
                    width: sensorList.width
                    text: page.sensorsOn && sensorList.count > 0 ? PR.rdmSensorReadingText(page.sensorReadState, true) : ""
                    visible: text !== ""
                    wrapMode: Text.WordWrap
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: 11
                }
                delegate: Row {
                    id: sensorRow
                    required property int index
                    required property string modelData
                    readonly property string iconSource: page.tableModel
                        ? PR.rdmSensorIcon(String(page.tableModel.sensorTypeList[index]),
                                           String(page.tableModel.sensorNormalStsList[index])) : ""
                    height: page.dpY(24)
                    spacing: page.dpX(6)
                    TovrekImage {
                        objectName: "rdmSensorIcon" + sensorRow.index
                        width: page.dpX(20)
                        height: page.dpY(20)
                        anchors.verticalCenter: parent.verticalCenter
                        source: sensorRow.iconSource
                        visible: sensorRow.iconSource !== ""
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.tableModel ? page.sensorText(page.tableModel.sensorValueList[sensorRow.index] || "") : ""
                        textFormat: Text.PlainText
                        color: ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.sensorText(sensorRow.modelData)
                        textFormat: Text.PlainText
                        color: ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: 11
                    }
                }
            }
            // nothing to show: the panel says what fills it
            Text {
                objectName: "rdmSensorsEmpty"
                anchors.top: sensorHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: page.dpX(6)
                visible: sensorList.count === 0
                text: page.sensorsOn ? PR.rdmSensorReadingText(page.sensorReadState, false)
                                     : page.sensorState ? PR.const_RDM_SENSORS_SWITCH_ON : PR.const_RDM_SENSORS_SELECT_ONE
                wrapMode: Text.WordWrap
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: 11
            }
        }

        // ---------------- action area
        Item {
            id: actionArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: sensorArea.bottom
            anchors.bottom: parent.bottom
            anchors.bottomMargin: page.dpY(24)
            Rectangle {
                id: actionHeader
                anchors.left: parent.left
                anchors.right: parent.right
                height: page.dpY(28)
                color: ThemeHandler.sidePalletHeader_color
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(6)
                    anchors.verticalCenter: parent.verticalCenter
                    text: PR.const_RDM_FIXTURE_ACTIONS
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            ListView {
                id: actionList
                objectName: "rdmActionList"
                anchors.top: actionHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                spacing: 2.9
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TovrekScrollbar {}
                model: page.tableModel ? page.tableModel.supportedActionsCnt : 0
                delegate: RdmActionRow {
                    required property int index
                    width: actionList.width
                    height: page.dpY(30)
                    rdmPage: page
                    action: page.tableModel ? page.tableModel.supportedActions[index] : -1
                }
            }
            Text {
                objectName: "rdmActionsEmpty"
                anchors.top: actionHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: page.dpX(6)
                visible: actionList.count === 0
                text: PR.const_RDM_ACTIONS_EMPTY
                wrapMode: Text.WordWrap
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: 11
            }
        }
    }

    // ---------------- right area
    Item {
        id: rightArea
        anchors.left: leftColumn.right
        anchors.right: parent.right
        // the window draws its border over the page's right edge (the page lies 1 px
        // inside the window): the tabs and the table end where it begins
        anchors.rightMargin: PR.const_WINDOW_BORDER - 1
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.dpY(24)

        TabBar {
            id: tabs
            objectName: "rdmTabBar"
            anchors.left: parent.left
            anchors.right: parent.right
            height: page.dpY(24)
            currentIndex: -1
            onCurrentIndexChanged: if (currentIndex >= 0) page.tabChanged(currentIndex)
            // Each tab is as wide as its title and the room left is shared out equally:
            // tabs of one width cut the longest titles on a small screen. When even the
            // titles do not fit, the bar scrolls instead.
            readonly property real titlesWidth: {
                var sum = 0
                for (var i = 0; i < count; ++i)
                    sum += itemAt(i) ? itemAt(i).implicitWidth : 0
                return sum
            }
            // from the area the bar fills, not from the bar, whose own size follows its tabs
            readonly property real spareWidth: count > 0 ? Math.max(0, (rightArea.width - titlesWidth) / count) : 0
            Repeater {
                model: PR.const_RDM_TABS
                TovrekTabButton {
                    required property string modelData
                    width: implicitWidth + tabs.spareWidth
                    // a button reads "&" as the mark of a shortcut letter: doubled, it shows as itself
                    text: modelData.replace(/&/g, "&&")
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: 11
                }
            }
        }

        Component {
            id: cellDelegate
            RdmTableDelegate {
                proxy: page.proxy
                tableModel: page.tableModel
                selectionModel: page.selectionModel
                rdmPage: page
            }
        }
        Loader {
            id: tableLoader
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: TovrekTableView {
                objectName: "rdmTableView"
                tableModel: page.proxy
                tableSelectionModel: page.selectionModel
                tableDelegate: cellDelegate
                tableStateText: page.tableStateText
                // a column has one width in every tab, kept per user by the table model
                resizableColumns: true
                columnWidthProvider: function(column) { return page.columnWidthOf(column) }
                onColumnResized: function(column, width) { page.resizeColumn(column, width) }
                Component.onCompleted: {
                    if (!page.proxy)
                        return
                    // the tab's columns first: the proxy sorts by a source column
                    // through the visible column list
                    if (page.vm)
                        page.vm.tabModified(page.tabName)
                    if (page.proxy.sortColumn === -1)
                        page.proxy.sort(2, Qt.AscendingOrder)   // MODEL_ID
                    lastSortColumn = page.proxy.sortColumn
                    lastSortOrder = page.proxy.sortOrder
                }
            }
            onLoaded: tabs.currentIndex = 0
        }
    }

    TovrekPageFooter {
        objectName: "rdmPageFooter"
        // beside the left column, which runs to the page's foot
        anchors.left: leftColumn.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        globalConfig: page.cfg
    }
}
