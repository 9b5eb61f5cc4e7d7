/*
 * Collects dialog tuples under a mutex and answers queries from a copy of the list. Only add() and
 * items() take the lock; the other queries build on items(), so none of them may be called with
 * m_mutex held.
 */
#include "DialogLog.h"

#include <QHash>
#include <QMutexLocker>
#include <QTest>

void DialogLog::add(const QString &title, const QString &msg, const QString &msg1, int prog)
{
    QMutexLocker lock(&m_mutex);
    m_items.append({title, msg, msg1, prog});
}

QList<DialogLog::Dialog> DialogLog::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

QStringList DialogLog::titles() const
{
    QStringList out;
    for (const Dialog &d : items())
        out.append(d.title);
    return out;
}

QStringList DialogLog::messages(const QString &title) const
{
    QStringList out;
    for (const Dialog &d : items())
        if (d.title == title)
            out.append(d.msg);
    return out;
}

int DialogLog::count(const QString &title) const
{
    return int(titles().count(title));
}

bool DialogLog::waitFor(const QString &title, int n, int ms) const
{
    // Counts tuples since the log was made, so one that came before the call satisfies the wait at
    // once.
    return QTest::qWaitFor([&] { return count(title) >= n; }, ms);
}

DialogLog::Dialog DialogLog::last(const QString &title) const
{
    // One copy serves both size and index, so a concurrent add() cannot shift them. Without a
    // match the result has empty texts and prog 0.
    const QList<Dialog> all = items();
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        if (all[i].title == title)
            return all[i];
    return {};
}

QString DialogLog::pageAnswer(const QString &title)
{
    static const QHash<QString, QString> answers{
        {QStringLiteral("Discovered Fixtures"), QStringLiteral("TRIGGER")},
        {QStringLiteral("Bootloader Discovered Fixtures"), QStringLiteral("BOOTLOADER TRIGGER")},
        {QStringLiteral("Verifying Firmware End"), QStringLiteral("RESUME")},
        {QStringLiteral("Continue FW Upload"), QStringLiteral("Continue")},
        {QStringLiteral("Retry Firmware Upload"), QStringLiteral("Retry")},
        {QStringLiteral("Continue Firmware Upload"), QStringLiteral("Continue")}};
    // A title not listed gives an empty string, meaning no answer.
    return answers.value(title);
}
