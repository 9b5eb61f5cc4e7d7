#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWindow;

// The frameless main window's resize borders. The border decision is a pure function
// of the cursor and the window rectangle; on this platform it drives
// QWindow::startSystemResize() from mouse presses (see WindowResizeBorder), while the
// native filter itself looks only at the message type it was written for.
class NativeEventFilter : public QAbstractNativeEventFilter
{
public:
    // Hit-test results, numbered as the native window system numbers them.
    enum HitTest {
        HitClient = 1,
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17
    };
    static constexpr int BorderWidth = 8;

    NativeEventFilter() = default;
    ~NativeEventFilter() override;

    // Only "windows_generic_MSG" would be handled; no such message exists here.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The window rectangle in the native convention: right and bottom are the
    // coordinates just past the last pixel (left + width, top + height).
    static int hitTest(const QPoint &cursor, int left, int top, int right, int bottom);
    static int hitTest(const QPoint &cursor, const QRect &frame);
    static Qt::Edges edgesFor(int hit);
};
