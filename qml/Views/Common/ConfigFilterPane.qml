import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The fixture filter pane of the configuration pages: the "FIXTURE FILTER" header
// with the filter menu, then the four groups (connection, manufacturer, model,
// label), each a header that opens or closes it and one row per value. The values,
// the groups' all-selected flags and each value's selected state come from `source`;
// a value click goes to the hub's filterRow, which filters every table at once.
//
// The groups' open flags and the highlight states are the window's shared ones, so
// the pages that show a pane open and close the same groups. The pane does not call
// the highlight itself: pages differ in who lights all fixtures, so "Highlight All
// Fixture" reports its new state through highlightAllToggled.
Item {
    id: pane
    objectName: "configFilterPane"
    // connectionList, manufacturerList, modelList, labelList, the four
    // is...SelectedAll flags and checkSelection(group, value)
    property var source: null
    // filterRow(group, value, selected) and clearFilter()
    property var hub: null
    // the window's shared configuration; found among the pane's parents when not given
    property var globalConfig: null
    readonly property var cfg: globalConfig !== null ? globalConfig : configAbove(parent)
    // kept: at tear-down the configuration may be destroyed before this item, its members gone
    readonly property real scaleX: cfg && typeof cfg.screenScaleX === "number" ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg && typeof cfg.screenScaleY === "number" ? cfg.screenScaleY : 1.0

    signal highlightAllToggled(bool on)
    // the value rows of a group read their state again; -1: every group
    signal filterRecheck(int group)
    signal filtersCleared()

    clip: true

    function configAbove(item) {
        for (var p = item; p; p = p.parent) {
            if (p.globalConfig !== undefined && p.globalConfig !== null)
                return p.globalConfig
        }
        return null
    }
    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }
    // ------------------------------------------------------------ groups
    readonly property var groupOpenKeys: ["isConnectionVisible", "isManufactureVisible", "isModelVisible", "isLabelVisible"]
    readonly property var groupSelectedAll: source ? [source.isConnectionSelectedAll === true, source.isManufacturerSelectedAll === true,
                                                      source.isModelSelectedAll === true, source.isLabelSelectedAll === true]
                                                   : [false, false, false, false]
    function groupOpen(group) { return cfg !== null && cfg[groupOpenKeys[group]] === true }
    function setGroupOpen(group, open) { if (cfg) cfg[groupOpenKeys[group]] = open }
    function setAllGroupsOpen(open) { for (var g = 0; g < 4; ++g) setGroupOpen(g, open) }
    function valuesOf(group) {
        if (!source)
            return []
        var list = group === 0 ? source.connectionList : group === 1 ? source.manufacturerList
                 : group === 2 ? source.modelList : source.labelList
        return list ? list : []
    }
    function isValueSelected(group, value) { return !!source && source.checkSelection(group, value) === true }
    function valueClicked(group, value, selected) {
        if (hub)
            hub.filterRow(group, value, selected)
    }
    function clearFilters() {
        if (hub)
            hub.clearFilter()
        filtersCleared()
    }

    Connections {
        target: pane.source
        function onIsConnectionSelectedAllChanged() { pane.filterRecheck(0) }
        function onIsManufacturerSelectedAllChanged() { pane.filterRecheck(1) }
        function onIsModelSelectedAllChanged() { pane.filterRecheck(2) }
        function onIsLabelSelectedAllChanged() { pane.filterRecheck(3) }
    }

    // ------------------------------------------------------------ highlight
    // Each switches the other off first; both drive the window's identify state.
    function clickHighlight() {
        if (!cfg)
            return
        if (cfg.isHighlightAll)
            clickHighlightAll()
        cfg.qRDM_FixtureIdentify = !cfg.qRDM_FixtureIdentify
        cfg.isHighlight = !cfg.isHighlight
    }
    function clickHighlightAll() {
        if (!cfg)
            return
        if (cfg.isHighlight)
            clickHighlight()
        cfg.qRDM_FixtureIdentify = !cfg.qRDM_FixtureIdentify
        cfg.isHighlightAll = !cfg.isHighlightAll
        highlightAllToggled(cfg.isHighlightAll)
    }
    // Both highlights off, and the identify mode with them (it is on exactly while one
    // of them is). Set directly rather than by clicks: the clicks switch each other off
    // first, which would never end with both flags set.
    function highlightsOff() {
        if (!cfg || (!cfg.isHighlight && !cfg.isHighlightAll))
            return
        var allWasOn = cfg.isHighlightAll
        cfg.isHighlight = false
        cfg.isHighlightAll = false
        cfg.qRDM_FixtureIdentify = false
        if (allWasOn)
            highlightAllToggled(false)
    }

    // A switch-on that no fixture took leaves no highlight claiming it did (the frame
    // shows which fixtures, and why). A stale report, made before the user asked a newer
    // switch, leaves the newer highlight alone.
    Connections {
        target: pane.hub
        function onIdentifyNotTaken(on, targets, missed, stale) {
            if (on && !stale && pane.visible && targets > 0 && missed.length >= targets)
                pane.highlightsOff()
        }
    }

    // ------------------------------------------------------------ header
    // As wide as the pane its page gives it, whatever width and scale that page lays it
    // out with: the menu at its right end stays inside the pane. While a page slides the
    // pane open or shut, the header keeps the room its title and menu take side by side
    // and the pane cuts it at its edge: the menu never runs over the title.
    Rectangle {
        id: header
        objectName: "filterPaneHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(pane.width, headerTitle.x + headerTitle.implicitWidth + pane.dpX(8) + headerMenu.width
                                    + headerMenu.anchors.rightMargin)
        height: pane.dpY(28)
        color: ThemeHandler.sidePalletHeader_color
        Text {
            id: headerTitle
            anchors.left: parent.left
            anchors.leftMargin: pane.dpX(6)
            anchors.verticalCenter: parent.verticalCenter
            text: PR.const_RDM_FIXTURE_FILTER
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Row {
            id: headerMenu
            anchors.right: parent.right
            anchors.rightMargin: pane.dpX(4)
            anchors.verticalCenter: parent.verticalCenter
            spacing: pane.dpX(4)
            Repeater {
                model: [
                    { name: "filterClearFilters", tip: PR.const_RDM_CLEAR_FILTERS, pic: PR.const_IMG_CLEAR_FILTER },
                    { name: "filterHighlight", tip: PR.const_RDM_HIGHLIGHT, pic: PR.const_IMG_HIGHLIGHT },
                    { name: "filterHighlightAll", tip: PR.const_RDM_HIGHLIGHT_ALL, pic: PR.const_IMG_HIGHLIGHT_ALL },
                    { name: "filterExpand", tip: PR.const_RDM_EXPAND_FILTERS, pic: PR.const_IMG_EXPAND },
                    { name: "filterCollapse", tip: PR.const_RDM_COLLAPSE_FILTERS, pic: PR.const_IMG_COLLAPSE }
                ]
                delegate: Item {
                    id: menuIcon
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    width: pane.dpX(20)
                    height: pane.dpY(20)
                    readonly property bool glowing: pane.cfg !== null
                                                    && ((index === 1 && pane.cfg.isHighlight === true)
                                                        || (index === 2 && pane.cfg.isHighlightAll === true))
                    // a switched-on highlight glows behind its icon
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width + pane.dpX(4)
                        height: parent.height + pane.dpY(4)
                        radius: width / 2
                        visible: menuIcon.glowing
                        color: ThemeHandler.selected_color
                        opacity: 0.6
                    }
                    TovrekImage { anchors.fill: parent; source: menuIcon.modelData.pic }
                    MouseArea {
                        id: menuMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menuIcon.clicked()
                    }
                    ToolTip.visible: menuMouse.containsMouse
                    ToolTip.text: modelData.tip
                    ToolTip.delay: 500
                    function clicked() {
                        switch (index) {
                        case 0: pane.clearFilters(); break
                        case 1: pane.clickHighlight(); break
                        case 2: pane.clickHighlightAll(); break
                        case 3: pane.setAllGroupsOpen(true); break
                        case 4: pane.setAllGroupsOpen(false); break
                        }
                    }
                }
            }
        }
    }

    // ------------------------------------------------------------ groups
    Flickable {
        id: flick
        anchors.top: header.bottom
        anchors.topMargin: pane.dpY(6)
        anchors.left: parent.left
        anchors.leftMargin: pane.dpX(4)
        anchors.bottom: parent.bottom
        width: header.width - pane.dpX(8)
        clip: true
        contentHeight: groupColumn.height
        boundsBehavior: Flickable.StopAtBounds
        // The bar has a place of its own at the right, kept also while it is hidden: the
        // rows keep one width whether the values fill the pane or not, and the bar that
        // comes with many fixtures covers no value's end.
        ScrollBar.vertical: TovrekScrollbar { id: valueBar; objectName: "filterScrollBar" }
        Column {
            id: groupColumn
            width: flick.width - valueBar.width
            Repeater {
                model: 4
                delegate: Column {
                    id: group
                    required property int index
                    readonly property bool open: pane.groupOpen(index)
                    width: groupColumn.width
                    Rectangle {
                        objectName: "filterGroup" + group.index
                        width: parent.width
                        height: pane.dpY(20)
                        color: pane.groupSelectedAll[group.index] ? ThemeHandler.filterSelected_color
                                                                  : ThemeHandler.filterUnselected_color
                        TovrekImage {
                            id: arrow
                            objectName: "filterGroupArrow" + group.index
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: pane.dpX(12)
                            height: pane.dpY(12)
                            source: PR.const_IMG_EXPAND_COLLAPSE
                            rotation: group.open ? 0 : -90
                            Behavior on rotation { NumberAnimation { duration: 250 } }
                        }
                        Text {
                            anchors.left: arrow.right
                            anchors.leftMargin: pane.dpX(4)
                            anchors.verticalCenter: parent.verticalCenter
                            text: PR.const_RDM_FILTER_GROUPS[group.index]
                            color: pane.groupSelectedAll[group.index] ? ThemeHandler.filterSelectedText_color
                                                                      : ThemeHandler.text_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: 12
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: pane.setGroupOpen(group.index, !group.open)
                        }
                    }
                    // A closed group builds no rows. An open one follows its list by
                    // appending what is new: a discovery grows the list by a value per
                    // fixture, and rebuilding every row on each change would cost time
                    // growing with the square of the rig.
                    readonly property var values: group.open ? pane.valuesOf(group.index) : []
                    property var shown: []
                    onValuesChanged: syncRows()
                    Component.onCompleted: syncRows()
                    function syncRows() {
                        var list = values
                        var kept = shown.length <= list.length ? shown.length : 0
                        for (var i = 0; i < kept; ++i) {
                            if (shown[i] !== list[i]) {
                                kept = 0
                                break
                            }
                        }
                        if (kept < shown.length)
                            shownValues.clear()
                        for (var j = kept; j < list.length; ++j)
                            shownValues.append({ value: String(list[j]) })
                        shown = Array.prototype.slice.call(list)
                    }
                    ListModel { id: shownValues }
                    Repeater {
                        model: shownValues
                        delegate: Rectangle {
                            id: valueRow
                            required property string value
                            // read once here and again on the source's signals only
                            property bool shownSelected: false
                            Component.onCompleted: shownSelected = pane.isValueSelected(group.index, value)
                            objectName: "filterValue" + group.index + "_" + value
                            width: group.width
                            height: group.open ? pane.dpY(20) : 0
                            visible: height > 0
                            clip: true
                            Behavior on height { NumberAnimation { duration: 250 } }
                            color: shownSelected ? ThemeHandler.filterSelected_color : ThemeHandler.filterUnselected_color
                            Text {
                                anchors.fill: parent
                                anchors.leftMargin: pane.dpX(20)
                                text: valueRow.value
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                color: valueRow.shownSelected ? ThemeHandler.filterSelectedText_color : ThemeHandler.text_color
                                font.family: PR.const_FONT_FAMILY
                                font.pixelSize: 11
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: valueRow.clicked()
                            }
                            function clicked() {
                                shownSelected = !shownSelected
                                pane.valueClicked(group.index, value, shownSelected)
                            }
                            Connections {
                                target: pane
                                function onFilterRecheck(g) {
                                    if (g === group.index || g < 0)
                                        valueRow.shownSelected = pane.isValueSelected(group.index, valueRow.value)
                                }
                                function onFiltersCleared() { valueRow.shownSelected = false }
                            }
                        }
                    }
                }
            }
        }
    }
}
