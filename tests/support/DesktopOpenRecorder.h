#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands for the desktop's default application in tests: installed with
// QDesktopServices::setUrlHandler(scheme, recorder, "open"), it records every URL
// the program asks the desktop to open, so no outside program is started.
class DesktopOpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};
