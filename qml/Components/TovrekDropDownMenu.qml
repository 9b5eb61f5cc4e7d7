import QtQuick
import Qt5Compat.GraphicalEffects
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// One drop-down menu of the menu bar. Each entry: { label, pic, enabled,
// shown (default true), separatorBefore, keepOpen, action }.
Item {
    id: menu
    property var entries: []
    property real scaleX: 1.0
    property real scaleY: 1.0

    signal itemChosen(var entry)

    function choose(index) {
        var entry = entries[index]
        if (!entry || !entry.enabled || entry.shown === false)
            return false
        itemChosen(entry)
        return true
    }

    width: PR.const_MENU_WIDTH * scaleX
    height: column.height

    DropShadow {
        anchors.fill: background
        source: background
        verticalOffset: PR.const_MENU_SHADOW_OFFSET
        radius: PR.const_MENU_SHADOW_RADIUS
        samples: 2 * PR.const_MENU_SHADOW_RADIUS + 1
        color: "#80000000"
    }
    Rectangle {
        id: background
        anchors.fill: parent
        color: ThemeHandler.menuPallet_color
        border.width: 1
        border.color: ThemeHandler.menuPalletBorder_color
    }
    Column {
        id: column
        width: parent.width
        Repeater {
            model: menu.entries
            delegate: Column {
                id: entryItem
                required property var modelData
                required property int index
                width: column.width
                visible: modelData.shown !== false
                Rectangle {
                    visible: entryItem.modelData.separatorBefore === true && entryItem.index > 0
                    width: parent.width
                    height: 1
                    color: ThemeHandler.toolSeparator_color
                }
                Rectangle {
                    objectName: "menuItem_" + entryItem.modelData.label
                    width: parent.width
                    height: PR.const_MENU_ITEM_HEIGHT * menu.scaleY
                    opacity: entryItem.modelData.enabled ? 1.0 : 0.5
                    color: itemMouse.containsMouse && entryItem.modelData.enabled ? ThemeHandler.menuPalletSelected_color
                                                                                  : "transparent"
                    TovrekImage {
                        id: itemPic
                        anchors.left: parent.left
                        anchors.leftMargin: 8 * menu.scaleX
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18 * menu.scaleX
                        height: 18 * menu.scaleY
                        source: entryItem.modelData.pic
                    }
                    Text {
                        anchors.left: itemPic.right
                        anchors.leftMargin: 10 * menu.scaleX
                        anchors.verticalCenter: parent.verticalCenter
                        text: entryItem.modelData.label
                        color: ThemeHandler.menuPalletText_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: Number(PR.const_FONT_SIZE_13) * menu.scaleY
                    }
                    MouseArea {
                        id: itemMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menu.choose(entryItem.index)
                    }
                }
            }
        }
    }
}
