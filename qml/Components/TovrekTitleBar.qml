import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// Title bar of the frameless main window: logo and title, the build version in
// the centre, and minimise, maximise/restore and close at the right.
Rectangle {
    id: bar
    property var globalConfig: null
    property var targetWindow: Window.window
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0
    readonly property bool isMaximized: targetWindow !== null && targetWindow.visibility === Window.Maximized
    readonly property string maximizeToolTip: isMaximized ? PR.const_TITLE_RESTORE : PR.const_TITLE_MAXIMIZE

    function toggleMaximized() {
        if (!targetWindow)
            return
        if (isMaximized)
            targetWindow.showNormal()
        else
            targetWindow.showMaximized()
    }

    implicitHeight: titleText.implicitHeight + 14
    color: ThemeHandler.menuBarPallet_color

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: function(mouse) {
            if (mouse.button === Qt.LeftButton && bar.targetWindow)
                bar.targetWindow.startSystemMove()
        }
        onDoubleClicked: function(mouse) { if (mouse.button === Qt.LeftButton) bar.toggleMaximized() }
        onClicked: function(mouse) {
            if (mouse.button === Qt.RightButton)
                systemMenu.popup()
        }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8 * bar.scaleX
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8 * bar.scaleX
        TovrekImage {
            source: PR.const_IMG_TITLE_LOGO
            width: 22 * bar.scaleX
            height: 22 * bar.scaleY
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: titleText
            text: bar.targetWindow ? bar.targetWindow.title : PR.const_APP_NAME
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_13) * bar.scaleY
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        anchors.centerIn: parent
        text: PR.const_VERSION_CAPS_TEXT + PR.const_Version
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12) * bar.scaleY
    }

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Repeater {
            model: [
                { name: "minimize", tip: PR.const_TITLE_MINIMIZE },
                { name: "maximize", tip: "" },
                { name: "close", tip: PR.const_TITLE_CLOSE }
            ]
            delegate: Rectangle {
                id: button
                required property var modelData
                objectName: "titleButton_" + modelData.name
                readonly property string toolTipText: modelData.name === "maximize" ? bar.maximizeToolTip : modelData.tip
                width: PR.const_TITLE_BUTTON_WIDTH * bar.scaleX
                height: bar.height
                color: !hover.containsMouse ? "transparent"
                                            : (modelData.name === "close" ? PR.const_RED : ThemeHandler.menuIconsPalletSelected_color)
                TovrekImage {
                    anchors.centerIn: parent
                    width: 12 * bar.scaleX
                    height: 12 * bar.scaleY
                    source: button.modelData.name === "minimize" ? ThemeHandler.windowMinimizeButton
                          : button.modelData.name === "close" ? ThemeHandler.windowCloseButton
                          : bar.isMaximized ? ThemeHandler.windowRestoreButton : ThemeHandler.windowMaximizeButton
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        if (!bar.targetWindow)
                            return
                        if (button.modelData.name === "minimize")
                            bar.targetWindow.showMinimized()
                        else if (button.modelData.name === "maximize")
                            bar.toggleMaximized()
                        else
                            bar.targetWindow.close()
                    }
                }
                ToolTip.visible: hover.containsMouse
                ToolTip.text: toolTipText
                ToolTip.delay: 500
            }
        }
    }

    Menu {
        id: systemMenu
        objectName: "titleBarMenu"
        modal: true
        width: PR.const_TITLE_MENU_WIDTH * bar.scaleX
        MenuItem { text: PR.const_TITLE_RESTORE; enabled: bar.isMaximized; onTriggered: bar.targetWindow.showNormal() }
        MenuItem { text: PR.const_TITLE_MINIMIZE; onTriggered: bar.targetWindow.showMinimized() }
        MenuItem { text: PR.const_TITLE_MAXIMIZE; enabled: !bar.isMaximized; onTriggered: bar.targetWindow.showMaximized() }
        MenuSeparator {}
        MenuItem { text: PR.const_TITLE_CLOSE; onTriggered: bar.targetWindow.close() }
    }
}
