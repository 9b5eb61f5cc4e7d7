import QtQuick
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// One row of an administration form: its label and the control given as its child.
Row {
    id: row
    property string label: ""
    default property alias content: holder.data
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0
    width: parent ? parent.width : 0
    height: PR.const_ADMIN_FIELD_HEIGHT * scaleY * (label.indexOf("\n") >= 0 ? 1.6 : 1.0)
    spacing: 6 * scaleX
    TovrekTitleLabel {
        width: PR.const_ADMIN_LABEL_WIDTH * row.scaleX
        height: row.height
        lbl_text: row.label
        lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
        wrapMode: Text.Wrap
    }
    Item {
        id: holder
        width: row.width - PR.const_ADMIN_LABEL_WIDTH * row.scaleX - row.spacing
        height: row.height
    }
}
