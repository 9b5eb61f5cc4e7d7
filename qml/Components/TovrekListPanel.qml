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
    // Said in place of an empty list, so that an empty library is told apart from a
    // list still to be filled; an empty text shows nothing.
    property string emptyText: ""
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
    Text {
        objectName: "listEmptyText"
        anchors.fill: list
        anchors.margins: 8
        visible: list.count === 0 && panel.emptyText !== ""
        text: panel.emptyText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_14) * panel.scaleY
    }
}
