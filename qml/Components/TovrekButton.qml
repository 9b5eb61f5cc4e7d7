import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared push button. A disabled button takes no pointer events.
Rectangle {
    id: button
    property string lbl_text: ""
    property string toolText: lbl_text
    property bool isSelected: false
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0
    readonly property bool hovered: mouse.containsMouse

    signal hoverInMenu()
    signal hoverOutMenu()
    signal clickedList()

    // at least the standard width, wider where the text needs it
    implicitWidth: Math.max(PR.const_BUTTON_WIDTH * scaleX, label.implicitWidth + 2 * PR.const_BUTTON_TEXT_MARGIN * scaleX)
    implicitHeight: PR.const_BUTTON_HEIGHT * scaleY
    radius: PR.const_RADIUS
    color: !enabled ? ThemeHandler.buttonInvalid_color
                    : (isSelected || mouse.pressed || mouse.containsMouse) ? ThemeHandler.buttonSelected_color
                                                                          : ThemeHandler.buttonUnselected_color
    border.width: 1
    border.color: !enabled ? ThemeHandler.buttonInvalidBorder_color
                           : (isSelected || mouse.containsMouse) ? ThemeHandler.buttonSelectedBorder_color
                                                                 : ThemeHandler.buttonUnselectedBorder_color

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        text: button.lbl_text
        color: button.enabled ? ThemeHandler.buttonText_color : ThemeHandler.buttonInvalidText_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12) * button.scaleY
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: button.hoverInMenu()
        onExited: button.hoverOutMenu()
        onClicked: button.clickedList()
    }

    // A tip that only repeats the button's whole text would cover what lies beside it.
    ToolTip.visible: mouse.containsMouse && toolText !== "" && (toolText !== lbl_text || label.truncated)
    ToolTip.text: toolText
    ToolTip.delay: 500
}
