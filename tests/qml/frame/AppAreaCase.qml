import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import Logging 1.0
import StandInLog 1.0
import Main.PageNames 1.0
import Quarvo.screenid 1.0
import "../stubs"
import "../../../qml/Components"
import "../../../qml/Views/Common" as Common
import "../../../qml/Views/Popups" as Popups
import "../../../other/QuarvoConst.js" as PR

// The page frame over stand-ins for the program's objects, built afresh by each test
// (`setUpFrame`), with what the frame's test files share. Each file runs as a test of
// its own, so that no one of them comes near its time limit on a busy machine.
TestCase {
    id: frameCase
    when: windowShown

    Window { id: hostWindow; width: 1400; height: 900; visible: true }
    Component { id: mainWindowDefinition; Window { width: 1400; height: 900; visible: true } }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component {
        id: areaComponent
        AppArea { width: 1400; height: 860; pageStartDelay: 1; softwareUpdateDelay: 20; syncCompleteTickInterval: 5 }
    }
    Component { id: menuBarDefinition; TovrekMenuBar { width: 1400; discoveryBlinkInterval: 2 } }
    Component { id: settingsComponent; StubSettings {} }
    Component { id: controllerComponent; StubController {} }
    Component { id: syncComponent; StubSyncWithCloud {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: configureComponent; StubRdmConfigure {} }
    Component { id: vmComponent; StubParameterVM {} }
    Component { id: utilsComponent; StubUtils {} }
    Component { id: dfuComponent; StubDfuModel {} }
    Component { id: loggerComponent; StubLogger {} }
    Component { id: splashComponent; StubSplash {} }
    Component { id: firstStartDefinition; Popups.TovrekCloudSync_IntialLaunchPopup { width: 400; height: 250 } }
    SignalSpy { id: resetSearchSpyItem; signalName: "resetFirmwareSearchIfActive" }
    // the firmware library's search as the controller offers it: asked, not read
    Component {
        id: searchDefinition
        QtObject {
            property bool active: false
            function isSearchActive() { return active }
        }
    }

    property var fx: ({})
    property var cfg: null
    property var area: null
    // what the test files use of the frame
    property alias host: hostWindow
    property alias mainWindowComponent: mainWindowDefinition
    property alias menuBarComponent: menuBarDefinition
    property alias firstStartComponent: firstStartDefinition
    property alias resetSearchSpy: resetSearchSpyItem
    property alias searchComponent: searchDefinition

    function makeStubs() {
        return {
            settings: createTemporaryObject(settingsComponent, frameCase),
            controller: createTemporaryObject(controllerComponent, frameCase),
            sync: createTemporaryObject(syncComponent, frameCase),
            rdm: createTemporaryObject(rdmComponent, frameCase),
            configure: createTemporaryObject(configureComponent, frameCase),
            vm: createTemporaryObject(vmComponent, frameCase),
            utils: createTemporaryObject(utilsComponent, frameCase),
            dfu: createTemporaryObject(dfuComponent, frameCase),
            logger: createTemporaryObject(loggerComponent, frameCase),
            splash: createTemporaryObject(splashComponent, frameCase)
        }
    }
    // The configuration of the host window, or of the main window of its own that a
    // test closes.
    function makeConfig(stubs, ownWindow) {
        return createTemporaryObject(configComponent, ownWindow ? ownWindow.contentItem : hostWindow.contentItem, {
            ctxSettings: stubs.settings, ctxController: stubs.controller, ctxPfController: null,
            ctxSyncWithCloud: stubs.sync, ctxRdmController: stubs.rdm, ctxRdmConfigure: stubs.configure,
            ctxRdmParameterVM: stubs.vm, ctxUtils: stubs.utils, ctxDfuModel: stubs.dfu,
            ctxLogger: stubs.logger, ctxSplash: stubs.splash, ownsApplicationLifetime: !!ownWindow })
    }
    function setUpFrame(stored, parentItem, ownWindow) {
        SettingsBackend.reset(stored === undefined ? { "Data/LastCloudSync": "01.01.2026" } : stored)
        RQLogger.clear()
        StandInLog.reset()
        fx = makeStubs()
        cfg = makeConfig(fx, ownWindow)
        area = createTemporaryObject(areaComponent, parentItem === undefined ? hostWindow.contentItem : parentItem,
                                     { globalConfig: cfg })
        verify(area !== null)
        tryCompare(area, "pagesBuilt", true, 120000)
    }
    function loaderOf(screenId) { return area.pageLoaderOf(screenId) }
    function pages() { return StandInLog.of("RDM_ControllerObj.updateCurrentPage") }
    function lastPage() { var p = pages(); return p[p.length - 1] }
    function popups() { return StandInLog.of("RDM_ControllerObj.updateCurrentPopup") }
    // what the pages asked the cloud object, without the start-up's update check
    function cloudRequests() {
        return StandInLog.of("syncWithCloud").filter(function(call) {
            return call.indexOf("updateVersionNumber") !== 0 && call !== "startSoftwareUpdateTimer"
        })
    }

    function entryByLabel(entries, label) {
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].label === label)
                return entries[i]
        return null
    }
    function dialogsOpened() {
        return RQLogger.lines.filter(function(line) { return line.indexOf("Snapshot export: choosing the file") >= 0 }).length
    }
    function closeDialogs() {
        if (area.fileDialog.visible)
            area.fileDialog.reject()
    }
    function setSynced(fw, fix, gdtf, pf) {
        fx.sync.hasFwSynced = fw
        fx.sync.hasFixSynced = fix
        fx.sync.hasGDTFSynced = gdtf
        fx.sync.hasPfSynced = pf
    }
}
