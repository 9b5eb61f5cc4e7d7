import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../Components"

// The connection settings popup: the Art-Net adapter, its IPv4 assignment and
// address, and the state of both links. Reaches the application objects through
// the frame's shared state or their context properties; a harness may hand in
// stand-ins instead.
TovrekPopup {
    id: root

    property var globalConfig: null
    property var settingsObj: globalConfig && globalConfig.ctxSettings ? globalConfig.ctxSettings
                              : (typeof Settings !== "undefined" ? Settings : null)
    property bool adminMode: typeof IsAdminMode !== "undefined" ? IsAdminMode : false
    property var rdmController: globalConfig && globalConfig.ctxRdmController ? globalConfig.ctxRdmController
                                : (typeof RDM_ControllerObj !== "undefined" ? RDM_ControllerObj : null)
    property var parameterVM: globalConfig && globalConfig.ctxRdmParameterVM ? globalConfig.ctxRdmParameterVM
                              : (typeof RDM_ParameterVM !== "undefined" ? RDM_ParameterVM : null)

    // Told to the frame, which pauses the RDM traffic that needs the adapter meanwhile.
    signal connectionSettings_popup_opened()
    signal connectionSettings_popup_closed()
    onOpened: {
        clearOutcome()
        connectionSettings_popup_opened()
    }
    onClosed: connectionSettings_popup_closed()

    readonly property int ipAssignmentDhcp: 0
    readonly property int ipAssignmentManual: 1
    property int graceMs: 5000
    property int dhcpLockMs: 7000

    readonly property string unknownAddress: "x.x.x.x"
    readonly property string artNetHint: qsTr("Most lighting fixtures work with an IPv4 Address in the range 2.x.x.x and an IPv4 Subnet Mask of 255.0.0.0.\nPlease set the Network Adapter on your computer to these settings by selecting IP Assignment Art-Net Default,\nunless you are working in a specifically configured lighting network.")

    function dpX(v) { return globalConfig ? globalConfig.dpX(v) : v }
    function dpY(v) { return globalConfig ? globalConfig.dpY(v) : v }

    readonly property string currentIP: settingsObj ? settingsObj.currentIP : "0.0.0.0"
    readonly property string currentSUB: settingsObj ? settingsObj.currentSUB : "0.0.0.0"
    readonly property bool isEth: settingsObj ? settingsObj.isEth : false
    readonly property bool isUSB: settingsObj ? settingsObj.isUSB : true
    readonly property string ethernetStatus: rdmController && rdmController.ethernetStatus ? rdmController.ethernetStatus : ""
    readonly property int artNetCount: parameterVM ? parameterVM.artNetDeviceDiscoveredCount : 0
    readonly property int cableCount: parameterVM ? parameterVM.orbanisCableDeviceDiscoveredCount : 0
    readonly property bool noAdapter: !settingsObj || settingsObj.currentInterfaceName === "None"
    readonly property bool addressEditable: adminMode && settingsObj !== null
                                            && (settingsObj.currentIpAssignment === ipAssignmentManual
                                                || settingsObj.isManualIpAssignmentSelectedByUser)

    // Connected, outside 2.x.x.x/255.0.0.0 and nothing found: hint after a grace period.
    readonly property bool outsideArtNetRange: isEth && (currentSUB !== "255.0.0.0" || currentIP.split(".")[0] !== "2")
                                               && artNetCount === 0
    property bool graceElapsed: false
    onOutsideArtNetRangeChanged: restartGrace()
    function restartGrace() {
        graceElapsed = false
        if (outsideArtNetRange)
            graceTimer.restart()
        else
            graceTimer.stop()
    }
    Timer { id: graceTimer; interval: root.graceMs; onTriggered: root.graceElapsed = true }

    // 0 disconnected, 1 error, 2 fine
    readonly property int ethState: !isEth ? 0 : (ethernetStatus !== "" || (outsideArtNetRange && graceElapsed)) ? 1 : 2
    readonly property string ethStatusText: !isEth ? qsTr("Please Connect Network cable")
                                          : ethernetStatus !== "" ? qsTr("Network Adapter occupied by other application")
                                          : (outsideArtNetRange && graceElapsed) ? artNetHint
                                          : qsTr("Ethernet Cable OK")

    readonly property string usbVersion: globalConfig && globalConfig.usbVersion ? globalConfig.usbVersion : ""
    readonly property bool newerCableFirmware: globalConfig ? globalConfig.isLatestDFUAvailable === true : false
    readonly property string cableVersionText: (!isUSB && usbVersion !== "") ? usbVersion : "-"
    readonly property string cableStatusText: isUSB ? qsTr("No Orbanis Cable Connected")
                                            : newerCableFirmware ? qsTr("Orbanis Cable Not Running Latest Firmware")
                                            : qsTr("Orbanis Cable OK")

    // Why the latest change the user asked for was not made; cleared by the next request.
    property string changeError: ""
    // What may still undo the latest change that was made; cleared by the next request.
    property string changeNotice: ""
    function clearOutcome() {
        changeError = ""
        changeNotice = ""
    }

    // Typed address and mask; empty until the user edits a field.
    property string typedIP: ""
    property string typedSub: ""

    function splitAddress(text, i) {
        var parts = text.split(".")
        return parts.length === 4 ? parts[i] : ""
    }
    function joinFields(repeater) {
        var joined = ""
        for (var i = 0; i < 4; ++i)
            joined += (i > 0 ? "." : "") + repeater.itemAt(i).text
        return joined
    }
    function rebindFields(repeater) {
        for (var i = 0; i < 4; ++i)
            repeater.itemAt(i).rebind()
    }
    function resetFields() {
        typedIP = ""
        typedSub = ""
        rebindFields(ipFields)
        rebindFields(subFields)
    }
    function save() {
        clearOutcome()
        settingsObj.userUpdatedIP = typedIP !== "" ? typedIP : currentIP
        settingsObj.userUpdatedSub = typedSub !== "" ? typedSub : currentSUB
        settingsObj.updateIpAndSubnet()
        resetFields()
    }
    // Only a choice made with the pointer changes the adapter. Either way the box
    // shows the adapter in use again: the fields and every change apply to that one.
    function adapterChosen(index, byPointer) {
        if (byPointer && settingsObj) {
            clearOutcome()
            settingsObj.set_CurrentInterface(index)
        }
        adapterRebind.restart()
    }
    function assignmentChosen(index) {
        if (!settingsObj || noAdapter)
            return
        if (index === ipAssignmentDhcp)
            dhcpLock.restart()
        clearOutcome()
        settingsObj.handleIpAssignmentChange(index)
        // The choice only asks for a change: the box goes back to the assignment the
        // adapter has, and shows the new one once a scan reads it back. A refused
        // change would otherwise stay on screen as if the adapter had taken it.
        assignmentRebind.restart()
    }

    Timer { id: dhcpLock; objectName: "dhcpLock"; interval: root.dhcpLockMs }
    Connections {
        target: root.settingsObj
        function onCurrentIPChanged() {
            if (dhcpLock.running && root.settingsObj.currentIP !== root.unknownAddress)
                dhcpLock.stop()
        }
        function onConfigurationFailed(error) {
            root.changeError = error
            // A refused DHCP request brings no address: the box is free again at once.
            dhcpLock.stop()
        }
        function onConfigurationNotice(text) {
            root.changeNotice = text
        }
    }

    width: dpX(492)
    height: dpY(432)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    // Clicks on the backdrop are swallowed; the popup closes by its own button or Escape.
    closePolicy: Popup.CloseOnEscape
    padding: 0

    component OctetField: TextField {
        property string source: ""
        property int part: 0
        text: root.splitAddress(source, part)
        function rebind() { text = Qt.binding(function() { return root.splitAddress(source, part) }) }
        validator: RegularExpressionValidator { regularExpression: /^(|[01]?[0-9]{1,2}|2[0-4][0-9]|25[0-5])$/ }
        horizontalAlignment: TextInput.AlignHCenter
        Layout.preferredWidth: root.dpX(44)
        selectByMouse: true
    }

    // When a combo box's model changes, its shown index goes to 0 and follows the
    // settings again on the next turn of the event loop.
    Timer {
        id: adapterRebind
        interval: 0
        onTriggered: adapterBox.currentIndex = Qt.binding(function() {
            return root.settingsObj ? root.settingsObj.currentInterface : -1 })
    }
    Timer {
        id: assignmentRebind
        interval: 0
        onTriggered: assignmentBox.currentIndex = Qt.binding(function() {
            return root.noAdapter ? 0 : root.settingsObj.currentIpAssignment })
    }

    // The content is built as a property of its own and then made the contentItem:
    // ids inside an object given to the deferred contentItem directly would force
    // it to be built immediately.
    contentItem: body
    readonly property Item body: ColumnLayout {
        spacing: root.dpY(8)

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: root.dpX(12)
            Label { objectName: "header"; text: qsTr("CONNECTION SETTINGS"); font.bold: true; Layout.fillWidth: true }
            ToolButton { objectName: "closeButton"; text: "\u2715"; onClicked: root.close() }
        }

        TabBar {
            id: tabs
            objectName: "tabs"
            Layout.leftMargin: root.dpX(12)
            // each tab as wide as its text
            TovrekTabButton { text: qsTr("Network"); width: implicitWidth }
            TovrekTabButton { text: qsTr("Orbanis Cable"); width: implicitWidth }
        }

        StackLayout {
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: root.dpX(12)

            GridLayout {
                columns: 2
                columnSpacing: root.dpX(10)
                rowSpacing: root.dpY(6)

                Label { text: qsTr("Network Adapter:") }
                ComboBox {
                    id: adapterBox
                    objectName: "adapterBox"
                    Layout.fillWidth: true
                    property bool byPointer: false
                    model: root.settingsObj ? root.settingsObj.getInterfacesList : []
                    currentIndex: root.settingsObj ? root.settingsObj.currentInterface : -1
                    onModelChanged: {
                        currentIndex = 0
                        adapterRebind.restart()
                    }
                    onPressedChanged: if (pressed) byPointer = true
                    onActivated: function(index) {
                        root.adapterChosen(index, byPointer)
                        byPointer = false
                    }
                }

                Label { text: qsTr("IP Assignment:") }
                ComboBox {
                    id: assignmentBox
                    objectName: "assignmentBox"
                    Layout.fillWidth: true
                    model: root.noAdapter ? [qsTr("None")]
                                          : [qsTr("Automatic (DHCP)"), qsTr("Manual"), qsTr("Art-Net Default")]
                    currentIndex: root.noAdapter ? 0 : root.settingsObj.currentIpAssignment
                    enabled: root.adminMode && !dhcpLock.running
                    onModelChanged: {
                        currentIndex = 0
                        assignmentRebind.restart()
                    }
                    onActivated: function(index) { root.assignmentChosen(index) }
                }

                Label { text: qsTr("IP Address :") }
                RowLayout {
                    objectName: "ipRow"
                    enabled: root.addressEditable
                    Repeater {
                        id: ipFields
                        model: 4
                        OctetField {
                            objectName: "ip" + index
                            source: root.currentIP
                            part: index
                            onTextEdited: root.typedIP = root.joinFields(ipFields)
                        }
                    }
                }

                Label { text: qsTr("Subnet Mask :") }
                RowLayout {
                    objectName: "subRow"
                    enabled: root.addressEditable
                    Repeater {
                        id: subFields
                        model: 4
                        OctetField {
                            objectName: "sub" + index
                            source: root.currentSUB
                            part: index
                            onTextEdited: root.typedSub = root.joinFields(subFields)
                        }
                    }
                }

                Label {
                    objectName: "adminNote"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    visible: !root.adminMode
                    wrapMode: Text.WordWrap
                    text: qsTr("IP Assignment, IP Address and Subnet Mask cannot be changed if Orbanis Desktop is not running in Admin mode.\n")
                          + qsTr("Please change settings via the system's Network Settings, or run Orbanis Desktop in admin mode to make changes.")
                }

                Label {
                    objectName: "changeError"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.WordWrap
                    color: "#d73a49"
                    text: root.changeError !== "" ? qsTr("Not changed: ") + root.changeError : ""
                }

                Label {
                    objectName: "changeNotice"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.WordWrap
                    color: "#d29922"
                    text: root.changeNotice
                }

                Label { text: qsTr("Connection Status") }
                Rectangle {
                    objectName: "ethIndicator"
                    property int ethState: root.ethState
                    implicitWidth: root.dpX(18)
                    implicitHeight: root.dpY(18)
                    radius: width / 2
                    color: ethState === 2 ? "#3fb950" : ethState === 1 ? "#d29922" : "#8b949e"
                    ToolTip.text: root.ethStatusText
                    ToolTip.visible: ethHover.hovered
                    HoverHandler { id: ethHover }
                }

                Label { text: qsTr("Discovered Devices") }
                Label { objectName: "artNetCount"; text: root.artNetCount }

                Button {
                    objectName: "saveButton"
                    Layout.columnSpan: 2
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("SAVE")
                    enabled: root.addressEditable
                    onClicked: root.save()
                }
            }

            GridLayout {
                columns: 2
                columnSpacing: root.dpX(10)
                rowSpacing: root.dpY(6)
                Label { text: qsTr("Firmware Version:") }
                Label { objectName: "cableVersion"; text: root.cableVersionText }
                Label { text: qsTr("Connection Status") }
                Label { objectName: "cableStatus"; text: root.cableStatusText }
                Label { text: qsTr("Discovered Devices") }
                Label { objectName: "cableCount"; text: root.cableCount }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
