import QtQml
import StandInLog 1.0

// Stand-in for the fixture selection table ("RDM_ConfigureObj.selectTableModel") as
// far as the GDTF page goes: a library of one range whose fixture has one wheel of
// colour slots. The lists follow the choices the page makes; the search text in force
// is kept in StandInLog's answers, as a stand-in offers only real members.
QtObject {
    id: table
    property var fixtureList: []
    property var seriesList: []
    property var versionList: []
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
}
