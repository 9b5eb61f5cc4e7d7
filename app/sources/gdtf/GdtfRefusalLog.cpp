#include "gdtf/GdtfRefusalLog.h"

#include <cstring>

#include "utility/LineText.h"
#include "utility/ShortenedText.h"
#include "LogMacros.h"

GdtfRefusalLog::GdtfRefusalLog(QString where)
    : m_where(std::move(where))
{
}

GdtfRefusalLog::~GdtfRefusalLog()
{
    for (const Kind &kind : std::as_const(m_kinds)) {
        QStringList quoted;
        for (const QString &what : kind.shown)
            quoted.append(QLatin1Char('"') + LineText::escaped(what) + QLatin1Char('"'));
        // One text: the log puts a blank between the parts it is given.
        LOG_INFO(QStringLiteral("GDTF %1: %2 in all, the first %3 in %4")
                     .arg(QLatin1String(kind.name))
                     .arg(kind.count)
                     .arg(quoted.join(QStringLiteral(", ")), LineText::escaped(m_where)));
    }
}

void GdtfRefusalLog::refuse(const char *kind, const QString &what)
{
    refuse(kind, what, 1);
}

void GdtfRefusalLog::refuse(const char *kind, const QString &what, qint64 count)
{
    if (count < 1)
        return;
    Kind *found = find(kind);
    if (!found) {
        m_kinds.append(Kind{kind, 0, {}});
        found = &m_kinds.last();
    }
    if (found->count < shownRefusals)
        found->shown.append(shortenedText(what, shownCharacters));
    found->count += count;
}

QString GdtfRefusalLog::summary() const
{
    QStringList kinds;
    for (const Kind &kind : m_kinds)
        kinds.append(QStringLiteral("%1 %2").arg(kind.count).arg(QLatin1String(kind.name)));
    return kinds.join(QStringLiteral("; "));
}

GdtfRefusalLog::Kind *GdtfRefusalLog::find(const char *kind)
{
    for (Kind &entry : m_kinds) {
        if (std::strcmp(entry.name, kind) == 0)
            return &entry;
    }
    return nullptr;
}
