import QtQuick
import QtQuick.Controls
import QVSettings 1.0
import Quarvo.theme 1.0
import "../other/QuarvoConst.js" as PR

// Content of the splash window shown while the pages are built.
Rectangle {
    id: splash
    // the splash window's context may lack these when a test loads the file alone
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0
    readonly property var utilsObj: typeof utils !== "undefined" ? utils : null
    readonly property int percent: utilsObj ? utilsObj.splashPercentage : 100
    readonly property string buildVersion: typeof BuildVersion !== "undefined" ? String(BuildVersion) : PR.const_Version
    readonly property real labelSize: Number(PR.const_FONT_SIZE_11) * scaleY

    width: PR.const_SPLASH_WIDTH * scaleX
    height: PR.const_SPLASH_HEIGHT * scaleY
    color: ThemeHandler.pallete_color
    border.width: 1
    border.color: ThemeHandler.palleteBorder_color

    QVSettings { id: store }

    Component.onCompleted: {
        var stored = store.value(PR.const_KEY_THEME_MODE, "")
        var mode = (stored === undefined || stored === null) ? "" : String(stored)
        if (mode === "")
            mode = ThemeHandler.isDarkMode ? PR.const_THEME_DARK : PR.const_THEME_LIGHT_DEFAULT
        if (mode === PR.const_THEME_FOLLOW_SYSTEM)
            mode = store.getTheme()
        ThemeHandler.colorChangeSignal(mode)
    }

    Image {
        anchors.fill: parent
        anchors.margins: 1
        source: ThemeHandler.isDarkMode ? PR.const_IMG_SPLASH_DARK : PR.const_IMG_SPLASH_LIGHT
        fillMode: Image.PreserveAspectCrop
    }
    Column {
        anchors.centerIn: parent
        spacing: 10 * splash.scaleY
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: PR.const_IMG_LOGO
            width: 240 * splash.scaleX
            height: 90 * splash.scaleY
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: splash.percent + " %"
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: splash.labelSize
        }
        ProgressBar {
            anchors.horizontalCenter: parent.horizontalCenter
            width: PR.const_SPLASH_PROGRESS_WIDTH * splash.scaleX
            height: PR.const_SPLASH_PROGRESS_HEIGHT * splash.scaleY
            from: 0
            to: 100
            value: splash.percent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: PR.const_VERSION_TEXT.trim() + " " + splash.buildVersion
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: splash.labelSize
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: PR.const_REVISION_TEXT + store.getLastCompiledDateTime()
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: splash.labelSize
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: PR.const_RIGHTS_TEXT
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: splash.labelSize
        }
    }
}
