import QtQml

QtObject {
    enum PopupName { CONNECTION_SETTINGS, NONE }
}
