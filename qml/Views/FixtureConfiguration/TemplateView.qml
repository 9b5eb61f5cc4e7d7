import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import RDM_TemplateCreateEdit 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR
import "TemplateRows.js" as Rows

// The template window of the fixture configuration page: a template's parameters in
// nine sections, one row per parameter. It creates, edits or (configuring the checked
// fixtures) applies a working copy of a template through its own template editor,
// made when the window opens and dropped when it closes.
//
// The page opens it with openWindow(...) and shows the select view again when it
// emits navigateFcSubPage(0).
Item {
    id: tplView
    objectName: "templateView"
    property var globalConfig: null
    readonly property var hub: globalConfig ? globalConfig.ctxRdmConfigure : null
    readonly property var templateTable: hub ? hub.templateTableModel : null

    // ------------------------------------------------------------ set when opened
    property bool pisCreateWindow: false
    property bool pisConfigWindow: false
    property int ptableRow: -1
    // manufacturer, model and working name joined by "_" (shown only; the three names
    // travel separately, as a model name may itself hold "_")
    property string pfixtureTemplateName: ""
    property var pavailableDMXModes: ["Basic", "Extended"]
    property var pavailableDMXMax: []
    property var pavailableDimmerModes: []
    property bool preadFromFixture: false
    property var selfTests: []
    property string manufacturerName: ""
    property string modelName: ""
    property string workingName: ""
    // the window's own editor of the working copy; null while closed
    property var editor: null

    // ------------------------------------------------------------ sections and rows
    property var openSections: [true, false, false, false, false, false, false, false, false]
    property var sectionSupported: [false, false, false, false, false, false, false, false, false]
    property var sectionActive: [false, false, false, false, false, false, false, false, false]
    property var rowItems: ({})
    // what the start address's box and the address rows depend on
    property bool modeTicked: false
    property int modeIndex: -1
    property bool universeTicked: false
    property bool addressTicked: false
    property int ipModeIndex: -1
    readonly property var addressContext: ({ modeTicked: modeTicked, addressTicked: addressTicked,
                                             universeTicked: universeTicked,
                                             footprint: Rows.footprintOf(pavailableDMXMax, modeIndex) })

    // ------------------------------------------------------------ bottom area
    enum Status { Idle, Acknowledge, OverwriteQuestion, Applying }
    property int status: TemplateView.Status.Idle
    property bool resultSucceeded: false
    property string statusText: ""
    readonly property string mainButtonText: status !== TemplateView.Status.Idle ? PR.const_TPL_BUTTON_OK
                                           : pisCreateWindow ? PR.const_TPL_BUTTON_CREATE
                                           : pisConfigWindow ? PR.const_TPL_BUTTON_APPLY : PR.const_TPL_BUTTON_SAVE
    readonly property alias templateName: nameField.text
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    signal navigateFcSubPage(var page)
    signal reloadRows()
    signal addressBoxReset()

    // Opens the window. kind: Rows.KIND_CREATE, KIND_EDIT or KIND_CONFIGURE; row: the
    // template table's row; workingName: "TempFile.json" to create or configure, the
    // stored template's name with ".json" to edit; readFromFixture: the checked row
    // is one fixture and the only checked row (used only when configuring).
    function openWindow(kind, row, manufacturer, model, working, readFromFixture) {
        dropEditor()
        pisCreateWindow = kind === Rows.KIND_CREATE
        pisConfigWindow = kind === Rows.KIND_CONFIGURE
        ptableRow = row
        manufacturerName = manufacturer
        modelName = model
        workingName = working
        pfixtureTemplateName = [manufacturer, model, working].join("_")
        preadFromFixture = pisConfigWindow && readFromFixture === true
        if (templateTable) {
            var modes = templateTable.getAvaialbeDMXModesList(row)
            pavailableDMXModes = modes.length > 0 ? modes : ["Basic", "Extended"]
            pavailableDMXMax = templateTable.getAvaialbeDMXMaxList(row)
            pavailableDimmerModes = templateTable.getAvaialbeDimmerList(row)
            selfTests = templateTable.getSelfTestList(row)
        }
        editor = editorMaker.createObject(tplView)
        editor.isCreateWindow = pisCreateWindow
        editor.fixtureManufacturerName = manufacturer
        editor.fixtureModelName = model
        editor.fixtureTemplateName = working
        var opened = kind === Rows.KIND_EDIT
                ? editor.createLocalTemplateFile()
                : editor.createLocalDefaultTemplateFileWithSupportedParameters(hub, templateTable ? templateTable.getConnectionType(row) : 0)
        nameField.text = kind === Rows.KIND_EDIT ? working.replace(/\.json$/i, "") : ""
        editor.setUserTemplateFileName(nameField.text)
        editor.removeAllTabSelection()
        editor.selectTab(Rows.SECTION_TAB_KEYS[Rows.PATCH])
        openSections = [true, false, false, false, false, false, false, false, false]
        status = TemplateView.Status.Idle
        statusText = ""
        reloadRows()
        refreshSections()
        var unreadable = unreadableRows()
        var oddFlags = unreadableFlagRows()
        var told = []
        if (unreadable.length > 0)
            told.push(PR.const_TPL_VALUES_UNREADABLE + unreadable.join(", "))
        if (oddFlags.length > 0)
            told.push(PR.const_TPL_FLAGS_UNREADABLE + oddFlags.join(", "))
        if (!opened)
            showResult(false, PR.const_TPL_OPEN_FAILED + ": " + shownName())
        else if (told.length > 0)
            showResult(false, told.join("\n"))
    }
    // The rows with a flag the template holds in a form that cannot be read, each with
    // its flags ("Fixture ID (Apply)"), in the window's order.
    function unreadableFlagRows() {
        return Rows.rows.filter(function (row) {
            var item = rowItems[row.key]
            return item !== undefined && item.unreadableFlags.length > 0
        }).map(function (row) { return row.key + " (" + rowItems[row.key].unreadableFlags.join(", ") + ")" })
    }
    // The supported rows whose value the template holds in a form that cannot be read,
    // in the window's order.
    function unreadableRows() {
        return Rows.rows.filter(function (row) {
            var item = rowItems[row.key]
            return item !== undefined && item.supported && item.unreadable
        }).map(function (row) { return row.key })
    }

    function dropEditor() {
        if (editor)
            editor.destroy()
        editor = null
    }
    function closeWindow() {
        if (editor)
            editor.removeAllTabSelection()
        dropEditor()
        status = TemplateView.Status.Idle
        statusText = ""
        navigateFcSubPage(0)
    }

    // ------------------------------------------------------------ rows report here
    function registerRow(key, item) {
        rowItems[key] = item
    }
    function unregisterRow(key, item) {
        if (rowItems[key] === item)
            delete rowItems[key]
    }
    function rowStateChanged(key) {
        var item = rowItems[key]
        if (!item)
            return
        if (key === "DMX Mode") {
            modeTicked = item.applied
            modeIndex = typeof item.shown === "number" ? item.shown : -1
        } else if (key === "DMX Start Address") {
            addressTicked = item.applied
        } else if (key === "DMX Universe") {
            universeTicked = item.applied
        } else if (key === "IP Address Mode") {
            ipModeIndex = typeof item.shown === "number" ? item.shown : -1
        }
        refreshSections()
    }
    // A tick or a choice of the user: the start address's box starts again.
    function rowChangedByUser(key) {
        if (key === "DMX Mode" || key === "DMX Start Address")
            addressBoxReset()
    }
    function refreshSections() {
        var states = []
        for (var key in rowItems) {
            var item = rowItems[key]
            states.push({ section: item.param.section, supported: item.supported, applied: item.applied })
        }
        var flags = Rows.sectionFlags(states)
        sectionSupported = flags.supported
        sectionActive = flags.active
    }
    function fixtureContext() {
        var curvePid = editor ? editor.getValueFromTemplateJson("Light", "Dimmer Curve", "PID") : ""
        return { dmxModes: pavailableDMXModes, curveFromOne: curvePid === "0x4303" }
    }
    function toggleSection(i) {
        if (!sectionSupported[i])
            return
        var open = openSections.slice()
        open[i] = !open[i]
        openSections = open
        if (!editor)
            return
        if (open[i])
            editor.selectTab(Rows.SECTION_TAB_KEYS[i])
        else
            editor.removeTab(Rows.SECTION_TAB_KEYS[i])
    }

    // ------------------------------------------------------------ buttons
    function nameAcceptable(name) {
        var trimmed = name.trim()
        return trimmed !== "" && name !== PR.const_TPL_FACTORY_DEFAULT && trimmed !== "." && trimmed !== ".."
               && !/[\/\\\u0000]/.test(name)
    }
    // A row's change the working copy did not take: the rows show again what the copy
    // holds (the change is dropped, not kept as if it were saved) and the window says so.
    function editNotSaved() {
        showResult(false, PR.const_TPL_EDIT_NOT_SAVED + shownName())
        reloadRows()
    }
    // The template a message is about: the stored template's name, or the model for a
    // template not stored yet.
    function shownName() {
        return workingName === PR.const_TPL_WORKING_NAME ? modelName : workingName.replace(/\.json$/i, "")
    }
    function showResult(succeeded, text) {
        resultSucceeded = succeeded
        statusText = text
        status = TemplateView.Status.Acknowledge
    }
    function save(overwrite) {
        if (!editor)
            return
        if (!nameAcceptable(nameField.text)) {
            showResult(false, PR.const_TPL_NAME_REFUSED)
            return
        }
        // "_" parts manufacturer, model and name in the file name; the list reads the
        // name as what follows the last one
        if (nameField.text.indexOf("_") >= 0) {
            showResult(false, PR.const_TPL_NAME_UNDERSCORE)
            return
        }
        var result = editor.createSettingsTemplate(overwrite)
        if (result === 0) {
            showResult(true, pisCreateWindow ? PR.const_TPL_CREATED : PR.const_TPL_UPDATED)
        } else if (result === 1 && !overwrite) {
            statusText = PR.const_TPL_EXISTS_HEAD + nameField.text + PR.const_TPL_EXISTS_TAIL
            status = TemplateView.Status.OverwriteQuestion
        } else {
            showResult(false, pisCreateWindow ? PR.const_TPL_CREATE_FAILED : PR.const_TPL_UPDATE_FAILED)
        }
    }
    // The ticked rows that show "N/A": the fixture never reported their value and the
    // user gave them none, in the window's order.
    function notReadRows() {
        return Rows.rows.filter(function (row) {
            var item = rowItems[row.key]
            return item !== undefined && item.supported && item.applied && item.showsNotRead
        }).map(function (row) { return row.key })
    }
    // The ticked rows that show a value of the fixture their control cannot hold (no
    // entry in its list, outside its range), in the window's order.
    function unlistedRows() {
        return Rows.rows.filter(function (row) {
            var item = rowItems[row.key]
            return item !== undefined && item.supported && item.applied && item.showsUnlisted
        }).map(function (row) { return row.key })
    }
    function startApply() {
        if (!hub)
            return
        // A value the fixture never reported, or one its list cannot hold, is not sent in
        // its place (the template's own value would go out as if the user had seen and
        // chosen it).
        var notRead = notReadRows()
        var unlisted = unlistedRows()
        var refused = []
        if (notRead.length > 0)
            refused.push(PR.const_TPL_VALUES_NOT_READ + notRead.join(", "))
        if (unlisted.length > 0)
            refused.push(PR.const_TPL_VALUES_UNLISTED + unlisted.join(", "))
        if (refused.length > 0) {
            showResult(false, refused.join("\n"))
            return
        }
        statusText = ""
        status = TemplateView.Status.Applying
        if (!hub.applySettingsTemplate(modelName, PR.const_TPL_WORKING_NAME))
            showResult(false, PR.const_TPL_APPLY_FAILED + modelName)
    }
    function mainClicked() {
        switch (status) {
        case TemplateView.Status.Idle:
            if (pisConfigWindow)
                startApply()
            else
                save(false)
            break
        case TemplateView.Status.OverwriteQuestion:
            save(true)
            break
        case TemplateView.Status.Acknowledge:
            if (!resultSucceeded) {
                status = TemplateView.Status.Idle
                statusText = ""
                break
            }
            // a configure run has used the working copy and the fixtures it was given
            if (pisConfigWindow) {
                if (editor)
                    editor.abortCreateEditOperations()
                if (templateTable)
                    templateTable.clearFixtureUID()
            }
            closeWindow()
            break
        default:
            break
        }
    }
    function cancelClicked() {
        if (status === TemplateView.Status.OverwriteQuestion) {
            status = TemplateView.Status.Idle
            statusText = ""
            return
        }
        if (status === TemplateView.Status.Applying) {
            if (hub)
                hub.abortSettingsTemplate()
            return
        }
        if (editor)
            editor.abortCreateEditOperations()
        if (pisConfigWindow && templateTable)
            templateTable.clearFixtureUID()
        closeWindow()
    }

    Component { id: editorMaker; RDM_TemplateCreateEdit {} }

    // The window reads its fixture's values by the table's row: the row number follows
    // rows coming and going before it, and once the row itself is gone (its fixture
    // left) no other fixture's values are read into the template.
    Connections {
        target: tplView.templateTable
        function onRowsInserted(parent, first, last) {
            if (tplView.ptableRow >= first)
                tplView.ptableRow += last - first + 1
        }
        function onRowsRemoved(parent, first, last) {
            if (tplView.ptableRow > last)
                tplView.ptableRow -= last - first + 1
            else if (tplView.ptableRow >= first)
                tplView.ptableRow = -1
        }
        function onModelReset() { tplView.ptableRow = -1 }
    }

    Connections {
        target: tplView.hub
        // A run handed over to auto increment goes on in the auto-increment view: the
        // window is idle again when that view's Cancel comes back to it. The window
        // hidden by anything else (the user leaves the page) keeps its run, so that
        // the run's outcome is shown on the way back.
        function onOpenAICPage() {
            if (tplView.status === TemplateView.Status.Applying)
                tplView.status = TemplateView.Status.Idle
        }
        function onSettingTemplateDone(succeeded) {
            if (tplView.status === TemplateView.Status.Applying)
                tplView.showResult(succeeded, tplView.hub.settingsTemplateProgressMsg)
        }
    }

    // ------------------------------------------------------------ tab bar
    Row {
        id: tabs
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 4
        Repeater {
            model: PR.const_TPL_SECTIONS
            Rectangle {
                id: tab
                required property int index
                required property string modelData
                objectName: "tplTab_" + index
                readonly property bool underlined: tplView.sectionActive[index] === true
                readonly property bool opened: tplView.openSections[index] === true
                enabled: tplView.sectionSupported[index] === true
                width: tabText.implicitWidth + 24
                height: 30 * tplView.scaleY
                radius: 3
                // an opened tab is filled, in a shade its text stays readable on in
                // both themes
                color: opened ? ThemeHandler.selected_color2 : "transparent"
                border.width: 1
                border.color: ThemeHandler.tabPalletBorder_color
                opacity: enabled ? 1.0 : 0.4
                Text {
                    id: tabText
                    anchors.centerIn: parent
                    text: tab.modelData
                    color: ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: Number(PR.const_FONT_SIZE_12)
                    font.underline: tab.underlined
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: tab.enabled
                    onClicked: tplView.toggleSection(tab.index)
                }
            }
        }
    }

    // ------------------------------------------------------------ sections
    Flickable {
        id: sectionsArea
        objectName: "tplSections"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabs.bottom
        anchors.bottom: bottomArea.top
        anchors.margins: 8
        clip: true
        contentHeight: sectionColumn.implicitHeight
        ScrollBar.vertical: TovrekScrollbar {}
        Column {
            id: sectionColumn
            width: sectionsArea.width
            spacing: 12
            Repeater {
                model: PR.const_TPL_SECTIONS
                Column {
                    id: section
                    required property int index
                    required property string modelData
                    objectName: "tplSection_" + index
                    // hidden, not unloaded: the rows keep counting for the tab flags
                    visible: tplView.openSections[index] === true && tplView.sectionSupported[index] === true
                    spacing: 4
                    Row {
                        spacing: 8
                        Text {
                            width: 230 + 8 + 260
                            text: section.modelData
                            color: ThemeHandler.text_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: Number(PR.const_FONT_SIZE_14)
                            font.bold: true
                        }
                        Text {
                            objectName: "tplIncrHeader"
                            visible: section.index === Rows.PATCH
                            enabled: !tplView.preadFromFixture
                            opacity: enabled ? 1.0 : 0.4
                            text: PR.const_TPL_INCR
                            color: ThemeHandler.text_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: Number(PR.const_FONT_SIZE_12)
                        }
                    }
                    Repeater {
                        model: Rows.rowsOf(section.index)
                        TemplateParameterRow {
                            required property var modelData
                            view: tplView
                            param: modelData
                        }
                    }
                }
            }
        }
    }

    // ------------------------------------------------------------ name, status, buttons
    Column {
        id: bottomArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 6
        Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: PR.const_TPL_TEMPLATE_NAME
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12)
            }
            TovrekTextField {
                id: nameField
                objectName: "tplName"
                width: 300 * tplView.scaleX
                enabled: !tplView.pisConfigWindow && tplView.status === TemplateView.Status.Idle
                onTextEdited: if (tplView.editor) tplView.editor.setUserTemplateFileName(text)
            }
        }
        Text {
            text: PR.const_TPL_STATUS
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
        // A run's result on a rig that failed in many ways is long: it scrolls in a box of
        // at most a fifth of the window, so the template's rows, the name and the buttons
        // stay on the page. It carries what fixtures hold (labels) as they stand.
        Flickable {
            objectName: "tplStatusScroll"
            width: parent.width
            height: Math.min(contentHeight, tplView.height / 5)
            contentWidth: width
            contentHeight: statusLabel.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Text {
                id: statusLabel
                objectName: "tplStatusText"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: tplView.status === TemplateView.Status.Applying && tplView.hub
                      ? String(tplView.hub.settingsTemplateProgressMsg) : tplView.statusText
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12)
            }
        }
        ProgressBar {
            objectName: "tplProgress"
            visible: tplView.status === TemplateView.Status.Applying
            width: 300 * tplView.scaleX
            from: 0
            to: 100
            value: tplView.hub ? Number(tplView.hub.settingsTemplateProgress) : 0
        }
        Row {
            spacing: 12
            TovrekButton {
                objectName: "tplMainButton"
                lbl_text: tplView.mainButtonText
                enabled: tplView.editor !== null && tplView.status !== TemplateView.Status.Applying
                opacity: enabled ? 1.0 : 0.5
                onClickedList: tplView.mainClicked()
            }
            TovrekButton {
                objectName: "tplCancelButton"
                lbl_text: PR.const_TPL_BUTTON_CANCEL
                onClickedList: tplView.cancelClicked()
            }
        }
    }
}
