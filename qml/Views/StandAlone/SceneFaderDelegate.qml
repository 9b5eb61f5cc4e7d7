import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR
import "SceneValues.js" as Values

// One channel of the edited fixture: caption, channel name and, built asynchronously,
// its controls: the function list (described fixtures) or a slider (raw fixtures), and
// the value box in raw or percentage form.
Item {
    id: fader
    objectName: "fader_" + index
    required property int index
    required property var modelData
    property var view: null
    readonly property var editor: view ? view.editor : null
    readonly property string channelName: modelData === undefined || modelData === null ? "" : String(modelData)
    // the fine half of a 16-bit pair has no fader of its own
    readonly property bool hiddenFine: editor !== null && index > 0 && editor.isFineIndex(index - 1)
    readonly property bool isFine: editor !== null && editor.isFineIndex(index)
    readonly property int range: Values.rangeOf(isFine)
    readonly property bool described: editor !== null && editor.isGDTFAvailable
    readonly property bool controlsShown: Values.hasControls(channelName, PR.const_SA_NO_CONTROL_NAMES)
    readonly property int rawValue: {
        if (!editor)
            return 0
        var list = described ? editor.current_setList : editor.getFaderValue
        var v = list && index < list.length ? Number(list[index]) : 0
        return isNaN(v) ? 0 : v
    }

    // bumped when the editor changed this channel's functions (a mode master moved)
    property int listRevision: 0
    function functionsOffered() {
        return listRevision >= 0 && described && editor ? editor.channel_functionsList(index) : []
    }
    Connections {
        target: fader.described ? fader.editor : null
        function onEmitFunChanged(ch) {
            if (ch !== fader.index)
                return
            fader.listRevision++
            var list = fader.editor.current_functionsList
            var entry = list && fader.index < list.length ? list[fader.index] : 0
            fader.editor.set_functionsList(fader.index, entry, false, fader.functionsOffered()[entry])
        }
        function onEmitFunManualChanged(ch, comb_index, is_manual) {
            if (ch !== fader.index)
                return
            fader.listRevision++
            fader.editor.set_functionsList(fader.index, comb_index, is_manual, fader.functionsOffered()[comb_index])
        }
    }

    visible: !hiddenFine
    width: hiddenFine ? 0 : PR.const_SA_FADER_WIDTH
    height: ListView.view ? ListView.view.height : 300

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        border.width: 1
        border.color: ThemeHandler.tableHeaderBorder_color
    }
    Text {
        id: caption
        objectName: "faderCaption_" + fader.index
        anchors.top: parent.top
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        text: Values.caption(PR.const_SA_CHANNEL, fader.index, fader.isFine)
        textFormat: Text.PlainText
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
    }
    Text {
        id: nameText
        objectName: "faderName_" + fader.index
        anchors.top: caption.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6
        text: fader.channelName
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        ToolTip.visible: nameHover.containsMouse
        ToolTip.text: fader.channelName
        MouseArea { id: nameHover; anchors.fill: parent; hoverEnabled: true }
    }
    Text {
        anchors.centerIn: parent
        visible: fader.controlsShown && controlsLoader.status !== Loader.Ready
        text: PR.const_SA_LOADING
        color: ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
    }
    Loader {
        id: controlsLoader
        anchors.top: nameText.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        active: fader.controlsShown && !fader.hiddenFine
        asynchronous: true
        sourceComponent: controls
    }

    Component {
        id: controls
        Item {
            ComboBox {
                id: functions
                objectName: "faderFunctions_" + fader.index
                visible: fader.described
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                model: fader.functionsOffered()
                currentIndex: {
                    var list = fader.described && fader.editor ? fader.editor.current_functionsList : []
                    return list && fader.index < list.length ? list[fader.index] : -1
                }
                onActivated: function (entry) {
                    fader.view.editStarted()
                    fader.editor.set_functionsList(fader.index, entry, true, textAt(entry))
                    fader.listRevision++
                }
            }
            Slider {
                id: slider
                objectName: "faderSlider_" + fader.index
                visible: !fader.described
                orientation: Qt.Vertical
                anchors.top: parent.top
                anchors.bottom: valueBox.top
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottomMargin: 6
                from: 0
                to: 100
                value: fader.range > 0 ? fader.rawValue * 100 / fader.range : 0
                onMoved: { if (!sliderTimer.running) sliderTimer.start() }
                onPressedChanged: { if (!pressed && fader.editor) fader.editor.valueEmit() }
                Timer {
                    id: sliderTimer
                    interval: 50
                    onTriggered: {
                        fader.view.editStarted()
                        fader.editor.setChannelValue(fader.index, Math.round(slider.value * fader.range / 100))
                        fader.editor.valueEmit()
                    }
                }
            }
            SpinBox {
                id: valueBox
                objectName: "faderValue_" + fader.index
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                editable: true
                from: 0
                to: fader.view && fader.view.percentMode ? 100 : fader.range
                value: {
                    if (!fader.view || !fader.view.percentMode)
                        return fader.rawValue
                    if (fader.described)
                        return Values.percentOfChannel(fader.rawValue, fader.editor.getChannelMin(fader.index),
                                                       fader.editor.getChannelMax(fader.index))
                    return Values.percentOfRange(fader.rawValue, fader.range)
                }
                textFromValue: function (v) { return fader.view && fader.view.percentMode ? v + " %" : String(v) }
                valueFromText: function (t) { return parseInt(t) || 0 }
                onValueModified: fader.view.valueBoxEdited(fader, value)
            }
        }
    }
}
