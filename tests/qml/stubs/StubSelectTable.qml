import QtQml
import StandInLog 1.0

// Stand-in for the fixture selection table ("RDM_ConfigureObj.selectTableModel") as
// far as the GDTF page goes: a library of one range whose fixture has one wheel of
// colour slots. The lists follow the choices the page makes; the search text in force
// is kept in StandInLog's answers, as a stand-in offers only real members.
// The stand-alone page's part (show list, editor count, buttons, job messages) is at
// the end.
QtObject {
    id: table
    property var fixtureList: []
    property var seriesList: []
    property var versionList: []
    property var refusedGdtfFiles: []
    property var partlyReadGdtfFiles: []
    property int fixtureIndex: 0
    property int seriesIndex: 0
    property int versionIndex: 0
    property string selectedRange: ""
    property string selectedFixture: ""
    property string selectedFileVersion: ""
    property string selectedTopImage: ""
    property string selectedBotImage: ""
    property string selectedDevModel: ""
    property var wheelsName: []
    property var dmxTableModel: null
    property int gdtfFilesCount: 0
    signal gdtfDownloadSts(string sts)

    function setCurrentIndex(r, s, m) {
        StandInLog.record("selectTableModel.setCurrentIndex", [r, s, m])
        var library = { "Beam": { "Beam Spot": ["1", "2"], "Beam Wash": ["3"] } }
        var searchText = StandInLog.answer("selectTableModel.search", "")
        var ranges = Object.keys(library).filter(function(range) {
            return Object.keys(library[range]).some(function(name) {
                return name.toLowerCase().indexOf(searchText.toLowerCase()) >= 0
            })
        })
        fixtureList = ranges
        fixtureIndex = r
        seriesIndex = s
        versionIndex = m
        selectedRange = ranges[r] || ""
        var names = selectedRange === "" ? [] : Object.keys(library[selectedRange]).filter(function(name) {
            return name.toLowerCase().indexOf(searchText.toLowerCase()) >= 0
        })
        seriesList = names
        selectedFixture = names[s] || ""
        versionList = selectedFixture === "" ? [] : library[selectedRange][selectedFixture]
        selectedFileVersion = versionList[m] || ""
        selectedDevModel = selectedFixture === "" ? "" : "0x00A3"
        wheelsName = selectedFixture === "" ? [] : ["Colour"]
    }
    function performSearchFilterOperation(text) {
        StandInLog.record("selectTableModel.performSearchFilterOperation", text)
        StandInLog.setAnswer("selectTableModel.search", text)
        setCurrentIndex(0, 0, 0)
    }
    function exportGDTF(destinationPath) { StandInLog.record("selectTableModel.exportGDTF", destinationPath) }
    function wheelSlotsName(index) { return index === 0 && selectedFixture !== "" ? ["White", "Red"] : [] }
    function wheelSlotsImage(index) { return index === 0 && selectedFixture !== "" ? ["", ""] : [] }
    function wheelSlotsColor(index) { return index === 0 && selectedFixture !== "" ? ["#ffffff", "#ff0000"] : [] }

    // ---------------------------------------------------------------- stand-alone page
    property int selectionCount: 0
    property bool isCreateAvailable: false
    property bool isEditAvailable: false
    property int dicoveredFixtureCount: 0
    property var connectionList: []
    property var manufacturerList: []
    property var modelList: []
    property var labelList: []
    property bool isConnectionSelectedAll: false
    property bool isManufacturerSelectedAll: false
    property bool isModelSelectedAll: false
    property bool isLabelSelectedAll: false
    // shows: names, marks and count follow selectShow as the real table's rule does
    property var getLists: []
    property var selectedShow: []
    property int selectionShowCount: 0
    property string getSelectedShow: ""
    property string selectedShowFile: ""
    signal selectionRemoved()
    signal emitSceneFetchMessage(string str, int perc)
    signal emitSceneDeleteMessage(string str, int perc)
    signal emitSceneDeleted(int row)
    signal emitCreateEditFailedMessage(string str)
    signal emitClearFailedMessage()
    signal emitSceneFetchHeadMessage(string str)

    function selectShow(isCntl, isShift, row) {
        StandInLog.record("selectTableModel.selectShow", [isCntl, isShift, row])
        if (row < 0 || row >= getLists.length)
            return false
        var marks = selectedShow.slice()
        var count = selectionShowCount
        if (!isCntl && !isShift) {
            for (var i = 0; i < marks.length; ++i)
                marks[i] = false
            count = 0
        }
        var result
        var lastClicked = StandInLog.answer("selectTableModel.lastClickedShow", -1)
        if ((!marks[row] && row !== lastClicked) || isShift) {
            marks[row] = true
            count += 1
            result = true
        } else {
            marks[row] = false
            count = Math.max(0, count - 1)
            result = false
        }
        selectedShow = marks
        selectionShowCount = count
        getSelectedShow = count === 1 ? getLists[marks.indexOf(true)] : ""
        selectedShowFile = count === 1 ? getLists[marks.indexOf(true)] + ".StandAloneShow" : ""
        StandInLog.setAnswer("selectTableModel.lastClickedShow", result ? row : -1)
        return result
    }
    function deselectAllShow() {
        StandInLog.record("selectTableModel.deselectAllShow", true)
        selectedShow = getLists.map(function () { return false })
        selectionShowCount = 0
    }
    // answers "selectTableModel.deleteSelectedShow" (a list of results, one per call), else 1 for a marked row
    function deleteSelectedShow(row) {
        StandInLog.record("selectTableModel.deleteSelectedShow", row)
        var scripted = StandInLog.answer("selectTableModel.deleteSelectedShow", null)
        var result = scripted ? scripted[StandInLog.count("selectTableModel.deleteSelectedShow") - 1] : undefined
        if (result === undefined)
            result = selectedShow[row] === true ? 1 : 2
        if (result === 1) {
            var names = getLists.slice()
            var marks = selectedShow.slice()
            names.splice(row, 1)
            marks.splice(row, 1)
            getLists = names
            selectedShow = marks
            selectionShowCount = Math.max(0, selectionShowCount - 1)
        }
        return result
    }
    // answers "selectTableModel.deleteSelectedShows" (the names not deleted), else every marked show goes
    function deleteSelectedShows() {
        StandInLog.record("selectTableModel.deleteSelectedShows", true)
        var failed = StandInLog.answer("selectTableModel.deleteSelectedShows", [])
        var names = []
        var marks = []
        for (var i = 0; i < getLists.length; ++i) {
            if (selectedShow[i] === true && failed.indexOf(getLists[i]) < 0)
                continue
            names.push(getLists[i])
            marks.push(selectedShow[i] === true)
        }
        getLists = names
        selectedShow = marks
        selectionShowCount = marks.filter(function (m) { return m }).length
        return failed
    }
    function importSelectedShow(importFiles, overwrite) {
        StandInLog.record("selectTableModel.importSelectedShow", [importFiles, overwrite])
        return StandInLog.answer("selectTableModel.importSelectedShow", [1])[StandInLog.count("selectTableModel.importSelectedShow") - 1]
    }
    function exportSelectedShow(importFilePath, overwrite) {
        StandInLog.record("selectTableModel.exportSelectedShow", [importFilePath, overwrite])
        return StandInLog.answer("selectTableModel.exportSelectedShow", [1])[StandInLog.count("selectTableModel.exportSelectedShow") - 1]
    }
    function getPrevIgnoreList() { return StandInLog.answer("selectTableModel.getPrevIgnoreList", []) }
    function getFailedImports() { return StandInLog.answer("selectTableModel.getFailedImports", []) }
    function getKeptExports() { return StandInLog.answer("selectTableModel.getKeptExports", []) }
    function getFailedExports() { return StandInLog.answer("selectTableModel.getFailedExports", []) }
    function checkForShowListAndUpdate() { StandInLog.record("selectTableModel.checkForShowListAndUpdate", true) }
    function loadShowClicked() { StandInLog.record("selectTableModel.loadShowClicked", true) }
    function createLookClicked() { StandInLog.record("selectTableModel.createLookClicked", true) }
    function editLookClicked() { StandInLog.record("selectTableModel.editLookClicked", true) }
    function loadShowTableRefresh() { StandInLog.record("selectTableModel.loadShowTableRefresh", true) }
    function eraseFixture(row) { StandInLog.record("selectTableModel.eraseFixture", row) }
    function clearSelectedCells() { StandInLog.record("selectTableModel.clearSelectedCells", true) }
    function highlightFixture(isSelectAll, value) { StandInLog.record("selectTableModel.highlightFixture", [isSelectAll, value]) }
    function pageShown(shown) { StandInLog.record("selectTableModel.pageShown", shown) }
    function uncheckCombo(row, column, variantData) { StandInLog.record("selectTableModel.uncheckCombo", [row, column, variantData]) }
    function valueChanged(row, column, variantData) { StandInLog.record("selectTableModel.valueChanged", [row, column, variantData]) }
    function appendCreateTableFixture(row) { StandInLog.record("selectTableModel.appendCreateTableFixture", row) }
    function removeCreateTableFixture(row, isDisconnected) { StandInLog.record("selectTableModel.removeCreateTableFixture", row) }
    function index(row, column) { return [row, column] }
    function setData(index, value, role) { StandInLog.record("selectTableModel.setData", [index, value, role]); return true }
    function getColumnWidth(column) { return 120 }
    function setColumnWidth(column, width) { StandInLog.record("selectTableModel.setColumnWidth", [column, width]) }
    function getCurrentModeTypeIndex(row) { return 0 }
    function checkSelection(grpType, str) { return false }
    function resetPPLResend() { StandInLog.record("selectTableModel.resetPPLResend", true) }
}
