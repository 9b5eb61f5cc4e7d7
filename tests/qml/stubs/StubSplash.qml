import QtQml

QtObject { property int closeCount: 0; function close() { closeCount++ } }
