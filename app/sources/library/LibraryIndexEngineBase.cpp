#include "library/LibraryIndexEngineBase.h"

LibraryIndexEngineBase::LibraryIndexEngineBase(LibraryPaths::Library library)
    : m_file(LibraryPaths::indexFile(library))
{
}

LibraryIndexEngineBase::~LibraryIndexEngineBase() = default;

QJsonObject LibraryIndexEngineBase::withMembers(const QJsonObject &object, const QMap<QString, QJsonValue> &members)
{
    if (members.isEmpty())
        return object;
    QJsonObject merged;
    auto it = object.constBegin();
    const auto keep = [&](const QString &key) {
        if (!members.contains(key))
            merged.insert(key, it.value());
    };
    for (auto member = members.cbegin(); member != members.cend(); ++member) {
        for (; it != object.constEnd() && it.key() < member.key(); ++it)
            keep(it.key());
        merged.insert(member.key(), member.value());
    }
    for (; it != object.constEnd(); ++it)
        keep(it.key());
    return merged;
}

void LibraryIndexEngineBase::setNewPackageNames(const QString &top, const QString &middle, const QString &leaf)
{
    QMutexLocker locker(&m_mutex);
    m_newNames = {top, middle, leaf};
}

int LibraryIndexEngineBase::newPackage(int Position::*level) const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackage.*level;
}

void LibraryIndexEngineBase::setNewPackage(int Position::*level, int index)
{
    QMutexLocker locker(&m_mutex);
    m_newPackage.*level = index;
}

bool LibraryIndexEngineBase::loaded() const
{
    QMutexLocker locker(&m_mutex);
    return m_loaded;
}
