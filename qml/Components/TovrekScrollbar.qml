import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared scroll bar, shown only when there is something to scroll.
ScrollBar {
    id: bar
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    implicitWidth: PR.const_SCROLLBAR_WIDTH * scaleX
    implicitHeight: PR.const_SCROLLBAR_WIDTH * scaleX
    background: Rectangle {
        color: ThemeHandler.scrollbarPallete_color
        border.width: 1
        border.color: ThemeHandler.scrollbarPalleteBorder_color
    }
    contentItem: Rectangle {
        radius: width / 2
        color: bar.pressed ? ThemeHandler.scrollbarPallete_color2 : ThemeHandler.scrollbarPalleteBorder_color
    }
}
