#include "templates/TemplateFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "LogMacros.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateDocumentCache.h"
#include "utility/FileUrl.h"
#include "utility/SafeFileCopy.h"

namespace TemplateFileListDetail {
const QString tflFactoryDefault = QStringLiteral("Factory Default");

QStringList tflFilesOf(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json"), QStringLiteral("*.JSON")}, QDir::Files,
                                  QDir::Name | QDir::IgnoreCase);
}

// The three parts of a stored template's file name, factory defaults included: the
// name after the last "_", before it manufacturer and model split at their one "_" or,
// holding more, a known model's "manufacturer_model" exactly.
bool tflReadName(const QString &fileName, const QList<TemplateFileList::Model> &knownModels, QString *manufacturer,
                 QString *model, QString *templateName)
{
    if (!SettingsTemplateFile::hasJsonSuffix(fileName))
        return false;
    const QString stem = SettingsTemplateFile::withoutJsonSuffix(fileName);
    const qsizetype last = stem.lastIndexOf(QLatin1Char('_'));
    if (last <= 0 || last == stem.size() - 1)
        return false;
    const QString head = stem.left(last);
    const QStringList parts = head.split(QLatin1Char('_'));
    if (parts.size() == 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty()) {
        *manufacturer = parts.at(0);
        *model = parts.at(1);
    } else {
        // Which "_" ends the manufacturer only a fixture reporting the pair can tell.
        const auto known = std::find_if(knownModels.cbegin(), knownModels.cend(), [&head](const auto &m) {
            return !m.manufacturer.isEmpty() && !m.model.isEmpty()
                   && m.manufacturer + QLatin1Char('_') + m.model == head;
        });
        if (known == knownModels.cend())
            return false;
        *manufacturer = known->manufacturer;
        *model = known->model;
    }
    *templateName = stem.mid(last + 1);
    return true;
}
} // namespace TemplateFileListDetail

using namespace TemplateFileListDetail;

bool TemplateFileList::parseFileName(const QString &fileName, Entry *entry, const QList<Model> &knownModels)
{
    QString manufacturer;
    QString model;
    QString templateName;
    if (!tflReadName(fileName, knownModels, &manufacturer, &model, &templateName)
        || templateName == tflFactoryDefault)
        return false;
    entry->fileName = fileName;
    entry->manufacturer = manufacturer;
    entry->model = model;
    entry->templateName = templateName;
    return true;
}

int TemplateFileList::remove(const QString &folder, int row)
{
    const int result = m_files.remove(folder, row);
    TemplateDocumentCache::templateFilesChanged();
    return result;
}

QStringList TemplateFileList::removeSelected(const QString &folder)
{
    QStringList stayed;
    QSet<QString> kept;
    bool anyGone = false;
    for (const Entry &e : m_files.entries()) {
        if (e.selected && FolderFileCopy::remove(folder, e.fileName)) {
            anyGone = true;
            continue;
        }
        if (e.selected)
            stayed.append(e.displayName());
        kept.insert(e.fileName);
    }
    if (anyGone) {
        m_files.dropMissing(kept);
        TemplateDocumentCache::templateFilesChanged();
    }
    return stayed;
}

bool TemplateFileList::mayBeListed(const QString &fileName)
{
    if (!SettingsTemplateFile::hasJsonSuffix(fileName))
        return false;
    const QString stem = SettingsTemplateFile::withoutJsonSuffix(fileName);
    const qsizetype last = stem.lastIndexOf(QLatin1Char('_'));
    if (last <= 0 || last == stem.size() - 1 || stem.mid(last + 1) == tflFactoryDefault)
        return false;
    // Manufacturer and model: any split of the head into two non-empty parts may be
    // the pair a fixture reports.
    const QString head = stem.left(last);
    const qsizetype split = head.indexOf(QLatin1Char('_'));
    return split > 0 && split < head.size() - 1;
}

bool TemplateFileList::holdsTemplate(const QString &path)
{
    // A path that is no existing file is left to the copy, which names why.
    const QString local = FileUrl::toLocalPath(path);
    if (local.isEmpty() || QDir::isRelativePath(local) || !QFileInfo(local).isFile())
        return true;
    // Read with the size and value caps of every template read: a huge file costs
    // no more than its size check.
    return !SettingsTemplateFile::read(local).isEmpty();
}

int TemplateFileList::importFiles(const QString &folder, const QStringList &paths, bool overwrite)
{
    QStringList listable;
    m_refusedImports.clear();
    m_keptImports.clear();
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!mayBeListed(name)) {
            LOG_WARN("Not imported (not a template file name the list can show):", path);
            m_refusedImports.append(name + QStringLiteral(": not a template file name (manufacturer_model_name.json)"));
        } else if (!holdsTemplate(path)) {
            // Taken in, a damaged file would replace a good template of its name and
            // be listed as one that can never be opened or applied.
            LOG_WARN("Not imported (not a readable settings template):", path);
            m_refusedImports.append(name + QStringLiteral(": not a readable settings template (damaged, empty or too large)"));
        } else {
            listable.append(path);
        }
    }
    // Called for no file as well: it forgets what the last import left over.
    const int result = m_files.importFiles(folder, listable, overwrite);
    // An imported file may replace one a parsed copy was kept of.
    TemplateDocumentCache::templateFilesChanged();
    if (m_refusedImports.isEmpty() && result != 0)
        return result;
    // A failed import asks no question about the templates already there: they are
    // named with the failures, left as they were.
    for (const QString &path : m_files.skippedImports())
        m_keptImports.append(QFileInfo(FileUrl::toLocalPath(path)).fileName()
                             + QStringLiteral(": a template of this name is already there; not replaced"));
    return 0;
}

bool TemplateFileList::relist(const QString &folder, const QList<Model> &knownModels)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStringList files = tflFilesOf(folder);
    const QSet<QString> known = m_files.fileNames();
    bool changed = false;
    for (const QString &name : files) {
        Entry entry;
        if (known.contains(name) || !parseFileName(name, &entry, knownModels))
            continue;
        m_files.append(entry);
        changed = true;
    }
    // Every template whose file has gone leaves the list.
    if (m_files.dropMissing(QSet<QString>(files.cbegin(), files.cend())) > 0)
        changed = true;
    return changed;
}

QStringList TemplateFileList::displayNames() const
{
    QStringList names;
    for (const Entry &e : m_files.entries())
        names.append(e.displayName());
    return names;
}

QList<bool> TemplateFileList::selectedFlags() const
{
    return m_files.selectedFlags();
}

QList<bool> TemplateFileList::activeFlags() const
{
    QList<bool> flags;
    for (const Entry &e : m_files.entries())
        flags.append(e.active);
    return flags;
}

QString TemplateFileList::selectedName() const
{
    const Entry *only = m_files.onlySelected();
    return only ? only->displayName() : QString();
}

QString TemplateFileList::selectedFileName() const
{
    const Entry *only = m_files.onlySelected();
    return only ? only->fileName : QString();
}

void TemplateFileList::setActiveFor(const QString &manufacturer, const QString &model)
{
    const bool all = manufacturer.isEmpty() && model.isEmpty();
    for (int row = 0; row < m_files.size(); ++row) {
        Entry &e = m_files.entry(row);
        e.active = all || (e.manufacturer == manufacturer && e.model == model);
    }
}

QStringList TemplateFileList::namesOfModel(const QString &folder, const QString &manufacturer, const QString &model,
                                           bool isEditMode, bool factoryDefaultSupported)
{
    QStringList names;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return names;
    // Only the asked model is known here: a file of a model holding more "_" (say
    // "Beam_1" when "Beam" is asked) never reads as one of the asked model's.
    const QList<Model> asked = {Model{manufacturer, model}};
    for (const QString &name : tflFilesOf(folder)) {
        QString fileManufacturer;
        QString fileModel;
        QString templateName;
        if (!tflReadName(name, asked, &fileManufacturer, &fileModel, &templateName) || fileManufacturer != manufacturer
            || fileModel != model)
            continue;
        if (templateName == tflFactoryDefault) {
            if (!isEditMode && factoryDefaultSupported && !names.contains(tflFactoryDefault))
                names.prepend(tflFactoryDefault);
            continue;
        }
        names.append(model + QStringLiteral(" - ") + templateName);
    }
    return names;
}
