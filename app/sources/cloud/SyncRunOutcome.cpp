#include "cloud/SyncRunOutcome.h"

#include <algorithm>

#include "cloud/CloudText.h"

bool SyncRunOutcome::Keys::add(const QString &key)
{
    if (set.contains(key))
        return false;
    set.insert(key);
    order.append(key);
    return true;
}

bool SyncRunOutcome::Keys::remove(const QString &key)
{
    if (!set.remove(key))
        return false;
    order.removeOne(key);
    return true;
}

SyncRunOutcome::SyncRunOutcome(const std::array<QString, Libraries> &names)
    : m_names(names)
{
}

void SyncRunOutcome::clear(bool wholeRun)
{
    m_libraries = {};
    m_wholeRun = wholeRun;
}

void SyncRunOutcome::fetching(int library, const QStringList &keys)
{
    if (library < 0 || library >= Libraries)
        return;
    Library &lib = m_libraries[library];
    lib = Library{};
    lib.reach = Reach::Fetching;
    for (const QString &key : keys)
        lib.toFetch.add(key);
}

void SyncRunOutcome::added(int library, const QString &key)
{
    if (library < 0 || library >= Libraries)
        return;
    Library &lib = m_libraries[library];
    lib.reach = Reach::Fetching;
    lib.toFetch.add(key);
}

void SyncRunOutcome::listFailed(int library)
{
    if (library < 0 || library >= Libraries)
        return;
    m_libraries[library] = Library{};
    m_libraries[library].reach = Reach::ListFailed;
}

void SyncRunOutcome::broughtIn(int library, const QString &key)
{
    if (library < 0 || library >= Libraries)
        return;
    Library &lib = m_libraries[library];
    lib.failed.remove(key);
    lib.broughtIn.add(key);
}

void SyncRunOutcome::failed(int library, const QString &key)
{
    if (library < 0 || library >= Libraries)
        return;
    Library &lib = m_libraries[library];
    if (!lib.broughtIn.contains(key))
        lib.failed.add(key);
}

bool SyncRunOutcome::anyReached() const
{
    for (const Library &lib : m_libraries)
        if (lib.reach != Reach::NotReached)
            return true;
    return false;
}

QString SyncRunOutcome::named(const QStringList &keys, int namedAtMost)
{
    // Keys are the cloud's names: each is shown escaped, so that none breaks its line.
    const qsizetype shownCount = namedAtMost < 0 ? keys.size() : std::min<qsizetype>(keys.size(), namedAtMost);
    QStringList shown;
    shown.reserve(shownCount);
    for (qsizetype i = 0; i < shownCount; ++i)
        shown.append(CloudText::escaped(keys.at(i)));
    QString text = shown.join(QStringLiteral(", "));
    if (shownCount < keys.size())
        text += QStringLiteral(" and %1 more").arg(keys.size() - shownCount);
    return text;
}

QStringList SyncRunOutcome::lines(const std::array<QStringList, Libraries> &notReached, int namedAtMost) const
{
    QStringList lines;
    for (int i = 0; i < Libraries; ++i) {
        const Library &lib = m_libraries[i];
        if (lib.reach == Reach::NotReached) {
            if (m_wholeRun)
                lines.append(m_names[i] + QStringLiteral(": not reached"));
            continue;
        }
        if (lib.reach == Reach::ListFailed) {
            lines.append(m_names[i] + QStringLiteral(": list not taken in, nothing fetched"));
            continue;
        }
        // Every key the run set out to fetch is accounted for: brought in, failed, or
        // not reached (a key that left the queue unfetched is not reached either).
        Keys all = lib.toFetch;
        for (const Keys *keys : {&lib.broughtIn, &lib.failed})
            for (const QString &key : keys->order)
                all.add(key);
        for (const QString &key : notReached[i])
            all.add(key);
        QStringList waiting;
        for (const QString &key : std::as_const(all.order))
            if (!lib.broughtIn.contains(key) && !lib.failed.contains(key))
                waiting.append(key);
        QString line = m_names[i] + QStringLiteral(": %1/%2 brought in").arg(lib.broughtIn.order.size()).arg(all.order.size());
        if (!lib.failed.order.isEmpty())
            line += QStringLiteral("; failed: ") + named(lib.failed.order, namedAtMost);
        if (!waiting.isEmpty())
            line += QStringLiteral("; not reached: ") + named(waiting, namedAtMost);
        lines.append(line);
    }
    return lines;
}
