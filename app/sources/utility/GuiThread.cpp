/*
 * Hands an object to the application's thread, or leaves it alone before an application exists.
 */
#include "utility/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

void GuiThread::adopt(QObject *object)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && object->thread() != app->thread())
        object->moveToThread(app->thread());
}
