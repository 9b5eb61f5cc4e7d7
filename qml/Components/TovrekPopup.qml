import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0

// A popup drawn in the theme: its box in the popup colours, the standard controls
// inside it (labels, tabs, combo boxes, buttons) in the theme's text colours, and
// the same dimmed backdrop as the frame's popups.
Popup {
    id: popup
    modal: true
    background: Rectangle {
        color: ThemeHandler.popupPallet_color
        border.width: 1
        border.color: ThemeHandler.popupPalletBorder_color
    }
    Overlay.modal: Rectangle { color: "#80000000" }

    palette.window: ThemeHandler.popupPallet_color
    palette.windowText: ThemeHandler.popupText_color
    palette.base: ThemeHandler.pallete_color
    palette.alternateBase: ThemeHandler.pallete_color2
    palette.text: ThemeHandler.text_color
    palette.button: ThemeHandler.buttonUnselected_color
    palette.buttonText: ThemeHandler.buttonText_color
    palette.highlight: ThemeHandler.chkSelected_color
    palette.highlightedText: ThemeHandler.selectedText_color
    palette.toolTipBase: ThemeHandler.tooltipPallet_color
    palette.toolTipText: ThemeHandler.tooltipPalletText_color
    palette.disabled.text: ThemeHandler.buttonInvalidText_color
    palette.disabled.windowText: ThemeHandler.buttonInvalidText_color
    palette.disabled.buttonText: ThemeHandler.buttonInvalidText_color
}
