import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The notice of a newer application named by the cloud manifest. The address and
// the links of the text come from outside the program: they are opened only
// through the utility object, which takes nothing but https.
Item {
    id: popup
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string noticeText: {
        var text = cfg ? String(cfg.mDownloadPopupText) : ""
        if (text.trim() !== "")
            return text
        return PR.const_SOFTWARE_UPDATE_DEFAULT_PREFIX + (cfg ? cfg.mDownloadversion : "")
               + PR.const_SOFTWARE_UPDATE_DEFAULT_SUFFIX
    }
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    signal closePage()
    // nothing opened the address: the frame shows it
    signal linkNotOpened(string url)

    function openLink(url) {
        if (cfg && cfg.ctxUtils && !cfg.ctxUtils.openUrl(String(url)))
            linkNotOpened(String(url))
    }
    function download() {
        openLink(cfg ? cfg.mDownloadUrl : "")
        closePage()
    }

    anchors.fill: parent

    TovrekPopupFrame {
        headerText: PR.const_SOFTWARE_UPDATE_TITLE
        boxWidth: PR.const_SOFTWARE_UPDATE_WIDTH
        boxHeight: PR.const_SOFTWARE_UPDATE_WIDTH / 3
        scaleX: popup.scaleX
        scaleY: popup.scaleY
        onCloseRequested: popup.closePage()

        ScrollView {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: downloadButton.top
            anchors.bottomMargin: 6 * popup.scaleY
            clip: true
            Text {
                objectName: "softwareUpdateText"
                width: popup.scaleX * (PR.const_SOFTWARE_UPDATE_WIDTH - 40)
                text: popup.noticeText
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: ThemeHandler.popupText_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_13) * popup.scaleY
                onLinkActivated: function(link) { popup.openLink(link) }
            }
        }
        TovrekButton {
            id: downloadButton
            objectName: "softwareUpdateDownload"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: Math.max(implicitWidth, 100 * popup.scaleX)
            lbl_text: PR.const_DOWNLOAD
            onClickedList: popup.download()
        }
    }
}
