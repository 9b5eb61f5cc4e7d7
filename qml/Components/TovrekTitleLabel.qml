import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// A heading or label text; hovering an elided text shows it whole.
Label {
    id: label
    property string lbl_text: ""
    property real lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
    property bool disableHover: false
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0

    text: lbl_text
    color: ThemeHandler.text_color
    font.family: PR.const_FONT_FAMILY
    font.pixelSize: lbl_pixelSize * scaleY
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter

    HoverHandler { id: hover; enabled: !label.disableHover }
    ToolTip.visible: !disableHover && hover.hovered && label.truncated
    ToolTip.text: lbl_text
}
