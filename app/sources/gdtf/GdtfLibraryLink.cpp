#include "gdtf/GdtfLibraryLink.h"

#include <QDir>
#include <QFileInfo>

#include "LogMacros.h"
#include "gdtf/GdtfArchive.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "utility/LineText.h"

GdtfLibraryLink::GdtfLibraryLink(QObject *parent)
    : QObject(parent)
{
    // Connected first, so that a reload's own end is called before anyone else hears
    // of it; the n-th end heard is that of the n-th reload begun.
    connect(this, &GdtfLibraryLink::reparseFinished, this, [this] {
        if (m_reloadEnds.isEmpty())
            return;
        const std::function<void()> ended = m_reloadEnds.dequeue();
        if (ended)
            ended();
    }, Qt::DirectConnection);
}

bool GdtfLibraryLink::unzipGDTF(const QString &key, const QString &shareFolder)
{
    const QString converted = QFileInfo(shareFolder).dir().filePath(QStringLiteral("Converted"));
    QDir().mkpath(converted);
    const GdtfArchive::Result result = GdtfArchive::unpack(shareFolder + QLatin1Char('/') + key, converted);
    if (!result.ok)
        LOG_WARN("GDTF unpack refused:", LineText::escaped(key), LineText::escaped(result.error));
    return result.ok;
}

QString GdtfLibraryLink::descriptionFault(const QString &folder) const
{
    return GdtfDescriptionReader::readView(folder, QFileInfo(folder).fileName()).error;
}

void GdtfLibraryLink::readGDTFLinkBuffer(const QString &descriptionPath)
{
    QMetaObject::invokeMethod(this, [this, descriptionPath] { doReadGDTFLinkBuffer(descriptionPath); }, Qt::QueuedConnection);
}

void GdtfLibraryLink::handleGDTFView(const QString &stem)
{
    QMetaObject::invokeMethod(this, [this, stem] { doHandleGDTFView(stem); }, Qt::QueuedConnection);
}

void GdtfLibraryLink::unzipAndReparseGdtf(const QString &userFolder)
{
    unzipAndReparseGdtfThen(userFolder, {});
}

void GdtfLibraryLink::unzipAndReparseGdtfThen(const QString &userFolder, std::function<void()> ended)
{
    QMetaObject::invokeMethod(this, [this, userFolder, ended = std::move(ended)] {
        m_reloadEnds.enqueue(ended);
        doUnzipAndReparseGdtf(userFolder);
        m_loaded.store(true);
        if (!reparseEndsLater())
            emit reparseFinished(userFolder);
    }, Qt::QueuedConnection);
}

void GdtfLibraryLink::unloadFile(const QString &stem)
{
    QMetaObject::invokeMethod(this, [this, stem] { doUnloadFile(stem); }, Qt::QueuedConnection);
}

void GdtfLibraryLink::doReadGDTFLinkBuffer(const QString &descriptionPath)
{
    LOG_INFO("GDTF links to read from", LineText::escaped(descriptionPath));
}

void GdtfLibraryLink::doHandleGDTFView(const QString &stem)
{
    LOG_INFO("GDTF view of", LineText::escaped(stem));
}

void GdtfLibraryLink::doUnzipAndReparseGdtf(const QString &userFolder)
{
    LOG_INFO("GDTF library to load from", LineText::escaped(userFolder));
}

void GdtfLibraryLink::doUnloadFile(const QString &stem)
{
    LOG_INFO("GDTF file to unload", LineText::escaped(stem));
}
