import QtQuick
import QtQuick.Controls

// The tab of the program's tab bars. The style draws a tab that is not chosen 2 pixels
// lower than the chosen one, through a binding on its background's place; the control
// overwrites that place whenever it lays the tab out while the tab is chosen (a bar
// sharing out its width as its tabs arrive, a window that changes size), and from then
// on the tab stays raised when another one is chosen, and reads as chosen too. Given
// as the control's own inset, the place is kept through every layout.
TabButton {
    topInset: checked ? 0 : 2
    // as tall as without the inset: the bar stays as the style draws it
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
}
