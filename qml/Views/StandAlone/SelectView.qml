import QtQuick
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The fixture selection view of the stand-alone page: the selection table, whose
// Select ticks take fixtures into the scene editor's list. It tells the page when it
// is built and when the selection table lost its selection.
Item {
    id: view
    objectName: "standAloneSelectView"
    property var globalConfig: null
    property var page: null
    readonly property var configure: globalConfig ? globalConfig.ctxRdmConfigure : null
    readonly property var selectTable: configure ? (configure.selectTableModel || null) : null
    readonly property var selectProxy: configure ? (configure.stSelectModelSortFilter || null) : null

    Component.onCompleted: { if (page) page.selectChanged() }
    Connections {
        target: view.selectTable
        ignoreUnknownSignals: true
        function onSelectionRemoved() { if (view.page) view.page.selectChanged() }
    }

    TovrekTableView {
        objectName: "standAloneSelectTable"
        anchors.fill: parent
        anchors.margins: 8
        tableModel: view.selectProxy
        tableDelegate: SelectTableDelegate { proxy: view.selectProxy; tableModel: view.selectTable }
        tableStateText: view.selectTable && view.selectTable.dicoveredFixtureCount === 0
                        ? PR.const_SA_NO_FIXTURES : PR.const_SA_NO_MATCH
        columnWidthProvider: function (column) {
            return view.selectTable && view.selectProxy
                    ? view.selectTable.getColumnWidth(view.selectProxy.getSourceModelColumn(column)) : 110
        }
    }
}
