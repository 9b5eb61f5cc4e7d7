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
    // the six lists of the shown function (set names, values, centres, colours, images)
    readonly property var lists: (listRevision, currentFunction, described && editor
                                                                 ? editor.channel_allLists(index) : ({}))
    readonly property int currentFunction: {
        var list = described && editor ? editor.current_functionsList : []
        return list && index < list.length ? list[index] : -1
    }

    // ------------------------------------------------------------ loading in turn
    // The heavy content is built when the view's queue grants this delegate its turn.
    readonly property var loadQueue: view ? view.faderQueue : null
    readonly property bool needsControls: controlsShown && !hiddenFine
    property bool loadGranted: false
    readonly property bool loaded: controlsLoader.status === Loader.Ready
    function grant() { loadGranted = true }
    function inSight() {
        var strip = ListView.view
        return strip !== null && x + width > strip.contentX && x < strip.contentX + strip.width
    }
    function askForTurn() {
        if (loadQueue && needsControls && !loadGranted)
            loadQueue.register(fader, inSight())
    }
    onNeedsControlsChanged: askForTurn()
    // the strip places the delegate after creating it
    Component.onCompleted: registerLater.start()
    Timer { id: registerLater; interval: 0; onTriggered: fader.askForTurn() }
    Component.onDestruction: { if (loadQueue) loadQueue.remove(fader) }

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
        visible: fader.needsControls && !fader.loaded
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
        active: fader.needsControls && (fader.loadGranted || !fader.loadQueue || !fader.loadQueue.queued)
        sourceComponent: controls
        onStatusChanged: {
            if (status === Loader.Ready || status === Loader.Error) {
                if (fader.loadQueue)
                    fader.loadQueue.finished(fader)
                if (status === Loader.Ready && fader.view && fader.ListView.view
                        && fader.index === fader.ListView.view.count - 1)
                    fader.view.lastFaderSettled()
            }
        }
    }

    // Only what the fixture needs is built: function list and set wheel for a fixture
    // with a description, a slider for one without.
    Component {
        id: describedControls
        Item {
            ComboBox {
                id: functions
                objectName: "faderFunctions_" + fader.index
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                model: fader.functionsOffered()
                currentIndex: fader.currentFunction
                onActivated: function (entry) {
                    fader.view.stopPreviewIfRunning()
                    fader.view.editStarted()
                    fader.editor.set_functionsList(fader.index, entry, true, textAt(entry))
                    fader.listRevision++
                }
            }

            // The sets of the shown function on a wheel; the value sits on its centre line.
            ListView {
                id: wheel
                objectName: "faderWheel_" + fader.index
                anchors.top: functions.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.topMargin: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 4000
                readonly property var names: fader.lists.setList || []
                readonly property var setValues: fader.lists.valList || []
                readonly property var centres: fader.lists.absValList || []
                readonly property var colours: fader.lists.colorList || []
                readonly property var images: fader.lists.imgList || []
                readonly property bool centreFunction: fader.described && fader.editor
                                                       && fader.currentFunction >= -1 && fader.editor.isCenter(fader.index)
                readonly property int rangeEnd: fader.described && fader.editor && fader.currentFunction >= -1
                                                ? fader.editor.current_DmxToList(fader.index) : 0
                // true from a drag until 500 ms after it ends
                property bool dragged: false
                // true while the wheel is placed from the value, not by the user
                property bool placing: false
                model: names

                // Puts the value on the centre line (unless the user holds the wheel).
                function place() {
                    if (dragged || moving || settle.running)
                        return
                    var p = Values.wheelPosition(fader.rawValue, setValues, centres, centreFunction, rangeEnd)
                    if (p < 0)
                        return
                    placing = true
                    contentY = originY + (p - 2) * 100
                    placing = false
                }
                function settleAfter(ms) {
                    if (settle.running)
                        return
                    settle.interval = ms
                    settle.start()
                }
                function centreEntry(entry) {
                    contentY = originY + (entry + 0.5 - 2) * 100
                    settleAfter(10)
                }
                onContentYChanged: { if (!placing && (moving || dragged)) settleAfter(100) }
                onDraggingChanged: {
                    if (dragging) {
                        dragged = true
                        dragEnd.stop()
                    } else {
                        dragEnd.restart()
                    }
                }
                onCountChanged: placeLater.restart()
                onHeightChanged: placeLater.restart()
                Timer { id: placeLater; interval: 0; onTriggered: wheel.place() }
                Connections {
                    target: fader
                    function onRawValueChanged() { wheel.place() }
                    function onListsChanged() { placeLater.restart() }
                }
                Timer { id: dragEnd; interval: 500; onTriggered: wheel.dragged = false }
                // the position the user left the wheel at becomes the channel's value
                Timer {
                    id: settle
                    interval: 100
                    onTriggered: {
                        var p = (wheel.contentY - wheel.originY) / 100 + 2
                        var v = Values.wheelValue(p, wheel.setValues, wheel.centres, wheel.centreFunction, wheel.rangeEnd)
                        fader.view.stopPreviewIfRunning()
                        fader.view.editStarted()
                        fader.editor.set_channelList(fader.index, v)
                    }
                }
                delegate: Item {
                    id: entry
                    required property int index
                    required property var modelData
                    readonly property bool filler: index < 2 || index >= wheel.count - 2
                    width: wheel.width
                    height: filler ? wheel.height / 4 : 100
                    Rectangle {
                        visible: !entry.filler
                        anchors.fill: parent
                        anchors.margins: 1
                        color: wheel.colours[entry.index] === undefined || wheel.colours[entry.index] === "grey"
                               ? "grey" : wheel.colours[entry.index]
                        Image {
                            anchors.fill: parent
                            visible: source !== ""
                            fillMode: Image.PreserveAspectFit
                            source: wheel.images[entry.index] === undefined ? "" : wheel.images[entry.index]
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: 22
                            color: ThemeHandler.spreadsheetUnselected_color
                            opacity: 0.85
                            Text {
                                anchors.fill: parent
                                anchors.margins: 2
                                text: entry.modelData === undefined || entry.modelData === null ? "" : String(entry.modelData)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: ThemeHandler.text_color
                                font.family: PR.const_FONT_FAMILY
                                font.pixelSize: Number(PR.const_FONT_SIZE_12)
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !entry.filler
                        onDoubleClicked: wheel.centreEntry(entry.index)
                    }
                }
                // the centre line
                Rectangle {
                    y: wheel.height / 2
                    width: wheel.width
                    height: 2
                    color: ThemeHandler.selectedBorder_color2
                }
                // a mouse-wheel step moves one set from the set of the current value
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: function (event) {
                        var p = Values.wheelStep(fader.rawValue, wheel.setValues, event.angleDelta.y < 0 ? 1 : -1)
                        if (p >= 0) {
                            wheel.contentY = wheel.originY + (p - 2) * 100
                            wheel.settleAfter(10)
                        }
                        event.accepted = true
                    }
                }
            }

        }
    }
    Component {
        id: rawControls
        Item {
            Slider {
                id: slider
                objectName: "faderSlider_" + fader.index
                orientation: Qt.Vertical
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                from: 0
                to: 100
                value: fader.range > 0 ? fader.rawValue * 100 / fader.range : 0
                onMoved: { if (!sliderTimer.running) sliderTimer.start() }
                onPressedChanged: { if (!pressed && fader.editor) fader.editor.valueEmit() }
                Timer {
                    id: sliderTimer
                    interval: 50
                    onTriggered: {
                        fader.view.stopPreviewIfRunning()
                        fader.view.editStarted()
                        fader.editor.setChannelValue(fader.index, Math.round(slider.value * fader.range / 100))
                        fader.editor.valueEmit()
                    }
                }
            }
        }
    }
    Component {
        id: controls
        Item {
            Loader {
                anchors.top: parent.top
                anchors.bottom: valueBox.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottomMargin: 6
                sourceComponent: fader.described ? describedControls : rawControls
            }
            SpinBox {
                id: valueBox
                objectName: "faderValue_" + fader.index
                readonly property bool percent: fader.view !== null && fader.view.percentMode
                // a described channel without sets has a maximum of 0: no percentage
                // to show or take
                readonly property bool noPercent: percent && fader.described && fader.editor !== null
                                                  && !(fader.editor.getChannelMax(fader.index) > 0)
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                editable: !noPercent
                enabled: !noPercent
                from: 0
                to: percent ? 100 : fader.range
                value: {
                    if (!percent)
                        return fader.rawValue
                    if (fader.described)
                        return Values.percentOfChannel(fader.rawValue, fader.editor.getChannelMin(fader.index),
                                                       fader.editor.getChannelMax(fader.index))
                    return Values.percentOfRange(fader.rawValue, fader.range)
                }
                textFromValue: function (v) { return percent ? v + " %" : String(v) }
                valueFromText: function (t) { return parseInt(t) || 0 }
                onValueModified: fader.view.valueBoxEdited(fader, value)
            }
        }
    }
}
