import QtQml

// Test stand-in for the settings wrapper.
QtObject {
    function setValue(key, value) { SettingsBackend.store[key] = value }
    function value(key, fallback) {
        return SettingsBackend.store.hasOwnProperty(key) ? SettingsBackend.store[key] : fallback
    }
    function remove(key) { delete SettingsBackend.store[key] }
    function contains(key) { return SettingsBackend.store.hasOwnProperty(key) }
    function clear() { SettingsBackend.store = {} }
    function getTheme() { return SettingsBackend.systemTheme }
    function getLastCompiledDateTime() { return " Jan  1 2026 00:00:00" }
}
