#include "utility/SafeFileCopy.h"

#include <QFile>
#include <QSaveFile>

#include "LogMacros.h"
#include "utility/SaveFileCommit.h"

bool SafeFileCopy::copy(const QString &from, const QString &to, QString *error)
{
    const auto fail = [&](const QString &why) {
        LOG_WARN("The copy failed:", from, to, why);
        if (error)
            *error = why;
        return false;
    };
    if (from.isEmpty() || to.isEmpty())
        return fail(QStringLiteral("No file named"));
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    constexpr qint64 kChunk = qint64(1) << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return fail(in.errorString());
        }
        if (out.write(chunk) != chunk.size()) {
            const QString why = out.errorString();
            out.cancelWriting();
            return fail(why);
        }
    }
    QString why;
    if (!SaveFileCommit::commit(out, &why))
        return fail(why);
    return true;
}
