/*
 * Builds settings templates in two stages: a working copy with default content is written to the
 * documents folder, and createSettingsTemplate() later copies it to its final name and removes it.
 * The names set beforehand decide both paths, so the setters have to run before either stage. An
 * empty path is the sign that a name or the folder cannot be used, and saving then fails without
 * touching a file.
 */
#include "RDM_TemplateCreateEdit.h"

#include <QFile>

#include "LogMacros.h"
#include "RDM/Configuration/RDM_Configuration.h"
#include "SettingsTemplateFile.h"
#include "utility/DocumentsFolder.h"
#include "utility/SafeFileCopy.h"

RDM_TemplateCreateEdit::RDM_TemplateCreateEdit(QObject *parent) : QObject(parent) {}

void RDM_TemplateCreateEdit::setFixtureTemplateName(const QString &name)
{
    if (m_fixtureTemplateName != name)
        m_fixtureTemplateName = name;
}

void RDM_TemplateCreateEdit::setFixtureModelName(const QString &name)
{
    if (m_fixtureModelName != name)
        m_fixtureModelName = name;
}

void RDM_TemplateCreateEdit::setFixtureManufacturerName(const QString &name)
{
    if (m_fixtureManufacturerName != name)
        m_fixtureManufacturerName = name;
}

void RDM_TemplateCreateEdit::setUserTemplateFileName(const QString &fileName)
{
    m_userTemplateName = fileName;
}

// The template name becomes a file name in the documents folder, so it has to pass
// isSafeNamePart() first. An empty result means a refused name or no documents folder.
QString RDM_TemplateCreateEdit::workingCopyPath() const
{
    if (!SettingsTemplateFile::isSafeNamePart(m_fixtureTemplateName))
        return {};
    const QString folder = DocumentsFolder::path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_fixtureTemplateName;
}

QString RDM_TemplateCreateEdit::destinationPath() const
{
    const QString name =
        SettingsTemplateFile::storedFileName(m_fixtureManufacturerName, m_fixtureModelName, m_userTemplateName);
    // The user's own name is checked separately because storedFileName() also takes the
    // manufacturer and the model.
    if (name.isEmpty() || m_userTemplateName.isEmpty())
        return {};
    const QString folder = DocumentsFolder::path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

void RDM_TemplateCreateEdit::createLocalDefaultTemplateFileWithSupportedParameters(RDM_Configuration *rdmConfigObj,
                                                                                  Fixture_ConnectionType conType)
{
    // Without a configuration object the list is empty, and the template is still written.
    const QStringList supported =
        rdmConfigObj ? rdmConfigObj->getSupportedParametersOfModel(m_fixtureModelName) : QStringList();
    createDefaultTemplateJsonFile(supported, conType);
}

void RDM_TemplateCreateEdit::createDefaultTemplateJsonFile(QStringList supportedParameters,
                                                          Fixture_ConnectionType conType)
{
    const QString folder = DocumentsFolder::path();
    SettingsTemplateFile::writeDefaultTemplate(folder, m_fixtureTemplateName, m_fixtureManufacturerName,
                                               m_fixtureModelName, supportedParameters, int(conType));
}

int RDM_TemplateCreateEdit::createSettingsTemplate(bool overwrite)
{
    const QString source = workingCopyPath();
    const QString destination = destinationPath();
    LOG_INFO("createSettingsTemplate src : ", m_fixtureTemplateName);
    LOG_INFO("createSettingsTemplate dst : ", destination);
    // Checked before the name clash, so a missing working copy gives Failed even when the
    // destination exists.
    if (source.isEmpty() || destination.isEmpty() || !QFile::exists(source))
        return Failed;
    // NameTaken leaves both files as they are, so the caller can ask the user and call again with
    // overwrite set.
    if (QFile::exists(destination) && !overwrite)
        return NameTaken;
    QString error;
    // The copy replaces an earlier template only once it is whole.
    if (!SafeFileCopy::copy(source, destination, &error)) {
        LOG_WARN("Template not saved: ", destination, error);
        return Failed;
    }
    // The working copy goes only after a complete copy; after a failure it is still there for
    // another try.
    QFile::remove(source);
    return Saved;
}
