import QtQuick
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// One row of a list: a label, an optional picture, highlighted when current.
Rectangle {
    id: row
    property string lbl_text: ""
    property bool isCurrentIndex: false
    property url lcl_pic: ""
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    signal clickedList()

    implicitWidth: 200 * scaleX
    implicitHeight: PR.const_LIST_ROW_HEIGHT * scaleY
    color: isCurrentIndex ? ThemeHandler.listviewSelected_color
                          : mouse.containsMouse ? ThemeHandler.selected_color2 : ThemeHandler.listviewUnselected_color
    border.width: 1
    border.color: isCurrentIndex ? ThemeHandler.listviewSelectedBorder_color : ThemeHandler.listviewUnselectedBorder_color

    TovrekImage {
        id: picture
        visible: String(row.lcl_pic) !== ""
        source: row.lcl_pic
        anchors.left: parent.left
        anchors.leftMargin: 6 * row.scaleX
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? parent.height - 8 * row.scaleY : 0
        height: width
    }
    Text {
        anchors.left: picture.right
        anchors.leftMargin: 8 * row.scaleX
        anchors.right: parent.right
        anchors.rightMargin: 6 * row.scaleX
        anchors.verticalCenter: parent.verticalCenter
        text: row.lbl_text
        color: row.isCurrentIndex ? ThemeHandler.selectedText_color : ThemeHandler.unselectedText_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_13) * row.scaleY
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clickedList()
    }
}
