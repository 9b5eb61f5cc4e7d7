#pragma once

#include <QMutexLocker>
#include <QRecursiveMutex>

#include "standalone/StandAlone_EditorSeam.h"

// The editor fixtures and the scene store that the stand-alone tables share, as a
// plain guarded pair, for tests of the tables that use them through the editor seam.
class FakeStandAloneEditor
{
public:
    QList<RDM_ConfigParameters> fixtures() const
    {
        QMutexLocker lock(&m_lock);
        return m_fixtures;
    }
    StandAlone_SceneStore store() const
    {
        QMutexLocker lock(&m_lock);
        return m_store;
    }
    void edit(const StandAlone_EditorSeam::EditorEdit &fn)
    {
        QMutexLocker lock(&m_lock);
        fn(m_fixtures, m_store);
    }
    void setFixtures(const QList<RDM_ConfigParameters> &fixtures)
    {
        QMutexLocker lock(&m_lock);
        m_fixtures = fixtures;
    }
    void setScenes(qint64 uid, int subDev, const QList<StandAlone_Scenes> &scenes)
    {
        QMutexLocker lock(&m_lock);
        m_store[QString::number(uid)][subDev].scenes = scenes;
    }
    StandAlone_EditorSeam seam()
    {
        StandAlone_EditorSeam s;
        s.editorFixtures = [this] { return fixtures(); };
        s.sceneStore = [this] { return store(); };
        s.withEditor = [this](const StandAlone_EditorSeam::EditorEdit &fn) { edit(fn); };
        return s;
    }

private:
    mutable QRecursiveMutex m_lock;
    QList<RDM_ConfigParameters> m_fixtures;
    StandAlone_SceneStore m_store;
};
