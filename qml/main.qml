import QtQuick
import QtQuick.Window
import QVSettings 1.0
import Quarvo.theme 1.0
import "Components"
import "Views/Common" as Common
import "../other/QuarvoConst.js" as PR

// The frameless main window: title bar, menu bar and the page area, inside a
// border drawn in the theme's colour.
Window {
    id: mainWindow
    visible: true
    width: Screen.width * 0.8
    height: Screen.height * 0.8
    title: PR.const_APP_NAME
    color: ThemeHandler.pallete_color2

    Common.GlobalConfig {
        id: globalConfig
        objectName: "globalConfig"
        ownsApplicationLifetime: true
    }
    QVSettings { id: settings }

    onActiveChanged: if (!active) globalConfig.menuClicked = false

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 1
        TovrekTitleBar {
            id: titleBar
            objectName: "titleBar"
            width: parent.width
            globalConfig: globalConfig
            targetWindow: mainWindow
        }
        TovrekMenuBar {
            id: menuBar
            objectName: "menuBar"
            width: parent.width
            height: globalConfig.dpY(PR.const_MENU_BAR_HEIGHT)
            globalConfig: globalConfig
        }
        AppArea {
            id: appArea
            objectName: "appArea"
            width: parent.width
            height: parent.height - titleBar.height - menuBar.height
            globalConfig: globalConfig
        }
    }

    // The window border; while a drop-down menu is open, a click anywhere else
    // closes it and still reaches what lies beneath.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: PR.const_WINDOW_BORDER
        border.color: ThemeHandler.palleteBorder_color
        z: 1000
        MouseArea {
            id: menuCloser
            anchors.fill: parent
            enabled: globalConfig.menuClicked
            propagateComposedEvents: true
            onPressed: function(mouse) {
                var onMenuBar = menuBar.contains(menuCloser.mapToItem(menuBar, mouse.x, mouse.y))
                if (!onMenuBar && !appArea.pointInOpenMenu(menuCloser, mouse.x, mouse.y))
                    globalConfig.menuClicked = false
                mouse.accepted = false
            }
        }
    }
}
