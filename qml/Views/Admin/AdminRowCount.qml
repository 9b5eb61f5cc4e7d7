import QtQuick

// The row count of a list model as a property that follows every insertion, removal
// and reset at once (a list view's count follows only once it is laid out).
Item {
    id: counter
    property var model: null
    property int count: 0
    function update() { count = model ? model.rowCount() : 0 }
    onModelChanged: update()
    visible: false
    Connections {
        target: counter.model
        function onRowsInserted() { counter.update() }
        function onRowsRemoved() { counter.update() }
        function onModelReset() { counter.update() }
        function onLayoutChanged() { counter.update() }
    }
}
