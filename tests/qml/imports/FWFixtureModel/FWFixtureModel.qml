import QtQml.Models

// Stand-in for the firmware product list (an empty library).
ListModel {
    property int fixtureIndex: -1
    property string fixtureName: ""
    property int bootMode: 0
    property string manufacturer: ""
    function setSeriesIndex(index, calledFromRefresh, isSearchActivate) {}
    function setFixtureIndex(index, isSearchActivate) {}
    function refreshFixtureView(isSearchActivate) {}
}
