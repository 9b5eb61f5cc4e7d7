#pragma once

#include <memory>
#include <utility>

#include <QObject>

#include "library/LibraryIndexEngineBase.h"

// What the firmware, fixture-file and parts-finder handlers have in common towards
// QML and their callers: the index operation results, the reload of the tree from the
// index and the search for the package being made. Each handler owns its library
// engine through this base, which reaches it through the calls that do not depend on
// the library's tokens or tree.
class LibraryHandler : public QObject
{
    Q_OBJECT
public:
    // Index operation results: Failed, Unchanged, NothingToRemove, Written.
    using Result = LibraryIndexEngineBase::Result;
    using enum LibraryIndexEngineBase::Result;
    using Listed = LibraryIndexEngineBase::Listed;

    ~LibraryHandler() override;

    // Rereads the index into the tree and announces the tree.
    Q_INVOKABLE void updateCloudModel();
    // Finds the package whose names newPackageName gave and keeps its position.
    Q_INVOKABLE void setNewPackageIndex();
    // Whether the tree was read from the index at least once.
    bool modelLoaded() const;
    // False when the index file is there but cannot be read: whoever decides from the
    // index whether a package of a name exists must then stop, not take it as absent.
    bool indexReadable() const { return m_engine->indexReadable(); }

protected:
    explicit LibraryHandler(QObject *parent);

    // Takes the handler's engine; the handler keeps the typed pointer it returns.
    template <typename Engine>
    Engine *adopt(std::unique_ptr<Engine> engine)
    {
        Engine *typed = engine.get();
        m_engine = std::move(engine);
        return typed;
    }

    LibraryIndexEngineBase &engine() const { return *m_engine; }

private:
    std::unique_ptr<LibraryIndexEngineBase> m_engine;
};
