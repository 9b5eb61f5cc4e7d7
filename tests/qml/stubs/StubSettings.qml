import QtQml

// Stand-in for the connection settings ("Settings").
QtObject {
    property bool isUSB: true
    property bool isDFU: false
    property bool isEth: false
    property var usbCalls: []
    property var dfuCalls: []
    function set_USBSTS(sts) { var c = usbCalls.slice(); c.push(sts); usbCalls = c; isUSB = sts }
    function set_DFUSTS(sts) { var c = dfuCalls.slice(); c.push(sts); dfuCalls = c; isDFU = sts }
    function set_EthSTS(sts) { isEth = sts }
}
