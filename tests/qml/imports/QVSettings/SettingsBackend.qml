pragma Singleton
import QtQml

// Test stand-in for the per-user settings store shared by every QVSettings.
QtObject {
    property var store: ({})
    property string systemTheme: "Light"
    function reset(values) { store = values === undefined ? {} : values }
}
