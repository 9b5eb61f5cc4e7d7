import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// About: application details and release notes. A run of taps on the details
// (each within a few seconds of the one before) unlocks the logging options.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    property int tapCount: 0
    property double lastTapTime: 0

    signal closePage()
    signal pageChangeRequested(string file)

    function detailsTapped() {
        var now = Date.now()
        tapCount = (tapCount > 0 && now - lastTapTime <= PR.const_ABOUT_TAP_WINDOW_MS) ? tapCount + 1 : 1
        lastTapTime = now
        if (tapCount < PR.const_ABOUT_TAP_COUNT)
            return
        tapCount = 0
        if (cfg && cfg.ctxLogger)
            cfg.ctxLogger.logEnabled = true
        pageChangeRequested(PR.const_POPUP_LOGGING)
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_ABOUT_TITLE
        boxWidth: PR.const_ABOUT_POPUP_WIDTH
        boxHeight: PR.const_ABOUT_POPUP_HEIGHT
        scaleX: popup.cfg ? popup.cfg.screenScaleX : 1.0
        scaleY: popup.cfg ? popup.cfg.screenScaleY : 1.0
        onCloseRequested: popup.closePage()

        Column {
            id: details
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6
            TovrekImage {
                objectName: "aboutDetails"
                anchors.horizontalCenter: parent.horizontalCenter
                source: ThemeHandler.aboutInfoIcon
                width: 64
                height: 64
                MouseArea { anchors.fill: parent; onClicked: popup.detailsTapped() }
            }
            TovrekTitleLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                lbl_text: PR.const_APP_NAME
                lbl_pixelSize: Number(PR.const_FONT_SIZE_22)
            }
            TovrekTitleLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                lbl_text: PR.const_VERSION_TEXT + PR.const_Version
            }
            TovrekTitleLabel {
                lbl_text: PR.const_RELEASE_NOTES
                lbl_pixelSize: Number(PR.const_FONT_SIZE_15)
            }
        }
        ScrollView {
            anchors.top: details.bottom
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            TextArea {
                readOnly: true
                wrapMode: Text.WordWrap
                textFormat: TextEdit.MarkdownText
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                text: (popup.cfg && popup.cfg.ctxUtils) ? popup.cfg.ctxUtils.releaseNotesDisplay() : ""
                background: null
            }
        }
    }
}
