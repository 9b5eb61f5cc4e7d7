import QtQml.Models
import StandInLog 1.0
import "SceneEditorChannels.js" as Channels

// Stand-in for the scene editor ("RDM_ConfigureObj.createTableModel"): one edited
// fixture whose channels a test gives in StandInLog's answer "SceneEditor.channels"
// (see SceneEditorChannels.js). Edits are recorded under "SceneEditor.<member>" and
// land in those channels.
ListModel {
    property bool isGDTFAvailable: false
    property int getLastRowIndex: -1
    property int currentScene: 0
    property int availableScene: 0
    property int maxScene: 0
    property bool currentSceneUnread: false
    property int dicoveredFixtureCount: 0
    readonly property var getFaderList: Channels.all(StandInLog).map(function (c) { return c.name })
    readonly property var getFaderValue: Channels.all(StandInLog).map(function (c) { return String(c.value) })
    readonly property var current_setList: isGDTFAvailable ? getFaderValue : []
    readonly property var current_functionsList: Channels.all(StandInLog).map(function () { return 0 })

    signal faderListChanged()
    signal emitLimitMessage(string title, string text)
    signal emitFailedMessage(string str)
    signal emitSceneSavingMessage(string str, int perc)
    signal emitDisconnectMessage(string str)
    signal emitFunChanged(int ch)
    signal emitFunManualChanged(int ch, int comb_index, bool is_manual)

    function isFineIndex(index, row) { var c = Channels.at(StandInLog, index); return c !== null && c.fine === true }
    function getChannelMin(ch) { return 0 }
    function getChannelMax(ch) {
        var c = Channels.at(StandInLog, ch)
        return c === null ? 0 : (c.max === undefined ? 255 : c.max)
    }
    function channel_functionsList(channel) {
        var c = Channels.at(StandInLog, channel)
        return c && c.functions ? c.functions : []
    }
    function channel_valList(channel) { var c = Channels.at(StandInLog, channel); return c && c.sets ? c.sets : [] }
    function channel_allLists(channel) { return Channels.lists(StandInLog, channel) }
    function current_DmxToList(channel) {
        var c = Channels.at(StandInLog, channel)
        return c && c.rangeEnd !== undefined ? c.rangeEnd : 255
    }
    function isCenter(channel) { var c = Channels.at(StandInLog, channel); return c !== null && c.centre === true }
    function check_Range(ch, data) {
        StandInLog.record("SceneEditor.check_Range", [ch, data])
        return StandInLog.answer("SceneEditor.check_Range", -1)
    }
    function set_functionsList(ch, data, isManual, currentMode) {
        StandInLog.record("SceneEditor.set_functionsList", [ch, data, isManual, currentMode])
    }
    function set_channelList(ch, data, isCheckAlways) {
        StandInLog.record("SceneEditor.set_channelList", [ch, data])
        Channels.store(StandInLog, ch, data)
    }
    function setChannelValue(index, data) {
        StandInLog.record("SceneEditor.setChannelValue", [index, data])
        Channels.store(StandInLog, index, data)
    }
    function valueEmit() { StandInLog.record("SceneEditor.valueEmit", true) }
    function valueChanged(row, column, variantData) {
        StandInLog.record("SceneEditor.valueChanged", [row, column, variantData])
    }
    function ctrlPressed(isCntlKeyPressed) { StandInLog.record("SceneEditor.ctrlPressed", isCntlKeyPressed) }
    function addScene() { StandInLog.record("SceneEditor.addScene", true) }
    function deleteScene() { StandInLog.record("SceneEditor.deleteScene", true) }
    function nextScene() { StandInLog.record("SceneEditor.nextScene", true) }
    function prevScene() { StandInLog.record("SceneEditor.prevScene", true) }
    function refreshScene() { StandInLog.record("SceneEditor.refreshScene", true) }
    function getHead(row) { return StandInLog.answer("SceneEditor.getHead", "") }
    function getList(row) { return StandInLog.answer("SceneEditor.getList", "") }
    function getListAvailability(row) { return StandInLog.answer("SceneEditor.getListAvailability", false) }
    function getModel(row) { return 0 }
    function getMode(row) { return "" }
}
