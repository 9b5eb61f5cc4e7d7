import QtQml

// Stand-in for the RDM page controller ("RDM_ControllerObj").
QtObject {
    property bool isDiscoveryStarted: false
    property string ethernetStatus: ""
    property var pages: []
    property var popups: []
    property var identify: []
    property var linkCalls: []
    property int refreshCount: 0
    function updateCurrentPage(page) { var p = pages.slice(); p.push(page); pages = p }
    function updateCurrentPopup(popup) { var p = popups.slice(); p.push(popup); popups = p }
    function notifyFixtureIdentifyModeChange(flag) { var p = identify.slice(); p.push(flag); identify = p }
    function update_USBConnectionState(isConnected, isUSBCalled) {
        var p = linkCalls.slice(); p.push([isConnected, isUSBCalled]); linkCalls = p
    }
    function onDiscoveryRefresh() { refreshCount++ }
}
