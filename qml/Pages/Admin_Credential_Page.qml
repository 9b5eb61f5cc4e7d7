import QtQuick
import Quarvo.theme 1.0
import Quarvo.screenid 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The administrator login, shown over the current page. The application checks the
// typed pair against the salted hashes in its settings and answers the level; no
// user name or password lives in QML. A granted level is stored on the main
// controller, which the menu and the administration pages read.
Item {
    id: page
    objectName: "adminCredentialPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_LOGIN
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0
    readonly property var controller: cfg ? cfg.ctxController : null

    readonly property alias userField: userName
    readonly property alias passwordField: password
    readonly property alias messageLine: message
    readonly property alias panel: panel

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }

    // OK: the application checks the pair off the GUI thread (the key derivation takes
    // a noticeable time); its answer grants the level or shows the mismatch line. A
    // second OK while a check runs is ignored. Each check has its number: an answer to
    // a login that was left (Cancel, close) grants nothing, also once the next try runs.
    property bool checking: false
    property int checkNumber: 0
    readonly property var utils: cfg ? cfg.ctxUtils : null
    function accept() {
        if (checking)
            return
        // without the utility object (a page built alone) nothing is granted
        if (!utils) {
            answered("")
            return
        }
        checking = true
        checkNumber++
        // the derivation takes a moment: the user reads that the pair is being checked
        message.text = PR.const_CREDENTIAL_CHECKING
        message.visible = true
        utils.requestAdminCredentialCheck(userName.text, password.text, checkNumber)
    }
    // The granted level, or the mismatch line; a failed try keeps the typed texts.
    function answered(answer) {
        checking = false
        var level = (answer === PR.const_ADMIN_LEVEL_LOW || answer === PR.const_ADMIN_LEVEL_HIGH) ? answer : ""
        if (level === "") {
            message.text = PR.const_CREDENTIAL_MISMATCH
            message.visible = true
            return
        }
        message.visible = false
        message.text = ""
        Log.info(level === PR.const_ADMIN_LEVEL_HIGH ? PR.const_ADMIN_LOG_HIGH : PR.const_ADMIN_LOG_LOW)
        // through the properties' setters, level first: what reads the flag finds the level set
        if (controller) {
            controller.authenticateLevel = level
            controller.authenticate = true
        }
        close()
        if (cfg)
            cfg.navigatePage(ScreenIds.fileManagement)
    }
    // Cancel, the close button and a granted login: the password never outlives the
    // overlay.
    function close() {
        checking = false
        password.text = ""
        message.visible = false
        message.text = ""
        if (cfg)
            cfg.closePasswordPage()
    }

    onVisibleChanged: {
        if (!visible) {
            checking = false
            password.text = ""
            return
        }
        // a new login: the mismatch of an earlier one is not shown over it
        message.visible = false
        message.text = ""
        userName.forceActiveFocus()
        showAnimation.restart()
    }
    Component.onCompleted: if (visible) { userName.forceActiveFocus(); showAnimation.restart() }

    Connections {
        target: page.utils
        function onAdminCredentialsChecked(level, request) {
            if (page.checking && request === page.checkNumber)
                page.answered(level)
        }
    }

    // the page below takes no clicks while the login is open
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: function(wheel) { wheel.accepted = true }
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.3
    }

    Rectangle {
        id: panel
        objectName: "adminCredentialPanel"
        anchors.centerIn: parent
        width: page.dpX(PR.const_ADMIN_PANEL_WIDTH)
        height: page.dpY(PR.const_ADMIN_PANEL_HEIGHT)
        color: ThemeHandler.pallete_color
        border.width: 1
        border.color: ThemeHandler.palleteBorder_color
        radius: PR.const_RADIUS

        ParallelAnimation {
            id: showAnimation
            NumberAnimation { target: panel; property: "scale"; from: 0.6; to: 1.0; duration: PR.const_ADMIN_SHOW_MS }
            NumberAnimation { target: panel; property: "opacity"; from: 0.0; to: 1.0; duration: PR.const_ADMIN_SHOW_MS }
        }

        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: page.dpY(32)
            color: ThemeHandler.pallete_color2
            TovrekTitleLabel {
                anchors.left: parent.left
                anchors.leftMargin: page.dpX(12)
                anchors.verticalCenter: parent.verticalCenter
                lbl_text: PR.const_ADMIN_HEADER
                lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
            }
            TovrekButton {
                objectName: "adminCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: page.dpX(6)
                anchors.verticalCenter: parent.verticalCenter
                width: page.dpX(24)
                height: page.dpY(24)
                lbl_text: "\u2715"
                toolText: PR.const_ADMIN_CANCEL
                onClickedList: page.close()
            }
        }

        Column {
            anchors.top: header.bottom
            anchors.topMargin: page.dpY(12)
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - page.dpX(40)
            spacing: page.dpY(10)

            TovrekTitleLabel {
                width: parent.width
                lbl_text: PR.const_ADMIN_PROMPT
                lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
            }
            Row {
                spacing: page.dpX(10)
                TovrekTitleLabel {
                    width: page.dpX(100)
                    height: userName.height
                    lbl_text: PR.const_ADMIN_USER_NAME
                    lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
                }
                TovrekTextField {
                    id: userName
                    objectName: "adminUserName"
                    width: page.dpX(240)
                    focus: true
                    Keys.onReturnPressed: password.forceActiveFocus()
                    Keys.onEnterPressed: password.forceActiveFocus()
                }
            }
            Row {
                spacing: page.dpX(10)
                TovrekTitleLabel {
                    width: page.dpX(100)
                    height: password.height
                    lbl_text: PR.const_ADMIN_PASS_LABEL
                    lbl_pixelSize: Number(PR.const_FONT_SIZE_12)
                }
                TovrekTextField {
                    id: password
                    objectName: "adminPassword"
                    width: page.dpX(240)
                    echoMode: TextInput.Password
                    Keys.onReturnPressed: page.accept()
                    Keys.onEnterPressed: page.accept()
                }
            }
            Text {
                id: message
                objectName: "adminMessage"
                visible: false
                text: ""
                color: page.checking ? ThemeHandler.text_color : "red"
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12) * page.scaleY
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: page.dpX(20)
            anchors.bottom: parent.bottom
            anchors.bottomMargin: page.dpY(14)
            spacing: page.dpX(10)
            TovrekButton {
                objectName: "adminOkButton"
                width: page.dpX(PR.const_ADMIN_BUTTON_WIDTH)
                height: page.dpY(PR.const_ADMIN_BUTTON_HEIGHT)
                lbl_text: PR.const_ADMIN_OK
                // not offered while a check runs: its answer comes first
                enabled: !page.checking
                opacity: enabled ? 1.0 : 0.5
                onClickedList: page.accept()
            }
            TovrekButton {
                objectName: "adminCancelButton"
                width: page.dpX(PR.const_ADMIN_BUTTON_WIDTH)
                height: page.dpY(PR.const_ADMIN_BUTTON_HEIGHT)
                lbl_text: PR.const_ADMIN_CANCEL
                onClickedList: page.close()
            }
        }
    }
}
