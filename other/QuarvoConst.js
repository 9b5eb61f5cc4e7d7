// Texts, sizes, colours, settings keys and resource paths shared by every QML
// file (imported as PR). Sizes are pixels at 96 dpi; callers scale them with
// GlobalConfig.dpX/dpY. Evaluated once per importing file; nothing here changes.
// Not a library script on purpose: it reads the "BuildVersion" context value.

// ---------------------------------------------------------------- version
var const_APP_NAME = "ORBANIS"
var const_Version = (typeof BuildVersion !== "undefined" && BuildVersion) ? String(BuildVersion) : "0.0.0"
var const_VERSION_TEXT = qsTr("Version ")
var const_VERSION_CAPS_TEXT = qsTr("VERSION ")
var const_REVISION_TEXT = qsTr("Revision")
var const_RIGHTS_TEXT = qsTr("\u00A9 Tovrek. All rights reserved.")

// ---------------------------------------------------------------- admin credentials
// Only the levels and the failure text live here; the credentials themselves are
// checked by the application (salted hashes in the settings store).
var const_ADMIN_LEVEL_LOW = "Low"
var const_ADMIN_LEVEL_HIGH = "High"
var const_CREDENTIAL_MISMATCH = qsTr("Credential Mismatch")
var const_CREDENTIAL_CHECKING = qsTr("Checking the user name and password\u2026")

// ---------------------------------------------------------------- settings keys and shortcuts
var const_KEY_LAST_CLOUD_SYNC = "Data/LastCloudSync"
var const_KEY_THEME_MODE = "Theme/Mode"
var const_KEY_LOGGING_ENABLED = "Logging/Enabled"
var const_KEY_STANDALONE_TYPE = "StandAlone/Type"
var const_KEY_FW_SYNC_MODE = "firmwarefiles_SyncMode"
var const_KEY_PF_SYNC_MODE = "partsfinderfiles_SyncMode"
var const_SHORTCUT_ADMIN = "Ctrl+Alt+a"
var const_SHORTCUT_THEME = "Ctrl+p"

// ---------------------------------------------------------------- common sizes (96 dpi)
var const_SPLASH_WIDTH = 420
var const_SPLASH_HEIGHT = 400
var const_SPLASH_PROGRESS_WIDTH = 205
var const_SPLASH_PROGRESS_HEIGHT = 20
var const_ABOUT_POPUP_WIDTH = 420
var const_ABOUT_POPUP_HEIGHT = 631
var const_PREFERENCE_POPUP_WIDTH = 420
var const_PREFERENCE_POPUP_HEIGHT = 230
var const_INSTRUCTIONS_POPUP_WIDTH = 650
var const_INSTRUCTIONS_POPUP_HEIGHT = 550
var const_DMX_INFO_POPUP_WIDTH = 450
var const_DMX_INFO_POPUP_HEIGHT = 500
var const_CABLE_POPUP_WIDTH = 350
var const_CABLE_POPUP_HEIGHT = 600
var const_CONNECTION_POPUP_WIDTH = 492
var const_CONNECTION_POPUP_HEIGHT = 432
var const_LOGGING_POPUP_WIDTH = 420
var const_LOGGING_POPUP_HEIGHT = 260
var const_BUTTON_WIDTH = 66
var const_BUTTON_HEIGHT = 26
var const_BUTTON_TEXT_MARGIN = 8
var const_MENU_BAR_HEIGHT = 40
var const_MENU_ICON_SIZE = 32
var const_MENU_ICON_SPACING = 7
var const_PAGE_ICON_SPACING = 10
var const_MENU_WIDTH = 280
var const_MENU_ITEM_HEIGHT = 30
var const_MENU_SHADOW_OFFSET = 5
var const_MENU_SHADOW_RADIUS = 10
var const_TITLE_BUTTON_WIDTH = 45
var const_TITLE_MENU_WIDTH = 200
var const_FOOTER_HEIGHT = 24
var const_FIXTURE_COUNT_WIDTH = 64
var const_FIXTURE_COUNT_HEIGHT = 24
var const_WINDOW_BORDER = 5
var const_POPUP_HEADER_HEIGHT = 36
var const_DIALOG_WIDTH = 420
var const_DIALOG_HEIGHT = 220
var const_SCROLLBAR_WIDTH = 10
var const_TEXTFIELD_HEIGHT = 26
var const_LIST_ROW_HEIGHT = 30
var const_TABLE_HEADER_HEIGHT = 30
var const_TABLE_ROW_HEIGHT = 26
var const_RADIUS = 3

// fonts
var const_FONT_SIZE_22 = "22"
var const_FONT_SIZE_18 = "18"
var const_FONT_SIZE_16 = "16"
var const_FONT_SIZE_15 = "15"
var const_FONT_SIZE_14 = "14"
var const_FONT_SIZE_13 = "13"
var const_FONT_SIZE_12 = "12"
var const_FONT_SIZE_11 = "11"
var const_FONT_SIZE_10 = "10"
var const_FONT_SIZE_8 = "8"
var const_FONT_TITILLIUM = "TitilliumWeb"
var const_FONT_TITILLIUM_SEMIBOLD = "TitilliumWeb-SemiBold"

// ---------------------------------------------------------------- colours
var const_LIGHT_BLACK = "#181c21"
var const_LIGHT_WHITE = "#e5e7e9"
var const_LIGHT_WHITE2 = "#eeeff0"
var const_LIGHT_WHITE3 = "#c8cdd3"
var const_LIGHT_WHITE4 = "#a9afb6"
var const_LIGHT_GREY2 = "#9199a2"
var const_LIGHT_GREY3 = "#3c4147"
var const_LIGHT_GREY4 = "#9199a2"
var const_BLACK = "#000000"
var const_BLACK1 = "#141618"
var const_BLUE = "#241bcf"
var const_TRANSPARENT = "transparent"
var const_DARK_GREY = "#42484e"
var const_DARK_GREY2 = "#212831"
var const_DARK_GREY3 = "#999999"
var const_DARK_GREY4 = "#77808a"
var const_DARK_GREY5 = "#d4d4d4"
var const_LIGHT_BLUE = "#227cc2"
var const_LIGHT_BLUE2 = "#0f6bd4"
var const_LIGHT_BLUE3 = "#0072fd"
var const_WHITE = "#FFFFFF"
var const_WHITE1 = "#fbfbfb"
// the modified-cell colour (a cyan despite its name)
var const_YELLOW = "#00BCD4"
var const_RED = "#e81123"
var const_GREEN = "#2ea043"

// ---------------------------------------------------------------- numeric settings of the editors
var const_CTC_MIN = 1000
var const_CTC_MAX = 12850
var const_CTC_STEP = 50
// tint values in thousandths: -0.050 ... 0.050 in steps of 0.005
var const_TINT_MIN_THOUSANDTHS = -50
var const_TINT_MAX_THOUSANDTHS = 50
var const_TINT_STEP_THOUSANDTHS = 5
var const_PREVIEW_MAX_DURATION = "6553.5"
var const_RDM_TAB_PATCH = 0
var const_RDM_TAB_UCM = 1
var const_RDM_TAB_LIGHT = 2
var const_RDM_TAB_CONTROL = 3
var const_RDM_TAB_DISPLAY = 4
var const_RDM_TAB_POWER = 5
var const_RDM_TAB_OUTDOOR = 6
var const_RDM_TAB_PANTILT = 7
var const_RDM_TAB_DETAILS = 8
var const_RDM_TAB_SERVICE = 9
var const_ABOUT_TAP_COUNT = 8
var const_ABOUT_TAP_WINDOW_MS = 5000
var const_INT32_MAX = 2147483647
var const_DMX_CONTROLLED = qsTr("DMX Controlled")

// ---------------------------------------------------------------- warning and dialog texts
var const_DMX_INFO_TITLE = qsTr("DMX INFORMATION")
var const_RESEND_MSG_PREFIX = "TimeOut Occured.\n Unable to receive acknowledgement for "
var const_RESEND_MSG_SUFFIX = " command"
var const_LIMIT_REACHED_MSG = "Unable to receive acknowledgement. Please try after sometime "
var const_CMD_RESEND = "Re-Send"
var const_CMD_LIMIT_REACHED = "Limit Reached"
var const_SYNC_COMPLETE = "Synchronization Complete"
var const_CLOUD_SYNCING_SUFFIX = " CLOUD SYNCING"
var const_OK = qsTr("OK")
var const_CANCEL = qsTr("CANCEL")
var const_CANCEL_SMALL = qsTr("Cancel")
var const_YES = qsTr("YES")
var const_NO = qsTr("NO")
var const_CONTINUE = qsTr("CONTINUE")
var const_DOWNLOAD = qsTr("DOWNLOAD")
var const_SAVE = qsTr("SAVE")
var const_EXPORT = qsTr("EXPORT")
var const_CLOSE = qsTr("CLOSE")

// ---------------------------------------------------------------- title bar
var const_TITLE_MINIMIZE = qsTr("Minimize")
var const_TITLE_MAXIMIZE = qsTr("Maximize")
var const_TITLE_RESTORE = qsTr("Restore")
var const_TITLE_CLOSE = qsTr("Close")
// asked when the window is closed while work on the fixtures or a snapshot task runs
var const_CLOSE_HELD_HEADING = qsTr("Work In Progress")
var const_CLOSE_HELD_MESSAGE = qsTr("Closing Orbanis now stops:\n%1\n\nClose anyway?")
var const_CLOSE_HELD_FIRMWARE = qsTr("- a firmware upload: a fixture may be left without working firmware")
var const_CLOSE_HELD_TEMPLATE = qsTr("- a settings template run: fixtures may be left partly set")
var const_CLOSE_HELD_STANDALONE = qsTr("- stand-alone programming: the fixtures get their saved modes back as Orbanis ends, but a fixture that refuses them is not shown; leave programming first to see it")
var const_CLOSE_HELD_SNAPSHOT = qsTr("- a library snapshot import or export: it ends unfinished, and the library stays as it was")
var const_CLOSE_HELD_CLOUD_ADMIN = qsTr("- a cloud upload or delete of an administration page: Orbanis waits up to 20 seconds for it; cut off, the cloud list, its files and the library may disagree until the next cloud sync")
var const_CLOSE_HELD_CABLE_FIRMWARE = qsTr("- the Orbanis Cable's firmware update: Orbanis waits up to 20 seconds for it; cut off, the cable may be left without working firmware")

// ---------------------------------------------------------------- list view
var const_NO_ITEMS = qsTr("No items")

// ---------------------------------------------------------------- menu
var const_MENU_IMPORT_EXPORT = qsTr("Import/Export")
var const_MENU_SETTINGS = qsTr("Settings")
var const_MENU_UNDO = qsTr("Undo")
var const_MENU_REDO = qsTr("Redo")
var const_MENU_TOOLS = qsTr("Tools")
var const_MENU_HELP = qsTr("Help")

// ---------------------------------------------------------------- theme texts
var const_THEME_DARK = "Dark"
var const_THEME_LIGHT = "Light"
var const_THEME_FOLLOW_SYSTEM = "Follow System"
var const_THEME_LIGHT_DEFAULT = "LIGHT"
var const_READOUT_PERCENTAGE = "Percentage"
var const_READOUT_VALUE = "Value"
var const_SYNC_ALL = "Auto-Download All"
var const_SYNC_LATEST_ONLY = "Auto-Download Latest Only"
var const_SYNC_MANUAL = "Manual Download Only"

// ---------------------------------------------------------------- menu texts
var const_IMPORT_FIRMWARE = qsTr("Import Firmware")
var const_EXPORT_FIRMWARE = qsTr("Export Firmware")
var const_DELETE_FIRMWARE = qsTr("Delete Firmware")
var const_EXPORT_RDM_PATCH = qsTr("Export RDM Patch List")
var const_IMPORT_FIXTURE_CONFIG = qsTr("Import Fixture Configuration")
var const_EXPORT_FIXTURE_CONFIG = qsTr("Export Fixture Configuration")
var const_IMPORT_SHOW = qsTr("Import Stand-Alone Show")
var const_EXPORT_SHOW = qsTr("Export Stand-Alone Show")
var const_EXPORT_ONE_GDTF = qsTr("Export Single GDTF File")
var const_EXPORT_ALL_GDTF = qsTr("Export All GDTF Files")
var const_IMPORT_PF = qsTr("Import Partsfinder Component")
var const_EXPORT_PF = qsTr("Export Partsfinder Component")
var const_DELETE_PF = qsTr("Delete Partsfinder Component")
var const_LINK_NOT_OPENED_HEADING = qsTr("Link Not Opened")
var const_LINK_NOT_OPENED = qsTr("No web browser opened the address. Open it by hand:\n%1")
var const_FORCE_SYNC_NEW = qsTr("Force Cloud Sync New")
var const_FORCE_SYNC_ALL = qsTr("Force Cloud Sync All")
var const_IMPORT_SNAPSHOT = qsTr("Import Cloud Snapshot from File")
var const_EXPORT_SNAPSHOT = qsTr("Export Cloud Snapshot to File")
var const_CONFIGURE_CONNECTION = qsTr("Configure Connection Settings")
var const_PREFERENCES = qsTr("Preferences")
var const_UPDATE_CABLE_FIRMWARE = qsTr("Update Orbanis Cable Firmware")
var const_TECH_SUPPORT = qsTr("Tovrek Tech Support")
var const_TRAINING = qsTr("Tovrek Training")
var const_HELP_CENTRE = qsTr("Help Centre")
var const_LOGGING = qsTr("Logging")
var const_INSTRUCTIONS = qsTr("Instructions")
var const_ABOUT = qsTr("About")

// ---------------------------------------------------------------- navigation texts
var const_NAV_FIRMWARE = qsTr("Firmware Update")
var const_NAV_RDM = qsTr("RDM")
var const_NAV_FIXTURE_CONFIG = qsTr("Fixture Configuration")
var const_NAV_STANDALONE = qsTr("Stand-Alone")
var const_NAV_GDTF = qsTr("GDTF")
var const_NAV_PARTSFINDER = qsTr("Partsfinder")
var const_NAV_FW_ADMIN = qsTr("Firmware Admin")
var const_NAV_TF_ADMIN = qsTr("TovrekFixture Admin")
var const_NAV_PF_ADMIN = qsTr("PartsFinder Admin")
var const_PAGE_TITLE_FIRMWARE = qsTr("FIRMWARE UPDATE")
var const_PAGE_TITLE_RDM = qsTr("RDM")
var const_PAGE_TITLE_FIXTURE_CONFIG = qsTr("FIXTURE CONFIGURATION")
var const_PAGE_TITLE_STANDALONE = qsTr("STAND-ALONE")
var const_PAGE_TITLE_GDTF = qsTr("GDTF")
var const_PAGE_TITLE_PARTSFINDER = qsTr("PARTSFINDER")
var const_PAGE_TITLE_LOGIN = qsTr("ADMINISTRATOR LOGIN")
var const_PAGE_TITLE_FW_ADMIN = qsTr("FIRMWARE ADMIN")
var const_PAGE_TITLE_TF_ADMIN = qsTr("TOVREKFIXTURE ADMIN")
var const_PAGE_TITLE_PF_ADMIN = qsTr("PARTSFINDER ADMIN")

// ---------------------------------------------------------------- status texts
var const_LOCK_SCREEN = qsTr("Lock Screen")
var const_ETH_DISCONNECTED = qsTr("Please Connect Network cable")
var const_ETH_OCCUPIED = qsTr("Network Adapter occupied by other application")
var const_ETH_OK = qsTr("Ethernet Cable OK")
var const_CABLE_DISCONNECTED = qsTr("No Orbanis Cable Connected")
var const_CABLE_NOT_LATEST = qsTr("Orbanis Cable Not Running Latest Firmware")
var const_CABLE_OK = qsTr("Orbanis Cable OK")
var const_CABLE_NO_FIRMWARE = qsTr("No Orbanis Cable firmware found. The firmware images come with the program: reinstall or update Orbanis to get them.")
var const_DISCOVERY_STATUS = qsTr("Discovery Status")
var const_REFRESH_DISCOVERY = qsTr("Refresh Discovery")
var const_REFRESH_NOT_SUPPORTED = qsTr("Refresh Discovery Not Supported")
var const_LAST_CLOUD_SYNC = qsTr("LAST CLOUD SYNC:")
var const_CABLE_UPDATE_AVAILABLE_Q = qsTr("ORBANIS CABLE UPDATE AVAILABLE?")
var const_READY_FOR_UPDATE = qsTr("Ready for update")
var const_CABLE_NOT_AVAILABLE = qsTr("Cable Not Available")
var const_AVAILABLE = qsTr("Available")
var const_UP_TO_DATE = qsTr("You are up to date")
// The cable is there but its firmware version could not be read: nothing is claimed.
var const_CABLE_VERSION_UNKNOWN = "-"

// ---------------------------------------------------------------- import and export texts
var const_DLG_IMPORT_FIRMWARE = "Select .TovrekFirmware file"
var const_FILTER_FIRMWARE = "Firmware files (*.TovrekFirmware)"
var const_DLG_EXPORT_SNAPSHOT = "Select folder to store *.TovrekCloudSnapshot files"
var const_DLG_IMPORT_SNAPSHOT = "Select .TovrekCloudSnapshot file"
var const_FILTER_SNAPSHOT = "Cloud snapshot files (*.TovrekCloudSnapshot)"
var const_DLG_IMPORT_PF = "Select .TovrekPartsFinder file"
var const_FILTER_PF = "Partsfinder files (*.TovrekPartsFinder)"
var const_DLG_EXPORT_GDTF = "Select folder to export gdtf files"
var const_DLG_EXPORT_LOGS = "Select folder to store log files"
var const_LOG_EXPORT_SUCCESS = qsTr("Log Export Success...")
var const_LOG_EXPORT_FAILED = qsTr("Log Export Failed...")

// ---------------------------------------------------------------- parts-finder page
var const_PF_SEARCH_LABEL = qsTr("SEARCH:")
var const_PF_RANGE_HEADER = qsTr("PRODUCT RANGE")
var const_PF_LIST_EMPTY = qsTr("No parts in the library yet. A cloud sync downloads them; \"Import Partsfinder Component\" adds a file.")
var const_PF_LIST_NO_MATCH = qsTr("No parts matching the search")
var const_PF_PRODUCT_HEADER = qsTr("PRODUCT")
var const_PF_COMPONENT_HEADER = qsTr("COMPONENT")
var const_PF_ACTIONS = qsTr("ACTIONS")
var const_PF_OPEN_COMPONENT = qsTr("OPEN COMPONENT")
var const_PF_EXPORT_COMPONENT = qsTr("EXPORT COMPONENT")
var const_PF_SELECTED_COMPONENT = qsTr("Selected Component: ")
var const_PF_STATUS = qsTr("STATUS")
var const_PF_RELEASE_NOTES = qsTr("RELEASE NOTES")
// question and notice names (the page tells its dialogs apart by them)
var const_PF_DLG_EXPORT = "EXPORT"
var const_PF_DLG_EXPORT_PAYLOAD = "EXPORT PF PAYLOAD"
var const_PF_DLG_FILE_EXISTS = "File Already Exists"
var const_PF_DLG_IMPORT_EXISTS = "Import PF File Already Exists"
var const_PF_DLG_DELETE = "DeleteVersion"
var const_PF_DLG_EXPORT_SUCCESS = "Export Success"
var const_PF_DLG_EXPORT_FAILED = "Export Failed"
var const_PF_DLG_IMPORT_FAILED = "Import Failed"
var const_PF_DLG_DELETE_REFUSED = "Delete Refused"
var const_PF_DLG_OPEN_FAILED = "Open Failed"
var const_PF_DLG_DOWNLOAD = "DOWNLOAD"
var const_PF_MSG_EXPORT = qsTr("Exporting .TovrekPartsFinder file")
var const_PF_MSG_EXPORT_PAYLOAD = qsTr("Export")
var const_PF_MSG_SEPARATOR = " - "
var const_PF_MSG_FILE = qsTr("File")
var const_PF_MSG_QUESTION = " ?"
var const_PF_MSG_REPLACE = qsTr("File Already Exists \n Do you want to replace?")
var const_PF_MSG_DELETE = qsTr("Are you sure to delete ")
var const_PF_MSG_DELETE_END = " ? "
var const_PF_MSG_EXPORT_SUCCESS = qsTr("Export Successful")
var const_PF_MSG_EXPORT_FAILED = qsTr("Export Failed")
var const_PF_MSG_IMPORT_FAILED = qsTr("Import Failed")
var const_PF_MSG_OPEN_FAILED = qsTr("The component's file could not be opened: it is missing from the library, it is a program (never opened from here), or no application on this computer opens its type")
var const_PF_MSG_DOWNLOAD = qsTr("Component not downloaded from Cloud")
// sizes (96 dpi)
var const_PF_SEARCH_HEIGHT = 30
var const_PF_ROW_HEIGHT = 19
var const_PF_ACTION_BUTTON_HEIGHT = 20
var const_PF_NOTES_SCROLLBAR = 12
var const_PF_NOTES_FONT = 13
var const_PF_NOTES_CLOUD_FONT = 22
var const_PF_IMAGE_INTERVAL = 5000

// ---------------------------------------------------------------- firmware update page
var const_FW_SEARCH_LABEL = qsTr("SEARCH:")
var const_FW_SERIES_HEADER = qsTr("PRODUCT RANGE")
var const_FW_LIST_EMPTY = qsTr("No firmware in the library yet. A cloud sync downloads it; \"Import Firmware\" adds a file.")
var const_FW_LIST_NO_MATCH = qsTr("No firmware matching the search")
var const_FW_FIXTURE_HEADER = qsTr("PRODUCT")
var const_FW_VERSION_HEADER = qsTr("FIRMWARE")
var const_FW_ACTIONS = qsTr("ACTIONS")
var const_FW_UPDATE_DMX = qsTr("UPDATE FIRMWARE VIA DMX")
var const_FW_UPDATE_NETWORK = qsTr("UPDATE FIRMWARE VIA NETWORK")
var const_FW_EXPORT_K7 = qsTr("EXPORT K7 FIRMWARE")
var const_FW_EXPORT_USB = qsTr("EXPORT USB STICK FIRMWARE")
var const_FW_BOOT_MODE = qsTr("Boot mode")
var const_FW_SELECTED = qsTr("Selected firmware: ")
var const_FW_SELECTED_VER = qsTr(" - Ver ")
var const_FW_STATUS = qsTr("STATUS")
var const_FW_RELEASE_NOTES = qsTr("RELEASE NOTES")
var const_FW_FOLDER_USB = "Select USB Stick File Destination"
var const_FW_FOLDER_K7 = "Select K7FW File Destination"
var const_FW_FOLDER_EXPORT = "Save Export Path"
var const_FW_DOWNLOAD_KEY_END = ".TovrekFirmware"
var const_FW_MSG_DOWNLOAD = qsTr("Firmware not downloaded from cloud")
var const_FW_MSG_DMX_CABLE = qsTr("Please connect the DMX cable to fixture(s)")
var const_FW_MSG_NET_CABLE = qsTr("Please connect Network cable to fixture(s)")
var const_FW_MSG_BOOT_NOW = qsTr("Turn Fixture to Boot Mode now")
var const_FW_MSG_RESETTING = qsTr("Make sure fixtures have finished resetting before uploading")
var const_FW_MSG_ZID = qsTr("Please make sure the fixture is not inside any menu. It should be on the main screen, showing its DMX address.")
var const_FW_MSG_DO_NOT_DISCONNECT = qsTr("Please do not disconnect or switch off the fixture")
var const_FW_MSG_CANCEL_CRASH = qsTr("Cancelling now will crash your device")
var const_FW_CANCELLED = qsTr("Update Cancelled")
var const_FW_MSG_CANCELLED_NO_DATA = qsTr("The update was cancelled before any firmware data was sent.")
var const_FW_MSG_CANCELLED_SENT = qsTr("The update was cancelled with at least %1 of %2 blocks sent.\nThe fixture may be left without working firmware: update it again.")
var const_FW_MSG_FAILED_SENT = qsTr("The update stopped with at least %1 of %2 blocks sent.\nThe fixture may be left without working firmware: update it again.")
var const_FW_MSG_BOOT_SELECTED = qsTr("<b>Do not</b> switch fixtures to boot mode until prompted to do so.")
var const_FW_MSG_START = qsTr("Start Firmware Update ?")
var const_FW_MSG_CANCEL_UPLOAD = qsTr("Do you want to cancel firmware upload ?")
var const_FW_MSG_CONNECTION_FAILED = qsTr("Firmware Upload Failed due to connection issue")
var const_FW_MSG_NO_UPDATE = qsTr("No update is available for the device type \"%1\" of this firmware")
var const_FW_MSG_EXPORT_CHOICE = qsTr("Please select the file type to be exported")
var const_FW_MSG_EXPORT_TFW_ONLY = qsTr("Exporting .TovrekFirmware file")
var const_FW_MSG_REPLACE = qsTr("File Already Exists \n Do you want to replace?")
var const_FW_MSG_EXPORT_SUCCESS = qsTr("Export Successful")
var const_FW_MSG_EXPORT_FAILED = qsTr("Export Failed")
var const_FW_MSG_IMPORT_FAILED = qsTr("Import Failed")
var const_FW_MSG_PLEASE_WAIT = qsTr("Please Wait")
var const_FW_MSG_DELETE = qsTr("Are you sure to delete ")
var const_FW_MSG_DELETE_END = " ? "
var const_FW_MSG_NO_FIXTURES = qsTr("No ")
var const_FW_MSG_NO_FIXTURES_END = qsTr("  fixture(s) found")
var const_FW_FORCE_RELOAD = qsTr("Force Firmware Reload")
var const_FW_SKIP = qsTr("Skip")
var const_FW_EXPORT_TFW_LABEL = ".TovrekFirmware"
var const_FW_EXPORT_MU3_LABEL = ".MU3"
var const_FW_EXPORT_BANK_LABEL = qsTr("USB Stick File")
var const_FW_EXPORT_K7_LABEL = qsTr("K7FW File")
// commands to the upload worker
var const_FW_CMD_ABORT = "ABORT OR STOP"
var const_FW_CMD_SKIPPED = "Discovery Skipped"
var const_FW_CMD_TRIGGER = "TRIGGER"
var const_FW_CMD_BOOT_TRIGGER = "BOOTLOADER TRIGGER"
var const_FW_CMD_HOLD = "HOLD"
var const_FW_CMD_RESUME = "RESUME"
var const_FW_CMD_RETRY = "Retry"
var const_FW_CMD_CONTINUE = "Continue"
var const_FW_CMD_FORCE_RELOAD = "FORCE FW RELOAD"
// sizes (96 dpi)
var const_FW_ROW_HEIGHT = 19
var const_FW_ACTION_BUTTON_HEIGHT = 20
var const_FW_IMAGE_INTERVAL = 5000

// ---------------------------------------------------------------- settings texts
var const_PREFERENCES_TITLE = qsTr("PREFERENCES")
var const_THEME_LABEL = qsTr("Theme:")
var const_CHANNEL_READOUT_LABEL = qsTr("Channel Readout:")
var const_FW_SYNC_LABEL = qsTr("Firmware Sync:")
var const_PF_SYNC_LABEL = qsTr("Partsfinder Sync:")
var const_LOGGING_TITLE = qsTr("LOGGING OPTIONS")
var const_LOG_LEVEL_LABEL = qsTr("Log Level:")

// ---------------------------------------------------------------- cloud sync windows
var const_CLOUD_SYNC_SETTINGS_TITLE = qsTr("Cloud Sync Settings")
var const_SYNC_MODE_LABEL = qsTr("Synchronization Mode")
var const_SYNC_FW_ROW_LABEL = qsTr("Fixture Firmware :")
var const_SYNC_PF_ROW_LABEL = qsTr("Partsfinder Models :")
var const_SYNC_MODE_COMBO_WIDTH = 180
var const_CLOUD_SYNC_POPUP_WIDTH = 500
var const_CLOUD_SYNC_POPUP_HEIGHT = 200
var const_CLOUD_SYNC_POPUP_TITLE = qsTr("Downloading")
var const_CLOUD_SYNC_ERROR_HEADING = qsTr("Error")
var const_CLOUD_SYNC_LAST_HEADING = qsTr("LAST CLOUD SYNC")
var const_CLOUD_SYNC_DOWNLOADED = qsTr("Downloaded: ")
var const_CLOUD_SYNC_EXPORT_STARTS = qsTr("Export (Starts in")
var const_EXPORT_PREPARE_POPUP_WIDTH = 500
var const_EXPORT_PREPARE_POPUP_HEIGHT = 400
var const_EXPORT_PREPARE_TITLE = qsTr("Prepare Files for Export")
var const_EXPORT_PREPARE_MESSAGE = qsTr("Some files are not yet downloaded. Choose what to include before exporting.")
var const_EXPORT_PREPARE_FW_GROUP = qsTr("Fixture Fimware Files")
var const_EXPORT_PREPARE_PF_GROUP = qsTr("PartsFinder Files")
var const_EXPORT_ONLY_DOWNLOADED = qsTr("Only export files already downloaded")
var const_EXPORT_FW_LATEST = qsTr("First download latest firmware for each fixture type")
var const_EXPORT_FW_ALL = qsTr("First download all firmware packages")
var const_EXPORT_PF_ALL = qsTr("First download all partsfinder packages")
var const_EXPORT_DOWNLOAD_AND_EXPORT = qsTr("Download & Export")
var const_EXPORT_ONLY = qsTr("Export")
var const_SOFTWARE_UPDATE_TITLE = qsTr("SOFTWARE UPDATE")
var const_SOFTWARE_UPDATE_WIDTH = 550
var const_SOFTWARE_UPDATE_DEFAULT_PREFIX = "<h1 style='text-align:center'>Orbanis Desktop v"
var const_SOFTWARE_UPDATE_DEFAULT_SUFFIX = " is now available</h1>"

// ---------------------------------------------------------------- support texts
var const_URL_SUPPORT = "https://www.tovrek.com/support"
var const_URL_TRAINING = "https://www.tovrek.com/training"
var const_URL_HELP_CENTRE = "https://www.tovrek.com/help"

// ---------------------------------------------------------------- popup texts
var const_ABOUT_TITLE = qsTr("ABOUT")
var const_RELEASE_NOTES = qsTr("Release Notes")
var const_INSTRUCTIONS_TITLE = qsTr("INSTRUCTIONS")
var const_INSTRUCTION_TABS = ["Firmware Update", "Stand-Alone", "Cloud Synchronization",
                              "Connection Settings", "Orbanis Cable", "PartsFinder"]

// ---------------------------------------------------------------- tools texts
var const_CABLE_FIRMWARE_TITLE = qsTr("ORBANIS CABLE FIRMWARE")

// ---------------------------------------------------------------- QML paths (relative to the qml folder)
var const_PAGE_FIRMWARE = "Pages/FirmwareUpdate_Page.qml"
var const_PAGE_RDM = "Pages/RDM_Page.qml"
var const_PAGE_FIXTURE_CONFIG = "Pages/FixtureConfig_Page.qml"
var const_PAGE_STANDALONE = "Pages/StandAlone_Page.qml"
var const_PAGE_GDTF = "Pages/GDTF_Page.qml"
var const_PAGE_PARTSFINDER = "Pages/PartsFinder_Page.qml"
var const_PAGE_LOGIN = "Pages/Admin_Credential_Page.qml"
var const_PAGE_FW_ADMIN = "Pages/Admin_FirmwareCloud_Page.qml"
var const_PAGE_TF_ADMIN = "Pages/Admin_TF_TPM_Cloud_Page.qml"
var const_PAGE_PF_ADMIN = "Pages/Admin_PartsFinder_Page.qml"

// ---------------------------------------------------------------- QML views (popups, relative to the qml folder)
var const_POPUP_CONNECTION_SETTINGS = "Views/Popups/TovrekConnectionSettingsPopup.qml"
var const_POPUP_PREFERENCES = "Views/Popups/TovrekPreferenceSettingsPopup.qml"
var const_POPUP_CABLE = "Views/Popups/OrbanisCablePopup.qml"
var const_POPUP_LOGGING = "Views/Popups/TovrekLoggingOptionPopup.qml"
var const_POPUP_INSTRUCTIONS = "Views/Popups/TovrekInstructionsPopup.qml"
var const_POPUP_ABOUT = "Views/Popups/TovrekAboutPopup.qml"
var const_POPUP_DMX_INFO = "Views/Popups/TovrekDmxInfoPopup.qml"
var const_POPUP_STANDALONE_SWITCH = "Views/Popups/TovrekStandAloneSwitchPagePopup.qml"
var const_POPUP_EXPORT_CLOUD_SYNC = "Views/Popups/TovrekExportCloudSyncPopup.qml"
var const_POPUP_CLOUD_SYNC = "Views/Popups/TovrekCloudSyncPopup.qml"
var const_POPUP_SOFTWARE_UPDATE = "Views/Popups/TovrekSoftwareUpdatePopup.qml"
var const_POPUP_SOFTWARE_OVERLOAD = "Views/Popups/TovrekSoftwareOverloadPopup.qml"

// ---------------------------------------------------------------- image paths
var const_IMG_ROOT = "qrc:/images/"
var const_IMG_LOGO = const_IMG_ROOT + "logo.svg"
var const_IMG_TITLE_LOGO = const_IMG_ROOT + "title_logo.svg"
var const_IMG_SPLASH_DARK = const_IMG_ROOT + "splash_bg_dark.svg"
var const_IMG_SPLASH_LIGHT = const_IMG_ROOT + "splash_bg_light.svg"
var const_IMG_WIN_CLOSE_LIGHT = const_IMG_ROOT + "win_close_light.svg"
var const_IMG_WIN_CLOSE_DARK = const_IMG_ROOT + "win_close_dark.svg"
var const_IMG_WIN_MAX_LIGHT = const_IMG_ROOT + "win_maximize_light.svg"
var const_IMG_WIN_MAX_DARK = const_IMG_ROOT + "win_maximize_dark.svg"
var const_IMG_WIN_MIN_LIGHT = const_IMG_ROOT + "win_minimize_light.svg"
var const_IMG_WIN_MIN_DARK = const_IMG_ROOT + "win_minimize_dark.svg"
var const_IMG_WIN_RESTORE_LIGHT = const_IMG_ROOT + "win_restore_light.svg"
var const_IMG_WIN_RESTORE_DARK = const_IMG_ROOT + "win_restore_dark.svg"
var const_IMG_INFO_LIGHT = const_IMG_ROOT + "info_light.svg"
var const_IMG_INFO_DARK = const_IMG_ROOT + "info_dark.svg"
var const_IMG_CLOSE_LIGHT = const_IMG_ROOT + "close_light.svg"
var const_IMG_CLOSE_DARK = const_IMG_ROOT + "close_dark.svg"
var const_IMG_TICK_WHITE = const_IMG_ROOT + "tick_white.svg"
var const_IMG_TICK_BLACK = const_IMG_ROOT + "tick_black.svg"
var const_IMG_MENU_IMPORT_EXPORT = const_IMG_ROOT + "menu_import_export.svg"
var const_IMG_MENU_SETTINGS = const_IMG_ROOT + "menu_settings.svg"
var const_IMG_MENU_UNDO = const_IMG_ROOT + "menu_undo.svg"
var const_IMG_MENU_REDO = const_IMG_ROOT + "menu_redo.svg"
var const_IMG_MENU_TOOLS = const_IMG_ROOT + "menu_tools.svg"
var const_IMG_MENU_HELP = const_IMG_ROOT + "menu_help.svg"
var const_IMG_ITEM_IMPORT = const_IMG_ROOT + "item_import.svg"
var const_IMG_ITEM_EXPORT = const_IMG_ROOT + "item_export.svg"
var const_IMG_ITEM_DELETE = const_IMG_ROOT + "item_delete.svg"
var const_IMG_ITEM_SYNC = const_IMG_ROOT + "item_sync.svg"
var const_IMG_ITEM_LINK = const_IMG_ROOT + "item_link.svg"
var const_IMG_PAGE_FIRMWARE = const_IMG_ROOT + "page_firmware.svg"
var const_IMG_PAGE_RDM = const_IMG_ROOT + "page_rdm.svg"
var const_IMG_PAGE_FIXTURE_CONFIG = const_IMG_ROOT + "page_fixture_config.svg"
var const_IMG_PAGE_STANDALONE = const_IMG_ROOT + "page_standalone.svg"
var const_IMG_PAGE_GDTF = const_IMG_ROOT + "page_gdtf.svg"
var const_IMG_PAGE_PARTSFINDER = const_IMG_ROOT + "page_partsfinder.svg"
var const_IMG_PAGE_FW_ADMIN = const_IMG_ROOT + "page_fw_admin.svg"
var const_IMG_PAGE_TF_ADMIN = const_IMG_ROOT + "page_tf_admin.svg"
var const_IMG_PAGE_PF_ADMIN = const_IMG_ROOT + "page_pf_admin.svg"
var const_IMG_LOCK = const_IMG_ROOT + "status_lock.svg"
var const_IMG_ETH_DISCONNECTED = const_IMG_ROOT + "eth_disconnected.svg"
var const_IMG_ETH_CONNECTED = const_IMG_ROOT + "eth_connected.svg"
var const_IMG_ETH_ERROR = const_IMG_ROOT + "eth_error.svg"
var const_IMG_CABLE_DISCONNECTED = const_IMG_ROOT + "cable_disconnected.svg"
var const_IMG_CABLE_CONNECTED = const_IMG_ROOT + "cable_connected.svg"
var const_IMG_RDM_GREEN = const_IMG_ROOT + "rdm_green.svg"
var const_IMG_RDM_RED = const_IMG_ROOT + "rdm_red.svg"
var const_IMG_REFRESH = const_IMG_ROOT + "refresh.svg"
var const_IMG_WARNING = const_IMG_ROOT + "warning.svg"
var const_IMG_SORT_UP = const_IMG_ROOT + "sort_up.svg"
var const_IMG_SORT_DOWN = const_IMG_ROOT + "sort_down.svg"
// a parts-finder component made or imported on this machine
var const_IMG_PF_LOCAL = const_IMG_ROOT + "datafromLocal.svg"

// family name inside the Titillium Web font files loaded by GlobalConfig
var const_FONT_FAMILY = "Titillium Web"

// ---------------------------------------------------------------- RDM page
var const_RDM_FIXTURE_FILTER = qsTr("FIXTURE FILTER")
var const_RDM_SENSORS = qsTr("SENSORS")
var const_RDM_FIXTURE_ACTIONS = qsTr("FIXTURE ACTIONS")
var const_RDM_ACTIONS_EMPTY = qsTr("Select fixtures in the table: the actions they all support appear here")
var const_RDM_SENSORS_SELECT_ONE = qsTr("Select one fixture in the table to read its sensors")
var const_RDM_SENSORS_SWITCH_ON = qsTr("Switch the sensors on to read the selected fixture's sensors")
// How the reading of the fixture's sensors goes, by the table's sensorReadState.
var const_RDM_SENSORS_READING = qsTr("Reading the fixture's sensors\u2026")
var const_RDM_SENSORS_NONE = qsTr("This fixture has no sensors")
var const_RDM_SENSORS_NO_READINGS = qsTr("The fixture gave no sensor readings")
var const_RDM_SENSORS_UNREACHABLE = qsTr("The fixture can no longer be reached: its sensors are not read")
var const_RDM_SENSORS_STOPPED = qsTr("Sensor reading stopped: the fixture does not answer, or polling paused. "
                                     + "Switch the sensors off and on to read again")
var const_RDM_SENSORS_NODE_SILENT = qsTr("The Art-Net node of this fixture does not answer: its sensors are not read. "
                                         + "Switch the sensors off and on to read again")
// The panel's line for a read state: `hasRows` whether sensors are shown.
function rdmSensorReadingText(state, hasRows) {
    if (state === "reading")
        return const_RDM_SENSORS_READING
    if (state === "unreachable")
        return const_RDM_SENSORS_UNREACHABLE
    if (state === "stopped")
        return const_RDM_SENSORS_STOPPED
    if (state === "nodeSilent")
        return const_RDM_SENSORS_NODE_SILENT
    if (hasRows)
        return ""
    return state === "none" ? const_RDM_SENSORS_NONE : const_RDM_SENSORS_NO_READINGS
}
var const_RDM_CLEAR_FILTERS = qsTr("Clear Filters")
var const_RDM_HIGHLIGHT = qsTr("Highlight Fixture")
var const_RDM_HIGHLIGHT_ALL = qsTr("Highlight All Fixture")
var const_RDM_EXPAND_FILTERS = qsTr("Expand Filters")
var const_RDM_COLLAPSE_FILTERS = qsTr("Collapse Filters")
var const_RDM_FILTER_GROUPS = [qsTr("Connection"), qsTr("Manufacturer"), qsTr("Model"), qsTr("Label")]
var const_RDM_SENSOR_DISABLED = qsTr("Select any fixture in spread sheet to enable switch")
var const_RDM_SENSOR_STOP = qsTr("Click to stop reading sensor data")
var const_RDM_SENSOR_START = qsTr("Click to start reading sensor data")
var const_RDM_NO_FIXTURES = qsTr("No Fixtures Discovered")
// An identify switch some fixtures did not take: one line per fixture, with its reason
// (by the reason number the configuration hub reports).
var const_IDENTIFY_HEADING = qsTr("Identify")
var const_UID_CONFLICT_HEADING = qsTr("Two fixtures with one UID")
var const_CABLE_SEARCH_HEADING = qsTr("Fixtures on the USB cable")
var const_NODE_SILENT_HEADING = qsTr("Art-Net node not answering")
var const_IDENTIFY_NOT_ON = qsTr("Identify was not switched on for:")
var const_IDENTIFY_NOT_OFF = qsTr("Identify was not switched off for (these may still be flashing):")
var const_IDENTIFY_SUB_DEVICE = qsTr("sub-device")
var const_IDENTIFY_REASONS = [qsTr("refused by the fixture, NACK reason"), qsTr("no answer"),
                              qsTr("no connection to it"), qsTr("RDM stopped before the switch went out"),
                              qsTr("answered, but reads back the state it had"),
                              qsTr("not sent: the fixture's link failed to send"),
                              qsTr("not confirmed: the fixture's link failed to send")]
var const_RDM_NO_MATCH = qsTr("No fixtures matching current fixture filter")
var const_RDM_TABS = ["Patch", "UCM", "Light & Color", "Control", "Display", "Power", "Outdoor",
                      "Pan/Tilt Limits", "Details", "Service"]
var const_RDM_OK = qsTr("OK")
// the messages behind a fixture's Status cell, shown on the cell
var const_RDM_STATUS_TITLE = qsTr("Status Messages")
var const_RDM_DMX_WAIT = "\n          Please wait ......"
var const_RDM_DMX_END = "**End**"
var const_RDM_CSV_FILTER = "CSV files (*.csv)"
var const_RDM_CSV_NAME = "RDM_Patch_List_"
var const_RDM_CSV_SAVE = qsTr("Save")
var const_DLG_EXPORT_RDM = "Export RDM Patch List"
var const_IMG_CLEAR_FILTER = const_IMG_ROOT + "clear_filter.svg"
var const_IMG_HIGHLIGHT = const_IMG_ROOT + "highlight.svg"
var const_IMG_HIGHLIGHT_ALL = const_IMG_ROOT + "highlight_all.svg"
var const_IMG_EXPAND = const_IMG_ROOT + "expand.svg"
var const_IMG_COLLAPSE = const_IMG_ROOT + "collapse.svg"
var const_IMG_EXPAND_COLLAPSE = const_IMG_ROOT + "expand_collapse.svg"
// sensor type text -> icon name; the status text ("green", "orange", "red") completes it
var const_RDM_SENSOR_ICONS = { "TEMPERATURE": "temp", "VOLTAGE": "volt", "CURRENT": "amps",
                               "FREQUENCY": "hz", "COUNTER": "cycle", "TIME": "second" }
var const_RDM_SENSOR_STATES = ["green", "orange", "red"]
function rdmSensorIcon(type, state) {
    var base = const_RDM_SENSOR_ICONS[type]
    if (base === undefined || const_RDM_SENSOR_STATES.indexOf(state) < 0)
        return ""
    return const_IMG_ROOT + base + "_" + state + ".svg"
}

// ---------------------------------------------------------------- GDTF page
var const_GDTF_SEARCH_LABEL = qsTr("SEARCH:")
var const_GDTF_RANGE_HEADER = qsTr("PRODUCT RANGE")
var const_GDTF_LIST_EMPTY = qsTr("No GDTF files in the library yet. A cloud sync downloads them.")
var const_GDTF_LIST_NO_MATCH = qsTr("No GDTF files matching the search")
var const_GDTF_PRODUCT_HEADER = qsTr("PRODUCT")
var const_GDTF_VERSION_HEADER = qsTr("VERSION")
var const_GDTF_ACTIONS = qsTr("ACTIONS")
var const_GDTF_STATUS = qsTr("STATUS")
var const_GDTF_NOT_LOADED = qsTr("Not loaded: ")
var const_GDTF_PARTLY_READ = qsTr("Partly read: ")
var const_GDTF_RANGE = qsTr("Range : ")
var const_GDTF_FIXTURE = qsTr("Fixture : ")
var const_GDTF_DEVICE_MODEL = qsTr("RDM Device Model ID : ")
var const_GDTF_FILE_VERSION = qsTr("GDTF File Version : ")
var const_GDTF_EXPORT_BUTTON = qsTr("EXPORT GDTF FILE")
var const_GDTF_CHANNEL = qsTr("CHANNEL")
var const_GDTF_PARAMETER = qsTr("PARAMETER")
var const_GDTF_WHEELS = qsTr("WHEELS")
var const_GDTF_NO_WHEELS = qsTr("No Wheels found")
var const_GDTF_NO_MODES = qsTr("Choose a GDTF file in the library: its DMX modes appear here")
var const_GDTF_FILE_NO_MODES = qsTr("This GDTF file describes no DMX modes")
var const_GDTF_NO_CHANNELS = qsTr("Choose a GDTF file in the library, then one of its DMX modes: the mode's channels appear here")
var const_GDTF_CHOOSE_MODE = qsTr("Choose a DMX mode: its channels appear here")
var const_GDTF_MODE_NO_CHANNELS = qsTr("This DMX mode has no channels")
var const_GDTF_DLG_BUSY = "Downloading"
var const_GDTF_MSG_BUSY = qsTr("Downloading GDTF")
var const_GDTF_DLG_STATUS = "File Download Status"
var const_GDTF_DLG_EXPORT_ALL = "Exporting GDTF Files"
var const_GDTF_DLG_ALL_EXPORTED = "All Files Exported"
var const_GDTF_MSG_ALL_EXPORTED = qsTr("All Files Exported Successfully")
var const_GDTF_SEARCH_HEIGHT = 30
var const_GDTF_ROW_HEIGHT = 19
var const_GDTF_SLOT_SIZE = 100
var const_GDTF_CELL_HEIGHT = 24
var const_GDTF_MIN_COLUMN_WIDTH = 50

// ---------------------------------------------------------------- administration pages
// Login overlay
var const_ADMIN_HEADER = qsTr("ADMIN CREDENTIALS")
var const_ADMIN_PROMPT = qsTr("Please enter admin user name & password")
var const_ADMIN_USER_NAME = qsTr("User Name")
var const_ADMIN_PASS_LABEL = qsTr("Password")
var const_ADMIN_OK = qsTr("OK")
var const_ADMIN_CANCEL = qsTr("Cancel")
var const_ADMIN_LOG_HIGH = "Higher level "
var const_ADMIN_LOG_LOW = "Lower level "
var const_ADMIN_PANEL_WIDTH = 420
var const_ADMIN_PANEL_HEIGHT = 250
var const_ADMIN_BUTTON_WIDTH = 66
var const_ADMIN_BUTTON_HEIGHT = 30
var const_ADMIN_SHOW_MS = 250
// The maker's product ranges, in their fixed order; the first is the parts-finder
// administration's default range name (the component model's DefaultRangeName).
var const_ADMIN_RANGES = ["Spot", "Beam", "Wash", "Hybrid", "Profile", "Strobe", "Blinder", "Bar", "Fresnel",
                          "Par", "Effect", "Laser", "Accessory"]
// Characters a fixture, version, component or author name may not hold: the package
// key splits at "_", the index entry at "|", paths at "/" and "\\".
var const_ADMIN_REFUSED_CHARS = "\\~`!@#$%^&*()=+{}[];:,<>/?|\"'"
var const_ADMIN_REFUSED_NAME_CHARS = const_ADMIN_REFUSED_CHARS + "_"
// Shared texts of the three administration pages
var const_ADMIN_SEARCH = qsTr("SEARCH:")
var const_ADMIN_RANGE_HEADER = qsTr("PRODUCT RANGE")
var const_ADMIN_PRODUCT_HEADER = qsTr("PRODUCT")
var const_ADMIN_COMPONENT_HEADER = qsTr("COMPONENT")
var const_ADMIN_VERSION_HEADER = qsTr("VERSION")
var const_ADMIN_LIST_EMPTY = qsTr("No packages in the library yet")
var const_ADMIN_LIST_NO_MATCH = qsTr("No packages matching the search")
var const_ADMIN_ACTIONS = qsTr("ACTIONS")
var const_ADMIN_STATUS = qsTr("STATUS")
var const_ADMIN_CREATE = qsTr("CREATE")
var const_ADMIN_CLEAR_ALL = qsTr("CLEAR ALL")
var const_ADMIN_UPLOAD = qsTr("UPLOAD TO CLOUD")
var const_ADMIN_DELETE = qsTr("DELETE")
var const_ADMIN_RELEASE_NOTES = qsTr("RELEASE NOTES")
var const_ADMIN_BROWSE = qsTr("...")
var const_ADMIN_NEED_HIGH = qsTr("You need High level permission to perform this action")
var const_ADMIN_DLG_UPLOAD_TITLE = qsTr("Upload File")
var const_ADMIN_DLG_UPLOAD_MSG = qsTr("Do you want to upload ")
var const_ADMIN_DLG_UPLOAD_BUTTON = qsTr("Upload")
var const_ADMIN_DLG_CANCEL_BUTTON = qsTr("Cancel")
var const_ADMIN_DLG_UPLOADING = qsTr("Upload In Progress")
var const_ADMIN_DLG_UPLOADED = qsTr("Package Uploaded")
var const_ADMIN_DLG_DELETED = qsTr("Package Deleted")
var const_ADMIN_DLG_CREATED = qsTr("Package Created")
var const_ADMIN_DLG_DELETE_MSG = qsTr("Are you sure to delete ")
var const_ADMIN_DLG_DELETE_END = " ? "
var const_ADMIN_DLG_QUESTION_END = " ?"
var const_ADMIN_NICK_UPLOADING = "Uploading"
var const_ADMIN_NICK_DELETING = "Deleting"
var const_ADMIN_NICK_ERROR = "AdminError"
var const_ADMIN_COMMA_HEAD = qsTr("File Not Accepted")
var const_ADMIN_COMMA_MSG = qsTr("A chosen file's name holds \",\", which separates the files of a package: please rename it")
var const_ADMIN_FIELD_HEIGHT = 24
var const_ADMIN_LABEL_WIDTH = 130
var const_ADMIN_ROW_HEIGHT = 19
// Firmware administration
var const_FWA_PROTOCOLS = ["Tovrek MU3", "RARO", "Golden Sea", "DTS", "AbleLight", "ZID", "REZ", "Tovrek RDM", "File Only"]
var const_FWA_PROTOCOL_MU3 = "Tovrek MU3"
var const_FWA_PROTOCOL_RDM = "Tovrek RDM"
var const_FWA_PROTOCOL_FILE_ONLY = "File Only"
var const_FWA_MANUFACTURER_TOVREK = "Tovrek"
var const_FWA_BOOTMODES = [qsTr("Not Supported"), qsTr("Supported")]
var const_FWA_PROTOCOL = qsTr("Protocol")
var const_FWA_FIRMWARE_FILE = qsTr("Firmware File")
var const_FWA_VIA_DMX = qsTr("Update via DMX")
var const_FWA_VIA_NETWORK = qsTr("Update via Network")
var const_FWA_USB_FILE = qsTr("USB Stick File")
var const_FWA_K7_FILE = qsTr("K7FW File")
var const_FWA_RANGE = qsTr("Range")
var const_FWA_FIXTURE = qsTr("Fixture")
var const_FWA_FIXTURE_HINT = qsTr("Fixture Name")
var const_FWA_VERSION = qsTr("Version")
var const_FWA_DEVICE_MODEL = qsTr("Device Model ID")
var const_FWA_BOOTMODE = qsTr("Bootmode")
var const_FWA_BOOT_DEVICE_MODEL = qsTr("Bootloader \nDevice Model ID")
var const_FWA_AUTHOR = qsTr("Author")
var const_FWA_DATE = qsTr("Date Modified")
var const_FWA_FILE_NAME = qsTr("File Name")
var const_FWA_COMMENTS = qsTr("Comments")
var const_FWA_VERSION_MAX = 30
var const_FWA_AUTHOR_MAX = 35
var const_FWA_DLG_FIRMWARE = qsTr("Select firmware file(s)")
var const_FWA_FILTER_FIRMWARE = ["Firmware files (*.MU3 *.REZ *.YFU *.GSD *.MRT *.ABL *.bank)"]
var const_FWA_DLG_README = qsTr("Select readme file(s)")
var const_FWA_FILTER_README = ["Release notes (*.txt *.md)"]
var const_FWA_DLG_USB = qsTr("Select USB Stick file(s)")
var const_FWA_FILTER_USB = ["USB stick firmware (*.bank *.ZIP)"]
var const_FWA_DLG_K7 = qsTr("Select K7FW file(s)")
var const_FWA_FILTER_K7 = ["K7 firmware (*.k7fw)"]
var const_FWA_NOT_DOWNLOADED = qsTr("Firmware not downloaded from cloud")
var const_FWA_NICK_DOWNLOAD = "FwAdminDownload"
var const_FWA_NICK_UPLOAD_QUESTION = "UploadQuestion"
var const_FWA_NICK_DELETE_QUESTION = "DeleteQuestion"
var const_FWA_NICK_NOTICE = "Notice"
var const_FWA_EXPORT_SUCCESS = qsTr("Export Successful")
var const_FWA_EXPORT_FAILED = qsTr("Export Failed")
var const_FWA_ALL_EXPORTED = qsTr("All Files Exported Successfully")
var const_FWA_SUFFIX = ".TovrekFirmware"
var const_FWA_CREATE_FAILED_HEAD = qsTr("Error In Creation")
var const_FWA_CREATE_FAILED = qsTr("The package could not be created from the chosen files")
// Fixture-file administration (series row 0 holds the parameter-mapping files)
var const_TFA_LIST_HEADER = [qsTr("XML File"), "*.TovrekFixture"]
var const_TFA_FILE_LABEL = [qsTr("Tovrek Parameter Mapping"), qsTr("Tovrek Fixture")]
var const_TFA_DLG_TITLE = [qsTr("Select memory mapping file"), qsTr("Select tovrek fixture file")]
var const_TFA_FILTER = [["XML files (*.xml)"], ["Fixture files (*.TovrekFixture)"]]
var const_TFA_TYPE = ["Memory Mapping", "Tovrek Fixture"]
var const_TFA_SUFFIX = [".xml", ".TovrekFixture"]
var const_TFA_PREVIEW = qsTr("File Preview")
var const_TFA_NICK_CREATING = "Package Creation In-Progress"
var const_TFA_NICK_DELETE_QUESTION = "DeleteVersion"
var const_TFA_DELETING = qsTr("Delete In Progress")
var const_TFA_LOG_LOCAL_FINISHED = "Local Finished "
// Parts-finder administration
var const_PFA_COMPONENT = qsTr("Component")
var const_PFA_COMPONENT_HINT = qsTr("Component Name")
var const_PFA_RELEASE_NOTES = qsTr("Release Notes")
var const_PFA_PAYLOAD = qsTr("Payload")
var const_PFA_FILE_HINT = qsTr("File Location ...")
var const_PFA_FILTER_README = ["Release notes (*.txt *.md)"]
var const_PFA_FILTER_PAYLOAD = ["All files (*)"]
var const_PFA_DLG_README = qsTr("Select release notes file")
var const_PFA_DLG_PAYLOAD = qsTr("Select payload file(s)")
var const_PFA_SUFFIX = ".TovrekPartsFinder"
var const_PFA_NICK_DOWNLOAD = "DOWNLOAD"
var const_PFA_NICK_DELETE_QUESTION = "DeleteComponent"
var const_PFA_NOT_DOWNLOADED = qsTr("Component not downloaded from Cloud")
var const_PFA_LOG_EXISTS = "Created Package ALready exist ---------->>>"
var const_PFA_EXISTS = qsTr("This package is already in the library: ")

// RDM table editors: the option texts of the table's choice columns, in stored-value order
var const_RDM_OFF_ON = ["Off", "On"]
var const_RDM_DISABLED_ENABLED = ["Disabled", "Enabled"]
var const_RDM_PIXEL_FLIP = ["Disable", "Enable"]
var const_RDM_OUTPUT_POWER = ["Low", "Mid", "High", "Max"]
var const_RDM_ANTENNA = ["Omni", "Panel", "Yagi"]
var const_RDM_LINK_STATE = ["Search", "Locked", "Bound", "Locked & Bound"]
var const_RDM_COLOR_MODE = ["Direct Color", "Calibrated Color", "Extended Gamut", "Linear Video"]
var const_RDM_OUTPUT_MODE = ["High Output", "High Quality"]
var const_RDM_KEYLIGHT = ["Automatic", "Manual", "Disable"]
var const_RDM_DIFFUSERS = ["None", "Flat Diffuser", "Round Diffuser", "Square Diffuser", "Tube Diffuser",
                           "Tube Smoked Diffuser"]
var const_RDM_STROBE = ["LED", "Xenon"]
var const_RDM_PAN_TILT_SPEED = ["Fast", "Smooth", "Standard"]
var const_RDM_EFFECTS_SPEED = ["Follow P/T", "Fast", "Smooth", "Standard"]
var const_RDM_FOCUS_TRACKING = ["Off", "Near", "Medium", "Far"]
var const_RDM_FRAMING = ["Standard Mode", "Legacy Mode"]
var const_RDM_COOLING = ["Regulated", "Constant Ultra Low", "Constant Low", "Constant Mid", "Constant Full",
                         "Regulated High", "Regulated Medium", "Regulated Low", "Regulated Ultra Low"]
var const_RDM_STUDIO = ["Disabled", "Studio Mode 1", "Studio Mode 2"]
var const_RDM_BEAM_SHAPER = ["Not Attached", "Attached"]
var const_RDM_DISPLAY_AUTO_OFF = ["Always On", "Auto-Off 2 min", "Auto-Off 5 min", "Auto-Off 10 min", "Always Off"]
var const_RDM_SHOW_ERRORS = ["Normal", "Silent"]
var const_RDM_DISPLAY_ROTATION = ["Normal", "Rotate 180"]
var const_RDM_POWER_LIMIT = ["Half", "Reduced", "Full"]
var const_RDM_DMX_LOST = ["Stand-Alone", "Hold Last State", "Blackout", "Full Output"]
var const_RDM_STAND_ALONE = ["Individual", "Sync Host", "Sync Client"]
var const_RDM_LAMP_ON_MODE = ["Wait Command", "Receive DMX", "Auto On", "Auto On After Init"]
var const_RDM_LAMP_STATE = ["LAMP_OFF", "LAMP_ON", "LAMP_STRIKE", "LAMP_STANDBY", "LAMP_NOT_PRESENT", "LAMP_ERROR"]
var const_RDM_POWER_STATE = ["POWER_STATE_FULL_OFF", "POWER_STATE_SHUTDOWN", "POWER_STATE_STANDBY", "POWER_STATE_NORMAL"]
var const_RDM_NO_YES = ["No", "Yes"]
var const_RDM_DMX_CONTROLLED = "DMX Controlled"
var const_RDM_TINTS = ["-0.050", "-0.045", "-0.040", "-0.035", "-0.030", "-0.025", "-0.020", "-0.015", "-0.010",
                       "-0.005", "-0.000", "0.005", "0.010", "0.015", "0.020", "0.025", "0.030", "0.035", "0.040",
                       "0.045", "0.050"]
// the text of a cell whose value was never read; no editor opens on it
var const_RDM_NOT_AVAILABLE = "N/A"

// ---------------------------------------------------------------- Stand-alone scene editor view
var const_SA_CREATE_MODE = "CREATE MODE"
var const_SA_EDIT_MODE = "EDIT MODE"
var const_SA_NO_FIXTURES = qsTr("No Fixtures Discovered")
var const_SA_NO_MATCH = qsTr("No fixtures matching current fixture filter")
// two lines: on one the text runs from edge to edge of the show panel
var const_SA_NO_SHOWS = qsTr("No shows in the\n\"Stand Alone Shows\" folder yet")
var const_SA_SCENE_SETUP = qsTr("SCENE SETUP - ")
var const_SA_SCENE = qsTr("Scene ")
var const_SA_OF = qsTr(" of ")
var const_SA_SCENE_UNREAD = qsTr("Not read from the fixture: it keeps this scene until you set its values")
var const_SA_PREVIOUS = qsTr("PREVIOUS")
var const_SA_NEXT = qsTr("NEXT")
var const_SA_ADD_SCENE = qsTr("ADD SCENE")
var const_SA_DELETE_SCENE = qsTr("DELETE SCENE")
var const_SA_CHANNEL = qsTr("Channel : ")
var const_SA_LOADING = qsTr("Loading...")
var const_SA_TIMING_AREA = qsTr("SCENE TIMINGS")
var const_SA_STATUS = qsTr("STATUS")
var const_SA_SAVING_HEAD = "Saving Scene(s)"
var const_SA_SAVING_TEXT = qsTr("Saving Scene(s) In fixture - ")
var const_SA_INFORMATION = "Information"
var const_SA_DISCONNECT_TEXT = qsTr("Disconnect DMX cable from fixtures to start show")
var const_SA_MSG_OPEN = "Open"
var const_SA_MSG_COMPLETED = " Completed "
var const_SA_PERCENTAGE = "Percentage"
var const_SA_TYPE_KEY = "StandAlone/Type"
var const_SA_FADER_WIDTH = 170
var const_SA_CELL_HEIGHT = 26
// channel names whose faders have no controls
var const_SA_NO_CONTROL_NAMES = ["Settings", "No Function", "No Feature"]

// ---------------------------------------------------------------- Fixture configuration page
var const_FC_USER_TEMPLATES = qsTr("USER TEMPLATES")
var const_FC_NO_TEMPLATES = qsTr("No templates yet: CREATE TEMPLATE makes one for the ticked fixture, \"Import Fixture Configuration\" adds a file")
var const_FC_ACTIONS = qsTr("ACTIONS")
var const_FC_STATUS = qsTr("STATUS")
var const_FC_CONFIGURE = qsTr("CONFIGURE FIXTURE(S)")
var const_FC_CREATE = qsTr("CREATE TEMPLATE")
var const_FC_EDIT = qsTr("EDIT TEMPLATE")
var const_FC_APPLY = qsTr("APPLY TEMPLATE")
var const_FC_DELETE = qsTr("DELETE TEMPLATE")
var const_FC_TEMP_FILE = "TempFile.json"
var const_FC_LOADING_HEAD = "Loading"
var const_FC_LOADING_TEXT = qsTr("Please Wait")
var const_FC_NO_FIXTURE_HEAD = "No Fixture Selected"
var const_FC_NO_FIXTURE_TEXT = qsTr("No Fixture Selected. Please try again after select")
var const_FC_APPLY_HEAD = "Apply Template"
var const_FC_APPLY_REFUSED = qsTr("Another template is still being written into fixtures. Please try again when it has finished")
var const_FC_DELETE_HEAD = "Delete Template"
var const_FC_DELETE_QUESTION = qsTr("Are you sure to delete the Template(s)?")
var const_FC_DELETED_HEAD = "Delete Templates"
var const_FC_DELETE_RETRY = qsTr("Failed to delete some Template(s)\n Do you want to Retry?")
var const_FC_DELETED = qsTr("Successfully Deleted Selected Template")
var const_FC_DLG_IMPORT = "Select template file to import"
var const_FC_FILTER_IMPORT = ["Template files (*.json)"]
var const_FC_DLG_EXPORT = "Select directory to export template"
var const_FC_IMPORT_HEAD = "Import Template"
var const_FC_IMPORTED = qsTr("Successfully Imported Selected Template")
var const_FC_IMPORT_FAILED = qsTr("Failed To Import Selected Template")
// after the name of a chosen template that was not imported because one of its name exists
var const_FC_IMPORT_KEPT = "a template of this name exists; it was left as it was"
var const_FC_IMPORT_EXISTS_HEAD = "File already exist"
var const_FC_EXPORT_EXISTS_HEAD = "Export File already exist"
var const_FC_REPLACE_QUESTION = qsTr(" A file or folder with the same name already exists in the folder. \nReplacing it will overwrite its current contents.\nDo you want to replace it ?")
var const_FC_EXPORT_HEAD = "Export Template"
var const_FC_EXPORTED = qsTr("Successfully Exported Selected Template")
var const_FC_EXPORT_FAILED = qsTr("Failed Exported Selected Template")
var const_FC_EXPORT_KEPT = "a file of this name is in the folder; it was left as it was"
var const_FC_LIST_ROW_HEIGHT = 22
var const_FC_SIDE_WIDTH = 300
var const_FC_AUTO_GUIDANCE = qsTr("Click Fixture in list that corresponds to lit fixture")
var const_FC_PREVIOUS = qsTr("PREVIOUS")
var const_FC_NEXT = qsTr("NEXT")
var const_FC_IGNORE = qsTr("IGNORE")
var const_FC_AUTO_CANCEL = qsTr("Cancel")
var const_FC_DONE = qsTr("DONE")
var const_FC_NO_FIXTURES = qsTr("No Fixtures Discovered")
var const_FC_NO_MATCH = qsTr("No fixtures matching current fixture filter")
// ---------------------------------------------------------------- Template window
// s49-tplwin: the template window's texts (values are list entries in index order)
var const_TPL_SECTIONS = ["Patch", "UCM", "Light & Color", "Control", "Display", "Power", "Outdoor",
                          "Pan/Tilt Limits", "Service"]
var const_TPL_INCR = qsTr("Incr")
var const_TPL_LABEL_PLACEHOLDER = qsTr("Empty (Default)")
var const_TPL_SUBNET_MASK = qsTr("Subnet Mask :")
var const_TPL_TEMPLATE_NAME = qsTr("TEMPLATE NAME")
var const_TPL_STATUS = qsTr("STATUS")
var const_TPL_BUTTON_OK = qsTr("OK")
var const_TPL_BUTTON_CREATE = qsTr("CREATE")
var const_TPL_BUTTON_APPLY = qsTr("APPLY")
var const_TPL_BUTTON_SAVE = qsTr("SAVE")
var const_TPL_BUTTON_CANCEL = qsTr("Cancel")
var const_TPL_CREATED = qsTr("Successfully Created Template")
var const_TPL_UPDATED = qsTr("Successfully Updated/Created Template")
var const_TPL_CREATE_FAILED = qsTr("Failed To Create Template")
var const_TPL_UPDATE_FAILED = qsTr("Failed Update/Create Template")
var const_TPL_EXISTS_HEAD = qsTr("The following file already exists \n\n")
var const_TPL_EXISTS_TAIL = qsTr("\n\n Overwrite ?")
var const_TPL_NAME_REFUSED = qsTr("Enter a template name other than \"Factory Default\", without \"/\" or \"\\\"")
var const_TPL_OPEN_FAILED = qsTr("The template could not be opened")
var const_TPL_EDIT_NOT_SAVED = qsTr("The change was not saved, the template is unchanged: ")
// values the template holds in a form this version cannot read (a later version's)
var const_TPL_VALUES_UNREADABLE = qsTr("Values that cannot be read are kept as stored until you change them: ")
var const_TPL_VALUE_UNREADABLE = qsTr("Cannot be read (kept as stored)")
var const_TPL_FLAGS_UNREADABLE = qsTr("Ticks that cannot be read are kept as stored until you change them; nothing of their rows is applied: ")
var const_TPL_APPLY_FAILED = qsTr("Failed To Apply Settings Template To ")
// ticked rows of a configure window whose value the fixture never reported (shown "N/A")
var const_TPL_VALUES_NOT_READ = qsTr("Nothing was applied. The fixture never reported these values, so they have none to apply; choose a value or untick them: ")
var const_TPL_VALUES_UNLISTED = qsTr("Nothing was applied. The fixture reported values these rows cannot hold (no entry in their list, or outside their range), so they have none to apply; choose a value or untick them: ")
var const_TPL_FACTORY_DEFAULT = "Factory Default"
var const_TPL_WORKING_NAME = "TempFile.json"
var const_TPL_IP_MODES = ["Auto-Assign in 2.x.x.x range", "Auto-Assign in 10.x.x.x range", "Sequential"]
var const_TPL_OUTDOOR_ACTION = ["Stop", "Empty Head", "Dry Off", "Safe Parking"]
var const_TPL_LABELS = {
    "Fixture Label": "Label :", "Fixture ID": "Fixture ID :", "DMX Mode": "Mode :",
    "DMX Start Address": "Address :", "DMX Universe": "Universe :", "Compact Mode": "Compact Mode :",
    "Pan Invert": "Pan Invert :", "Tilt Invert": "Tilt Invert :", "Pan/Tilt Swap": "Pan/Tilt Swap :",
    "Pixel Flip Mode": "Pixel Flip Mode :", "IP Address Mode": "IP Address Mode :", "IP Address": "IP Address :",
    "UCM SHOW ID": "SHoW ID :", "UCM SHOW KEY": "SHoW Key :", "UCM RF OUTPUT POWER": "Output Power :",
    "UCM ANTENNA TYPE": "Antenna Type :",
    "Dimmer Curve": "Dimmer Curve :", "Color Mode": "Color Mode :", "Output Mode": "Output Mode :",
    "Manual CTC": "Manual CTC :", "Manual TINT": "Manual TINT :", "Keylight Calibration": "Keylight Calibration :",
    "Gobo Ct": "Gobo CT Correction :", "End Compensation": "End Compensation :", "Video Tracking": "Video Tracking :",
    "Strobe Behavior": "Strobe Behavior :", "Tungsten Emulator": "Tungsten Emulator :",
    "Power Limit": "Power Limit :", "Hibernation": "Hibernation :", "DMX Lost Mode": "DMX Lost Mode :",
    "Stand-Alone Mode": "Stand-Alone Mode :", "Reset Via DMX": "Reset Via DMX :",
    "Lamp Off via DMX": "Lamp Off via DMX :", "Lamp On Mode": "Lamp On Mode :", "Lamp State": "Lamp State :",
    "Power State": "Power State :", "DC Output-1": "DC Output 1 :", "DC Output-2": "DC Output 2 :",
    "DC Output-3": "DC Output 3 :", "DC Output-4": "DC Output 4 :",
    "Auto Empty Water": "Auto Empty Water :", "Outdoor Action": "Outdoor Action :",
    "FollowSpot Mode": "FollowSpot Mode :", "Pan/Tilt Speed": "Pan/Tilt Speed :", "Effects Speed": "Effects Speed :",
    "Effects Shortcuts": "Effects Shortcuts :", "Focus Tracking": "Focus Tracking :", "Framing Mode": "Framing Mode :",
    "Hyper Zoom": "Hyper Zoom :", "Cooling Mode": "Cooling Mode :", "Studio Mode": "Studio Mode :",
    "Extra Blackout": "Extra Blackout :",
    "Display": "Display Auto Off :", "Display Show Errors": "Display Show Error :",
    "Display Rotation": "Display Rotation :", "Display Level": "Display Intensity :",
    "Display Contrast": "Display Contrast :",
    "Reset Pan/Tilt Limits": "Reset Pan/Tilt Limits :", "Enable Pan/Tilt Limits": "Enable Pan/Tilt Limits :",
    "Pan Limit Min": "Pan Limit Min :", "Pan Limit Max": "Pan Limit Max :", "Tilt Limit Min": "Tilt Limit Min :",
    "Tilt Limit Max": "Tilt Limit Max :",
    "Device Hours": "Device Hours :", "Power Cycles": "Power Cycles :", "Lamp Hours": "Lamp Hours :",
    "Lamp Strikes": "Lamp Strikes :", "Fan Clean": "Fan Clean :", "Self Test": "Self Test :",
    "Fixture Length": "Fixture Length :"
}
// s49-saedit: scene editor view, right column
var const_SA_SHOW_NAME = qsTr("SHOW NAME")
var const_SA_SHOW_NAME_HINT = qsTr("Enter show name")
var const_SA_BACK = qsTr("BACK TO FIXTURE SELECTION")
var const_SA_PREVIEW = qsTr("PREVIEW SCENES")
var const_SA_STOP = qsTr("STOP")
var const_SA_RUN_SHOW = qsTr("RUN SHOW")
var const_SA_STOP_SHOW = qsTr("STOP SHOW")
var const_SA_SAVE_SHOW = qsTr("SAVE SHOW TO DISK")
var const_SA_SHOW_NAME_RULE = qsTr("A show name may hold letters, digits and blanks only.")
var const_SA_REPLACE_SHOW = qsTr(" A file or folder with the same name already exists in the folder. \nReplacing it will overwrite its current contents.\nDo you want to replace it ?")
var const_SA_SHOW_SAVED = qsTr("Successfully Created Show File")
var const_SA_SHOW_SAVE_ERROR = qsTr("Show File Creation Error")
var const_SA_ID_TIMEOUT = qsTr("TimeOut Occured.\n Unable to receive acknowledgement for ") + "Fixture ID" + qsTr(" command")
var const_SA_ID_FAILED = qsTr("Unable to set Fixture-ID")
// the longest time a timing cell takes, in seconds (16 bits of tenths)
var const_SA_MAX_SECONDS = 6553.5
var const_SA_TIMING_EDIT_LENGTH = 32
var const_SA_TIMING_BAR_TICK = 100
// ---------------------------------------------------------------- Stand-alone page, show list, show loading
var const_SA_SHOWFILES = "SHOWFILES"
var const_SA_CREATE = qsTr("CREATE")
var const_SA_EDIT = qsTr("EDIT")
var const_SA_CLEAR_FIXTURES = qsTr("CLEAR FIXTURE(S)")
var const_SA_LOAD_SHOW = qsTr("LOAD SHOW")
var const_SA_DELETE_SHOW = qsTr("DELETE SHOW")
var const_SA_DELETE_SHOW_QUESTION = "Are you sure to delete the Show(s)?"
var const_SA_DELETE_SHOW_RETRY = "Failed to delete some Show(s)\n Do you want to Retry?"
var const_SA_DELETE_SHOW_NOT_DELETED = "Not deleted: "
var const_SA_DELETE_SHOW_DONE = "Successfully Deleted Selected Show"
var const_SA_MSG_MANUAL_LINK = " Manual-Link "
// The selection table's standing notices about the scene editor's fixtures, which it
// retracts itself once they no longer hold (the texts are the table's own)
var const_SA_MSG_READOUT = "Channel Readout is in progress.\n  Please wait ......"
var const_SA_MSG_UNSUPPORTED = "Stand-Alone Programming not supported in the selected DMX Mode(s). Please select a DMX Mode with less channels for Stand-Alone Programming."
var const_SA_PLEASE_WAIT = "Please Wait ..."
var const_SA_DELETING_SCENES = "Deleting Scene(s) - "
var const_SA_FILTER_WIDTH = 299
var const_SA_FILTER_ANIM_MS = 300
var const_SA_VIEW_LOAD_DELAY_MS = 50
var const_SA_FILTER_PANE = "../Views/Common/ConfigFilterPane.qml"
var const_DLG_IMPORT_SHOW = "Select StandAlone Show Files (*.StandAlone)"
var const_FILTER_SHOW = "Stand-alone shows (*.StandAloneShow)"
var const_DLG_EXPORT_SHOW = "Select directory to export"
var const_SA_IMPORT_DONE = "Successfully Imported Selected SHOW"
var const_SA_IMPORT_FAILED = "Failed To Import Selected Template"
// after the name of a chosen show that was not imported because a show of its name exists
var const_SA_IMPORT_KEPT = "a show of this name exists; it was left as it was"
var const_SA_EXPORT_DONE = "Successfully Exported Selected SHOW"
var const_SA_EXPORT_FAILED = "Failed Exported Selected SHOW"
var const_SA_EXPORT_KEPT = "a file of this name is in the folder; it was left as it was"
var const_SA_REPLACE_QUESTION = " A file or folder with the same name already exists in the folder. \nReplacing it will overwrite its current contents.\nDo you want to replace it ?"
var const_SA_SWITCH_TITLE = "WARNING"
var const_SA_SWITCH_HEADING = "Are you sure?"
var const_SA_SWITCH_TEXT = "Are you sure you want to end this session. This will end your Stand-Alone programming"
var const_SA_MAX_FIXTURE_ID = 9999
// the show-loading view
var const_LS_PREVIOUS = qsTr("Previous")
var const_LS_NEXT = qsTr("Next")
var const_LS_IGNORE = qsTr("IGNORE")
var const_LS_DONE = qsTr("DONE")
var const_LS_HEADER = qsTr("LOAD SHOW")
// the show-loading popup
var const_CRITICAL_TITLE = "Critical"
var const_CRITICAL_HEADING = "Action Required!"
var const_CMD_OVERWRITE = "Overwrite"
var const_OVERWRITE_MSG = "Parameter(Label/Fixture-Id/Mode) changed by outside application.\n Do you want to load the show again ?"
var const_SA_YES = "Yes"
var const_SA_NO = "No"
// s49-fcpage: the template window's refusal of "_" in a template name
var const_TPL_NAME_UNDERSCORE = qsTr("A template name cannot contain \"_\"")
