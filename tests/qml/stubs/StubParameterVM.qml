import QtQml
import StandInLog 1.0

// Stand-in for the RDM page's view model ("RDM_ParameterVM"). The page test hands it
// a stand-in table, proxy and selection model; the selected filter values are the
// answer "RDM_ParameterVM.checkSelection" (a list of "group:value" texts).
QtObject {
    property int artNetDeviceDiscoveredCount: 0
    property int orbanisCableDeviceDiscoveredCount: 0
    property var parametersTableModel: null
    property var parameterTableSortFilterProxyModel: null
    property var parametersTableSelectionModel: null
    property var connectionList: []
    property var manufacturerList: []
    property var modelList: []
    property var labelList: []
    property bool isConnectionSelectedAll: false
    property bool isManufacturerSelectedAll: false
    property bool isModelSelectedAll: false
    property bool isLabelSelectedAll: false
    property int discoveredFixtureCount: 0
    function checkSelection(grpType, str) {
        return StandInLog.answer("RDM_ParameterVM.checkSelection", []).indexOf(grpType + ":" + str) >= 0
    }
    function tabModified(tab) { StandInLog.record("RDM_ParameterVM.tabModified", tab) }
    function highlightFixture(isSelectAll, value) {
        StandInLog.record("RDM_ParameterVM.highlightFixture", [isSelectAll, value])
    }
    function pageShown(shown) { StandInLog.record("RDM_ParameterVM.pageShown", shown) }
}
