import QtQml.Models

// Stand-in for the parts-finder component list (an empty library).
ListModel {
    property int rangeIndex: -1
    property int productIndex: -1
    property int componentIndex: -1
    property string rangeName: ""
    property string productName: ""
    property string componentName: ""
    property int fileSource: 4
    property string devModelID: ""
    property string filePath: ""
    property string fileName: ""
    property string payloadType: ""
    function updateList() {}
    function refreshComponentView(isSearchActivate) {}
    function updateFileSource(range, product, component, src) {}
    function setRangeIndex(index, isSearchActive) {}
    function setProductIndex(index, calledFromRefresh, isSearchActive) {}
    function setComponentIndex(index, isSearchActive) {}
    function clearAllData() {}
}
