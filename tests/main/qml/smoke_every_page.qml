import QtQuick
import QtQuick.Controls
import QtQuick.Window
import "qrc:/other/QuarvoConst.js" as PR

// Walks the real main window ("qrc:/qml/main.qml", with the program's real context
// objects) through every page, every drop-down menu entry and every popup of the
// frame, the way a user gets there: page icons and menu icons are clicked (their
// `clicked` signal, which their mouse areas emit), menu entries are chosen as a
// click on them chooses them, the shortcuts are activated. Then it closes the main
// window, which ends the program the ordinary way.
//
// Each step prints "SMOKE OK <name>" or "SMOKE FAIL <name>: <why>" on the
// program's output, and the walk ends with "SMOKE DONE"; tst_SmokeEveryPage reads
// them and fails on any QML warning the walk provokes.
//
// To walk a page's own controls, add a step to `pageSteps` below: { name, page (a
// ScreenIds value), run, done, after }. `run` does what the user does, `done` tells
// when the result is there, `after` (optional) leaves the frame as it was, `trace`
// (optional) tells what the page held when the step failed ("SMOKE TRACE <name>: ..."),
// `deadlineTicks` (optional) gives a slow step longer than the usual ten seconds.
Item {
    id: walker

    // ---------------------------------------------------------------- steps of the pages
    // Filled by the pages' own issues: each runs with its page shown.
    readonly property var pageSteps: [
        { name: "firmware page: search typed and cleared", page: 1,
          run: function() { var f = find("fwSearchField"); f.text = "Spot"; f.text = "" },
          done: function() { return find("fwSearchField").text === "" && find("firmwarePage").visible } },
        { name: "firmware page: update asks for the cable, cancel ends it", page: 1,
          run: function() { find("firmwarePage").startUpdate(false) },
          done: function() { var d = find("fwCableDialog"); return d.visible && d.nickname === "M-DMXConnection" && cfg.isFwUploading },
          after: function() { find("firmwarePage").cableCancelled() } },
        { name: "parts finder: search typed and cleared", page: 6,
          run: function() { var f = find("pfSearchField"); f.text = "Beam"; f.text = "" },
          done: function() { return find("pfSearchField").text === "" && find("partsFinderPage").visible } },
        // Administration pages
        { name: "firmware admin: search typed and cleared", page: 8,
          run: function() { var f = find("fwaSearchField"); f.text = "Spot"; f.text = "" },
          done: function() { return find("fwaSearchField").text === "" && find("firmwareAdminPage").visible } },
        { name: "firmware admin: protocol chosen, form cleared", page: 8,
          run: function() { var p = find("firmwareAdminPage"); p.protocolChosen("File Only"); p.clearAll() },
          done: function() { var p = find("firmwareAdminPage"); return p.nothingSelected && p.protocol === "Tovrek MU3" } },
        { name: "fixture-file admin: search typed and cleared", page: 9,
          run: function() { var f = find("tfaSearchField"); f.text = "Spot"; f.text = "" },
          done: function() { return find("tfaSearchField").text === "" && find("fixtureAdminPage").visible } },
        { name: "parts-finder admin: search typed, form cleared", page: 10,
          run: function() { var f = find("pfaSearchField"); f.text = "Beam"; f.text = ""; find("partsFinderAdminPage").clearForm() },
          done: function() { return find("pfaSearchField").text === "" && find("partsFinderAdminPage").removeListViewHighting } },
        // Fixture configuration page: the template editor over the template the test
        // stored, with its patch rows (ticked and not) on screen for the screen checks
        { name: "fixture configuration: template editor shown and left", page: 3,
          run: function() {
              find("fixtureConfigPage").openTemplateWindow("edit", -1, walkTemplate.manufacturer,
                                                           walkTemplate.model, walkTemplate.file, false)
          },
          done: function() {
              var view = find("templateView")
              return view !== null && view.visible && view.editor !== null
                  && walkTemplate.rows.every(function(key) {
                         var box = find("tplApply_" + key)
                         return box !== null && box.visible && box.width > 0
                     })
          },
          after: function() { find("templateView").cancelClicked() },
          settled: function() { return find("fcSelectView").visible } },
        { name: "rdm: tab changed", page: 2,
          run: function() { find("rdmTabBar").currentIndex = 1 },
          done: function() { return find("rdmPage").tabName === "UCM" },
          after: function() { find("rdmTabBar").currentIndex = 0 } },
        // GDTF page
        { name: "gdtf page: search typed and cleared", page: 5,
          run: function() { var f = find("gdtfSearchField"); f.text = "Spot"; f.text = "" },
          done: function() { return find("gdtfSearchField").text === "" && find("gdtfPage").visible
                                    && find("gdtfNoWheels") !== null } },
        // Stand-alone page
        { name: "stand-alone: scene editor shown and left", page: 4,
          run: function() { var p = find("standAlonePage"); p.createLookClicked() },
          // with no fixture ticked no scene is current; after a show job of the rig's
          // stand-alone fixtures the editor still counts that job's scenes
          done: function() { var p = find("standAlonePage"); return p.lookType === "CREATE MODE"
                                    && find("createEditShowView").visible
                                    && (rigStandAlone > 0 ? /^Scene 0 of \d+$/.test(find("sceneLine").text)
                                                          : find("sceneLine").text === "Scene 0 of 0") },
          trace: function() { return "scene line \"" + find("sceneLine").text + "\"; " + standAloneTrace() },
          after: function() { find("standAlonePage").selectChanged() } }
    ]

    // ---------------------------------------------------------------- release notes after a search
    // A search typed and cleared leaves the release-notes area as the visit showed it:
    // with no version chosen (the walk's empty library) an empty area, not a text that
    // sends the user to download a package there is none of. Run before the page's own
    // search step, on every visit.
    function notesAfterSearchStep(name, page, pageName, fieldName, typed) {
        var before = ""
        return {
            name: name + ": release notes after a search as before it", page: page, minTicks: 5,
            run: function() {
                before = find(pageName).readMeText
                var f = find(fieldName)
                f.text = typed
                f.text = ""
            },
            done: function() {
                var p = find(pageName)
                if (p.readMeAwaited === true)
                    return false
                if (p.readMeText !== before)
                    throw new Error("release notes \"" + p.readMeText + "\" after the search, \"" + before + "\" before it")
                return true
            }
        }
    }
    readonly property var releaseNotesSteps: [
        notesAfterSearchStep("firmware page", 1, "firmwarePage", "fwSearchField", "Spot"),
        notesAfterSearchStep("parts finder", 6, "partsFinderPage", "pfSearchField", "Beam"),
        notesAfterSearchStep("fixture-file admin", 9, "fixtureAdminPage", "tfaSearchField", "Spot")
    ]

    // ---------------------------------------------------------------- steps of the rig
    // Run only with fixtures found (`rigFixtures`), each with its page shown, after the
    // page's menu entries and own steps.
    // Ticks the named check box as a click does, once it is drawn (a view shown again
    // draws its table's cells on its next frame); false until it is ticked.
    function tickBox(name) {
        var box = find(name)
        if (!box || !box.visible || !box.enabled)
            return false
        if (!box.checked) {
            box.toggle()
            box.toggled()
        }
        return box.checked
    }
    function selectFirstRdmRow() {
        var vm = cfg.ctxRdmParameterVM
        vm.parametersTableSelectionModel.setCurrentIndex(vm.parameterTableSortFilterProxyModel.index(0, 0),
                                                         ItemSelectionModel.ClearAndSelect)
    }
    function rdmTabSteps() {
        var steps = []
        for (var t = 0; t < PR.const_RDM_TABS.length; ++t)
            (function(index) {
                steps.push({ name: "rdm rig: tab " + PR.const_RDM_TABS[index] + " with fixtures", page: 2, minTicks: 10,
                             run: function() { find("rdmTabBar").currentIndex = index },
                             done: function() { return find("rdmPage").tabName === PR.const_RDM_TABS[index] } })
            })(t)
        steps[steps.length - 1].after = function() { find("rdmTabBar").currentIndex = 0 }
        return steps
    }
    // The named item that is drawn: a table keeps delegates it does not show, hidden,
    // under the same names, for reuse.
    function findShown(name) {
        var all = findAll(window.contentItem, function(o) { return o.objectName === name && o.visible })
        for (var i = 0; i < all.length; ++i)
            if (shownOnScreen(all[i]))
                return all[i]
        return null
    }
    // A click on a check box: it turns over and says so both ways a click does.
    function clickTick(name) {
        var box = findShown(name)
        if (!box || !box.visible || !box.enabled)
            return false
        box.toggle()
        box.toggled()
        box.clicked()
        return true
    }
    function tickedBox(name) { var box = findShown(name); return box !== null && box.visible && box.checked }
    function standAloneTrace() {
        var p = find("standAlonePage"), t = p.selectTable
        return ["page " + cfg.currentPage, "fixtures found " + cfg.ctxRdmParameterVM.discoveredFixtureCount,
                "stand-alone rows " + (t ? t.rowCount() : "none") + ", shown " + (p.selectView ? find("standAloneSelectTable").tableView.rows : "none")
                + ", ticked " + (t ? t.selectionCount : 0),
                "view " + (p.lookType === "" ? "selection" : p.lookType),
                "create " + (find("createButton") ? find("createButton").enabled : "absent"),
                "progress " + (find("standAloneProgressDialog") ? find("standAloneProgressDialog").visible : "absent"),
                "message " + (find("standAloneMessageDialog") && find("standAloneMessageDialog").visible
                              ? find("standAloneMessageDialog").messageText : "closed")].join("; ")
    }
    // The stand-alone page with its fixtures (`rigStandAlone` of them), on every visit
    // and so in both themes: the selection lists them, a tick takes one into the scene
    // editor, its faders show there, and the way back leaves it unticked again.
    readonly property var standAloneRigSteps: [
        { name: "stand-alone rig: fixtures listed", page: 4, minTicks: 5,
          run: function() {},
          done: function() {
              var t = find("standAlonePage").selectTable
              return t.rowCount() >= rigStandAlone && findShown("selectTick_0") !== null
          },
          trace: standAloneTrace },
        { name: "stand-alone rig: a fixture ticked", page: 4, minTicks: 5,
          run: function() { clickTick("selectTick_0") },
          done: function() { return tickedBox("selectTick_0") && find("createButton").enabled },
          trace: standAloneTrace },
        { name: "stand-alone rig: scene editor with the ticked fixture", page: 4, minTicks: 5,
          // as a click on the enabled button
          run: function() {
              var create = find("createButton")
              if (!create.enabled)
                  throw new Error("createButton cannot be clicked")
              create.clickedList()
          },
          done: function() {
              var p = find("standAlonePage")
              return p.lookType === "CREATE MODE" && p.createEditShown && findShown("sceneTick_0") !== null
                  && !find("standAloneProgressDialog").visible
          },
          trace: standAloneTrace },
        { name: "stand-alone rig: the fixture's faders", page: 4, minTicks: 5,
          run: function() { clickTick("sceneTick_0") },
          done: function() { return tickedBox("sceneTick_0") && findShown("faderSlider_0") !== null },
          trace: standAloneTrace },
        leaveStandAloneStep("stand-alone rig: leaving asked", "backToSelection"),
        backToSelectionStep("stand-alone rig: back to the selection"),
        // The show loading with the walk's stored show, which names two fixtures of the
        // rig's model under fixture IDs none of them has: linked by hand, it lists both
        // rows, each with its "done" check box.
        { name: "stand-alone rig: the walk's show chosen", page: 4, minTicks: 5,
          run: function() {
              var view = find("standAloneSelectView")
              var row = view.shows.indexOf(walkShow)
              if (row < 0)
                  throw new Error("no show \"" + walkShow + "\" among " + JSON.stringify(view.shows))
              view.clickShow(row, Qt.NoModifier)
          },
          done: function() { return find("standAloneSelectView").showSelectionCount === 1 },
          trace: standAloneTrace },
        { name: "stand-alone rig: one fixture ticked for the show", page: 4, minTicks: 5,
          run: function() { clickTick("selectTick_0") },
          done: function() { return tickedBox("selectTick_0") && find("loadShowButton").enabled },
          trace: standAloneTrace },
        { name: "stand-alone rig: show loading with the show's fixtures", page: 4, minTicks: 5,
          deadlineTicks: 1500,
          run: function() {
              var load = find("loadShowButton")
              if (!load.enabled)
                  throw new Error("loadShowButton cannot be clicked")
              load.clickedList()
          },
          done: function() {
              var p = find("standAlonePage")
              return p.loadShowShown && !find("standAloneProgressDialog").visible
                  && findShown("loadShowDone_0") !== null && findShown("loadShowDone_1") !== null
          },
          trace: function() {
              var t = find("standAlonePage").configure.loadShowTableModel
              return "load-show rows " + (t ? t.rowCount() : "none") + "; " + standAloneTrace()
          } },
        leaveStandAloneStep("stand-alone rig: show loading: leaving asked", "loadShowCancel"),
        backToSelectionStep("stand-alone rig: show loading: back to the selection", function() {
            // the show chosen goes again as a second click on it lets it go
            var view = find("standAloneSelectView")
            view.clickShow(view.shows.indexOf(walkShow), Qt.NoModifier)
        })
    ]
    // The show the test stored in the documents folder
    readonly property string walkShow: "Walk Show"
    // The way back as the user takes it: the view's Back (or Cancel) asks, the
    // confirmation's Yes leads back. The confirmation returns to the page the request
    // names, so it is answered only after the request (a Yes alone would follow an older
    // request).
    function leaveStandAloneStep(name, button) {
        return { name: name, page: 4, minTicks: 5,
                 run: function() {
                     var back = findShown(button)
                     if (!back || !back.enabled)
                         throw new Error(button + " cannot be clicked")
                     back.clickedList()
                 },
                 done: function() { return popupShown(area.popupLoaderItem, PR.const_POPUP_STANDALONE_SWITCH) },
                 trace: standAloneTrace }
    }
    function backToSelectionStep(name, after) {
        return { name: name, page: 4, minTicks: 5,
                 run: function() {
                     var yes = findIn(area.popupLoaderItem.item, "switchYes")
                     if (!yes || !yes.visible || !yes.enabled)
                         throw new Error("switchYes cannot be clicked")
                     yes.clickedList()
                 },
                 done: function() {
                     var p = find("standAlonePage")
                     return cfg.currentPage === 4 && p.lookType === "" && p.selectShown
                         && p.selectTable.selectionCount === 0 && nothingOpen()
                 },
                 after: after,
                 settled: function() { return find("standAloneSelectView").showSelectionCount === 0 },
                 trace: standAloneTrace }
    }
    readonly property var rigSteps: [
        // A tab chosen a moment before clears the selection once its table is shown; the
        // row is clicked again then, as a user would.
        { name: "rdm rig: a fixture's row selected", page: 2, minTicks: 10,
          run: function() { selectFirstRdmRow() },
          done: function() {
              if (cfg.ctxRdmParameterVM.parametersTableSelectionModel.hasSelection)
                  return true
              selectFirstRdmRow()
              return false
          } },
        // the selected fixture's sensors are listed with their values
        { name: "rdm rig: sensors switched on", page: 2, minTicks: 10,
          run: function() { find("rdmPage").sensorSwitchClicked() },
          done: function() {
              var p = find("rdmPage")
              var values = p.tableModel.sensorValueList
              if (!p.sensorsOn || p.tableModel.sensorNameList.length !== rigSensors || values.length !== rigSensors)
                  return false
              for (var i = 0; i < values.length; ++i)
                  if (String(values[i]) === "")
                      return false
              return true
          },
          after: function() { find("rdmPage").setSensors(false) } },
        { name: "rdm rig: DMX information of the selected fixture", page: 2, minTicks: 10,
          run: function() { find("rdmPage").showDmxInfo(0, 0) },
          done: function() { return popupShown(area.popupLoaderItem, PR.const_POPUP_DMX_INFO) },
          after: closeOpened, settled: nothingOpen },
        // the Service tab: a click on the Status cell of a fixture that reports messages
        // (each of the rig's does) shows them in the status table
        { name: "rdm rig: status messages of a fixture", page: 2, minTicks: 10,
          run: function() { find("rdmTabBar").currentIndex = PR.const_RDM_TAB_SERVICE },
          done: function() {
              var p = find("rdmPage")
              if (p.statusTable.opened)
                  return p.tableModel.statusMsgList.length > 0
              if (p.tabName !== PR.const_RDM_TABS[PR.const_RDM_TAB_SERVICE])
                  return false
              var cells = findAll(window.contentItem, function(o) {
                  return o.isStatusCell === true && o.shownText === "NOK" && o.visible && shownOnScreen(o)
              })
              if (cells.length > 0)
                  cells[0].statusClicked()
              else if (p.table && p.proxy)
                  // on a narrow screen the user scrolls the table across to the column
                  p.table.tableView.positionViewAtColumn(p.proxy.getProxyModelColumn(p.statusColumn), TableView.AlignRight)
              return false
          },
          after: function() {
              find("rdmPage").closeStatusTable()
              find("rdmTabBar").currentIndex = 0
          } },
        { name: "rdm rig: highlight", page: 2, minTicks: 5,
          run: function() { find("rdmHighlight").clicked() },
          done: function() { return cfg.isHighlight },
          after: function() { find("rdmPage").highlightsOff() } },
        { name: "rdm rig: highlight all", page: 2, minTicks: 5,
          run: function() { find("rdmHighlightAll").clicked() },
          done: function() { return cfg.isHighlightAll },
          after: function() { find("rdmPage").highlightsOff() } },
        { name: "fixture configuration rig: a fixture ticked", page: 3, minTicks: 5,
          run: function() { tickBox("fcSelectTick_0") },
          done: function() { return tickBox("fcSelectTick_0") && find("fcConfigure").enabled },
          // what the page held when no tick could be made
          trace: function() {
              var view = find("fcSelectView"), table = find("fcTemplateTable")
              var out = ["fixtures found " + cfg.ctxRdmParameterVM.discoveredFixtureCount,
                         "table rows " + view.templateTable.rowCount() + ", shown " + table.tableView.rows,
                         "ticked rows " + view.checkedRows, "configure enabled " + find("fcConfigure").enabled]
              var ticks = findAll(table, function(o) { return String(o.objectName).indexOf("fcSelectTick_") === 0 })
              for (var i = 0; i < ticks.length; ++i) {
                  var cell = ticks[i].parent
                  out.push(ticks[i].objectName + " in cell " + cell.sourceRow + "," + cell.sourceColumn + (ticks[i].visible ? " shown" : " hidden")
                           + (ticks[i].enabled ? "" : " disabled") + (ticks[i].checked ? " ticked" : ""))
              }
              return out.join("; ")
          } },
        { name: "fixture configuration rig: template window for the ticked fixture", page: 3, minTicks: 5,
          run: function() { find("fcSelectView").createClicked() },
          done: function() { var v = find("templateView"); return v !== null && v.visible && v.editor !== null },
          after: function() { find("templateView").cancelClicked() },
          settled: function() { return find("fcSelectView").visible } },
        { name: "fixture configuration rig: auto increment", page: 3, minTicks: 5,
          run: function() { cfg.ctxRdmConfigure.openAICPage() },
          done: function() { var v = find("fcAutoIncrView"); return v !== null && v.visible },
          after: function() { find("fcAutoIncrView").cancelClicked() },
          settled: function() { return find("fcSelectView").visible } }
    ]

    // The stored template tst_SmokeEveryPage writes into the documents folder, and the
    // rows it supports
    readonly property var walkTemplate: ({ manufacturer: "Walk Maker", model: "Walk Model", file: "Walk.json",
                                           rows: ["Fixture Label", "DMX Mode", "DMX Start Address", "DMX Universe"] })

    // Entries that leave the program (web pages in the user's browser) are not chosen.
    readonly property var leavesProgram: [PR.const_TECH_SUPPORT, PR.const_TRAINING, PR.const_HELP_CENTRE]
    readonly property var menus: [
        { icon: "menuIcon_ie", menu: "ieMenu" },
        { icon: "menuIcon_settings", menu: "settingsMenu" },
        { icon: "menuIcon_tools", menu: "toolsMenu" },
        { icon: "menuIcon_help", menu: "helpMenu" }
    ]
    // page number, page icon and the page's file, as the frame's page table has them
    readonly property int loginPage: 7
    readonly property var adminPages: [8, 9, 10]

    // With simulated fixtures behind Art-Net nodes on the program's chosen adapter
    // (tst_SmokeEveryPageRig): the walk begins once the RDM page lists that many
    // fixtures, so every page shows them, and the rig's own steps run too.
    property int rigFixtures: 0
    // the sensors each of them reports
    property int rigSensors: 0
    // how many of them are stand-alone fixtures, which the stand-alone page lists
    property int rigStandAlone: 0
    property int rigDeadlineTicks: 6000      // 120 s for the fixtures to be found

    property var window: null
    property var cfg: null
    property var area: null
    property var menuBar: null
    property var queue: []
    property bool planned: false
    property var step: null
    property int stepTicks: 0
    property int failures: 0
    property int tickInterval: 20
    property int stepDeadlineTicks: 500      // 10 s for one step, unless it names its own `deadlineTicks`
    property int startDeadlineTicks: 6000    // 120 s for the pages to be built

    function say(text) { console.info("SMOKE " + text) }

    // ---------------------------------------------------------------- what a person sees
    // After each page or popup is shown, every visible control on screen is checked the
    // way a person reads it: no text or icon cut off (see "texts cut off" and "icons cut
    // off" below), no script value ("undefined", "NaN", "[object …]", "null") or stand-in
    // text shown where a text belongs, and text colour against what lies behind it at a
    // contrast ratio of at least 4.5:1, the texts of a table's rows against their cell too.
    // Each finding is printed as "SMOKE SCREEN <step>: <what>"; a picture
    // of each screen is saved in the folder beside this file (the test runs a copy of it in the
    // build folder). A radio button's circle stands out from what lies behind it: its
    // fill or its rim at 3:1, as for any part of a control a user must see; the tabs of a
    // tab bar that are not chosen are drawn alike.
    property int pictureCount: 0
    readonly property real minimumContrast: 4.5
    readonly property real minimumControlContrast: 3.0

    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }
    function contrast(a, b) {
        var la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function opaqueColour(item) {
        if (!item || !item.visible || item.opacity < 0.5 || item.color === undefined)
            return null
        // a rectangle filled with a gradient shows its stops, not its colour
        var gradient = item.gradient
        if (gradient && gradient.stops && gradient.stops.length > 0)
            return gradient.stops[Math.floor(gradient.stops.length / 2)].color
        var c = item.color
        return c && c.a !== undefined && c.a >= 0.5 ? c : null
    }
    // What lies behind a text: its own or an enclosing control's background, or the
    // nearest enclosing filled rectangle, or the window.
    function backgroundOf(text) {
        for (var item = text; item; item = item.parent) {
            if (item !== text && item.background !== undefined && item.background) {
                var own = opaqueColour(item.background)
                if (own)
                    return own
            }
            if (item !== text && item instanceof Rectangle) {
                var fill = opaqueColour(item)
                if (fill)
                    return fill
            }
        }
        return window.color
    }
    // A tab bar lays its tabs out in a list view of its own, a table's header is a table
    // view too: those are controls, not cells.
    function insideTable(item) {
        for (var p = item.parent; p; p = p.parent)
            if ((p instanceof TableView && !(p instanceof HorizontalHeaderView)) || ((p instanceof ListView || p instanceof GridView) && !(p.parent instanceof TabBar)))
                return true
        return false
    }
    function describe(item) {
        var path = []
        for (var p = item; p && path.length < 4; p = p.parent)
            if (p.objectName)
                path.push(p.objectName)
        return "\"" + String(item.text).replace(/\n/g, "\\n") + "\"" + (path.length ? " in " + path.join("/") : "")
    }
    function shownOnScreen(item) {
        if (!item.visible || item.opacity <= 0.01 || item.width <= 0 || item.height <= 0)
            return false
        var p = item.mapToItem(window.contentItem, 0, 0)
        return p.x < window.width && p.y < window.height && p.x + item.width > 0 && p.y + item.height > 0
    }
    readonly property var strayText: /\bundefined\b|\bNaN\b|\[object \w+\]|^\s*null\s*$|\bTODO\b|\bLorem\b/
    // A button of the program's own or of the controls (push button, check box, switch,
    // a combo box's face): `instanceof` does not know the controls' abstract base
    function isButton(item) {
        return (item.lbl_text !== undefined && item.clickedList !== undefined)
               || (item.checkable !== undefined && item.autoExclusive !== undefined)
               || (item.currentIndex !== undefined && item.displayText !== undefined && item.popup !== undefined)
    }
    function describeButton(item) {
        var label = item.lbl_text !== undefined ? item.lbl_text : item.text
        return describe({ text: label, objectName: item.objectName, parent: item.parent })
    }
    // A button that lies partly outside the box that clips it (a box of fixed height on a
    // short page, a form wider than its column) cannot be read or clicked. Inside a list
    // or other scrolled view the user scrolls to it along the way the view scrolls: that
    // is no cut.
    function cutByItsBox(item) {
        for (var p = item.parent; p; p = p.parent) {
            if (!p.clip)
                continue
            // a box shut to nothing (a pane slid away) hides what it holds on purpose
            if (p.width <= 0 || p.height <= 0)
                return ""
            var r = item.mapToItem(p, 0, 0)
            var scrolls = p instanceof Flickable
            // a table's header scrolls across with its table
            var table = p instanceof HorizontalHeaderView && p.syncView ? p.syncView : p
            var acrossCut = (r.x < -1 || r.x + item.width > p.width + 1)
                            && !(scrolls && p.flickableDirection !== Flickable.VerticalFlick && table.contentWidth > table.width)
            var downCut = (r.y < -1 || r.y + item.height > p.height + 1)
                          && !(scrolls && p.flickableDirection !== Flickable.HorizontalFlick && p.contentHeight > p.height)
            if (acrossCut || downCut)
                return Math.round(item.width) + "x" + Math.round(item.height) + " at " + Math.round(r.x) + ","
                       + Math.round(r.y) + " in a box of " + Math.round(p.width) + "x" + Math.round(p.height)
            return ""
        }
        return ""
    }
    function checkItem(item, found) {
        if (!item || !shownOnScreen(item))
            return
        var isText = item.truncated !== undefined && item.text !== undefined && item.contentWidth !== undefined
        // a script value that reached the screen instead of the text meant for it, or a
        // text left as a stand-in (in cells too, and in fields and buttons)
        if (typeof item.text === "string" && strayText.test(item.text))
            found.push("stray text " + describe(item))
        // a list's entries are not looked at; a table's rows are, on the cell behind them
        if (isText && String(item.text).length > 0 && (!insideTable(item) || tableRowCellOf(item) !== null)) {
            var ratio = contrast(item.color, backgroundOf(item))
            if (item.enabled && ratio < minimumContrast)
                found.push("contrast " + ratio.toFixed(2) + " " + describe(item))
        }
        // a radio button of the controls: its circle is the indicator
        if (item.autoExclusive === true && item.checkable !== undefined && item.indicator && item.indicator.border) {
            var behind = backgroundOf(item.indicator)
            var seen = Math.max(contrast(item.indicator.color, behind), contrast(item.indicator.border.color, behind))
            if (seen < minimumControlContrast)
                found.push("radio button's circle hard to see (" + seen.toFixed(2) + ") " + describe(item))
        }
        checkBoxRim(item, found)
        // the tabs not chosen lie alike: one as raised as the chosen tab reads as chosen too
        if (item instanceof TabBar) {
            var places = {}
            for (var t = 0; t < item.count; ++t) {
                var tab = item.itemAt(t)
                if (tab && !tab.checked && tab.background)
                    places[Math.round(tab.background.y) + "," + Math.round(tab.background.height)] = tab.text
            }
            if (Object.keys(places).length > 1)
                found.push("tabs not chosen drawn unlike (top,height: tab) " + JSON.stringify(places) + " in "
                           + describe({ text: "tab bar", objectName: item.objectName, parent: item.parent }))
        }
        if (isButton(item)) {
            var cut = cutByItsBox(item)
            if (cut)
                found.push("button cut off by its box " + describeButton(item) + ": " + cut)
        }
        var lists = [item.children]
        if (item.contentItem && item.contentItem.parent !== item && item.contentItem !== item)
            lists.push([item.contentItem])
        for (var l = 0; l < lists.length; ++l)
            for (var i = 0; i < lists[l].length; ++i)
                checkItem(lists[l][i], found)
    }
    // Every popup and dialog shown lies within the window: what reaches past its edge
    // (a dialog's buttons below a long message) cannot be read or clicked.
    function checkPopupsFit(found) {
        function beyond(item) {
            var p = item.mapToItem(window.contentItem, 0, 0)
            return p.x < -1 || p.y < -1 || p.x + item.width > window.width + 1 || p.y + item.height > window.height + 1
        }
        // each popup is drawn by an item of its own in the window's overlay, which may be
        // held to the window while its content runs on past it
        var boxes = findAll(window.contentItem.parent ? window.contentItem.parent : window.contentItem, function(o) {
            return String(o).indexOf("QQuickPopupItem") === 0 && shownOnScreen(o)
        })
        for (var i = 0; i < boxes.length; ++i) {
            var parts = [boxes[i]]
            for (var c = 0; c < boxes[i].children.length; ++c) {
                parts.push(boxes[i].children[c])
                for (var g = 0; g < boxes[i].children[c].children.length; ++g)
                    parts.push(boxes[i].children[c].children[g])
            }
            for (var k = 0; k < parts.length; ++k) {
                if (!shownOnScreen(parts[k]) || !beyond(parts[k]))
                    continue
                var p = parts[k].mapToItem(window.contentItem, 0, 0)
                found.push("popup beyond the window: " + Math.round(parts[k].width) + "x" + Math.round(parts[k].height)
                           + " at " + Math.round(p.x) + "," + Math.round(p.y) + " in a window of "
                           + window.width + "x" + window.height)
                break
            }
        }
        // the frame's own popups draw their box inside the page area, below the menu bar:
        // a box that reaches past it hides its header, close button or buttons
        var frames = findAll(window.contentItem, function(o) {
            return o.headerText !== undefined && o.box !== undefined && o.closeRequested !== undefined && shownOnScreen(o)
        })
        for (var f = 0; f < frames.length; ++f) {
            var area = frames[f].parent
            var box = frames[f].box
            var at = box.mapToItem(area, 0, 0)
            if (at.x < -1 || at.y < -1 || at.x + box.width > area.width + 1 || at.y + box.height > area.height + 1)
                found.push("popup \"" + frames[f].headerText + "\" beyond the page area: " + Math.round(box.width) + "x"
                           + Math.round(box.height) + " at " + Math.round(at.x) + "," + Math.round(at.y)
                           + " in an area of " + Math.round(area.width) + "x" + Math.round(area.height))
            // and what the box holds stays inside it: a control drawn across its rim (one in
            // a clipping part of the box is that part's own matter, checked above)
            var reaching = findAll(box, function(o) {
                if (!isButton(o) || !shownOnScreen(o))
                    return false
                for (var up = o.parent; up && up !== box; up = up.parent)
                    if (up.clip)
                        return false
                return true
            })
            for (var r = 0; r < reaching.length; ++r) {
                var inBox = reaching[r].mapToItem(box, 0, 0)
                if (inBox.x < -1 || inBox.y < -1 || inBox.x + reaching[r].width > box.width + 1
                        || inBox.y + reaching[r].height > box.height + 1)
                    found.push("control beyond its popup's box " + describeButton(reaching[r]) + ": "
                               + Math.round(reaching[r].width) + "x" + Math.round(reaching[r].height) + " at "
                               + Math.round(inBox.x) + "," + Math.round(inBox.y) + " in a box of "
                               + Math.round(box.width) + "x" + Math.round(box.height))
            }
        }
    }
    // ---------------------------------------------------------------- check boxes
    // An unticked check box stands out from what lies behind it as a radio button's
    // circle does: its rim at 3:1, or its fill where the fill alone sets it apart (a
    // white box on a dark page). A ticked box is filled in the selection colour. In a
    // table the rim alone counts: the cell behind the box changes its colour as cells are
    // chosen or changed, and a white box on a grey cell with a pale rim has no edge the
    // eye finds at a glance.
    function checkBoxRim(item, found) {
        if (item.checkState === undefined || item.tristate === undefined || !item.indicator || !item.indicator.border
                || item.checkState !== Qt.Unchecked)
            return
        var behind = backgroundOf(item.indicator)
        var rim = contrast(item.indicator.border.color, behind)
        var inTable = tableRowCellOf(item) !== null
        var seen = inTable ? rim : Math.max(rim, contrast(item.indicator.color, behind))
        if (seen < minimumControlContrast)
            found.push((inTable ? "unticked check box of a table hard to see (rim " + rim.toFixed(2) + ") "
                                : "unticked check box hard to see (rim " + rim.toFixed(2) + ", fill and rim " + seen.toFixed(2) + ") ")
                       + describe({ text: item.text, objectName: item.objectName, parent: item.parent }))
    }

    // ---------------------------------------------------------------- the window's border
    // The window draws its border over the edge of what it holds: a control of the page
    // shown that reaches under it (a footer's button, a page's last row) or past the page
    // area loses its edge. Each control is taken as far as the boxes that clip it let it
    // show.
    function shownRect(item) {
        var at = item.mapToItem(window.contentItem, 0, 0)
        var r = { left: at.x, top: at.y, right: at.x + item.width, bottom: at.y + item.height }
        for (var p = item.parent; p; p = p.parent) {
            if (!p.clip)
                continue
            var c = p.mapToItem(window.contentItem, 0, 0)
            r.left = Math.max(r.left, c.x)
            r.top = Math.max(r.top, c.y)
            r.right = Math.min(r.right, c.x + p.width)
            r.bottom = Math.min(r.bottom, c.y + p.height)
        }
        return r
    }
    function isPageControl(item) {
        return isButton(item) || item instanceof ProgressBar || item instanceof TextInput || item instanceof TextEdit
               || (item.truncated !== undefined && typeof item.text === "string" && item.text.trim() !== "")
    }
    function checkInsideWindowBorder(found) {
        var loader = area ? area.pageLoaderOf(cfg.currentPage) : null
        if (!loader || !loader.item || !shownOnScreen(loader.item))
            return
        var border = PR.const_WINDOW_BORDER
        var pageAt = area.mapToItem(window.contentItem, 0, 0)
        var inside = { left: Math.max(border, pageAt.x), top: Math.max(border, pageAt.y),
                       right: Math.min(window.width - border, pageAt.x + area.width),
                       bottom: Math.min(window.height - border, pageAt.y + area.height) }
        var controls = findAll(loader.item, function(o) { return isPageControl(o) && shownOnScreen(o) })
        for (var i = 0; i < controls.length; ++i) {
            var r = shownRect(controls[i])
            if (r.right - r.left <= 0.5 || r.bottom - r.top <= 0.5)
                continue    // clipped away: not shown at all
            if (r.left < inside.left - 0.5 || r.top < inside.top - 0.5 || r.right > inside.right + 0.5
                    || r.bottom > inside.bottom + 0.5) {
                var o = controls[i]
                found.push("control under the window's border or past the page area "
                           + describe({ text: o.lbl_text !== undefined ? o.lbl_text : (o.text !== undefined ? o.text : o),
                                        objectName: o.objectName, parent: o.parent })
                           + ": shown " + Math.round(r.left) + "," + Math.round(r.top) + " to " + Math.round(r.right)
                           + "," + Math.round(r.bottom) + ", inside the border " + Math.round(inside.left) + ","
                           + Math.round(inside.top) + " to " + Math.round(inside.right) + "," + Math.round(inside.bottom))
            }
        }
    }

    property var themesChecked: []
    function checkScreen(name) {
        if (themesChecked.indexOf(cfg.themeColor) < 0) {
            themesChecked.push(cfg.themeColor)
            say("THEME " + cfg.themeColor)
        }
        var file = String(Qt.resolvedUrl("pictures/" + (++pictureCount) + ".png"))
        var path = decodeURIComponent(file.replace(/^file:\/\//, ""))
        var title = name
        // the window's root item holds the popups' overlay too
        var whole = window.contentItem.parent ? window.contentItem.parent : window.contentItem
        function look() {
            var found = []
            try {
                checkItem(whole, found)
                checkPopupsFit(found)
                checkInsideWindowBorder(found)
                lookForCutTexts(whole, title)
            } catch (e) {
                found.push("the check itself failed: " + e)
            }
            var seen = {}
            for (var i = 0; i < found.length; ++i) {
                if (seen[found[i]])
                    continue
                seen[found[i]] = true
                say("SCREEN " + title + ": " + found[i])
            }
        }
        // The screen is read as it is drawn, once the picture is taken: a column places
        // its rows only when it is drawn, and read before that it holds nothing to see.
        // The step waits for the picture before it closes what it opened.
        pictureTaken = false
        if (!whole.grabToImage(function(result) {
                look()
                if (!result.saveToFile(path))
                    say("SCREEN " + title + ": picture not saved to " + path)
                pictureTaken = true
            })) {
            look()
            pictureTaken = true
        }
    }
    property bool pictureTaken: true

    // ---------------------------------------------------------------- texts cut off
    // Every text shown reads whole: none is elided ("…") or cut to fewer lines, none is
    // drawn past the box that clips it (unless that box scrolls to it), past its button,
    // its table cell or column heading, the box it is drawn in, its pop-up or the window.
    // A text is told only when a second look a moment later finds it cut the same way:
    // a layout still sharing out its room cuts texts on the way, and a check that looks
    // once after a fixed time tells such a layout as a fault.
    readonly property int cutTextSettleMs: 600
    readonly property int cutTextLooks: 4
    // a glyph's side bearing or a rounded place is no cut
    readonly property real cutTextSlack: 2
    // Texts that hold the user's, a fixture's or a file's values, which may be longer
    // than any room a page has: these elide by design, where the whole value is at hand
    // another way (a column widened by its heading, a tool tip, the fixture's own
    // panels). A fixed text (a title, a button, a column heading, a menu entry, a
    // fixture action, a dialog's message) is never among them, and none of them may be
    // drawn past its box.
    readonly property var elidedByDesign: [
        // the data tables' rows: fixtures' labels, models and modes, the values fixtures
        // report, show files, scene timings, a GDTF file's modes
        { why: "a value in a data table's row",
          holds: function(text) { return tableRowCellOf(text) !== null } },
        // names as the library, the user or a file gives them: packages, products and
        // versions, templates, show files, a GDTF file's channels, wheels and slots, the
        // sensors a fixture reports, the cable's firmware images, a scene's channels
        { why: "a name in a list of packages, files or what a fixture or file names",
          holds: function(text) {
              var cell = dataCellOf(text)
              if (cell === null || !(cell.parent.parent instanceof ListView))
                  return false
              var list = cell.parent.parent
              return valueLists.test(list.objectName || (list.parent ? list.parent.objectName : ""))
          } },
        // the fixture filter's values: manufacturers, models and labels as the fixtures
        // report them
        { why: "a value of the fixture filter",
          holds: function(text) { return /^(rdm)?[fF]ilterValue/.test(text.parent ? text.parent.objectName : "") } }
    ]
    readonly property var valueLists: /^((fw|fwa|tfa|pf|pfa|gdtf)(Series|Range|Product|Fixture|Version|Component)List|gdtf(Channel|Wheel|Slot)List|fcTemplateList|showFilesPanel|rdmSensorList|dfuImageList|faderStrip|faderWheel_\d+)$/
    function elidesByDesign(text) {
        for (var i = 0; i < elidedByDesign.length; ++i)
            if (elidedByDesign[i].holds(text))
                return true
        return false
    }
    function isTextItem(item) {
        return item.truncated !== undefined && item.text !== undefined && item.contentWidth !== undefined
               && item.contentHeight !== undefined && typeof item.text === "string" && item.text.trim().length > 0
    }
    // The cell of a table's or a list's row a text lies in, or null; with `headings`, a
    // table's column heading counts as its cell, and a list's row does not.
    function cellOf(text, headings) {
        for (var p = text.parent; p && p.parent; p = p.parent) {
            var view = p.parent.parent
            if (!view || p.parent !== view.contentItem)
                continue
            if (view instanceof HorizontalHeaderView)
                return headings ? p : null
            if (view instanceof TableView || (!headings && (view instanceof ListView || view instanceof GridView)
                                              && !(view.parent instanceof TabBar)))
                return p
        }
        return null
    }
    function dataCellOf(text) { return cellOf(text, false) }
    // The cell of a data table's row the item lies in, or null.
    function tableRowCellOf(item) {
        var cell = dataCellOf(item)
        return cell !== null && cell.parent.parent instanceof TableView ? cell : null
    }
    // Where the text's glyphs are drawn, in its own coordinates.
    function paintedBox(text) {
        var align = text.effectiveHorizontalAlignment !== undefined ? text.effectiveHorizontalAlignment
                                                                     : text.horizontalAlignment
        var left = text.leftPadding || 0, top = text.topPadding || 0
        var room = text.width - left - (text.rightPadding || 0)
        var high = text.height - top - (text.bottomPadding || 0)
        var x = align === Text.AlignRight ? left + room - text.contentWidth
              : align === Text.AlignHCenter ? left + (room - text.contentWidth) / 2 : left
        var y = text.verticalAlignment === Text.AlignBottom ? top + high - text.contentHeight
              : text.verticalAlignment === Text.AlignVCenter ? top + (high - text.contentHeight) / 2 : top
        return { x: x, y: y, width: text.contentWidth, height: text.contentHeight }
    }
    // The sides of `box` the drawn text or picture reaches past ("" when none), with both
    // sizes; a turned picture (an arrow that points another way) takes the room it turns in.
    function pastBox(text, drawn, box) {
        var at = text.mapToItem(box, drawn.x, drawn.y, drawn.width, drawn.height)
        var across = at.x < -cutTextSlack || at.x + at.width > box.width + cutTextSlack
        var down = at.y < -cutTextSlack || at.y + at.height > box.height + cutTextSlack
        return { across: across, down: down,
                 size: Math.round(at.width) + "x" + Math.round(at.height) + " drawn at " + Math.round(at.x) + ","
                       + Math.round(at.y) + " in a box of " + Math.round(box.width) + "x" + Math.round(box.height) }
    }
    // Why the text cannot be read whole, or "".
    function whyTextCut(text, root) {
        if (text.truncated && !elidesByDesign(text))
            return "elided or cut to fewer lines, its box " + Math.round(text.width) + "x" + Math.round(text.height)
        var drawn = paintedBox(text)
        var own = pastBox(text, drawn, text)
        if (text.clip && (own.across || own.down))
            return "cut off by its own box: " + own.size
        // a text given less room than it needs runs over what lies beside it
        if (text.elide === Text.ElideNone && text.wrapMode === Text.NoWrap && text.width > 0
                && text.contentWidth > text.width + cutTextSlack)
            return "wider than its own box: " + own.size
        // the box the text is drawn in: a filled or framed rectangle it is placed inside
        var holder = text.parent
        if (holder && holder instanceof Rectangle && holder.width > 0 && holder.height > 0) {
            var origin = text.mapToItem(holder, 0, 0)
            if (origin.x >= 0 && origin.y >= 0 && origin.x < holder.width && origin.y < holder.height) {
                var inHolder = pastBox(text, drawn, holder)
                if (inHolder.across || inHolder.down)
                    return "runs past the box it is drawn in: " + inHolder.size
            }
        }
        return pastItsBoxes(text, drawn, root)
    }
    // What the drawn part of a text or picture reaches past on its way up to the window,
    // as "<what>: <sizes>", or "": its button, its table cell or column heading, a box
    // that clips it (unless that box scrolls to it), its pop-up or the window.
    function pastItsBoxes(item, drawn, root) {
        var button = null, cell = cellOf(item, true)
        var scrolledAcross = false, scrolledDown = false
        for (var p = item.parent; p; p = p.parent) {
            // what a view holds beyond its edge is reached by scrolling it that way, and
            // so is what lies further out
            if (p instanceof Flickable) {
                scrolledAcross = scrolledAcross || scrollsAcross(p)
                scrolledDown = scrolledDown || (p.flickableDirection !== Flickable.HorizontalFlick && p.contentHeight > p.height)
            }
            var past = null, what = ""
            if (!button && isButton(p)) {
                button = p
                past = pastBox(item, drawn, p)
                what = "wider than its button"
            } else if (p === cell) {
                past = pastBox(item, drawn, p)
                what = p.parent.parent instanceof HorizontalHeaderView ? "wider than its column heading" : "wider than its cell"
            } else if (p.clip) {
                // a box shut to nothing (a pane slid away) hides what it holds on purpose
                if (p.width <= 0 || p.height <= 0)
                    return ""
                past = pastBox(item, drawn, p)
                what = "cut off by its box"
            } else if (String(p).indexOf("QQuickPopupItem") === 0) {
                past = pastBox(item, drawn, p)
                what = "runs past its pop-up"
            } else if (p.parent && p.parent.box === p && p.parent.headerText !== undefined) {
                past = pastBox(item, drawn, p)
                what = "runs past its pop-up's box"
            } else if (p === root) {
                past = pastBox(item, drawn, p)
                what = "runs past the window"
            }
            if (past && ((past.across && !scrolledAcross) || (past.down && !scrolledDown)))
                return what + ": " + past.size
        }
        return ""
    }
    // A view the user scrolls across: wider content, or a table's headings that scroll
    // with their table or, with no row in it, by a scroll bar of their own.
    function scrollsAcross(view) {
        if (view.flickableDirection === Flickable.VerticalFlick)
            return false
        var sized = view instanceof HorizontalHeaderView && view.syncView ? view.syncView : view
        if (sized.contentWidth > sized.width)
            return true
        for (var i = 0; i < view.children.length; ++i) {
            var bar = view.children[i]
            if (bar instanceof ScrollBar && bar.orientation === Qt.Horizontal && bar.visible && bar.size < 1)
                return true
        }
        return false
    }
    // ---------------------------------------------------------------- icons cut off
    // Every picture shown (an Image, a button's or a tool button's icon) is drawn whole:
    // none runs past the box that clips it (unless that box scrolls to it), past its
    // button, its cell, its pop-up or the window. A pane whose room is shared out with
    // another scale than its content cuts its content's icons at its edge.
    function isIconItem(item) {
        return item instanceof Image && String(item.source) !== "" && item.status === Image.Ready
               && item.paintedWidth > 0 && item.paintedHeight > 0
    }
    // Where the picture is drawn, in its own coordinates: scaled to fit, it lies where
    // its alignment places it.
    function paintedIcon(image) {
        var w = image.paintedWidth, h = image.paintedHeight
        var x = image.horizontalAlignment === Image.AlignLeft ? 0
              : image.horizontalAlignment === Image.AlignRight ? image.width - w : (image.width - w) / 2
        var y = image.verticalAlignment === Image.AlignTop ? 0
              : image.verticalAlignment === Image.AlignBottom ? image.height - h : (image.height - h) / 2
        return { x: x, y: y, width: w, height: h }
    }
    function describeIcon(image) {
        var file = String(image.source).replace(/^.*\//, "")
        return describe({ text: file, objectName: image.objectName, parent: image.parent })
    }
    // Why the picture is not seen whole, or "".
    function whyIconCut(image, root) {
        var drawn = paintedIcon(image)
        var own = pastBox(image, drawn, image)
        if (image.clip && (own.across || own.down))
            return "cut off by its own box: " + own.size
        return pastItsBoxes(image, drawn, root)
    }

    // ---------------------------------------------------------------- looking twice
    // The line of a text or picture cut off, or "".
    function cutLine(item, root) {
        if (!item || !item.visible || !shownOnScreen(item))
            return ""
        if (isTextItem(item)) {
            var why = whyTextCut(item, root)
            return why ? "text cut off " + describe(item) + ": " + why : ""
        }
        if (isIconItem(item)) {
            var whyIcon = whyIconCut(item, root)
            return whyIcon ? "icon cut off " + describeIcon(item) + ": " + whyIcon : ""
        }
        return ""
    }
    // Every text and picture cut off under `item`, each as { item, line }.
    function cutTextsUnder(item, root, found) {
        if (!item || !item.visible || item.opacity <= 0.01)
            return found
        var line = cutLine(item, root)
        if (line)
            found.push({ item: item, line: line })
        var lists = [item.children]
        if (item.contentItem && item.contentItem.parent !== item && item.contentItem !== item)
            lists.push([item.contentItem])
        for (var l = 0; l < lists.length; ++l)
            for (var i = 0; i < lists[l].length; ++i)
                cutTextsUnder(lists[l][i], root, found)
        return found
    }
    // The texts and pictures of the screen just checked that were cut, looked at again
    // until they are cut the same way twice or no longer.
    property var cutTextsPending: []
    property var cutTextsRoot: null
    property string cutTextsScreen: ""
    property real cutTextsNextLook: 0
    property int cutTextsLooked: 0
    function lookForCutTexts(root, screen) {
        cutTextsRoot = root
        cutTextsScreen = screen
        cutTextsLooked = 1
        cutTextsPending = cutTextsUnder(root, root, [])
        cutTextsNextLook = Date.now() + cutTextSettleMs
    }
    // True once every text and picture cut at the first look has been told or found whole.
    function cutTextsTold() {
        if (cutTextsPending.length === 0)
            return true
        if (Date.now() < cutTextsNextLook)
            return false
        var moving = [], told = {}
        ++cutTextsLooked
        for (var i = 0; i < cutTextsPending.length; ++i) {
            var seen = cutTextsPending[i], line = ""
            try {
                line = cutLine(seen.item, cutTextsRoot)
            } catch (e) {
                line = ""
            }
            if (!line)
                continue
            if (line === seen.line || cutTextsLooked >= cutTextLooks) {
                if (!told[line])
                    say("SCREEN " + cutTextsScreen + ": " + line)
                told[line] = true
            } else {
                moving.push({ item: seen.item, line: line })
            }
        }
        cutTextsPending = moving
        cutTextsNextLook = Date.now() + cutTextSettleMs
        return moving.length === 0
    }

    // ---------------------------------------------------------------- finding things
    function findIn(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var lists = [item.children, item.resources]
        for (var l = 0; l < lists.length; ++l) {
            var list = lists[l]
            if (!list)
                continue
            for (var i = 0; i < list.length; ++i) {
                var found = findIn(list[i], name)
                if (found)
                    return found
            }
        }
        return null
    }
    function find(name) { return findIn(window.contentItem, name) }
    // every item below `item` that `match` accepts, for a failed step's trace
    function findAll(item, match, found) {
        found = found || []
        if (!item)
            return found
        if (match(item))
            found.push(item)
        for (var i = 0; i < item.children.length; ++i)
            findAll(item.children[i], match, found)
        return found
    }

    // ---------------------------------------------------------------- what the user does
    function click(name) {
        var icon = find(name)
        if (!icon)
            throw new Error("no " + name)
        if (!icon.visible || !icon.enabled)
            throw new Error(name + " cannot be clicked")
        icon.clicked()
    }
    function openMenu(m) {
        cfg.menuClicked = false
        click(m.icon)
        if (!find(m.menu).visible)
            throw new Error(m.menu + " did not open")
    }
    function entryIndex(menu, label) {
        for (var i = 0; i < menu.entries.length; ++i)
            if (menu.entries[i].label === label)
                return i
        return -1
    }
    function choose(m, label) {
        openMenu(m)
        var menu = find(m.menu)
        if (!menu.choose(entryIndex(menu, label)))
            throw new Error(label + " is not enabled")
    }
    function activateShortcut(name) {
        var shortcut = find(name)
        if (!shortcut)
            throw new Error("no " + name)
        shortcut.activated()
    }

    // ---------------------------------------------------------------- what the frame shows
    function pageShown(screenId) {
        var loader = area.pageLoaderOf(screenId)
        return loader !== null && loader.visible && loader.status === Loader.Ready && loader.item !== null
    }
    function popupShown(loader, file) {
        if (loader.file !== file || loader.status !== Loader.Ready || !loader.item)
            return false
        return loader.item.opened === undefined || loader.item.opened === true
    }
    // Closes the popup as its own close button does.
    function closePopupOf(loader) {
        var item = loader.item
        if (!item)
            return
        if (typeof item.closePage === "function")
            item.closePage()
        else if (typeof item.close === "function")
            item.close()
    }
    // The pages' own pickers a menu entry opens.
    function pageDialogs() {
        var dialogs = []
        var select = find("fcSelectView")
        if (select)
            dialogs.push(select.importDialog)
        var rdm = find("rdmPage")
        if (rdm)
            dialogs.push(rdm.exportDialog)
        return dialogs
    }
    // Whatever a menu entry opened goes again.
    function closeOpened() {
        var own = pageDialogs()
        for (var d = 0; d < own.length; ++d)
            if (own[d].visible)
                own[d].reject()
        closePopupOf(area.subPopupLoaderItem)
        closePopupOf(area.popupLoaderItem)
        if (area.fileDialog.visible)
            area.fileDialog.reject()
        if (area.folderDialog.visible)
            area.folderDialog.reject()
        cfg.menuClicked = false
    }
    function nothingOpen() {
        return String(area.popupLoaderItem.source) === "" && String(area.subPopupLoaderItem.source) === ""
            && !area.fileDialog.visible && !area.folderDialog.visible && !cfg.menuClicked
            && pageDialogs().every(function(d) { return !d.visible })
    }

    // ---------------------------------------------------------------- the walk
    function pageFile(screenId) { return area.pageTable[area.rowOfScreen(screenId)].file }
    function pageStep(screenId) {
        return {
            name: "page " + screenId + " " + pageFile(screenId),
            run: function() { click("pageIcon_" + screenId) },
            done: function() { return cfg.currentPage === screenId && pageShown(screenId) },
            then: function() { return entrySteps(screenId).concat(stepsOfPage(screenId)) }
        }
    }
    function stepsOfPage(screenId) {
        var steps = []
        var all = releaseNotesSteps.concat(pageSteps).concat(rigFixtures > 0 && !rigWalked[screenId] ? rigSteps.concat(rdmTabSteps()) : [])
        if (rigStandAlone > 0)
            all = all.concat(standAloneRigSteps)
        rigWalked[screenId] = true
        for (var i = 0; i < all.length; ++i)
            if (all[i].page === screenId)
                steps.push(all[i])
        return steps
    }
    // the rig's steps run on a page's first visit
    property var rigWalked: ({})
    // With fixtures, each menu entry is chosen once on each page, in the first theme:
    // the walk without fixtures already chooses every one in both themes. Every page
    // is still shown with its fixtures in both themes.
    property var rigEntriesChosen: ({})
    // Every entry of every menu that is enabled on this page is chosen once.
    function entrySteps(screenId) {
        var steps = []
        for (var m = 0; m < menus.length; ++m) {
            var entries = find(menus[m].menu).entries
            for (var e = 0; e < entries.length; ++e) {
                var entry = entries[e]
                if (!entry.enabled || entry.shown === false || leavesProgram.indexOf(entry.label) >= 0)
                    continue
                if (rigFixtures > 0) {
                    var key = screenId + "/" + entry.label
                    if (rigEntriesChosen[key])
                        continue
                    rigEntriesChosen[key] = true
                }
                steps.push(entryStep(menus[m], entry.label, screenId))
            }
        }
        return steps
    }
    function entryStep(m, label, screenId) {
        var before = 0
        return {
            name: "entry \"" + label + "\" on page " + screenId,
            minTicks: 3,
            run: function() {
                // a popup chosen before may have moved to another page
                if (cfg.currentPage !== screenId)
                    click("pageIcon_" + screenId)
                before = area.popupLoaderItem.status === Loader.Ready ? 1 : 0
                choose(m, label)
            },
            done: function() {
                var popup = area.popupLoaderItem
                return popup.status !== Loader.Loading && area.subPopupLoaderItem.status !== Loader.Loading
                    && (String(popup.source) === "" || popupShown(popup, popup.file))
            },
            // what the entry opened
            shows: function() {
                var popup = area.popupLoaderItem
                return String(popup.source) !== "" ? "popup " + popup.file
                     : area.fileDialog.visible ? "file dialog \"" + area.fileDialog.title + "\""
                     : area.folderDialog.visible ? "folder dialog \"" + area.folderDialog.title + "\""
                     : pageDialogs().some(function(d) { return d.visible }) ? "the page's own file dialog"
                     : "nothing"
            },
            after: closeOpened,
            // a picker a page opens itself may show a moment later
            settled: function() { closeOpened(); return nothingOpen() }
        }
    }
    function popupStep(name, file, run) {
        return {
            name: "popup " + file + " (" + name + ")",
            run: run,
            done: function() { return popupShown(area.popupLoaderItem, file) },
            after: closeOpened,
            settled: nothingOpen
        }
    }

    // The frame's report dialog, as the application objects' failure reports open it;
    // its OK closes it again.
    function reportStep(name, run) {
        return {
            name: "report dialog (" + name + ")",
            run: run,
            done: function() { return area.errorDialog.opened },
            trace: function() { return "message \"" + area.errorDialog.messageText + "\"" },
            after: function() { area.errorDialog.okButtonPressed() },
            settled: function() { return !area.errorDialog.visible }
        }
    }
    // What the frame shows of the real objects' reports and states that no menu entry
    // opens, over the page last shown (each page has its own footer): each failure report's dialog, a report added to the one still open all
    // night long, the footer's cloud sync under way, failed and complete, the connection
    // settings' cable tab, every instruction page.
    function frameReportSteps() {
        var steps = [
            reportStep("snapshot export failed", function() {
                Controller.error("The snapshot file could not be written: No space left on device")
            }),
            reportStep("download refused", function() {
                syncWithCloud.downloadRefused("Walk Spot firmware 2.1 was not downloaded: its size does not match the list")
            }),
            reportStep("identify not taken", function() {
                RDM_ConfigureObj.identifyNotTaken(true, 2, [
                    { label: "Walk Spot", uid: "545200000001", subDevice: 0, reason: 1, nackReason: 0 },
                    { label: "", uid: "545200000002", subDevice: 2, reason: 0, nackReason: 5 }], false)
            }),
            reportStep("UID conflict", function() {
                RDM_ConfigureObj.uidConflict("545200000001 answers on the cable and behind Art-Net node 2.0.0.10")
            }),
            reportStep("cable search trouble", function() {
                RDM_ConfigureObj.cableSearchTrouble("Walk Spot (545200000001) answers the search but takes no mute")
            }),
            // a node that keeps stopping and answering again: each report is added to the
            // open dialog, which still fits in the window with its OK on screen
            reportStep("Art-Net node reports of a night", function() {
                for (var i = 0; i < 40; ++i)
                    RDM_ConfigureObj.artNetNodeSilence(i % 2 === 0
                        ? "Art-Net node 2.0.0.10 (Walk node) does not answer. Its 3 fixtures stay in the table for "
                          + "about 53 s more, in case it is restarting; what is asked of them meanwhile is not sent, "
                          + "until the node answers again."
                        : "Art-Net node 2.0.0.10 (Walk node) answers again; its fixtures are read again.")
            })
        ]
        // A run the walk's own sync entries started may still report: a state another
        // report replaced is reported again.
        function underWay() {
            syncWithCloud.syncStatus("FIRMWARE", 1, 4)
            syncWithCloud.downloadProgress("1.2 MB")
        }
        function failed() { syncWithCloud.error("Unable to connect") }
        function complete() { syncWithCloud.syncStatus(PR.const_SYNC_COMPLETE, -1, -1) }
        // a run that ended early names what each package came to, one line each
        function failedWithOutcome() {
            syncWithCloud.error("CANCELLED\nWalk Spot firmware 2.1: downloaded\nWalk Beam firmware 1.4: not downloaded, "
                                + "the run was stopped\nWalk Wash parts: not downloaded, the run was stopped")
        }
        steps.push({
            name: "footer: cloud sync under way",
            run: underWay,
            done: function() {
                if (findShown("footerSyncRow") !== null && findShown("footerCancelButton") !== null && cfg.m_syncFileValue === "1/4 - 1.2 MB")
                    return true
                underWay()
                return false
            }
        })
        steps.push({
            name: "footer: cloud sync failed",
            run: failed,
            done: function() {
                if (findShown("footerLastSync") !== null && cfg.isCloudSyncError)
                    return true
                failed()
                return false
            }
        })
        // the footer stays one line, clear of the cable state at its right
        steps.push({
            name: "footer: cloud sync failed, with what each package came to",
            run: failedWithOutcome,
            done: function() {
                var last = findShown("footerLastSync")
                if (last === null || !cfg.isCloudSyncError || cfg.lastSync.indexOf("Walk Wash") < 0) {
                    failedWithOutcome()
                    return false
                }
                var footer = last.parent
                var cable = findShown("footerCableState").parent
                var at = last.mapToItem(footer, 0, 0)
                if (at.y < 0 || at.y + last.height > footer.height + 1 || at.x + last.width > cable.x)
                    throw new Error("the last sync text (" + Math.round(last.width) + "x" + Math.round(last.height) + " at "
                                    + Math.round(at.x) + "," + Math.round(at.y) + ") leaves the footer ("
                                    + Math.round(footer.width) + "x" + Math.round(footer.height)
                                    + ") or runs into the cable state at " + Math.round(cable.x))
                return true
            }
        })
        steps.push({
            name: "footer: cloud sync complete",
            run: complete,
            done: function() {
                if (findShown("footerLastSync") !== null && !cfg.isCloudSyncError && !cfg.isCloudSyncing)
                    return true
                complete()
                return false
            }
        })
        steps.push({
            name: "connection settings: cable tab",
            run: function() { choose(menus[1], PR.const_CONFIGURE_CONNECTION) },
            done: function() {
                if (!popupShown(area.popupLoaderItem, PR.const_POPUP_CONNECTION_SETTINGS))
                    return false
                var body = area.popupLoaderItem.item.contentItem
                findIn(body, "tabs").currentIndex = 1
                var state = findIn(body, "cableStatus")
                return state !== null && state.visible
            },
            after: closeOpened,
            settled: nothingOpen
        })
        for (var t = 0; t < PR.const_INSTRUCTION_TABS.length; ++t)
            (function(index) {
                steps.push({
                    name: "instructions: page " + PR.const_INSTRUCTION_TABS[index],
                    run: function() { choose(menus[3], PR.const_INSTRUCTIONS) },
                    done: function() {
                        if (!popupShown(area.popupLoaderItem, PR.const_POPUP_INSTRUCTIONS))
                            return false
                        findAll(area.popupLoaderItem.item, function(o) { return o instanceof TabBar })[0].currentIndex = index
                        // the page shipped beside the program, not the text that says it is missing
                        var text = String(cfg.ctxUtils.instructionText)
                        if (text.indexOf("Error ") === 0)
                            throw new Error(text)
                        return text.trim() !== ""
                    },
                    after: closeOpened,
                    settled: nothingOpen
                })
            })(t)
        return steps
    }

    function plan() {
        var steps = []
        var regular = [1, 2, 3, 4, 5, 6]
        for (var i = 0; i < regular.length; ++i)
            steps.push(pageStep(regular[i]))
        steps.push({
            name: "page " + loginPage + " " + pageFile(loginPage) + " (administrator shortcut)",
            run: function() { activateShortcut("adminShortcut") },
            done: function() { return pageShown(loginPage) },
            after: function() { cfg.closePasswordPage() },
            settled: function() { return !area.pageLoaderOf(loginPage).visible }
        })
        steps.push({
            name: "administrator signed in through the login page",
            // the pair is checked against its stored key by a deliberately slow derivation:
            // a sanitized program on a loaded machine has taken over twenty seconds
            deadlineTicks: 6000,
            // the walk's own pair, stored as a credential in the program's settings by the test
            run: function() {
                activateShortcut("adminShortcut")
                var login = area.pageLoaderOf(loginPage).item
                findIn(login, "adminUserName").text = "smoke-admin"
                findIn(login, "adminPassword").text = "smoke-walk-pass"
                login.accept()
            },
            done: function() {
                return find("pageIcon_" + adminPages[0]).visible && Controller.authenticateLevel === "High"
                    && cfg.currentPage === adminPages[0]
            }
        })
        for (var a = 0; a < adminPages.length; ++a)
            steps.push(pageStep(adminPages[a]))
        steps.push(pageStep(1))
        steps.push(popupStep("About taps", PR.const_POPUP_LOGGING, function() {
            choose(menus[3], PR.const_ABOUT)
            var about = area.popupLoaderItem.item
            for (var t = 0; t < PR.const_ABOUT_TAP_COUNT; ++t)
                about.detailsTapped()
        }))
        steps.push(popupStep("pages' DMX information", PR.const_POPUP_DMX_INFO, function() {
            click("pageIcon_2")
            cfg.popupDmxInfoOpen("Head", "Description", "Text")
        }))
        // the stand-alone page's leave confirmation: another page asked for while a show is edited
        steps.push({
            name: "popup " + PR.const_POPUP_STANDALONE_SWITCH + " (another page while a show is edited)",
            run: function() {
                click("pageIcon_4")
                find("standAlonePage").createLookClicked()
                click("pageIcon_2")
            },
            done: function() { return popupShown(area.popupLoaderItem, PR.const_POPUP_STANDALONE_SWITCH) },
            after: function() { closeOpened(); find("standAlonePage").selectChanged() },
            settled: nothingOpen
        })
        steps.push(popupStep("show loading not acknowledged", PR.const_POPUP_SOFTWARE_OVERLOAD, function() {
            area.onLoadShowMessage(PR.const_CMD_RESEND, "", 0, 0, "Label")
        }))
        // the cloud sync windows, reached as the cloud object and the snapshot export lead there
        steps.push(popupStep("cloud manifest names a newer application", PR.const_POPUP_SOFTWARE_UPDATE, function() {
            syncWithCloud.displaySoftwareUpdateDialog("", "9.9.9", "https://example.invalid/get")
        }))
        steps.push(popupStep("snapshot export with lists not synced", PR.const_POPUP_EXPORT_CLOUD_SYNC, function() {
            area.exportSnapshot()
        }))
        steps.push({
            name: "popup " + PR.const_POPUP_CLOUD_SYNC + " (download before the snapshot export)",
            run: function() {
                area.exportSnapshot()
                var prepare = area.popupLoaderItem.item
                prepare.fwChoice = 1
                prepare.confirm()
            },
            done: function() { return popupShown(area.subPopupLoaderItem, PR.const_POPUP_CLOUD_SYNC) },
            after: closeOpened,
            settled: nothingOpen
        })
        steps.push({
            name: "folder dialog (logging popup's export)",
            run: function() {
                choose(menus[3], PR.const_LOGGING)
                area.popupLoaderItem.item.exportLogs()
            },
            done: function() { return area.folderDialog.visible },
            after: closeOpened,
            settled: nothingOpen
        })
        steps.push({
            name: "title bar menu",
            // as a right click on the title bar opens it
            run: function() { find("titleBarMenu").popup() },
            done: function() { return find("titleBarMenu").opened },
            after: function() { find("titleBarMenu").close() },
            settled: function() { return !find("titleBarMenu").visible }
        })
        steps = steps.concat(frameReportSteps())
        // every page once more in the other theme: with the logging unlocked and signed
        // in, more entries show
        var firstTheme = ""
        steps.push({
            name: "theme shortcut",
            run: function() { firstTheme = cfg.themeColor; activateShortcut("themeShortcut") },
            done: function() { return cfg.themeColor !== firstTheme },
            screen: false
        })
        for (var p = 1; p <= 10; ++p)
            if (p !== loginPage)
                steps.push(pageStep(p))
        return steps
    }

    // The walk ends as a user ends the program: "Close" in the title bar's menu.
    function finish() {
        say("DONE " + failures + " failed")
        var menu = find("titleBarMenu")
        menu.popup()
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i)
            if (item && item.text === PR.const_TITLE_CLOSE) {
                item.triggered()
                return
            }
        }
        say("FAIL no Close in the title bar's menu")
        window.close()
    }
    function startStep() {
        step = queue.shift()
        stepTicks = 0
        step.phase = "run"
        try {
            step.run()
        } catch (e) {
            fail(String(e))
        }
    }
    function fail(why) {
        failures++
        say("FAIL " + step.name + ": " + why)
        if (step.trace)
            try { say("TRACE " + step.name + ": " + step.trace()) } catch (e) { say("TRACE " + step.name + ": " + e) }
        cfg.menuClicked = false
        step = null
    }
    function tick() {
        if (!area) {
            if (++stepTicks > startDeadlineTicks) {
                say("FAIL start: the pages were not built")
                Qt.exit(1)
            }
            if (!cfg || !cfg.pageArea || !cfg.pageArea.pagesBuilt)
                return
            area = cfg.pageArea
            menuBar = find("menuBar")
            stepTicks = 0
            // the fixtures are looked for from the RDM page on
            if (rigFixtures > 0) {
                click("pageIcon_2")
                return
            }
            queue = plan()
            return
        }
        if (rigFixtures > 0 && queue.length === 0 && !step && !planned) {
            var found = cfg.ctxRdmParameterVM.discoveredFixtureCount
            if (found < rigFixtures) {
                if (++stepTicks > rigDeadlineTicks) {
                    failures++
                    say("FAIL rig: " + found + " of " + rigFixtures + " fixtures found")
                    rigFixtures = 0
                }
                return
            }
            say("OK rig: " + found + " fixtures found")
            planned = true
            queue = plan()
            stepTicks = 0
            return
        }
        if (!step) {
            if (queue.length === 0) {
                timer.stop()
                finish()
                return
            }
            startStep()
            return
        }
        if (++stepTicks > (step.deadlineTicks || stepDeadlineTicks)) {
            fail("no result in time (" + step.phase + ")")
            return
        }
        try {
            if (step.phase === "run") {
                if (stepTicks < (step.minTicks || 0) || !step.done())
                    return
                say("OK " + step.name + (step.shows ? " -> " + step.shows() : ""))
                if (step.screen !== false)
                    checkScreen(cfg.themeColor + ": " + step.name)
                step.phase = "picture"
            }
            if (step.phase === "picture") {
                if (!pictureTaken || !cutTextsTold())
                    return
                if (step.then)
                    queue = step.then().concat(queue)
                step.phase = "after"
                if (step.after)
                    step.after()
            }
            if (step.phase === "after") {
                if (step.settled && !step.settled())
                    return
                step = null
            }
        } catch (e) {
            fail(String(e))
        }
    }

    Timer {
        id: timer
        interval: walker.tickInterval
        repeat: true
        onTriggered: walker.tick()
    }

    Component.onCompleted: {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        if (component.status !== Component.Ready) {
            say("FAIL start: " + component.errorString())
            Qt.exit(1)
            return
        }
        // without a parent: a window made for an item would be its transient, and
        // the splash's closing would then count as the last window's
        window = component.createObject(null)
        // as the program's start shows its main window
        window.showMaximized()
        cfg = find("globalConfig")
        timer.start()
    }
}
