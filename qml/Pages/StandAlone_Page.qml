import QtQuick
import Quarvo.theme 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR

// Page shell: its title over the page body and the shared footer.
Rectangle {
    id: page
    property var globalConfig: null
    readonly property string pageTitle: PR.const_PAGE_TITLE_STANDALONE
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    color: ThemeHandler.pallete_color2

    TovrekTitleLabel {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16 * (page.globalConfig ? page.globalConfig.screenScaleX : 1.0)
        anchors.topMargin: 10 * page.scaleY
        lbl_text: page.pageTitle
        lbl_pixelSize: Number(PR.const_FONT_SIZE_22)
    }
    TovrekPageFooter {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        globalConfig: page.globalConfig
    }
}
