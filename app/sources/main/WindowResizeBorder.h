#pragma once

#include <QObject>

class QWindow;

// Gives a frameless window its resize borders: a left press within the border band
// (NativeEventFilter::hitTest) hands the resize to the window system through
// QWindow::startSystemResize(); hovering the band shows the matching cursor.
// Installed as an event filter on the window, which it also takes as parent.
class WindowResizeBorder : public QObject
{
    Q_OBJECT
public:
    explicit WindowResizeBorder(QWindow *window);

    // The edges a press at this window-local position would resize; empty inside
    // the client area or while the window is maximised or full-screen.
    Qt::Edges edgesAt(const QPointF &localPosition) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow *m_window;
    bool m_cursorOverridden = false;
};
