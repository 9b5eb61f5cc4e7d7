import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../other/QuarvoConst.js" as PR

// The shared modal question/message box. Pages either set the properties and
// call show(), or fill everything at once with dialogBoxContentChange(...).
// `nickname` names the question so that one dialog can serve several.
Popup {
    id: dialog
    property string nickname: ""
    property string headingText: ""
    property string messageText: ""
    property string okText: PR.const_OK
    property string cancelText: PR.const_CANCEL
    property string continueText: PR.const_CONTINUE
    property string yesText: PR.const_YES
    property string noText: PR.const_NO
    property string downloadText: PR.const_DOWNLOAD
    property bool showOK: true
    property bool showCancel: false
    property bool showContinue: false
    property bool showYes: false
    property bool showNo: false
    property bool showDownload: false
    property bool showWarningImage: false
    property bool showLoadingAnimation: false
    property bool showBusyIndicator: false
    property bool showProgress: false
    property real progressValue: 0
    property bool showTextfield: false
    property string textfieldText: ""
    property string hintText: ""
    property bool showCheckbox: false
    property bool showCheckbox2: false
    property bool showCheckbox3: false
    property string checkboxText: ""
    property string checkbox2Text: ""
    property string checkbox3Text: ""
    property alias checkboxChecked: check1.checked
    property alias checkbox2Checked: check2.checked
    property alias checkbox3Checked: check3.checked
    // the shared configuration, when the page hands it in; the download button
    // waits while a cloud sync runs
    property var globalConfig: null
    // how messageText is drawn; plain where it carries outside text
    property int messageTextFormat: Text.AutoText
    property bool isCloudSyncing: globalConfig ? globalConfig.isCloudSyncing === true : false
    readonly property string enteredText: field.text
    // the scale is a context property; a window or test that loads the control alone has none
    readonly property real scaleX: typeof screenDpiX !== "undefined" ? screenDpiX : 1.0
    readonly property real scaleY: typeof screenDpiY !== "undefined" ? screenDpiY : 1.0
    // The message's share of the window: what is left beside the title, the fields, the
    // progress and the buttons the box may show.
    readonly property real messageMaxHeight: Math.max(80 * scaleY, (Overlay.overlay ? Overlay.overlay.height : 600 * scaleY)
                                                                    - 360 * scaleY)

    signal okButtonPressed()
    signal cancelButtonPressed()
    signal continueButtonPressed()
    signal yesButtonPressed()
    signal noButtonPressed()

    function show() { open() }

    function dialogBoxContentChange(nick, title, message, showOKButton, showContinueButton, showCancelButton,
                                    showYesButton, showNoButton, showTextfieldBox, fieldText, hint,
                                    loadingAnimation, warningImage, checkbox, checkbox2, busyIndicator) {
        nickname = nick
        headingText = title
        messageText = message
        showOK = !!showOKButton
        showContinue = !!showContinueButton
        showCancel = !!showCancelButton
        showYes = !!showYesButton
        showNo = !!showNoButton
        showTextfield = !!showTextfieldBox
        textfieldText = fieldText === undefined ? "" : fieldText
        hintText = hint === undefined ? "" : hint
        showLoadingAnimation = !!loadingAnimation
        showWarningImage = !!warningImage
        showCheckbox = !!checkbox
        showCheckbox2 = !!checkbox2
        showBusyIndicator = !!busyIndicator
        showDownload = false
    }

    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: PR.const_DIALOG_WIDTH * scaleX
    padding: 0
    background: Rectangle {
        color: ThemeHandler.popupPallet_color
        border.width: 1
        border.color: ThemeHandler.popupPalletBorder_color
    }

    Column {
        width: dialog.availableWidth
        spacing: 10 * dialog.scaleY
        // a box without a heading has no empty title bar, only its margin
        topPadding: dialog.headingText === "" ? 12 * dialog.scaleY : 0
        Rectangle {
            objectName: "dialogTitleBar"
            visible: dialog.headingText !== ""
            width: parent.width
            height: PR.const_POPUP_HEADER_HEIGHT * dialog.scaleY
            color: ThemeHandler.popupHeader_color
            TovrekTitleLabel {
                anchors.fill: parent
                anchors.leftMargin: 12 * dialog.scaleX
                lbl_text: dialog.headingText
                lbl_pixelSize: Number(PR.const_FONT_SIZE_15)
            }
        }
        Row {
            x: 12 * dialog.scaleX
            width: parent.width - 24 * dialog.scaleX
            spacing: 10 * dialog.scaleX
            TovrekImage {
                visible: dialog.showWarningImage
                source: PR.const_IMG_WARNING
                width: visible ? 32 * dialog.scaleX : 0
                height: 32 * dialog.scaleY
            }
            // A long message (reports gathered over a night) scrolls inside the box: the
            // box stays within the window, and its buttons with it.
            Flickable {
                objectName: "dialogMessageScroll"
                width: parent.width - (dialog.showWarningImage ? 42 * dialog.scaleX : 0)
                height: Math.min(contentHeight, dialog.messageMaxHeight)
                contentWidth: width
                contentHeight: message.implicitHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Text {
                    id: message
                    objectName: "dialogMessage"
                    width: parent.width
                    text: dialog.messageText
                    textFormat: dialog.messageTextFormat
                    wrapMode: Text.WordWrap
                    color: ThemeHandler.popupText_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: Number(PR.const_FONT_SIZE_13) * dialog.scaleY
                }
            }
        }
        TovrekTextField {
            id: field
            visible: dialog.showTextfield
            x: 12 * dialog.scaleX
            width: parent.width - 24 * dialog.scaleX
            text: dialog.textfieldText
            placeholderText: dialog.hintText
        }
        TovrekCheckBox { id: check1; x: 12 * dialog.scaleX; visible: dialog.showCheckbox; text: dialog.checkboxText }
        TovrekCheckBox { id: check2; x: 12 * dialog.scaleX; visible: dialog.showCheckbox2; text: dialog.checkbox2Text }
        TovrekCheckBox { id: check3; x: 12 * dialog.scaleX; visible: dialog.showCheckbox3; text: dialog.checkbox3Text }
        ProgressBar {
            objectName: "dialogProgress"
            visible: dialog.showProgress
            x: 12 * dialog.scaleX
            width: parent.width - 24 * dialog.scaleX
            from: 0
            to: 100
            value: dialog.progressValue
        }
        ProgressBar {
            visible: dialog.showLoadingAnimation
            x: 12 * dialog.scaleX
            width: parent.width - 24 * dialog.scaleX
            indeterminate: true
        }
        BusyIndicator {
            visible: dialog.showBusyIndicator
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12 * dialog.scaleX
            spacing: 8 * dialog.scaleX
            bottomPadding: 12 * dialog.scaleY
            TovrekButton { visible: dialog.showDownload; lbl_text: dialog.downloadText; enabled: !dialog.isCloudSyncing
                           onClickedList: dialog.okButtonPressed() }
            TovrekButton { visible: dialog.showYes && !dialog.showDownload; lbl_text: dialog.yesText; onClickedList: dialog.yesButtonPressed() }
            TovrekButton { visible: dialog.showNo && !dialog.showDownload; lbl_text: dialog.noText; onClickedList: dialog.noButtonPressed() }
            TovrekButton { visible: dialog.showContinue && !dialog.showDownload; lbl_text: dialog.continueText
                           onClickedList: dialog.continueButtonPressed() }
            TovrekButton { visible: dialog.showOK && !dialog.showDownload; lbl_text: dialog.okText; onClickedList: dialog.okButtonPressed() }
            TovrekButton { visible: dialog.showCancel && !dialog.showDownload; lbl_text: dialog.cancelText
                           onClickedList: dialog.cancelButtonPressed() }
        }
    }
}
