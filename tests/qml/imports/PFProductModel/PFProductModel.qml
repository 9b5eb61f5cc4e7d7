import QtQml.Models

// Stand-in for the parts-finder product list (an empty library).
ListModel {
    property int productIndex: -1
    function refreshProductView(isSearchActivate) {}
    function setRangeIndex(index, calledFromRefresh, isSearchActivated) {}
    function setProductIndex(index, isSearchActivated) {}
}
