import QtQml

QtObject { signal updateMsgToUI(string command, string message, int appliedRow, int fixtureRow, string columnText) }
