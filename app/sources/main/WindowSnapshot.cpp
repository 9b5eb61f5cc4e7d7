#include "main/WindowSnapshot.h"

#include <QImage>
#include <QQuickWindow>
#include <QWidget>

#include "LogMacros.h"

WindowSnapshot *WindowSnapshot::armFromEnvironment(QQuickWindow *window, QWidget *splash)
{
    const QString path = qEnvironmentVariable(EnvironmentVariable);
    if (path.isEmpty() || !window)
        return nullptr;
    return new WindowSnapshot(window, splash, path);
}

WindowSnapshot::WindowSnapshot(QQuickWindow *window, QWidget *splash, const QString &path, int pollMs)
    : QObject(window), m_window(window), m_splash(splash), m_path(path)
{
    connect(&m_timer, &QTimer::timeout, this, &WindowSnapshot::poll);
    m_timer.start(pollMs);
}

void WindowSnapshot::poll()
{
    if (m_done || !m_window)
        return;
    // The pages are built behind the splash; the picture waits until it is gone.
    if ((m_splash && m_splash->isVisible()) || !m_window->isExposed())
        return;
    m_timer.stop();
    m_done = true;
    const QImage image = m_window->grabWindow();
    if (image.isNull() || !image.save(m_path, "PNG")) {
        LOG_ERROR("Main window picture could not be saved:", m_path);
        m_window->close();
        return;
    }
    LOG_INFO("Main window picture saved:", m_path, image.width(), image.height());
    emit saved(m_path);
    // The picture is all that was asked of this run: closing the last window ends
    // the program the ordinary way.
    m_window->close();
}
