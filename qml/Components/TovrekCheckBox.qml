import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared check box: its box and its text in the theme's colours, so that a
// label stays readable on the dark and on the light background alike.
CheckBox {
    id: box
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    font.family: PR.const_FONT_FAMILY
    font.pixelSize: Number(PR.const_FONT_SIZE_13) * scaleY
    opacity: enabled ? 1.0 : 0.5

    indicator: Rectangle {
        implicitWidth: 16 * box.scaleY
        implicitHeight: 16 * box.scaleY
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        radius: 2
        color: box.checkState === Qt.Unchecked ? ThemeHandler.chkUnselected_color : ThemeHandler.chkSelected_color
        border.width: 1
        border.color: box.checkState === Qt.Unchecked ? ThemeHandler.chkUnselectedBorder_color
                                                      : ThemeHandler.chkSelectedBorder_color
        // the tick, or a bar for the third state
        Image {
            anchors.fill: parent
            anchors.margins: 2
            visible: box.checkState === Qt.Checked
            source: PR.const_IMG_TICK_WHITE
            sourceSize.width: width
            sourceSize.height: height
        }
        Rectangle {
            anchors.centerIn: parent
            visible: box.checkState === Qt.PartiallyChecked
            width: parent.width * 0.6
            height: 2
            color: ThemeHandler.selectedText_color
        }
    }
    contentItem: Text {
        leftPadding: box.text !== "" ? box.indicator.width + box.spacing : box.indicator.width
        text: box.text
        font: box.font
        color: ThemeHandler.text_color
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
