import QtQuick
import QtQuick.Controls
import QtTest
import StandInLog 1.0
import "../../qml/stubs"
import "../../../qml/Views/Popups"

// The connection settings popup against the stand-ins for the application objects.
Item {
    id: top
    width: 800
    height: 600

    StubSettings { id: fakeSettings }
    StubRdmController { id: fakeController }
    StubParameterVM { id: fakeVM }
    // the shared configuration's members the popup reads
    QtObject {
        id: fakeConfig
        property string usbVersion: ""
        property bool isLatestDFUAvailable: false
        function dpX(v) { return v * 1.5 }
        function dpY(v) { return v * 2 }
    }

    TovrekConnectionSettingsPopup {
        id: popup
        globalConfig: fakeConfig
        settingsObj: fakeSettings
        rdmController: fakeController
        parameterVM: fakeVM
        adminMode: true
        graceMs: 150
        dhcpLockMs: 60000
    }

    TestCase {
        name: "ConnectionSettingsPopup"
        when: windowShown

        function find(name) {
            var item = findChild(popup.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function init() {
            fakeSettings.getInterfacesList = ["(None)", "eth0"]
            fakeSettings.currentInterface = 1
            fakeSettings.currentIpAssignment = 1
            fakeSettings.currentInterfaceName = "eth0"
            fakeSettings.currentIP = "10.0.0.5"
            fakeSettings.currentSUB = "255.255.255.0"
            fakeSettings.isManualIpAssignmentSelectedByUser = false
            fakeSettings.isEth = true
            fakeSettings.isUSB = false
            StandInLog.reset()
            fakeController.ethernetStatus = ""
            fakeVM.artNetDeviceDiscoveredCount = 0
            fakeVM.orbanisCableDeviceDiscoveredCount = 0
            fakeConfig.usbVersion = ""
            fakeConfig.isLatestDFUAvailable = false
            popup.adminMode = true
            popup.resetFields()
            popup.open()
            tryCompare(popup, "opened", true)
        }
        function cleanup() {
            popup.close()
            tryCompare(popup, "visible", false)
        }

        function test_frame() {
            compare(find("header").text, "CONNECTION SETTINGS")
            compare(popup.width, 492 * 1.5)
            compare(popup.height, 432 * 2)
            compare(popup.closePolicy, Popup.CloseOnEscape)
            verify(popup.modal)
        }

        function test_assignmentModel() {
            var box = find("assignmentBox")
            compare(box.count, 3)
            compare(box.currentIndex, 1)
            fakeSettings.currentInterfaceName = "None"
            compare(box.count, 1)
            compare(box.currentText, "None")
            popup.assignmentChosen(0)
            compare(StandInLog.of("Settings").length, 0)
            fakeSettings.currentInterfaceName = "eth0"
            fakeSettings.currentIpAssignment = 2
            tryCompare(box, "currentIndex", 2)
        }

        function test_editableOnlyAsAdmin_data() {
            return [
                { tag: "manual, admin", admin: true, assignment: 1, manualByUser: false, editable: true },
                { tag: "manual, no admin", admin: false, assignment: 1, manualByUser: false, editable: false },
                { tag: "dhcp", admin: true, assignment: 0, manualByUser: false, editable: false },
                { tag: "art-net, manual chosen", admin: true, assignment: 2, manualByUser: true, editable: true },
                { tag: "art-net", admin: true, assignment: 2, manualByUser: false, editable: false },
            ]
        }
        function test_editableOnlyAsAdmin(data) {
            popup.adminMode = data.admin
            fakeSettings.currentIpAssignment = data.assignment
            fakeSettings.isManualIpAssignmentSelectedByUser = data.manualByUser
            compare(find("ipRow").enabled, data.editable)
            compare(find("subRow").enabled, data.editable)
            compare(find("saveButton").enabled, data.editable)
            compare(find("assignmentBox").enabled, data.admin)
            compare(find("adminNote").visible, !data.admin)
        }

        function test_fieldsFollowAddress() {
            compare(find("ip0").text, "10")
            compare(find("ip3").text, "5")
            compare(find("sub2").text, "255")
            fakeSettings.currentIP = "2.60.77.94"
            compare(find("ip1").text, "60")
        }

        function test_saveTypedAddress() {
            var field = find("ip3")
            mouseClick(field)
            field.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9) // 999 is refused by the field
            compare(field.text, "99")
            mouseClick(find("saveButton"))
            compare(StandInLog.of("Settings"), ["updateIpAndSubnet 10.0.0.99 255.255.255.0"])
            compare(field.text, "5") // typed texts cleared, fields follow the address again
            StandInLog.reset()
            mouseClick(find("saveButton"))
            compare(StandInLog.of("Settings"), ["updateIpAndSubnet 10.0.0.5 255.255.255.0"])
        }

        // A change the system refused is told in the popup until the next request.
        function test_refusedChangeIsTold() {
            var told = find("changeError")
            verify(!told.visible)
            fakeSettings.configurationFailed("ip command failed. Exit code: 2, Output: RTNETLINK answers: File exists")
            verify(told.visible)
            compare(told.text, "Not changed: ip command failed. Exit code: 2, Output: RTNETLINK answers: File exists")
            mouseClick(find("saveButton"))
            verify(!told.visible)
            fakeSettings.configurationFailed("Invalid IP address: 10..0.5")
            compare(told.text, "Not changed: Invalid IP address: 10..0.5")
            // A refused DHCP request brings no address: the assignment box is free at once.
            var box = find("assignmentBox")
            popup.assignmentChosen(0)
            verify(!told.visible)
            verify(!box.enabled)
            fakeSettings.configurationFailed("No DHCP client available to enable DHCP on eth0")
            verify(told.visible)
            verify(box.enabled)
            popup.close()
            tryCompare(popup, "visible", false)
            popup.open()
            tryCompare(popup, "opened", true)
            verify(!find("changeError").visible) // an old refusal is not shown as the new state
        }

        // A change that was made but may be undone by a DHCP client left running is told
        // as such, never as a refusal, until the next request.
        function test_noticeIsTold() {
            var notice = find("changeNotice")
            verify(!notice.visible)
            fakeSettings.configurationNotice("The static address is set on eth0, but a client may put its own back.")
            verify(notice.visible)
            compare(notice.text, "The static address is set on eth0, but a client may put its own back.")
            verify(!find("changeError").visible)
            mouseClick(find("saveButton"))
            verify(!notice.visible)
        }

        function test_dhcpLock() {
            var box = find("assignmentBox")
            popup.assignmentChosen(0)
            compare(StandInLog.of("Settings"), ["handleIpAssignmentChange 0"])
            verify(!box.enabled)
            fakeSettings.currentIP = "x.x.x.x"
            verify(!box.enabled)
            fakeSettings.currentIP = "192.168.1.20"
            verify(box.enabled)
            popup.assignmentChosen(2)
            verify(box.enabled)
            compare(StandInLog.of("Settings")[1], "handleIpAssignmentChange 2")
        }

        // The user's choice only asks for a change: the box shows the assignment the
        // adapter has, which is the choice only once a scan reads it back. A refused
        // change (no rights, the tool failed) leaves the box on what the adapter kept.
        function test_assignmentShowsWhatTheAdapterHas() {
            var box = find("assignmentBox")
            compare(box.currentIndex, 1)
            box.forceActiveFocus()
            keyClick(Qt.Key_Down) // "Art-Net Default"
            compare(StandInLog.of("Settings"), ["handleIpAssignmentChange 2"])
            // the adapter is still set manually: nothing was read back
            tryCompare(box, "currentIndex", 1)
            compare(box.currentText, "Manual")

            keyClick(Qt.Key_Down)
            compare(StandInLog.of("Settings")[1], "handleIpAssignmentChange 2")
            fakeSettings.currentIpAssignment = 2 // the next scan reads the change
            tryCompare(box, "currentIndex", 2)
            compare(box.currentText, "Art-Net Default")
        }

        // A keyboard choice of adapter changes nothing, so the box must not show it
        // either: the address fields and every change still apply to the adapter in
        // use, which the box goes back to.
        function test_adapterBoxShowsTheAdapterInUse() {
            fakeSettings.getInterfacesList = ["(None)", "eth0", "eth1"]
            var box = find("adapterBox")
            tryCompare(box, "currentIndex", 1)
            box.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(StandInLog.of("Settings").length, 0)
            tryCompare(box, "currentIndex", 1)
            compare(box.currentText, "eth0")
        }

        function test_adapterChoiceOnlyByPointer() {
            popup.adapterChosen(0, false)
            compare(StandInLog.of("Settings").length, 0)
            popup.adapterChosen(0, true)
            compare(StandInLog.of("Settings"), ["set_CurrentInterface 0"])
        }

        function test_adapterBoxRebindsAfterModelChange() {
            var box = find("adapterBox")
            compare(box.currentIndex, 1)
            fakeSettings.getInterfacesList = ["(None)", "eth0", "eth1"]
            fakeSettings.currentInterface = 2
            tryCompare(box, "currentIndex", 2)
            fakeSettings.currentInterface = 1
            compare(box.currentIndex, 1)
        }

        function test_ethernetStatus() {
            var hint = popup.artNetHint
            // Opening the popup may outlast the short grace on a loaded machine: start it
            // here, where nothing runs between the start and the first look.
            popup.restartGrace()
            compare(popup.ethStatusText, "Ethernet Cable OK")
            tryCompare(popup, "ethStatusText", hint, 10000)
            compare(find("ethIndicator").ethState, 1)
            fakeVM.artNetDeviceDiscoveredCount = 1
            compare(popup.ethStatusText, "Ethernet Cable OK")
            compare(find("artNetCount").text, "1")
            fakeVM.artNetDeviceDiscoveredCount = 0
            compare(popup.ethStatusText, "Ethernet Cable OK") // grace starts again
            fakeSettings.currentIP = "2.60.77.94"
            fakeSettings.currentSUB = "255.0.0.0"
            wait(300)
            compare(popup.ethStatusText, "Ethernet Cable OK")
            fakeController.ethernetStatus = "Address in use"
            compare(popup.ethStatusText, "Network Adapter occupied by other application")
            fakeSettings.isEth = false
            compare(popup.ethStatusText, "Please Connect Network cable")
            compare(find("ethIndicator").ethState, 0)
        }

        function test_cableTab_data() {
            return [
                { tag: "absent", usb: true, version: "105", newer: false, shown: "-", status: "No Orbanis Cable Connected" },
                { tag: "present, no version", usb: false, version: "", newer: false, shown: "-", status: "Orbanis Cable OK" },
                { tag: "present", usb: false, version: "105", newer: false, shown: "105", status: "Orbanis Cable OK" },
                { tag: "newer image", usb: false, version: "105", newer: true, shown: "105",
                  status: "Orbanis Cable Not Running Latest Firmware" },
            ]
        }
        function test_cableTab(data) {
            fakeSettings.isUSB = data.usb
            fakeConfig.usbVersion = data.version
            fakeConfig.isLatestDFUAvailable = data.newer
            fakeVM.orbanisCableDeviceDiscoveredCount = 3
            compare(find("cableVersion").text, data.shown)
            compare(find("cableStatus").text, data.status)
            compare(find("cableCount").text, "3")
        }
    }
}
