#include "library/LibraryIndexEngineBase.h"

LibraryIndexEngineBase::LibraryIndexEngineBase(LibraryPaths::Library library)
    : m_file(LibraryPaths::indexFile(library))
{
}

LibraryIndexEngineBase::~LibraryIndexEngineBase() = default;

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
