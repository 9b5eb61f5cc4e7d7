#pragma once

#include <QMutex>
#include <QStringList>

#include "gdtf/GdtfLibraryLink.h"

// The GDTF library as the cloud sync sees it, recording every call ("unzip:<key>",
// "links:<path>", "view:<stem>", "reload:<folder>", "unload:<stem>") with the thread
// it ran on being checked by the test. Unpacking is real.
class RecordingGdtfLibrary : public GdtfLibraryLink
{
    Q_OBJECT
public:
    using GdtfLibraryLink::GdtfLibraryLink;
    bool unzipGDTF(const QString &key, const QString &shareFolder) override;
    QStringList calls() const;
    // Whether every GUI-side call ran on this object's thread.
    bool guiCallsOnOwnThread() const { return m_onOwnThread; }

protected:
    void doReadGDTFLinkBuffer(const QString &descriptionPath) override { record("links:" + descriptionPath); }
    void doHandleGDTFView(const QString &stem) override { record("view:" + stem); }
    void doUnzipAndReparseGdtf(const QString &userFolder) override { record("reload:" + userFolder); }
    void doUnloadFile(const QString &stem) override { record("unload:" + stem); }

private:
    void record(const QString &call, bool guiSide = true);
    mutable QMutex m_lock;
    QStringList m_calls;
    bool m_onOwnThread = true;
};
