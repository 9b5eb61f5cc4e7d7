import QtQml.Models

// Stand-in for the parts-finder range list (an empty library).
ListModel {
    property int rangeIndex: -1
    function refreshRangeView(isSearchActivate) {}
    function setRangeIndex(index, isSearchActivated) {}
}
