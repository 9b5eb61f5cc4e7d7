import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt.labs.platform as Platform
import Quarvo.theme 1.0
import "../Components"
import "../../other/QuarvoConst.js" as PR
import "../../libs/zuvi_logger/src/qml/RQLogger.js" as Log

// The GDTF page: the library searched and chosen by range, product and version; the
// chosen file's DMX modes, the channels of the chosen mode, its wheels, thumbnails
// and details; the export of the chosen file. Everything comes from the fixture
// selection table ("RDM_ConfigureObj.selectTableModel") and its DMX mode table; the
// export of all files is the main controller's, its progress is shown here.
Rectangle {
    id: page
    objectName: "gdtfPage"
    property var globalConfig: null
    readonly property var cfg: globalConfig
    readonly property string pageTitle: PR.const_PAGE_TITLE_GDTF
    readonly property real scaleX: cfg ? cfg.screenScaleX : 1.0
    readonly property real scaleY: cfg ? cfg.screenScaleY : 1.0

    // the application objects; any of them may be missing (tests, early start)
    readonly property var selectTable: (cfg && cfg.ctxRdmConfigure) ? cfg.ctxRdmConfigure.selectTableModel : null
    readonly property var dmxTable: selectTable ? selectTable.dmxTableModel : null
    readonly property var controller: cfg ? cfg.ctxController : null
    readonly property url documentsFolder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)

    readonly property var rangeList: selectTable ? selectTable.fixtureList : []
    readonly property var productList: selectTable ? selectTable.seriesList : []
    readonly property var versionList: selectTable ? selectTable.versionList : []
    readonly property int rangeIndex: selectTable ? selectTable.fixtureIndex : -1
    readonly property int productIndex: selectTable ? selectTable.seriesIndex : -1
    readonly property int versionIndex: selectTable ? selectTable.versionIndex : -1
    readonly property var wheelNames: selectTable ? selectTable.wheelsName : []
    readonly property var channelNames: dmxTable ? dmxTable.channelList : []
    readonly property var channelNumbers: dmxTable ? dmxTable.channelNumList : []
    readonly property bool exportEnabled: rangeList.length > 0
    // Empty tables say what fills them: a file not yet chosen, a mode not yet chosen, or
    // a chosen file or mode that has nothing to list.
    readonly property bool fileChosen: selectTable !== null && shown(selectTable.selectedFixture) !== ""
    readonly property int modeRows: modeTable.rows
    readonly property int chosenMode: dmxTable ? dmxTable.selectedRow : -1
    readonly property string modesEmptyText: fileChosen ? PR.const_GDTF_FILE_NO_MODES : PR.const_GDTF_NO_MODES
    readonly property string channelsEmptyText: modeRows === 0 ? (fileChosen ? PR.const_GDTF_FILE_NO_MODES : PR.const_GDTF_NO_CHANNELS)
                                                : chosenMode < 0 ? PR.const_GDTF_CHOOSE_MODE : PR.const_GDTF_MODE_NO_CHANNELS

    readonly property alias searchField: searchText
    readonly property alias statusDialog: messageDialog
    readonly property alias busyDialog: busy
    readonly property alias progressDialog: exportAllDialog
    readonly property alias exportDialog: folderDialog

    color: ThemeHandler.pallete_color2

    function dpX(value) { return value * scaleX }
    function dpY(value) { return value * scaleY }
    function shown(value) { return (value === undefined || value === null) ? "" : String(value) }
    // One list of a wheel's slots; a binding that calls this is renewed whenever the
    // chosen file's wheels change (reading `wheelsName` makes it depend on them).
    function wheelSlots(table, list, wheel) {
        if (!table)
            return []
        table.wheelsName
        return table[list](wheel)
    }

    // ------------------------------------------------------------ the library
    function search(text) {
        if (selectTable)
            selectTable.performSearchFilterOperation(text)
    }
    function select(range, product, version) {
        if (selectTable)
            selectTable.setCurrentIndex(range, product, version)
    }
    function rangeClicked(row) { select(row, 0, 0) }
    function productClicked(row) { select(rangeIndex, row, 0) }
    function versionClicked(row) { select(rangeIndex, productIndex, row) }

    onVisibleChanged: {
        if (visible)
            return
        // leaving the page shows the whole library again
        if (searchText.text !== "")
            searchText.text = ""
        else
            search("")
        exportAllDialog.close()
    }

    // ------------------------------------------------------------ export
    function openExportDialog(startFolder) {
        folderDialog.currentFolder = (startFolder && String(startFolder) !== "") ? startFolder : documentsFolder
        folderDialog.open()
    }
    function exportTo(folderUrl) {
        if (!selectTable)
            return
        busy.dialogBoxContentChange(PR.const_GDTF_DLG_BUSY, PR.const_GDTF_DLG_BUSY, PR.const_GDTF_MSG_BUSY, false, false,
                                    false, false, false, false, "", "", true, false, false, false, true)
        busy.show()
        Log.info("GDTF export to", String(folderUrl))
        selectTable.exportGDTF(String(folderUrl))
    }
    function exportFinished(status) {
        busy.close()
        messageDialog.dialogBoxContentChange(PR.const_GDTF_DLG_STATUS, PR.const_GDTF_DLG_STATUS, status, true, false,
                                             false, false, false, false, "", "", false, false, false, false, false)
        messageDialog.show()
    }
    function exportAllProgress(percent, message) {
        if (!visible)
            return
        exportAllDialog.dialogBoxContentChange(PR.const_GDTF_DLG_EXPORT_ALL, PR.const_GDTF_DLG_EXPORT_ALL, message, false,
                                               false, false, false, false, false, "", "", false, false, false, false,
                                               false)
        exportAllDialog.showProgress = true
        // the dialog's bar runs from 0 to 100, as the controller's percent does
        exportAllDialog.progressValue = percent
        if (!exportAllDialog.visible)
            exportAllDialog.show()
    }
    // The end of the export of all files, with its own outcome: a failed one closes the
    // progress without claiming success (the frame shows the controller's failure text).
    function exportAllDone(exported) {
        exportAllDialog.progressValue = 100
        exportAllDialog.close()
        if (!exported)
            return
        messageDialog.dialogBoxContentChange(PR.const_GDTF_DLG_ALL_EXPORTED, PR.const_GDTF_DLG_ALL_EXPORTED,
                                             PR.const_GDTF_MSG_ALL_EXPORTED, true, false, false, false, false, false, "",
                                             "", false, false, false, false, false)
        messageDialog.show()
    }

    Connections {
        target: page.selectTable
        function onGdtfDownloadSts(sts) { page.exportFinished(sts) }
    }
    Connections {
        target: page.controller
        function onFilesExportedMessage(percent, message) { page.exportAllProgress(percent, message) }
        function onAllFilesExported(exported) { page.exportAllDone(exported) }
    }
    Connections {
        target: page.cfg
        function onExportOneGDTF() {
            var start = page.controller ? page.controller.getDefaultPath() : ""
            page.openExportDialog(start)
        }
    }

    // ------------------------------------------------------------ layout
    Row {
        id: searchBar
        x: page.dpX(16)
        y: page.dpY(8)
        width: listArea.width
        height: page.dpY(PR.const_GDTF_SEARCH_HEIGHT)
        spacing: page.dpX(8)
        TovrekTitleLabel {
            id: searchLabel
            height: parent.height
            lbl_text: PR.const_GDTF_SEARCH_LABEL
            lbl_pixelSize: Number(PR.const_FONT_SIZE_14)
        }
        TovrekTextField {
            id: searchText
            objectName: "gdtfSearchField"
            width: parent.width - searchLabel.width - parent.spacing
            height: parent.height
            onTextChangedSig: function(text) { page.search(text) }
        }
    }

    Item {
        id: upperArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchBar.bottom
        anchors.topMargin: page.dpY(12)
        height: (page.height - footer.height - searchBar.height) / 2

        Row {
            id: listArea
            anchors.left: parent.left
            anchors.leftMargin: page.dpX(16)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: page.width * 0.4
            TovrekListPanel {
                objectName: "gdtfRangeList"
                emptyText: searchText.text !== "" ? PR.const_GDTF_LIST_NO_MATCH : PR.const_GDTF_LIST_EMPTY
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_GDTF_RANGE_HEADER
                model: page.rangeList
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var modelData
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_GDTF_ROW_HEIGHT)
                    lbl_text: page.shown(modelData)
                    isCurrentIndex: index === page.rangeIndex
                    onClickedList: page.rangeClicked(index)
                }
            }
            TovrekListPanel {
                objectName: "gdtfProductList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_GDTF_PRODUCT_HEADER
                model: page.productList
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var modelData
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_GDTF_ROW_HEIGHT)
                    lbl_text: page.shown(modelData)
                    isCurrentIndex: index === page.productIndex
                    onClickedList: page.productClicked(index)
                }
            }
            TovrekListPanel {
                objectName: "gdtfVersionList"
                width: listArea.width / 3
                height: listArea.height
                headerText: PR.const_GDTF_VERSION_HEADER
                model: page.versionList
                delegate: TovrekFixtureButton {
                    required property int index
                    required property var modelData
                    width: ListView.view ? ListView.view.width : 0
                    height: page.dpY(PR.const_GDTF_ROW_HEIGHT)
                    lbl_text: page.shown(modelData)
                    isCurrentIndex: index === page.versionIndex
                    onClickedList: page.versionClicked(index)
                }
            }
        }

        // The DMX modes of the chosen file.
        Rectangle {
            id: modeArea
            objectName: "gdtfModeTable"
            anchors.left: listArea.right
            anchors.leftMargin: page.dpX(12)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: page.width * 0.35
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            clip: true

            function widthOf(column) { return page.dmxTable ? page.dmxTable.getColumnWidth(column) * page.scaleX : 0 }

            HorizontalHeaderView {
                id: modeHeader
                syncView: modeTable
                anchors.left: modeTable.left
                anchors.top: parent.top
                clip: true
                delegate: Rectangle {
                    id: headerCell
                    required property int column
                    required property var display
                    implicitHeight: page.dpY(PR.const_TABLE_HEADER_HEIGHT)
                    implicitWidth: 100
                    color: ThemeHandler.tableHeader_color
                    border.width: 1
                    border.color: ThemeHandler.tableHeaderBorder_color
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        text: page.shown(headerCell.display)
                        textFormat: Text.PlainText
                        color: ThemeHandler.tableHeaderText_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    // dragging the right border gives the column its new width
                    MouseArea {
                        width: 6
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        cursorShape: Qt.SplitHCursor
                        property real startX: 0
                        onPressed: function(mouse) { startX = mouse.x }
                        onReleased: function(mouse) {
                            page.resizeColumn(headerCell.column, headerCell.width + mouse.x - startX)
                        }
                    }
                }
            }
            TableView {
                id: modeTable
                objectName: "gdtfModeTableView"
                anchors.top: modeHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                model: page.dmxTable
                boundsBehavior: Flickable.StopAtBounds
                columnWidthProvider: function(column) { return modeArea.widthOf(column) }
                ScrollBar.vertical: TovrekScrollbar {}
                ScrollBar.horizontal: TovrekScrollbar {}
                delegate: Rectangle {
                    id: modeCell
                    required property int row
                    required property int column
                    required property var parameterValue
                    required property var selection
                    implicitHeight: page.dpY(PR.const_GDTF_CELL_HEIGHT)
                    color: selection === true ? ThemeHandler.spreadsheetSelected_color2
                                              : ThemeHandler.spreadsheetUnselected_color
                    border.width: 1
                    border.color: ThemeHandler.tableHeaderBorder_color
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        text: page.shown(modeCell.parameterValue)
                        textFormat: Text.PlainText
                        color: modeCell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    MouseArea {
                        anchors.fill: parent
                        onPressed: page.modePressed()
                        onClicked: page.modeClicked(modeCell.row, modeCell.column)
                    }
                }
            }
            Text {
                objectName: "gdtfNoModes"
                anchors.fill: modeTable
                anchors.margins: page.dpX(8)
                visible: page.modeRows === 0
                text: page.modesEmptyText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_14))
            }
        }

        // The thumbnails of the chosen file.
        Column {
            id: imageArea
            anchors.left: modeArea.right
            anchors.leftMargin: page.dpX(12)
            anchors.right: parent.right
            anchors.rightMargin: page.dpX(16)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            spacing: page.dpY(8)
            TovrekImage {
                objectName: "gdtfTopImage"
                width: parent.width
                height: (parent.height - parent.spacing) / 2
                visible: source !== "" && String(source) !== ""
                source: page.selectTable ? page.selectTable.selectedTopImage : ""
            }
            TovrekImage {
                objectName: "gdtfBottomImage"
                width: parent.width
                height: (parent.height - parent.spacing) / 2
                visible: source !== "" && String(source) !== ""
                source: page.selectTable ? page.selectTable.selectedBotImage : ""
            }
        }
    }

    function modePressed() {
        if (dmxTable)
            dmxTable.deselectAll_SelectedCellsInTable()
    }
    function modeClicked(row, column) {
        if (dmxTable)
            dmxTable.clickedOnCell(row, column)
    }
    function resizeColumn(column, width) {
        if (!dmxTable)
            return
        dmxTable.setColumnWidth(column, Math.max(PR.const_GDTF_MIN_COLUMN_WIDTH, Math.round(width / scaleX)))
        modeTable.forceLayout()
    }

    Item {
        id: lowerArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: upperArea.bottom
        anchors.topMargin: page.dpY(12)
        anchors.bottom: footer.top
        anchors.bottomMargin: page.dpY(8)

        Column {
            id: actionColumn
            anchors.left: parent.left
            anchors.leftMargin: page.dpX(16)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: listArea.width / 2
            spacing: page.dpY(8)

            Rectangle {
                id: actionsBox
                objectName: "gdtfActions"
                width: parent.width
                // half the column, or what the details and the export button need where
                // the page is short (a small screen): the button is never cut off
                height: Math.max((parent.height - parent.spacing) / 2,
                                 actionsContent.y + actionsContent.height + page.dpY(8))
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                clip: true
                TovrekTitleLabel {
                    id: actionsTitle
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_GDTF_ACTIONS
                }
                Column {
                    id: actionsContent
                    anchors.top: actionsTitle.bottom
                    anchors.topMargin: page.dpY(6)
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(10)
                    anchors.right: parent.right
                    anchors.rightMargin: page.dpX(10)
                    spacing: page.dpY(4)
                    Repeater {
                        model: [
                            { name: "gdtfRangeText", label: PR.const_GDTF_RANGE,
                              value: page.selectTable ? page.selectTable.selectedRange : "" },
                            { name: "gdtfFixtureText", label: PR.const_GDTF_FIXTURE,
                              value: page.selectTable ? page.selectTable.selectedFixture : "" },
                            { name: "gdtfDeviceModelText", label: PR.const_GDTF_DEVICE_MODEL,
                              value: page.selectTable ? page.selectTable.selectedDevModel : "" },
                            { name: "gdtfVersionText", label: PR.const_GDTF_FILE_VERSION,
                              value: page.selectTable ? page.selectTable.selectedFileVersion : "" }
                        ]
                        delegate: Text {
                            required property var modelData
                            objectName: modelData.name
                            width: parent ? parent.width : 0
                            text: modelData.label + page.shown(modelData.value)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: ThemeHandler.text_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                            ToolTip.visible: detailHover.containsMouse
                            ToolTip.text: text
                            MouseArea { id: detailHover; anchors.fill: parent; hoverEnabled: true }
                        }
                    }
                    TovrekButton {
                        objectName: "gdtfExportButton"
                        width: parent.width
                        height: page.dpY(24)
                        lbl_text: PR.const_GDTF_EXPORT_BUTTON
                        enabled: page.exportEnabled
                        opacity: enabled ? 1.0 : 0.5
                        onClickedList: page.openExportDialog(page.documentsFolder)
                    }
                }
            }

            Rectangle {
                id: statusBox
                objectName: "gdtfStatusBox"
                width: parent.width
                height: parent.height - parent.spacing - actionsBox.height
                color: ThemeHandler.pallete_color
                border.width: 1
                border.color: ThemeHandler.palleteBorder_color
                TovrekTitleLabel {
                    id: statusTitle
                    x: page.dpX(10)
                    y: page.dpY(4)
                    lbl_text: PR.const_GDTF_STATUS
                }
                // GDTF files the library could not unpack or read: named with the reason,
                // since they are not listed. After them the listed files whose reading
                // left something out, named with what it was.
                readonly property var refusedLines: page.selectTable ? page.selectTable.refusedGdtfFiles : []
                readonly property var partlyReadLines: page.selectTable ? page.selectTable.partlyReadGdtfFiles : []
                ListView {
                    id: refusedList
                    objectName: "gdtfRefusedList"
                    anchors.top: statusTitle.bottom
                    anchors.topMargin: page.dpY(6)
                    anchors.left: parent.left
                    anchors.leftMargin: page.dpX(10)
                    anchors.right: parent.right
                    anchors.rightMargin: page.dpX(10)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: page.dpY(4)
                    clip: true
                    spacing: page.dpY(2)
                    model: statusBox.refusedLines.concat(statusBox.partlyReadLines)
                    delegate: Text {
                        required property var modelData
                        required property int index
                        readonly property bool refused: index < statusBox.refusedLines.length
                        objectName: refused ? "gdtfRefusedLine" : "gdtfPartlyReadLine"
                        width: refusedList.width
                        text: (refused ? PR.const_GDTF_NOT_LOADED : PR.const_GDTF_PARTLY_READ) + modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        color: ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                    }
                }
            }
        }

        // The channels of the chosen mode.
        Rectangle {
            id: channelBox
            anchors.left: actionColumn.right
            anchors.leftMargin: page.dpX(12)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: listArea.width / 2
            color: ThemeHandler.pallete_color
            border.width: 1
            border.color: ThemeHandler.palleteBorder_color
            clip: true
            Row {
                id: channelHeader
                width: parent.width
                height: page.dpY(PR.const_TABLE_HEADER_HEIGHT)
                Repeater {
                    model: [PR.const_GDTF_CHANNEL, PR.const_GDTF_PARAMETER]
                    delegate: Rectangle {
                        required property int index
                        required property var modelData
                        width: index === 0 ? channelHeader.width * 0.3 : channelHeader.width * 0.7
                        height: channelHeader.height
                        color: ThemeHandler.tableHeader_color
                        border.width: 1
                        border.color: ThemeHandler.tableHeaderBorder_color
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            text: modelData
                            color: ThemeHandler.tableHeaderText_color
                            font.family: PR.const_FONT_FAMILY
                            font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
            ListView {
                id: channelView
                objectName: "gdtfChannelList"
                anchors.top: channelHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: page.channelNames.length
                ScrollBar.vertical: TovrekScrollbar {}
                delegate: Row {
                    id: channelRow
                    required property int index
                    readonly property string number: page.shown(page.channelNumbers[index])
                    readonly property string name: page.shown(page.channelNames[index])
                    width: channelView.width
                    height: page.dpY(PR.const_GDTF_CELL_HEIGHT)
                    Repeater {
                        model: [channelRow.number, channelRow.name]
                        delegate: Rectangle {
                            required property int index
                            required property var modelData
                            width: index === 0 ? channelRow.width * 0.3 : channelRow.width * 0.7
                            height: channelRow.height
                            color: ThemeHandler.spreadsheetUnselected_color
                            border.width: 1
                            border.color: ThemeHandler.tableHeaderBorder_color
                            Text {
                                anchors.fill: parent
                                anchors.leftMargin: 6
                                text: modelData
                                textFormat: Text.PlainText
                                color: ThemeHandler.text_color
                                font.family: PR.const_FONT_FAMILY
                                font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_12))
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "gdtfNoChannels"
                anchors.fill: channelView
                anchors.margins: page.dpX(8)
                visible: page.channelNames.length === 0
                text: page.channelsEmptyText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_14))
            }
        }

        // The wheels of the chosen file with their slots.
        Rectangle {
            id: wheelBox
            objectName: "gdtfWheels"
            anchors.left: channelBox.right
            anchors.leftMargin: page.dpX(12)
            anchors.right: parent.right
            anchors.rightMargin: page.dpX(16)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: ThemeHandler.gdtfWheels_color
            border.width: 1
            border.color: ThemeHandler.gdtfWheelsBorder_color
            clip: true
            TovrekTitleLabel {
                id: wheelTitle
                x: page.dpX(10)
                y: page.dpY(4)
                lbl_text: PR.const_GDTF_WHEELS
            }
            Text {
                objectName: "gdtfNoWheels"
                anchors.centerIn: parent
                visible: page.wheelNames.length === 0
                text: PR.const_GDTF_NO_WHEELS
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_14))
            }
            ListView {
                id: wheelView
                objectName: "gdtfWheelList"
                anchors.top: wheelTitle.bottom
                anchors.topMargin: page.dpY(6)
                anchors.left: parent.left
                anchors.leftMargin: page.dpX(10)
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                spacing: page.dpY(8)
                boundsBehavior: Flickable.StopAtBounds
                model: page.wheelNames
                ScrollBar.vertical: TovrekScrollbar {}
                delegate: Column {
                    id: wheelRow
                    required property int index
                    required property var modelData
                    // Read again on every selection. Another file whose wheels carry the
                    // same names keeps these rows (the list of names is equal), so the
                    // slots follow the wheels' change signal, not the rows.
                    readonly property var slotNames: page.wheelSlots(page.selectTable, "wheelSlotsName", index)
                    readonly property var slotImages: page.wheelSlots(page.selectTable, "wheelSlotsImage", index)
                    readonly property var slotColours: page.wheelSlots(page.selectTable, "wheelSlotsColor", index)
                    width: wheelView.width
                    spacing: page.dpY(4)
                    Text {
                        text: page.shown(wheelRow.modelData)
                        textFormat: Text.PlainText
                        color: ThemeHandler.text_color
                        font.family: PR.const_FONT_FAMILY
                        font.pixelSize: page.dpY(Number(PR.const_FONT_SIZE_13))
                    }
                    ListView {
                        objectName: "gdtfSlotList"
                        width: parent.width
                        height: page.dpY(PR.const_GDTF_SLOT_SIZE)
                        orientation: ListView.Horizontal
                        spacing: page.dpX(6)
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: wheelRow.slotNames.length
                        delegate: Rectangle {
                            id: slotCell
                            required property int index
                            readonly property string image: page.shown(wheelRow.slotImages[index])
                            readonly property string slotName: page.shown(wheelRow.slotNames[index])
                            objectName: "gdtfSlot"
                            width: page.dpX(PR.const_GDTF_SLOT_SIZE)
                            height: page.dpY(PR.const_GDTF_SLOT_SIZE)
                            // a slot without an image shows its colour
                            color: image === "" ? page.shown(wheelRow.slotColours[index]) || "#000000" : "transparent"
                            border.width: 1
                            border.color: ThemeHandler.gdtfWheelsBorder_color
                            TovrekImage {
                                objectName: "gdtfSlotImage"
                                anchors.fill: parent
                                anchors.margins: 1
                                visible: slotCell.image !== ""
                                source: slotCell.image
                            }
                            MouseArea { id: slotHover; anchors.fill: parent; hoverEnabled: true }
                            ToolTip.visible: slotHover.containsMouse
                            ToolTip.text: slotName
                        }
                    }
                }
            }
        }
    }

    TovrekDialog {
        id: busy
        objectName: "gdtfBusyDialog"
        parent: statusBox
        anchors.centerIn: parent
        width: statusBox.width * 0.9
        modal: false
        closePolicy: Popup.NoAutoClose
        globalConfig: page.cfg
    }
    TovrekDialog {
        id: exportAllDialog
        objectName: "gdtfExportAllDialog"
        parent: statusBox
        anchors.centerIn: parent
        width: statusBox.width * 0.9
        modal: false
        closePolicy: Popup.NoAutoClose
        globalConfig: page.cfg
    }
    TovrekDialog {
        id: messageDialog
        objectName: "gdtfStatusDialog"
        globalConfig: page.cfg
        onOkButtonPressed: close()
        onCancelButtonPressed: close()
    }
    FolderDialog {
        id: folderDialog
        title: PR.const_DLG_EXPORT_GDTF
        currentFolder: page.documentsFolder
        onAccepted: page.exportTo(selectedFolder)
    }

    TovrekPageFooter {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: page.dpY(PR.const_FOOTER_HEIGHT)
        globalConfig: page.cfg
    }
}
