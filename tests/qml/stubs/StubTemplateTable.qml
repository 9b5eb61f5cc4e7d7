import QtQml

QtObject { property int selectionCount: 0 }
