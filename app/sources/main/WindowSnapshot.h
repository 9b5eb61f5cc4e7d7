#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QQuickWindow;
class QWidget;

// Saves one picture of the main window as a PNG file once the splash has closed
// and the window is on screen, then closes the window, which ends the program: the
// smoke test's view of what the program drew. Only active when the environment
// variable "ORBANIS_SCREENSHOT" names the file; otherwise nothing is created.
class WindowSnapshot : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *EnvironmentVariable = "ORBANIS_SCREENSHOT";

    // Creates a snapshot taker owned by the window when the variable is set.
    static WindowSnapshot *armFromEnvironment(QQuickWindow *window, QWidget *splash);

    WindowSnapshot(QQuickWindow *window, QWidget *splash, const QString &path, int pollMs = 200);

    // Whether the picture was taken and saved.
    bool done() const { return m_done; }

signals:
    void saved(const QString &path);

private:
    void poll();

    QPointer<QQuickWindow> m_window;
    QPointer<QWidget> m_splash;
    QString m_path;
    QTimer m_timer;
    bool m_done = false;
};
