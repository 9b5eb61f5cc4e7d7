import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// A titled panel holding one list.
Rectangle {
    id: panel
    property string headerText: ""
    property alias model: list.model
    property alias delegate: list.delegate
    property alias currentIndex: list.currentIndex
    property alias listView: list
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    color: ThemeHandler.pallete_color
    border.width: 1
    border.color: ThemeHandler.palleteBorder_color

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: PR.const_POPUP_HEADER_HEIGHT * panel.scaleY
        color: ThemeHandler.sidePalletHeader_color
        border.width: 1
        border.color: ThemeHandler.sidePalletHeaderBorder_color
        TovrekTitleLabel {
            anchors.fill: parent
            anchors.leftMargin: 10
            lbl_text: panel.headerText
            lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
        }
    }
    ListView {
        id: list
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: TovrekScrollbar {}
    }
}
