import QtQuick
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// Chrome of a frame popup: a backdrop that swallows clicks, a centred box with a
// header and a close button. The popup's own items go into the box.
Item {
    id: frame
    property string headerText: ""
    property real boxWidth: 400
    property real boxHeight: 300
    property real scaleX: 1.0
    property real scaleY: 1.0
    default property alias content: body.data
    readonly property alias box: boxRect
    // room kept between the box and the page area's edges
    readonly property real edge: 4 * scaleY

    signal closeRequested()

    anchors.fill: parent
    // the standard controls inside (radio buttons, tabs, labels) in the theme's colours
    palette.window: ThemeHandler.popupPallet_color
    palette.windowText: ThemeHandler.popupText_color
    palette.base: ThemeHandler.pallete_color
    palette.text: ThemeHandler.text_color
    palette.button: ThemeHandler.buttonUnselected_color
    palette.buttonText: ThemeHandler.buttonText_color
    palette.highlight: ThemeHandler.chkSelected_color
    palette.highlightedText: ThemeHandler.selectedText_color

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true; onWheel: function(wheel) { wheel.accepted = true } }
    }
    Rectangle {
        id: boxRect
        anchors.centerIn: parent
        // never larger than the page area (a small screen): header, close button and
        // buttons stay in reach, and the popup's stretching part gives up the room
        width: Math.max(0, Math.min(frame.boxWidth * frame.scaleX, frame.width - 2 * frame.edge))
        height: Math.max(0, Math.min(frame.boxHeight * frame.scaleY, frame.height - 2 * frame.edge))
        color: ThemeHandler.popupPallet_color
        border.width: 1
        border.color: ThemeHandler.popupPalletBorder_color

        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 1
            height: PR.const_POPUP_HEADER_HEIGHT * frame.scaleY
            color: ThemeHandler.popupHeader_color
            TovrekTitleLabel {
                anchors.left: parent.left
                anchors.leftMargin: 12 * frame.scaleX
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                lbl_text: frame.headerText
                lbl_pixelSize: Number(PR.const_FONT_SIZE_15)
            }
            TovrekImage {
                id: closeButton
                objectName: "popupCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 10 * frame.scaleX
                anchors.verticalCenter: parent.verticalCenter
                width: 16 * frame.scaleX
                height: 16 * frame.scaleY
                source: ThemeHandler.close_png
                MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: frame.closeRequested() }
            }
        }
        Item {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12 * frame.scaleX
        }
    }
}
