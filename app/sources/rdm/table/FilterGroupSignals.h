#pragma once

class QObject;

// The announcements of the four filter groups of a filter panel (0 Connection,
// 1 Manufacturer, 2 Model, 3 Label). Every object that serves a panel has the same
// properties for them ("connectionList" ... "labelList" and "isConnectionSelectedAll"
// ... "isLabelSelectedAll"); a group's change is emitted through the NOTIFY signal of
// its property. A group number outside the first three announces as Label.
namespace FilterGroupSignals {
// The group's offered values changed.
void emitList(QObject *owner, int group);
// The group's all-selected flag changed.
void emitSelectedAll(QObject *owner, int group);
} // namespace FilterGroupSignals
