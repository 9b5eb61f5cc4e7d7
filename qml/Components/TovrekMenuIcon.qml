import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0

// A square picture button of the menu bar with a tool tip; highlighted while
// selected, half transparent while disabled.
Rectangle {
    id: icon
    property url source: ""
    property string toolText: ""
    property bool isSelected: false
    property real size: 32
    readonly property bool hovered: mouse.containsMouse
    property alias imageRotation: picture.rotation

    signal clicked()
    signal entered()

    width: size
    height: size
    radius: 3
    opacity: enabled ? 1.0 : 0.5
    color: (isSelected || (enabled && mouse.containsMouse)) ? ThemeHandler.menuIconsPalletSelected_color
                                                           : ThemeHandler.menuIconsPalletUnselected_color
    TovrekImage {
        id: picture
        anchors.fill: parent
        anchors.margins: 4
        source: icon.source
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (icon.enabled) icon.clicked()
        onEntered: icon.entered()
    }
    ToolTip.visible: mouse.containsMouse && toolText !== ""
    ToolTip.text: toolText
    ToolTip.delay: 400
}
