#include "templates/RDM_TemplateCreateEdit.h"

#include <QFile>
#include <QJsonObject>
#include <QJsonValue>

#include "LogMacros.h"
#include "rdm/records/RDM_ShownValue.h"
#include "templates/TemplateParameterSource.h"
#include "templates/SettingsTemplateFile.h"
#include "utility/DocumentsFolder.h"

RDM_TemplateCreateEdit::RDM_TemplateCreateEdit(QObject *parent) : QObject(parent) {}

void RDM_TemplateCreateEdit::setFixtureTemplateName(const QString &name)
{
    m_fixtureTemplateName = name;
}

void RDM_TemplateCreateEdit::setFixtureModelName(const QString &name)
{
    m_fixtureModelName = name;
}

void RDM_TemplateCreateEdit::setFixtureManufacturerName(const QString &name)
{
    m_fixtureManufacturerName = name;
}

void RDM_TemplateCreateEdit::setUserTemplateFileName(const QString &fileName)
{
    m_userTemplateName = fileName;
}

QString RDM_TemplateCreateEdit::workingCopyPath() const
{
    if (!SettingsTemplateFile::isSafeNamePart(m_fixtureTemplateName))
        return {};
    const QString folder = DocumentsFolder::path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_fixtureTemplateName;
}

QString RDM_TemplateCreateEdit::destinationPath() const
{
    // The template's name ends the file name after manufacturer and model, which may
    // hold "_" themselves; the list reads the name as the text after the last "_".
    if (m_userTemplateName.isEmpty() || m_userTemplateName.contains(QLatin1Char('_')))
        return {};
    const QString name =
        SettingsTemplateFile::storedFileName(m_fixtureManufacturerName, m_fixtureModelName, m_userTemplateName);
    const QString folder = DocumentsFolder::path();
    if (name.isEmpty() || folder.isEmpty())
        return {};
    const QString stem = name.chopped(5);
    // Saved under its own name, an edited template replaces its own file, ".JSON" or not.
    if (!m_isCreateWindow && SettingsTemplateFile::hasJsonSuffix(m_fixtureTemplateName)
        && SettingsTemplateFile::withoutJsonSuffix(m_fixtureTemplateName) == m_userTemplateName)
        return folder + QLatin1Char('/') + stem + m_fixtureTemplateName.right(5);
    // A template of that name stored as ".JSON" is the one replaced, never joined by a twin.
    const QString existing = SettingsTemplateFile::existingFileName(folder, stem);
    return folder + QLatin1Char('/') + (existing.isEmpty() ? name : existing);
}

bool RDM_TemplateCreateEdit::createLocalDefaultTemplateFileWithSupportedParameters(QObject *rdmConfigObj,
                                                                                  Fixture_ConnectionType conType)
{
    auto *source = qobject_cast<TemplateParameterSource *>(rdmConfigObj);
    const QStringList supported = source ? source->getSupportedParametersOfModel(m_fixtureModelName) : QStringList();
    return createDefaultTemplateJsonFile(supported, conType);
}

bool RDM_TemplateCreateEdit::createDefaultTemplateJsonFile(QStringList supportedParameters,
                                                          Fixture_ConnectionType conType)
{
    const QString folder = DocumentsFolder::path();
    return SettingsTemplateFile::writeDefaultTemplate(folder, m_fixtureTemplateName, m_fixtureManufacturerName,
                                                      m_fixtureModelName, supportedParameters, int(conType));
}

int RDM_TemplateCreateEdit::createSettingsTemplate(bool overwrite)
{
    const QString source = workingCopyPath();
    const QString destination = destinationPath();
    LOG_INFO("createSettingsTemplate src : ", m_fixtureTemplateName);
    LOG_INFO("createSettingsTemplate dst : ", destination);
    if (source.isEmpty() || destination.isEmpty() || !QFile::exists(source))
        return Failed;
    if (QFile::exists(destination) && !overwrite)
        return NameTaken;
    // What is saved is what was read and found to be a template: a working copy another
    // program cut short, filled with something else or grew past the cap while the
    // window was open never takes a template's place.
    const std::optional<QByteArray> bytes = SettingsTemplateFile::readBytes(source);
    if (!bytes || SettingsTemplateFile::parse(*bytes, source).isEmpty()) {
        LOG_WARN("Template working copy cannot be read, not saved: ", source);
        return Failed;
    }
    QString error;
    // The copy replaces an earlier template only once it is whole.
    const bool copied = SettingsTemplateFile::writeBytes(destination, *bytes, &error);
    if (copied)
        QFile::remove(source);
    TemplateDocumentCache::templateFilesChanged();
    if (!copied) {
        LOG_WARN("Template not saved: ", destination, error);
        return Failed;
    }
    return Saved;
}

// ---- Template window ---------------------------------------------------------------

QVariant RDM_TemplateCreateEdit::getValueFromTemplateJson(const QString &groupName, const QString &parameterName,
                                                          const QString &attribute) const
{
    const QString &notAvailable = RDM_ShownValue::notRead();
    const QString path = workingCopyPath();
    if (path.isEmpty())
        return notAvailable;
    // Missing, too large or damaged: an empty document, every attribute "N/A".
    const QJsonObject root = m_workingCopy.document(path);
    const QJsonObject group = root.value(groupName).toObject();
    const QJsonObject parameter = group.value(parameterName).toObject();
    if (!root.value(groupName).isObject() || !group.value(parameterName).isObject() || !parameter.contains(attribute))
        return notAvailable;
    const QJsonValue value = parameter.value(attribute);
    static const QStringList booleans = {QStringLiteral("Apply"), QStringLiteral("Support"),
                                         QStringLiteral("Auto Increment Enable"), QStringLiteral("OverFlow Enable")};
    // A flag of another type than true or false is no flag read as off: like a value of
    // another type it reads as nothing, and the file keeps it.
    if (booleans.contains(attribute))
        return value.isBool() ? QVariant(value.toBool()) : QVariant();
    // Another type than text (a later version's number, object or array) is no text
    // at all: an empty one would be shown, and saved or applied, in its place.
    if (!value.isString())
        return {};
    return value.toString();
}

bool RDM_TemplateCreateEdit::updateTemplateJsonFile(const QString &groupName, const QString &parameterName,
                                                    const QString &attributeName, const QString &value)
{
    const QString path = workingCopyPath();
    if (path.isEmpty() || !QFile::exists(path)) {
        LOG_WARN("Template working copy missing, change not kept: ", path);
        return false;
    }
    QJsonObject root = m_workingCopy.document(path);
    if (!SettingsTemplateFile::setAttribute(root, groupName, parameterName, attributeName, value)) {
        LOG_WARN("Template working copy holds no ", groupName, parameterName, ", change not kept: ", path);
        return false;
    }
    // Whole-file replacement: a failed write keeps the earlier working copy, which the
    // next read parses again.
    QString error;
    if (!SettingsTemplateFile::write(path, root, &error)) {
        LOG_WARN("Template working copy not updated: ", path, error);
        return false;
    }
    // What was written is what a read would give: the next cells need no parse.
    m_workingCopy.remember(path, root);
    return true;
}

bool RDM_TemplateCreateEdit::createLocalTemplateFile()
{
    const QString working = workingCopyPath();
    const QString lowerName = SettingsTemplateFile::storedFileName(
        m_fixtureManufacturerName, m_fixtureModelName, SettingsTemplateFile::withoutJsonSuffix(m_fixtureTemplateName));
    if (working.isEmpty() || lowerName.isEmpty())
        return false;
    const QString folder = DocumentsFolder::path();
    // The working name carries the stored file's own ".json" or ".JSON"; without one
    // the file present in either case is read.
    const QString storedName = SettingsTemplateFile::hasJsonSuffix(m_fixtureTemplateName)
                                   ? lowerName.chopped(5) + m_fixtureTemplateName.right(5)
                                   : SettingsTemplateFile::existingFileName(folder, lowerName.chopped(5));
    if (storedName.isEmpty())
        return false;
    const QString stored = folder + QLatin1Char('/') + storedName;
    LOG_INFO("orgTemplateFileName = ", stored, m_fixtureTemplateName);
    if (!QFile::exists(stored))
        return false;
    // A damaged template is not opened as one whose every value is missing: the window
    // says it cannot be opened, and the file stays for the user to mend or replace.
    // The bytes found to be a template are the ones copied, with the size cap of every
    // read, even when another program changes the file meanwhile.
    const std::optional<QByteArray> bytes = SettingsTemplateFile::readBytes(stored);
    if (!bytes || SettingsTemplateFile::parse(*bytes, stored).isEmpty()) {
        LOG_WARN("Template cannot be read, not opened: ", stored);
        return false;
    }
    QString error;
    // The copy replaces an earlier working copy only once it is whole.
    const bool copied = SettingsTemplateFile::writeBytes(working, *bytes, &error);
    TemplateDocumentCache::templateFilesChanged();
    if (!copied) {
        LOG_WARN("Template working copy not made: ", working, error);
        return false;
    }
    return true;
}

void RDM_TemplateCreateEdit::abortCreateEditOperations()
{
    const QString path = workingCopyPath();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
    TemplateDocumentCache::templateFilesChanged();
    m_workingCopy.forget();
}

void RDM_TemplateCreateEdit::selectTab(const QString &str)
{
    if (m_selectedTabs.contains(str))
        return;
    m_selectedTabs.append(str);
    emit selectedTabsChanged();
}

void RDM_TemplateCreateEdit::removeTab(const QString &str)
{
    if (!m_selectedTabs.removeOne(str))
        return;
    emit selectedTabsChanged();
}

void RDM_TemplateCreateEdit::removeAllTabSelection()
{
    m_selectedTabs.clear();
    emit selectedTabsChanged();
}
