import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// Updates the Orbanis Cable's own firmware with one of the images shipped in the
// program's "DFU" folder. Reaches the application through the frame's shared state
// (its "DfuModel" and "Controller" objects) or, without one, through those context
// properties directly.
TovrekPopup {
    id: root
    objectName: "orbanisCablePopup"

    // The frame's shared state; optional (the popup also follows the controller).
    property var globalConfig: null
    property var dfuModel: globalConfig && globalConfig.ctxDfuModel ? globalConfig.ctxDfuModel
                                                                    : (typeof DfuModel !== "undefined" ? DfuModel : null)
    property var controller: globalConfig && globalConfig.ctxController ? globalConfig.ctxController
                                                                        : (typeof Controller !== "undefined" ? Controller : null)

    // The DFU state as last reported by the controller, for when no frame state is given.
    property bool dfuReported: false
    readonly property bool cableInDfuMode: globalConfig ? globalConfig.dfuConnectionStatus === true : dfuReported
    property bool updating: false
    property bool succeeded: false
    property real progressValue: 0
    property string statusText: ""
    property string resultText: ""

    readonly property string completedText: "Orbanis Cable firmware updated successfully. Please disconnect and reconnect the cable."

    modal: true
    focus: true
    width: 520
    height: 440
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    // An update must not be left half-way by a stray click or key.
    closePolicy: updating ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    // its content, the title first, clear of the box's edges
    padding: 16

    function setFrameProgress(visible, value, text) {
        if (!globalConfig)
            return
        globalConfig.mcc_ProgressVisible = visible
        globalConfig.mcc_MinProgress = 0
        globalConfig.mcc_MaxProgress = 100
        globalConfig.mcc_ValProgress = value
        globalConfig.mcc_PerProgress = text
    }

    function startUpdate() {
        if (!cableInDfuMode || updating || !dfuModel || !controller || dfuModel.dfuIndex < 0)
            return
        updating = true
        succeeded = false
        resultText = ""
        progressValue = 0
        statusText = "Updating Firmware to Version " + dfuModel.getCurrentVersion()
        setFrameProgress(true, 0, "0")
        // No presence probe may run beside the programmer tool.
        controller.holdDFUThread(true)
        dfuModel.updateDFUFirmware()
    }

    function finishUpdate(ok, text) {
        if (!updating)
            return
        updating = false
        succeeded = ok
        resultText = text
        setFrameProgress(false, ok ? 100 : progressValue, "")
        if (controller)
            controller.holdDFUThread(false)
    }

    Connections {
        target: root.controller
        function onDfuStatus(status) {
            if (status === 10)
                root.dfuReported = true
            else if (status === 9)
                root.dfuReported = false
        }
    }

    Connections {
        target: root.dfuModel
        function onDfuProgress(msg, percentage) {
            if (!root.updating)
                return
            root.progressValue = Number(percentage)
            root.statusText = "Updating Firmware to Version " + root.dfuModel.getCurrentVersion()
            root.setFrameProgress(true, root.progressValue, percentage)
        }
        function onUpdateCompleted() {
            root.finishUpdate(true, root.completedText)
        }
        function onDfuError(error) {
            root.finishUpdate(false, error)
        }
    }

    // The content is built as a property of its own and then made the contentItem:
    // ids inside an object given to the deferred contentItem directly would force
    // it to be built immediately.
    contentItem: body
    readonly property Item body: ColumnLayout {
        spacing: 12

        Label {
            text: "Update Orbanis Cable Firmware"
            font.bold: true
            font.pixelSize: 18
        }

        Label {
            objectName: "cableStateText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.cableInDfuMode ? "Orbanis Cable in DFU mode: ready for update"
                                      : "Start the Orbanis Cable in DFU mode to update its firmware"
        }

        ListView {
            id: imageList
            objectName: "dfuImageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // an empty list gives its place to the text that says why
            visible: count > 0
            model: root.dfuModel
            currentIndex: root.dfuModel ? root.dfuModel.dfuIndex : -1
            enabled: !root.updating
            delegate: ItemDelegate {
                width: ListView.view.width
                text: "Version " + dfuName
                highlighted: index === root.dfuModel.dfuIndex
                onClicked: root.dfuModel.changedDfuIndex(index)
            }
        }

        // The images come with the program; without one there is nothing to choose.
        Label {
            objectName: "noImagesText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            visible: imageList.count === 0
            text: PR.const_CABLE_NO_FIRMWARE
        }

        ProgressBar {
            objectName: "updateProgress"
            Layout.fillWidth: true
            visible: root.updating
            from: 0
            to: 100
            value: root.progressValue
        }

        Label {
            objectName: "statusText"
            Layout.fillWidth: true
            visible: root.updating
            text: root.statusText + "  " + Math.round(root.progressValue) + " %"
        }

        Label {
            objectName: "resultText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text.length > 0
            color: root.succeeded ? "#2e7d32" : "#c62828"
            text: root.resultText
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "updateButton"
                text: "Update"
                enabled: root.cableInDfuMode && !root.updating && imageList.count > 0
                onClicked: root.startUpdate()
            }
            Button {
                objectName: "closeButton"
                text: "Close"
                enabled: !root.updating
                onClicked: root.close()
            }
        }
    }
}
