/*
 * Sorts a cursor position into a window's resize borders and turns the resulting code into Qt
 * edges. The rectangle overload of hitTest feeds the coordinate one, and edgesFor takes its
 * result; no state is kept between calls.
 */
#include "main/NativeEventFilter.h"

#include "LogMacros.h"

NativeEventFilter::~NativeEventFilter()
{
    LOG_FUNCTION();
}

bool NativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    // The window system here sends no "windows_generic_MSG"; the frameless window's
    // borders are handled by WindowResizeBorder with the same hit-test, so nothing
    // native is ever claimed.
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

int NativeEventFilter::hitTest(const QPoint &cursor, int left, int top, int right, int bottom)
{
    const int x = cursor.x();
    const int y = cursor.y();
    // With left 0 and right 100, x from 0 to 7 is left and 93 to 100 right. One axis is compared,
    // so a cursor above the frame can still count as left.
    const bool onLeft = x >= left && x < left + BorderWidth;
    const bool onRight = x > right - BorderWidth && x <= right;
    const bool onTop = y >= top && y < top + BorderWidth;
    const bool onBottom = y > bottom - BorderWidth && y <= bottom;

    // Corners go first: two strips overlap there, and an earlier single-edge test would win.
    if (onTop && onLeft)
        return HitTopLeft;
    if (onTop && onRight)
        return HitTopRight;
    if (onBottom && onLeft)
        return HitBottomLeft;
    if (onBottom && onRight)
        return HitBottomRight;
    if (onTop)
        return HitTop;
    if (onBottom)
        return HitBottom;
    if (onLeft)
        return HitLeft;
    if (onRight)
        return HitRight;
    return HitClient;
}

int NativeEventFilter::hitTest(const QPoint &cursor, const QRect &frame)
{
    // QRect::right() is left + width - 1, hence the sums: left 10, width 100 passes 110.
    return hitTest(cursor, frame.left(), frame.top(), frame.left() + frame.width(),
                   frame.top() + frame.height());
}

Qt::Edges NativeEventFilter::edgesFor(int hit)
{
    switch (hit) {
    case HitLeft: return Qt::LeftEdge;
    case HitRight: return Qt::RightEdge;
    case HitTop: return Qt::TopEdge;
    case HitBottom: return Qt::BottomEdge;
    case HitTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case HitTopRight: return Qt::TopEdge | Qt::RightEdge;
    case HitBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case HitBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    // HitClient and unknown codes give no edges.
    default: return {};
    }
}
