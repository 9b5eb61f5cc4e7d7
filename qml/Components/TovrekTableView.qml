import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared table over a sort and filter proxy: a clickable header that sorts
// by the source column, a text when no row is visible, and a selection model
// that is cleared whenever the table is hidden.
Item {
    id: root
    property var tableModel: null
    property var tableSelectionModel: null
    property Component tableDelegate: null
    property string tableStateText: ""
    property var columnWidthProvider: null
    // a heading's width where the table hands in no widths of its own
    readonly property real headingWidth: 100
    // With resizableColumns, dragging a header cell's right border reports the column's
    // new width (the view's column number); the owner stores it and lays out again.
    property bool resizableColumns: false
    signal columnResized(int column, real width)
    property alias tableView: table
    property int lastSortColumn: -1
    property int lastSortOrder: Qt.AscendingOrder
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    // Laid out again on the view's next polish: a model may report a change while the
    // view is laying itself out (its cells may still be loading, as on a page built in
    // the background), and an immediate layout is refused then. A new width provider
    // makes the view schedule that layout itself (its header follows it), but it also
    // releases and builds every cell anew: an editor open in a cell would close and
    // reopen, losing what the user had typed or stepped to. While a cell holds the
    // keyboard the cells are all drawn, and the layout follows on the next turn of the
    // event loop instead, keeping them.
    function forceLayout() {
        if (cellHasFocus() || typeof columnWidthProvider !== "function") // kept: a table without its own widths hands in none
            layoutTimer.restart()
        else
            table.columnWidthProvider = function(column) { return root.columnWidthProvider(column) }
    }
    function cellHasFocus() {
        for (var item = table.Window.activeFocusItem; item; item = item.parent) {
            if (item === table.contentItem)
                return true
        }
        return false
    }
    Timer {
        id: layoutTimer
        interval: 0
        onTriggered: { table.forceLayout(); header.forceLayout() }
    }
    function positionViewAtBegining() { table.contentX = 0; table.contentY = 0 }

    // the source column behind a visible column of the proxy; the RDM proxy maps
    // columns from its visible column list, also while no row is shown
    function sourceColumnOf(column) {
        if (tableModel && typeof tableModel.getSourceModelColumn === "function") { // kept: a proxy maps columns, a plain model has no such member
            var mapped = tableModel.getSourceModelColumn(column)
            return mapped >= 0 ? mapped : column
        }
        if (tableModel && typeof tableModel.mapToSource === "function" && tableModel.rowCount() > 0) { // kept: only a proxy maps
            var src = tableModel.mapToSource(tableModel.index(0, column))
            if (src.column >= 0)
                return src.column
        }
        return column
    }
    function sortByHeader(column) {
        if (!tableModel || typeof tableModel.sort !== "function") // kept: only a proxy sorts; plain models are shown unsorted
            return
        var src = sourceColumnOf(column)
        if (src === lastSortColumn)
            lastSortOrder = lastSortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder
        else
            lastSortOrder = Qt.AscendingOrder
        lastSortColumn = src
        tableModel.sort(src, lastSortOrder)
    }

    function applyColumnWidthProvider() {
        if (typeof columnWidthProvider === "function") // kept: a table without its own widths hands in none
            table.columnWidthProvider = columnWidthProvider
    }
    onColumnWidthProviderChanged: applyColumnWidthProvider()
    Component.onCompleted: applyColumnWidthProvider()
    onVisibleChanged: {
        if (!visible && tableSelectionModel)
            tableSelectionModel.clear()
    }

    Connections {
        target: root.tableModel
        ignoreUnknownSignals: true // kept: any model may be shown; only the proxies announce sorting
        // A burst of changes (records arriving a few per event-loop turn, each one
        // re-sorting the rows) lays the table out once after the burst, not once per
        // change: every layout rebuilds all of the drawn cells.
        function onSortingChanged() { layoutAfterChanges.restart() }
        function onModelChanged() { layoutAfterChanges.restart() }
    }
    Timer {
        id: layoutAfterChanges
        interval: 0
        onTriggered: root.forceLayout()
    }

    HorizontalHeaderView {
        id: header
        syncView: table
        anchors.left: table.left
        anchors.top: parent.top
        clip: true
        // room below the headings for their own scroll bar while it shows (the headings'
        // height is their cells' own, which never follows the view's)
        height: implicitHeight + (headingsBar.visible ? headingsBar.height : 0)
        delegate: Rectangle {
            id: headerCell
            // the header model gives "display" (header text) and "column"
            readonly property int section: typeof column !== "undefined" ? column : 0
            readonly property string title: (typeof display !== "undefined" && display !== undefined
                                             && display !== null) ? String(display) : ""
            // a title with a line break ("Quantity\nDetected") shows both lines
            implicitHeight: Math.max(PR.const_TABLE_HEADER_HEIGHT * root.scaleY, headerLabel.implicitHeight + 4 * root.scaleY)
            implicitWidth: root.headingWidth
            color: ThemeHandler.tableHeader_color
            border.width: 1
            border.color: ThemeHandler.tableHeaderBorder_color
            Text {
                id: headerLabel
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 16
                text: headerCell.title
                color: ThemeHandler.tableHeaderText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12) * root.scaleY
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            TovrekImage {
                visible: root.tableModel !== null && root.tableModel.sortColumn !== undefined
                         && root.tableModel.sortColumn === root.sourceColumnOf(headerCell.section)
                source: root.lastSortOrder === Qt.AscendingOrder ? PR.const_IMG_SORT_UP : PR.const_IMG_SORT_DOWN
                anchors.right: parent.right
                anchors.rightMargin: 3
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.sortByHeader(headerCell.section)
            }
            MouseArea {
                objectName: "columnResizeHandle"
                visible: root.resizableColumns
                width: 6
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                cursorShape: Qt.SplitHCursor
                property real startX: 0
                onPressed: function(mouse) { startX = mouse.x }
                onReleased: function(mouse) {
                    root.columnResized(headerCell.section, Math.max(1, headerCell.width + mouse.x - startX))
                }
            }
        }
    }

    // With no row the table has nothing to scroll across, and headings beyond its right
    // edge could not be reached: they get a scroll bar of their own then, which moves the
    // table along with them.
    TovrekScrollbar {
        id: headingsBar
        readonly property real headingsWidth: {
            var provide = root.columnWidthProvider
            var total = 0
            for (var c = 0; c < header.columns; ++c)
                total += typeof provide === "function" ? provide(c) : root.headingWidth // kept: a table without its own widths hands in none
            return total
        }
        parent: header
        orientation: Qt.Horizontal
        y: header.height - height
        width: header.width
        visible: table.rows === 0 && headingsWidth > header.width
        size: headingsWidth > 0 ? header.width / headingsWidth : 1
        position: headingsWidth > 0 ? header.contentX / headingsWidth : 0
        // the user moved the bar (dragged, clicked or wheeled it): the headings follow
        onPositionChanged: {
            var x = position * headingsWidth
            if (Math.abs(header.contentX - x) > 0.5)
                header.contentX = x
        }
    }

    TableView {
        id: table
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: root.tableModel
        delegate: root.tableDelegate
        selectionModel: root.tableSelectionModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: TovrekScrollbar {}
        ScrollBar.horizontal: TovrekScrollbar {}
    }

    Text {
        anchors.centerIn: table
        visible: table.rows === 0 && root.tableStateText !== ""
        text: root.tableStateText
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_14) * root.scaleY
    }
}
