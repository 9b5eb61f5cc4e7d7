pragma Singleton
import QtQuick
import "../../../other/QuarvoConst.js" as PR

// The one palette of the user interface: every colour and themed picture is the
// first constant in dark mode and the second in light mode.
QtObject {
    id: theme

    property bool isDarkMode: true

    // "Dark" and "Light" switch the mode; any other text (also "Follow System",
    // which callers resolve first) leaves it alone.
    signal colorChangeSignal(string mode)
    onColorChangeSignal: function(mode) {
        if (mode === PR.const_THEME_DARK)
            isDarkMode = true
        else if (mode === PR.const_THEME_LIGHT)
            isDarkMode = false
    }

    readonly property color transparent_color: PR.const_TRANSPARENT
    readonly property color menuIconsPalletUnselected_color: PR.const_TRANSPARENT
    readonly property color comboPallate_color: PR.const_LIGHT_GREY2
    readonly property color comboPallateBorder_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_GREY3
    readonly property color tableHeaderBorder_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_GREY3
    readonly property color tableUnselectedBorder_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_GREY3
    readonly property color unselectedBorder_color3: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_GREY3
    readonly property color filterSelected_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY2
    readonly property color filterSelectedBorder_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY2
    readonly property color filterUnselected_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color sidePalletHeader_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color searchPallet_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color tabFrameInvalidPallet_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color buttonUnselected_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color buttonInvalid_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color textfieldInvalid_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color listviewUnselected_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color tableHeader_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color unselected_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE
    readonly property color filterUnselectedBorder_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color filterUnselectedText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color currentPageNav_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tooltipPalletText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color menuPalletText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color popupText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tabFrameText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tabPalletText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color comboPalletText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color buttonText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tableHeaderText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tableSelectedText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color tableUnselectedText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color text_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color unselectedText_color: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color unselectedBorder_color2: isDarkMode ? PR.const_WHITE : PR.const_LIGHT_GREY3
    readonly property color filterSelectedText_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_WHITE1
    readonly property color chkUnselected_color: PR.const_WHITE
    readonly property color selectedText_color: PR.const_WHITE
    readonly property color chkSelected_color: PR.const_LIGHT_BLUE
    readonly property color chkSelectedBorder_color: PR.const_LIGHT_BLUE
    readonly property color tableSelectedBorder_color: PR.const_LIGHT_BLUE
    readonly property color selectedBorder_color2: PR.const_LIGHT_BLUE
    readonly property color chkUnselectedBorder_color: isDarkMode ? PR.const_DARK_GREY5 : PR.const_DARK_GREY4
    // The tables' check boxes, drawn by the style, rim their box a shade darker than this
    // (their palette's window colour): on the grey cells of the dark theme only a dark rim
    // stands out, on the light cells the check boxes' own rim colour does.
    readonly property color tableChkRimShade_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_DARK_GREY4
    readonly property color grpPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color tooltipPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color menuPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color popupPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color tabFrameSelectedPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color tabFrameSelectedPallet_color2: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color tabPalletBorder_color2: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color scrollbarPallete_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color pallete_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE2
    readonly property color grpPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY3
    readonly property color gdtfWheelsBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY3
    readonly property color textFieldBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY3
    readonly property color sidePalletHeaderBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color menuBarPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color tooltipPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color menuPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color menuPalletSelected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color popupPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color tabPalletBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color palleteBorder_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color selected_color2: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_WHITE4
    readonly property color menuBarPallet_color: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE
    readonly property color pallete_color2: isDarkMode ? PR.const_LIGHT_BLACK : PR.const_LIGHT_WHITE
    readonly property color menuIconsPalletSelected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY2
    readonly property color buttonSelected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY2
    readonly property color listviewSelected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY2
    readonly property color tableSelected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY2
    readonly property color selected_color: isDarkMode ? PR.const_DARK_GREY : PR.const_LIGHT_GREY2
    readonly property color popupHeader_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_WHITE1
    readonly property color tabFramePallet_color2: isDarkMode ? PR.const_DARK_GREY2 : PR.const_WHITE1
    readonly property color tabFramePallet_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE4
    readonly property color scrollbarPallete_color2: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE4
    readonly property color palleteBorder_color2: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE4
    readonly property color tabFrameInvalidPalletBorder_color: isDarkMode ? PR.const_LIGHT_GREY3 : PR.const_LIGHT_WHITE4
    readonly property color tabFrameInvalidText_color: isDarkMode ? PR.const_LIGHT_GREY3 : PR.const_LIGHT_WHITE4
    readonly property color comboPallet_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_GREY4
    readonly property color scrollbarPalleteBorder_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_GREY4
    readonly property color textField_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_GREY4
    readonly property color comboPalletBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color buttonSelectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color buttonUnselectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color listviewSelectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color listviewUnselectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color palleteBorder_color3: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color unselectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color selectedBorder_color: isDarkMode ? PR.const_LIGHT_WHITE3 : PR.const_LIGHT_GREY3
    readonly property color buttonInvalidText_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_WHITE4
    readonly property color buttonInvalidBorder_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_WHITE4
    readonly property color textfieldInvalidText_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_WHITE4
    readonly property color textfieldInvalidBorder_color: isDarkMode ? PR.const_DARK_GREY4 : PR.const_LIGHT_WHITE4
    // The cells of the tables' rows: in the dark theme a grey a shade darker than the
    // fields' grey, so that the white texts of the rows read at 4.8:1 (4.0:1 on the
    // fields' grey), while the tables' dark check box rims still stand out from it.
    readonly property color tableRowCell_dark: "#6b737c"
    readonly property color tableCell_color: isDarkMode ? tableRowCell_dark : PR.const_LIGHT_WHITE2
    readonly property color tableUnselected_color: isDarkMode ? tableRowCell_dark : PR.const_LIGHT_WHITE2
    readonly property color spreadsheetSelected_color: isDarkMode ? tableRowCell_dark : PR.const_LIGHT_WHITE2
    readonly property color spreadsheetUnselected_color: isDarkMode ? tableRowCell_dark : PR.const_LIGHT_WHITE2
    readonly property color tableCellModified_color: PR.const_YELLOW
    // The texts of a modified cell, on its cyan in both themes: black reads at 9.1:1
    // there, the dark theme's white at 2.3:1.
    readonly property color tableCellModifiedText_color: PR.const_BLACK
    readonly property color tableCellRefused_color: PR.const_RED
    readonly property color gdtfWheels_color: isDarkMode ? PR.const_DARK_GREY2 : PR.const_LIGHT_WHITE2
    readonly property color text_color2: isDarkMode ? PR.const_BLACK : PR.const_WHITE
    readonly property color text_color3: isDarkMode ? PR.const_WHITE : PR.const_BLACK
    readonly property color spreadsheetSelected_color2: isDarkMode ? PR.const_WHITE : PR.const_BLACK1
    readonly property color spreadsheetSelectedText_color: isDarkMode ? PR.const_DARK_GREY : PR.const_WHITE
    readonly property color toolSeparator_color: PR.const_DARK_GREY

    // pictures: light drawings on the dark theme and the other way round
    readonly property string windowCloseButton: isDarkMode ? PR.const_IMG_WIN_CLOSE_LIGHT : PR.const_IMG_WIN_CLOSE_DARK
    readonly property string windowMaximizeButton: isDarkMode ? PR.const_IMG_WIN_MAX_LIGHT : PR.const_IMG_WIN_MAX_DARK
    readonly property string windowMinimizeButton: isDarkMode ? PR.const_IMG_WIN_MIN_LIGHT : PR.const_IMG_WIN_MIN_DARK
    readonly property string windowRestoreButton: isDarkMode ? PR.const_IMG_WIN_RESTORE_LIGHT : PR.const_IMG_WIN_RESTORE_DARK
    readonly property string aboutInfoIcon: isDarkMode ? PR.const_IMG_INFO_LIGHT : PR.const_IMG_INFO_DARK
    readonly property string close_png: isDarkMode ? PR.const_IMG_CLOSE_LIGHT : PR.const_IMG_CLOSE_DARK
    readonly property string const_TICK_PNG: isDarkMode ? PR.const_IMG_TICK_WHITE : PR.const_IMG_TICK_BLACK
}
