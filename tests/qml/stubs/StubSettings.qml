import QtQml

// Stand-in for the connection settings ("Settings").
QtObject {
    property bool isUSB: true
    property bool isDFU: false
    property bool isEth: false
    // the connection settings the popup shows and edits
    property var getInterfacesList: ["(None)", "eth0"]
    property int currentInterface: 1
    property string currentInterfaceName: "eth0"
    property int currentIpAssignment: 1
    property bool isManualIpAssignmentSelectedByUser: false
    property string currentIP: "2.0.0.10"
    property string currentSUB: "255.0.0.0"
    property string userUpdatedIP: ""
    property string userUpdatedSub: ""
    property var connectionCalls: []
    property var usbCalls: []
    property var dfuCalls: []
    function set_USBSTS(sts) { var c = usbCalls.slice(); c.push(sts); usbCalls = c; isUSB = sts }
    function set_DFUSTS(sts) { var c = dfuCalls.slice(); c.push(sts); dfuCalls = c; isDFU = sts }
    function set_EthSTS(sts) { isEth = sts }
    function recordConnection(what) { var c = connectionCalls.slice(); c.push(what); connectionCalls = c }
    function set_CurrentInterface(i) { recordConnection("set_CurrentInterface " + i) }
    function handleIpAssignmentChange(i) { recordConnection("handleIpAssignmentChange " + i) }
    function updateIpAndSubnet() { recordConnection("updateIpAndSubnet " + userUpdatedIP + " " + userUpdatedSub) }
}
