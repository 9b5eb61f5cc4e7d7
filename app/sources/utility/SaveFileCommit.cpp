#include "utility/SaveFileCommit.h"

#include <QSaveFile>

bool SaveFileCommit::commit(QSaveFile &file, QString *error)
{
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!file.flush()) {
        // cancelWriting() replaces the error text: keep the flush's own reason.
        const QString why = file.errorString();
        file.cancelWriting();
        file.commit(); // drops the temporary file
        if (error)
            *error = why;
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
