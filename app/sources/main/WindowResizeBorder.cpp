/*
 * Turns mouse events on one window into resize cursors and system resizes. The event filter asks
 * edgesAt which edges lie under the pointer, and edgesAt leaves the geometry to the hit test of
 * NativeEventFilter. A left press on an edge starts the resize, and a move with no button held
 * sets the cursor. The one state kept between events is whether this filter has overridden the
 * window's cursor.
 */
#include "main/WindowResizeBorder.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

#include "main/NativeEventFilter.h"

namespace WindowResizeBorderDetail {
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    // Both diagonals have returned by now, so a left or right bit means a side; whatever remains,
    // even an empty set, gets the vertical cursor.
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}
} // namespace WindowResizeBorderDetail

WindowResizeBorder::WindowResizeBorder(QWindow *window)
    : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

Qt::Edges WindowResizeBorder::edgesAt(const QPointF &localPosition) const
{
    const Qt::WindowStates states = m_window->windowStates();
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    // The position is window-local, so the frame starts at (0, 0) wherever the window stands on
    // screen.
    const QRect frame(QPoint(0, 0), m_window->size());
    return NativeEventFilter::edgesFor(NativeEventFilter::hitTest(localPosition.toPoint(), frame));
}

bool WindowResizeBorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Qt::Edges edges = edgesAt(mouse->position());
        if (edges == Qt::Edges())
            return false;
        // Consumed only when the window system took the resize over.
        return m_window->startSystemResize(edges);
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A held button counts as no edge, so a drag that crosses the border shows no resize
        // cursor and ends an override already set.
        const Qt::Edges edges = mouse->buttons() == Qt::NoButton ? edgesAt(mouse->position()) : Qt::Edges();
        if (edges != Qt::Edges()) {
            m_window->setCursor(WindowResizeBorderDetail::cursorFor(edges));
            m_cursorOverridden = true;
        } else if (m_cursorOverridden) {
            // Unset only after an own override; otherwise each move inside the window would wipe a
            // cursor set elsewhere.
            m_window->unsetCursor();
            m_cursorOverridden = false;
        }
        return false;
    }
    default:
        return false;
    }
}
