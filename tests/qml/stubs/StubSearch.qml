import QtQml

QtObject { property bool isSearchActive: false }
