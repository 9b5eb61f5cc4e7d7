import QtQuick
import QtQuick.Window
import QtTest
import QVSettings 1.0
import StandInLog 1.0
import "stubs"
import "../../qml/Views/Common" as Common

// The fixture filter pane over a stand-in source (the RDM page's view model) and hub:
// what it calls for each click and how its rows follow the source.
TestCase {
    id: testCase
    name: "ConfigFilterPane"
    when: windowShown

    Window { id: host; width: 400; height: 700; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: sourceComponent; StubParameterVM {} }
    Component { id: hubComponent; StubRdmConfigure {} }
    Component { id: paneComponent; Common.ConfigFilterPane { width: 299; height: 600 } }
    // a page that hands its configuration to the pane only through itself
    Component {
        id: pageComponent
        Item {
            property var globalConfig: null
            property alias pane: inner
            width: 299; height: 600
            Common.ConfigFilterPane { id: inner; anchors.fill: parent }
        }
    }

    property var cfg: null
    property var source: null
    property var hub: null
    property var pane: null
    property var toggled: []

    function init() {
        SettingsBackend.reset({})
        StandInLog.reset()
        toggled = []
        cfg = createTemporaryObject(configComponent, host.contentItem)
        source = createTemporaryObject(sourceComponent, testCase)
        hub = createTemporaryObject(hubComponent, testCase)
        pane = createTemporaryObject(paneComponent, host.contentItem, { globalConfig: cfg, source: source, hub: hub })
        pane.highlightAllToggled.connect(function(on) { testCase.toggled = testCase.toggled.concat([on]) })
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var hit = find(kids[i], name)
            if (hit)
                return hit
        }
        return null
    }
    function shownRow(name) {
        var row = null
        tryVerify(function() { row = find(pane, name); return row !== null && row.height > 0 && row.y >= 0 })
        // the group's column places new rows when it is next polished
        tryVerify(function() { return row.mapToItem(pane, 0, 0).y > 0 })
        return row
    }

    // The header's menu lies whole inside the pane, and clear of the header's title, at
    // the width each page gives the pane on the screens the program meets (96, 120 and
    // 144 dpi), and at a width other than the pane's usual 299 at the same scale.
    function test_header_menu_inside_the_pane_data() {
        return [
            { tag: "96 dpi", scale: 1.0, width: 299 },
            { tag: "120 dpi", scale: 1.25, width: 299 * 1.25 },
            { tag: "144 dpi", scale: 1.5, width: 299 * 1.5 },
            { tag: "narrower than 299 at 96 dpi", scale: 1.0, width: 260 },
            { tag: "wider than 299 at 96 dpi", scale: 1.0, width: 340 }
        ]
    }
    function test_header_menu_inside_the_pane(data) {
        cfg.screenScaleX = data.scale
        cfg.screenScaleY = data.scale
        pane.width = data.width
        // the menu's row places its icons when it is next polished
        waitForRendering(pane)
        var header = find(pane, "filterPaneHeader")
        var title = null
        for (var c = 0; c < header.children.length; ++c)
            if (header.children[c].text === "FIXTURE FILTER")
                title = header.children[c]
        verify(title, "the header's title")
        var names = ["filterClearFilters", "filterHighlight", "filterHighlightAll", "filterExpand", "filterCollapse"]
        for (var i = 0; i < names.length; ++i) {
            var icon = find(pane, names[i])
            verify(icon, names[i])
            var left = icon.mapToItem(pane, 0, 0).x
            var right = icon.mapToItem(pane, icon.width, 0).x
            verify(left >= 0 && right <= pane.width + 0.5,
                   names[i] + " drawn from " + left + " to " + right + " in a pane of " + pane.width)
            verify(left >= title.mapToItem(pane, title.contentWidth, 0).x,
                   names[i] + " at " + left + " over the title, which ends at " + title.mapToItem(pane, title.contentWidth, 0).x)
        }
    }

    // While a page slides the pane open or shut (its width animated between nothing and
    // its open width), the header's menu never lies over the "FIXTURE FILTER" title, at
    // any width on the way, on the screens the program meets; what the narrowing pane
    // does not hold is cut at its edge.
    function test_header_title_and_menu_apart_while_sliding_data() {
        return [
            { tag: "96 dpi", scale: 1.0 },
            { tag: "120 dpi", scale: 1.25 },
            { tag: "144 dpi", scale: 1.5 }
        ]
    }
    function test_header_title_and_menu_apart_while_sliding(data) {
        cfg.screenScaleX = data.scale
        cfg.screenScaleY = data.scale
        var header = find(pane, "filterPaneHeader")
        var title = null
        for (var c = 0; c < header.children.length; ++c)
            if (header.children[c].text === "FIXTURE FILTER")
                title = header.children[c]
        verify(title, "the header's title")
        var names = ["filterClearFilters", "filterHighlight", "filterHighlightAll", "filterExpand", "filterCollapse"]
        // forty steps of the slide, from open to shut
        for (var step = 0; step <= 40; ++step) {
            var width = 299 * data.scale * (40 - step) / 40
            pane.width = width
            waitForRendering(pane)
            var titleEnd = title.mapToItem(pane, title.contentWidth, 0).x
            verify(pane.clip, "the pane cuts what it does not hold")
            for (var i = 0; i < names.length; ++i) {
                var icon = find(pane, names[i])
                var left = icon.mapToItem(pane, 0, 0).x
                verify(left >= titleEnd, names[i] + " at " + left + " over the title, which ends at " + titleEnd
                                         + ", in a pane " + width + " wide")
            }
        }
    }

    // A value click in each group: filterRow(group, value, new state), twice inverts.
    function test_value_click_calls_filterRow_data() {
        return [
            { tag: "connection", group: 0, list: "connectionList", flag: "isConnectionVisible", value: "Ethernet" },
            { tag: "manufacturer", group: 1, list: "manufacturerList", flag: "isManufactureVisible", value: "Tovrek" },
            { tag: "model", group: 2, list: "modelList", flag: "isModelVisible", value: "Beam 1" },
            { tag: "label", group: 3, list: "labelList", flag: "isLabelVisible", value: "<b>Spot</b>" },
        ]
    }
    function test_value_click_calls_filterRow(data) {
        source[data.list] = ["Other", data.value]
        cfg[data.flag] = true
        var row = shownRow("filterValue" + data.group + "_" + data.value)
        mouseClick(row)
        mouseClick(row)
        compare(StandInLog.of("RDM_ConfigureObj.filterRow"), [[data.group, data.value, true], [data.group, data.value, false]])
        // fixture texts are shown as they are
        compare(row.children[0].text, data.value)
        compare(row.children[0].textFormat, Text.PlainText)
    }

    // Rows start from checkSelection, read it again when the group's all-selected
    // flag changes (a filter change on another page), and Clear Filters unticks all.
    function test_ticks_follow_the_source_and_clear() {
        source.connectionList = ["Ethernet", "Orbanis Cable"]
        source.modelList = ["Beam 1"]
        StandInLog.setAnswer("RDM_ParameterVM.checkSelection", ["0:Ethernet"])
        cfg.isConnectionVisible = true
        cfg.isModelVisible = true
        var ethernet = shownRow("filterValue0_Ethernet")
        var cable = shownRow("filterValue0_Orbanis Cable")
        var beam = shownRow("filterValue2_Beam 1")
        verify(ethernet.shownSelected)
        verify(!cable.shownSelected)
        StandInLog.setAnswer("RDM_ParameterVM.checkSelection", ["0:Orbanis Cable", "2:Beam 1"])
        // only the group whose flag changed reads again
        source.isConnectionSelectedAll = true
        verify(!ethernet.shownSelected)
        verify(cable.shownSelected)
        verify(!beam.shownSelected)
        source.isModelSelectedAll = true
        verify(beam.shownSelected)
        mouseClick(find(pane, "filterClearFilters"))
        compare(StandInLog.count("RDM_ConfigureObj.clearFilter"), 1)
        verify(!cable.shownSelected)
        verify(!beam.shownSelected)
        compare(StandInLog.count("RDM_ConfigureObj.filterRow"), 0)
    }

    // Group headers toggle the window's flags; Expand and Collapse set all four; the
    // header is coloured while the group's all-selected flag is set.
    function test_group_headers_and_menu() {
        var flags = ["isConnectionVisible", "isManufactureVisible", "isModelVisible", "isLabelVisible"]
        mouseClick(find(pane, "filterGroup2"))
        verify(cfg.isModelVisible)
        tryCompare(find(pane, "filterGroupArrow2"), "rotation", 0)
        compare(find(pane, "filterGroupArrow1").rotation, -90)
        mouseClick(find(pane, "filterGroup2"))
        verify(!cfg.isModelVisible)
        mouseClick(find(pane, "filterExpand"))
        for (var i = 0; i < 4; ++i)
            verify(cfg[flags[i]], flags[i])
        mouseClick(find(pane, "filterCollapse"))
        for (var j = 0; j < 4; ++j)
            verify(!cfg[flags[j]], flags[j])
        var header = find(pane, "filterGroup3")
        var before = String(header.color)
        source.isLabelSelectedAll = true
        verify(String(header.color) !== before)
    }

    // A closed group builds no rows; an open one drops rows whose values left.
    function test_rows_follow_the_list() {
        source.labelList = ["Spot 1", "Spot 2"]
        verify(find(pane, "filterValue3_Spot 1") === null)
        cfg.isLabelVisible = true
        shownRow("filterValue3_Spot 2")
        source.labelList = ["Spot 2", "Spot 3"]
        shownRow("filterValue3_Spot 3")
        verify(find(pane, "filterValue3_Spot 1") === null)
    }

    // Highlight and Highlight All switch each other off; only the second reports.
    // The rows keep one width whether the fixtures' values fill the pane or not: the
    // scroll bar that comes with many values has its own place beside them and covers
    // no value's end.
    function test_rows_keep_their_width_with_a_scroll_bar() {
        cfg.isModelVisible = true
        source.modelList = ["Beam 1"]
        var few = shownRow("filterValue2_Beam 1")
        var header = find(pane, "filterGroup2")
        var rowWidth = few.width
        var headerWidth = header.width
        var many = []
        for (var i = 0; i < 80; ++i)
            many.push("Beam " + (i + 1))
        source.modelList = many
        var row = shownRow("filterValue2_Beam 80")
        var bar = find(pane, "filterScrollBar")
        verify(bar)
        tryVerify(function() { return bar.visible && bar.width > 0 }, 5000, "many values scroll")
        compare(row.width, rowWidth)
        compare(header.width, headerWidth)
        var rowRight = row.mapToItem(pane, row.width, 0).x
        verify(rowRight <= bar.mapToItem(pane, 0, 0).x, "the bar starts right of the rows: " + rowRight)
        verify(bar.mapToItem(pane, bar.width, 0).x <= pane.width, "the bar stays inside the pane")
    }

    function test_highlight_menu() {
        mouseClick(find(pane, "filterHighlight"))
        verify(cfg.isHighlight)
        verify(cfg.qRDM_FixtureIdentify)
        mouseClick(find(pane, "filterHighlightAll"))
        verify(!cfg.isHighlight)
        verify(cfg.isHighlightAll)
        verify(cfg.qRDM_FixtureIdentify)
        mouseClick(find(pane, "filterHighlight"))
        verify(cfg.isHighlight)
        verify(!cfg.isHighlightAll)
        pane.highlightsOff()
        verify(!cfg.isHighlight)
        verify(!cfg.qRDM_FixtureIdentify)
        compare(toggled, [true, false])
    }

    // A switch-on that no fixture took switches the highlight off; one that some took,
    // or a stale report of an earlier switch, leaves it on.
    function test_identify_nobody_took() {
        var miss = { label: "", uid: "0x545200000a01", subDevice: 0, reason: 1, nackReason: 0 }
        mouseClick(find(pane, "filterHighlightAll"))
        hub.identifyNotTaken(true, 2, [miss], false)
        verify(cfg.isHighlightAll)
        verify(cfg.qRDM_FixtureIdentify)
        hub.identifyNotTaken(true, 2, [miss, miss], true)
        verify(cfg.isHighlightAll)
        verify(cfg.qRDM_FixtureIdentify)
        hub.identifyNotTaken(true, 2, [miss, miss], false)
        verify(!cfg.isHighlightAll)
        verify(!cfg.qRDM_FixtureIdentify)
        compare(toggled, [true, false])
    }

    // Without its own configuration the pane uses the page's.
    function test_configuration_from_the_page() {
        var page = createTemporaryObject(pageComponent, host.contentItem, { globalConfig: cfg })
        page.pane.source = source
        compare(page.pane.cfg, cfg)
        page.pane.setGroupOpen(1, true)
        verify(cfg.isManufactureVisible)
    }
}
