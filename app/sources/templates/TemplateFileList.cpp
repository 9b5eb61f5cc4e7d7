#include "templates/TemplateFileList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "LogMacros.h"
#include "templates/SettingsTemplateFile.h"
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

bool TemplateFileList::relist(const QString &folder, const QList<Model> &knownModels)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStringList files = tflFilesOf(folder);
    const QSet<QString> present(files.cbegin(), files.cend());
    QSet<QString> known;
    for (const Entry &e : std::as_const(m_entries))
        known.insert(e.fileName);
    bool changed = false;
    for (const QString &name : files) {
        Entry entry;
        if (known.contains(name) || !parseFileName(name, &entry, knownModels))
            continue;
        m_entries.append(entry);
        changed = true;
    }
    // Every template whose file has gone leaves the list.
    for (int i = 0; i < m_entries.size();) {
        if (present.contains(m_entries[i].fileName)) {
            ++i;
            continue;
        }
        m_entries.removeAt(i);
        if (m_lastClicked == i)
            m_lastClicked = -1;
        else if (m_lastClicked > i)
            --m_lastClicked;
        changed = true;
    }
    return changed;
}

QStringList TemplateFileList::displayNames() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        names.append(e.displayName());
    return names;
}

QList<bool> TemplateFileList::selectedFlags() const
{
    QList<bool> flags;
    for (const Entry &e : m_entries)
        flags.append(e.selected);
    return flags;
}

QList<bool> TemplateFileList::activeFlags() const
{
    QList<bool> flags;
    for (const Entry &e : m_entries)
        flags.append(e.active);
    return flags;
}

bool TemplateFileList::select(bool isCtrl, bool isShift, int row)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    if (!isCtrl && !isShift)
        deselectAll();
    Entry &entry = m_entries[row];
    // A plain click on the template clicked last deselects it; Shift always selects.
    entry.selected = isShift || (!entry.selected && m_lastClicked != row);
    m_lastClicked = entry.selected ? row : -1;
    return entry.selected;
}

void TemplateFileList::deselectAll()
{
    for (Entry &e : m_entries)
        e.selected = false;
}

int TemplateFileList::selectionCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry &e) { return e.selected; }));
}

QString TemplateFileList::selectedName() const
{
    if (selectionCount() != 1)
        return {};
    for (const Entry &e : m_entries)
        if (e.selected)
            return e.displayName();
    return {};
}

QString TemplateFileList::selectedFileName() const
{
    if (selectionCount() != 1)
        return {};
    for (const Entry &e : m_entries)
        if (e.selected)
            return e.fileName;
    return {};
}

void TemplateFileList::setActiveFor(const QString &manufacturer, const QString &model)
{
    const bool all = manufacturer.isEmpty() && model.isEmpty();
    for (Entry &e : m_entries)
        e.active = all || (e.manufacturer == manufacturer && e.model == model);
}

int TemplateFileList::remove(const QString &folder, int row)
{
    if (row < 0 || row >= m_entries.size())
        return 0;
    if (!m_entries[row].selected)
        return 2;
    const QString path = folder + QLatin1Char('/') + m_entries[row].fileName;
    if (folder.isEmpty() || !QFile::exists(path) || !QFile::remove(path))
        return 0;
    m_entries.removeAt(row);
    if (m_lastClicked == row)
        m_lastClicked = -1;
    else if (m_lastClicked > row)
        --m_lastClicked;
    return 1;
}

int TemplateFileList::exportSelected(const QString &folder, const QString &targetFolder, bool overwrite) const
{
    if (folder.isEmpty() || targetFolder.isEmpty() || !QDir().mkpath(targetFolder))
        return 0;
    bool any = false;
    bool failed = false;
    bool existed = false;
    for (const Entry &e : m_entries) {
        if (!e.selected)
            continue;
        any = true;
        const QString source = folder + QLatin1Char('/') + e.fileName;
        const QString target = targetFolder + QLatin1Char('/') + e.fileName;
        const bool exists = QFileInfo::exists(target);
        LOG_INFO("exists ", exists);
        LOG_INFO("is_prevYes ", overwrite);
        if (exists && !overwrite) {
            existed = true;
            continue;
        }
        QString error;
        if (SafeFileCopy::copy(source, target, &error)) {
            LOG_INFO("Succesufully Exported ", " : file", target);
        } else {
            LOG_INFO("failed Exported 1 ", source, target, error);
            failed = true;
        }
    }
    if (!any || failed) {
        LOG_INFO("failed Exported 2");
        return 0;
    }
    return existed ? 2 : 1;
}

int TemplateFileList::importFiles(const QString &folder, const QStringList &paths, bool overwrite)
{
    m_skippedImports.clear();
    if (paths.isEmpty())
        return 2;
    if (folder.isEmpty())
        return 0;
    bool failed = false;
    for (const QString &path : paths) {
        const QFileInfo source(path);
        if (path.isEmpty() || !source.isFile()) {
            failed = true;
            continue;
        }
        const QString target = folder + QLatin1Char('/') + source.fileName();
        if (QFileInfo::exists(target) && !overwrite) {
            m_skippedImports.append(path);
            continue;
        }
        QString error;
        if (SafeFileCopy::copy(source.absoluteFilePath(), target, &error)) {
            LOG_INFO("Succesufully Imported ", " : file", target);
        } else {
            LOG_INFO("Template not imported: ", path, error);
            failed = true;
        }
    }
    if (failed)
        return 0;
    return m_skippedImports.isEmpty() ? 1 : 2;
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
