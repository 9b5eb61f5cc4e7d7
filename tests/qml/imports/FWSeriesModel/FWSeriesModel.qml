import QtQml.Models

// Stand-in for the firmware product-range list (an empty library).
ListModel {
    property int seriesIndex: -1
    property string seriesName: ""
    function setSeriesIndex(index, isSearchActivate) {}
    function refreshSeriesView(isSearchActivate) {}
}
