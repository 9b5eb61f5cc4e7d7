#include "utility/PathLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString PathLinks::linkOnTheWay(const QString &folder, const QString &target)
{
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(inside))
        return QString();
    QString walked = base;
    for (const QString &part : path.mid(inside.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked = walked == QLatin1String("/") ? walked + part : walked + QLatin1Char('/') + part;
        const QFileInfo info(walked);
        if (info.isSymLink())
            return walked;
        if (!info.exists())
            return QString(); // nothing further down is there yet
    }
    return QString();
}
