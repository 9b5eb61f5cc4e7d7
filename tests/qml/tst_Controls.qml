import QtQuick
import QtQuick.Window
import QtQml.Models
import QtTest
import QVSettings 1.0
import "../../qml/Components"
import "../../other/QuarvoConst.js" as PR

TestCase {
    id: testCase
    name: "Controls"
    when: windowShown

    Window { id: host; width: 800; height: 600; visible: true }

    Component { id: dialogComponent; TovrekDialog {} }
    Component { id: buttonComponent; TovrekButton {} }
    Component { id: fieldComponent; TovrekTextField {} }
    Component { id: rowComponent; TovrekFixtureButton {} }
    Component { id: titleBarComponent; TovrekTitleBar { width: 600 } }
    Component {
        id: panelComponent
        TovrekListPanel {
            width: 200; height: 200; headerText: "Ranges"
            model: ["a", "b", "c"]
            delegate: TovrekFixtureButton { required property string modelData; lbl_text: modelData }
        }
    }
    Component { id: tableComponent; TovrekTableView { width: 400; height: 300 } }
    Component { id: windowComponent; Window { width: 300; height: 200; visible: true } }
    ListModel { id: rows; ListElement { name: "one" } ListElement { name: "two" } }
    ItemSelectionModel { id: selection; model: rows }
    QtObject {
        id: fakeProxy
        property int sortColumn: -1
        property var sorts: []
        function rowCount() { return 0 }
        function sort(column, order) { var s = sorts.slice(); s.push([column, order]); sorts = s; sortColumn = column }
    }
    // A proxy that hides columns: view column n shows source column 10 + n, rows or not.
    QtObject {
        id: columnProxy
        property int sortColumn: -1
        property var sorts: []
        function rowCount() { return 0 }
        function getSourceModelColumn(column) { return column < 3 ? 10 + column : -1 }
        function sort(column, order) { var s = sorts.slice(); s.push([column, order]); sorts = s; sortColumn = column }
    }
    SignalSpy { id: okSpy; signalName: "okButtonPressed" }
    SignalSpy { id: clickSpy; signalName: "clickedList" }
    SignalSpy { id: textSpy; signalName: "textChangedSig" }

    function buttonsOf(dialog) {
        var found = []
        function walk(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.hasOwnProperty("lbl_text") && c.hasOwnProperty("toolText"))
                    found.push(c)
                walk(c)
            }
        }
        walk(dialog.contentItem)
        return found
    }
    function buttonLabelled(dialog, label) {
        var all = buttonsOf(dialog)
        for (var i = 0; i < all.length; ++i)
            if (all[i].lbl_text === label)
                return all[i]
        return null
    }

    function test_dialog_both_uses() {
        var dialog = createTemporaryObject(dialogComponent, host.contentItem)
        okSpy.target = dialog
        okSpy.clear()
        dialog.dialogBoxContentChange("deleteFw", "DELETE", "Really?", true, false, true, false, false,
                                      true, "name", "hint", false, true, true, false, false)
        compare(dialog.nickname, "deleteFw")
        compare(dialog.headingText, "DELETE")
        verify(dialog.showOK && dialog.showCancel && !dialog.showYes && dialog.showTextfield)
        verify(dialog.showWarningImage && dialog.showCheckbox && !dialog.showCheckbox2)
        verify(!dialog.visible)
        dialog.show()
        tryVerify(function() { return dialog.visible })
        buttonLabelled(dialog, PR.const_OK).clickedList()
        compare(okSpy.count, 1)
        dialog.close()
        tryVerify(function() { return !dialog.visible })

        // property use: a download question; download waits while a cloud sync runs
        dialog.show()
        tryVerify(function() { return dialog.visible })
        verify(buttonLabelled(dialog, PR.const_OK).visible)
        dialog.showDownload = true
        verify(!buttonLabelled(dialog, PR.const_OK).visible, "download is the only button")
        var config = { isCloudSyncing: true }
        dialog.globalConfig = config
        var download = buttonLabelled(dialog, PR.const_DOWNLOAD)
        verify(!download.enabled)
        dialog.globalConfig = { isCloudSyncing: false }
        verify(download.enabled)
        download.clickedList()
        compare(okSpy.count, 2, "the download button answers like OK")
    }

    function test_button_and_rows() {
        var button = createTemporaryObject(buttonComponent, host.contentItem, { lbl_text: "SAVE" })
        compare(button.toolText, "SAVE")
        var row = createTemporaryObject(rowComponent, host.contentItem, { lbl_text: "Range 1", isCurrentIndex: true })
        clickSpy.target = row
        clickSpy.clear()
        mouseClick(row)
        compare(clickSpy.count, 1)
        var field = createTemporaryObject(fieldComponent, host.contentItem)
        textSpy.target = field
        textSpy.clear()
        field.text = "abc"
        compare(textSpy.count, 1)
        compare(textSpy.signalArguments[0][0], "abc")
        var panel = createTemporaryObject(panelComponent, host.contentItem)
        compare(panel.listView.count, 3)
    }
    // An empty list says why it is empty, once its owner gives the text; rows hide it.
    function test_list_panel_empty_text() {
        var panel = createTemporaryObject(panelComponent, host.contentItem, { model: [] })
        var said = findChild(panel, "listEmptyText")
        verify(!said.visible, "no text given, nothing said")
        panel.emptyText = "Nothing in the library"
        verify(said.visible)
        compare(said.text, "Nothing in the library")
        verify(said.width > 0 && said.height > 0)
        panel.model = ["a"]
        compare(panel.listView.count, 1)
        verify(!said.visible)
    }

    function test_table_sorting_and_selection() {
        var table = createTemporaryObject(tableComponent, host.contentItem, { tableModel: fakeProxy })
        table.sortByHeader(2)
        table.sortByHeader(2)
        table.sortByHeader(3)
        compare(fakeProxy.sorts, [[2, Qt.AscendingOrder], [2, Qt.DescendingOrder], [3, Qt.AscendingOrder]])

        // With no row visible, a header still sorts by its source column.
        var hiding = createTemporaryObject(tableComponent, host.contentItem, { tableModel: columnProxy })
        hiding.sortByHeader(1)
        hiding.sortByHeader(1)
        compare(columnProxy.sorts, [[11, Qt.AscendingOrder], [11, Qt.DescendingOrder]])
        compare(hiding.sourceColumnOf(2), 12)

        var selectable = createTemporaryObject(tableComponent, host.contentItem,
                                               { tableModel: rows, tableSelectionModel: selection })
        selection.select(rows.index(0, 0), ItemSelectionModel.Select)
        verify(selection.hasSelection)
        selectable.visible = false
        verify(!selection.hasSelection, "hiding the table clears its selection")
    }

    function test_title_bar_tool_tips() {
        var win = createTemporaryObject(windowComponent, testCase)
        var bar = createTemporaryObject(titleBarComponent, win.contentItem, { targetWindow: win })
        var maximize = findChild(bar, "titleButton_maximize")
        verify(maximize !== null)
        compare(maximize.toolTipText, "Maximize", "not maximised: the button offers to maximise")
        win.showMaximized()
        tryCompare(maximize, "toolTipText", "Restore", 3000)
        compare(findChild(bar, "titleButton_minimize").toolTipText, "Minimize")
        compare(findChild(bar, "titleButton_close").toolTipText, "Close")
    }

    function test_splash_and_main_window_load() {
        SettingsBackend.reset({})
        var splashComponent = Qt.createComponent(Qt.resolvedUrl("../../qml/splashscreen.qml"))
        compare(splashComponent.status, Component.Ready, splashComponent.errorString())
        var splash = createTemporaryObject(splashComponent, host.contentItem)
        compare(splash.percent, 100, "without the utility object the splash shows 100")
        compare(splash.width, 420)
        compare(splash.height, 400)

        var mainComponent = Qt.createComponent(Qt.resolvedUrl("../../qml/main.qml"))
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        var win = createTemporaryObject(mainComponent, testCase)
        verify(win !== null)
        compare(win.title, "ORBANIS")
        var area = null
        function findArea(item) {
            for (var i = 0; i < item.children.length; ++i) {
                if (item.children[i].hasOwnProperty("pagesBuilt"))
                    return item.children[i]
                var inner = findArea(item.children[i])
                if (inner)
                    return inner
            }
            return null
        }
        area = findArea(win.contentItem)
        verify(area !== null)
        tryCompare(area, "pagesBuilt", true, 20000)
        for (var i = 0; i < area.pageTable.length; ++i)
            compare(area.loaderAt(i).status, Loader.Ready, area.pageTable[i].file)
        win.close()
    }
}
