import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// DMX information about a fixture, opened and updated in place by the pages.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    property string headText: ""
    property string descriptionText: ""
    property string infoText: ""

    signal closePage()

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_DMX_INFO_TITLE
        boxWidth: PR.const_DMX_INFO_POPUP_WIDTH
        boxHeight: PR.const_DMX_INFO_POPUP_HEIGHT
        scaleX: popup.cfg ? popup.cfg.screenScaleX : 1.0
        scaleY: popup.cfg ? popup.cfg.screenScaleY : 1.0
        onCloseRequested: popup.closePage()

        Column {
            id: heading
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 4
            TovrekTitleLabel { objectName: "dmxHead"; lbl_text: popup.headText; lbl_pixelSize: Number(PR.const_FONT_SIZE_16) }
            TovrekTitleLabel { lbl_text: popup.descriptionText; width: parent.width }
        }
        ScrollView {
            anchors.top: heading.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            TextArea {
                readOnly: true
                wrapMode: Text.WordWrap
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                text: popup.infoText
                background: null
            }
        }
    }
}
