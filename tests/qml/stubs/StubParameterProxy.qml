import QtQml.Models
import StandInLog 1.0

// Stand-in for the RDM page's sort and filter proxy: one shown column, mapped to the
// source column of the answer "ParameterProxy.sourceColumn" (3, Label, unless set).
ListModel {
    property int sortColumn: -1
    property int sortOrder: 0
    function getSourceModelRow(row) { return row }
    function getSourceModelColumn(column) { return StandInLog.answer("ParameterProxy.sourceColumn", 3) }
    function getProxyModelRow(sourceRow) { return sourceRow < count ? sourceRow : -1 }
    function getProxyModelColumn(sourceColumn) {
        return sourceColumn === StandInLog.answer("ParameterProxy.sourceColumn", 3) ? 0 : -1
    }
    function sort(column, order) {
        StandInLog.record("ParameterProxy.sort", [column, order])
        sortColumn = column
        sortOrder = order
    }
}
