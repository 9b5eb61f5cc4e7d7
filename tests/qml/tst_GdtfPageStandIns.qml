import QtQuick
import QtQuick.Window
import QtTest
import StandInLog 1.0
import "stubs"
import "../../qml/Pages" as Pages
import "../../qml/Views/Common" as Common

// The GDTF page over a stand-in selection table: the empty library and its empty tables, the search box,
// the export and its result, the colour squares of slots without an image.
TestCase {
    id: testCase
    name: "GdtfPageStandIns"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: configureComponent; StubRdmConfigure {} }
    Component { id: tableComponent; StubSelectTable {} }
    Component { id: controllerComponent; StubController {} }
    Component { id: pageComponent; Pages.GDTF_Page { anchors.fill: parent } }

    function findIn(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var lists = [item.children, item.resources]
        for (var l = 0; l < lists.length; ++l) {
            for (var i = 0; lists[l] && i < lists[l].length; ++i) {
                var found = findIn(lists[l][i], name)
                if (found)
                    return found
            }
        }
        return null
    }
    function visibleNamed(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name && item.visible)
            out.push(item)
        for (var i = 0; item.children && i < item.children.length; ++i)
            visibleNamed(item.children[i], name, out)
        return out
    }

    function makePage(withLibrary) {
        StandInLog.reset()
        var table = createTemporaryObject(tableComponent, testCase)
        var configure = createTemporaryObject(configureComponent, testCase, { selectTableModel: table })
        var controller = createTemporaryObject(controllerComponent, testCase)
        var cfg = createTemporaryObject(configComponent, host.contentItem, {
            ctxSettings: null, ctxController: controller, ctxPfController: null, ctxSyncWithCloud: null,
            ctxRdmController: null, ctxRdmConfigure: configure, ctxRdmParameterVM: null, ctxUtils: null,
            ctxDfuModel: null, ctxLogger: null, ctxSplash: null })
        if (withLibrary)
            table.setCurrentIndex(0, 0, 0)
        var page = createTemporaryObject(pageComponent, host.contentItem, { globalConfig: cfg })
        verify(page !== null)
        return { page: page, table: table }
    }

    function test_empty_library() {
        var fx = makePage(false)
        compare(fx.page.rangeList.length, 0)
        verify(!findIn(fx.page, "gdtfExportButton").enabled)
        verify(findIn(fx.page, "gdtfNoWheels").visible)
        compare(visibleNamed(fx.page, "gdtfSlot", []).length, 0)
        // the mode and channel tables say what fills them instead of standing blank
        var modes = visibleNamed(fx.page, "gdtfNoModes", [])
        compare(modes.length, 1)
        compare(modes[0].text, "Choose a GDTF file in the library: its DMX modes appear here")
        var channels = visibleNamed(fx.page, "gdtfNoChannels", [])
        compare(channels.length, 1)
        compare(channels[0].text, "Choose a GDTF file in the library, then one of its DMX modes: the mode's channels appear here")
    }

    function test_search_and_leaving() {
        var fx = makePage(true)
        compare(fx.page.rangeList, ["Beam"])
        var field = findIn(fx.page, "gdtfSearchField")
        field.text = "wash"
        compare(StandInLog.of("selectTableModel.performSearchFilterOperation"), ["wash"])
        compare(fx.page.productList, ["Beam Wash"])
        field.text = "none"
        compare(fx.page.rangeList.length, 0)
        verify(!findIn(fx.page, "gdtfExportButton").enabled)
        fx.page.visible = false
        compare(field.text, "")
        compare(StandInLog.of("selectTableModel.performSearchFilterOperation"), ["wash", "none", ""])
        compare(fx.page.rangeList, ["Beam"])
    }

    function test_choices_reach_the_table() {
        var fx = makePage(true)
        fx.page.productClicked(1)
        fx.page.versionClicked(0)
        fx.page.rangeClicked(0)
        compare(StandInLog.of("selectTableModel.setCurrentIndex"), [[0, 0, 0], [0, 1, 0], [0, 1, 0], [0, 0, 0]])
        compare(findIn(fx.page, "gdtfFixtureText").text, "Fixture : Beam Spot")
    }

    function test_export_and_its_result() {
        var fx = makePage(true)
        verify(findIn(fx.page, "gdtfExportButton").enabled)
        fx.page.exportTo("file:///tmp/out")
        compare(StandInLog.of("selectTableModel.exportGDTF"), ["file:///tmp/out"])
        verify(fx.page.busyDialog.visible)
        fx.table.gdtfDownloadSts("GDTF File Export Success")
        tryCompare(fx.page.busyDialog, "visible", false)
        tryCompare(fx.page.statusDialog, "visible", true)
        compare(fx.page.statusDialog.headingText, "File Download Status")
        compare(fx.page.statusDialog.messageText, "GDTF File Export Success")
        fx.page.statusDialog.close()
    }

    function test_colour_squares() {
        var fx = makePage(true)
        tryVerify(function() { return visibleNamed(fx.page, "gdtfSlot", []).length === 2 })
        var slots = visibleNamed(fx.page, "gdtfSlot", [])
        compare(String(slots[0].color), "#ffffff")
        compare(String(slots[1].color), "#ff0000")
        compare(visibleNamed(fx.page, "gdtfSlotImage", []).length, 0)
        verify(!findIn(fx.page, "gdtfNoWheels").visible)
    }
}
