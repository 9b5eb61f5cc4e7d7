#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "templates/TemplateDocumentCache.h"


// The settings-template editor: it writes a model's default template as a working
// copy in the documents data folder and saves the working copy under its final name
// (manufacturer, model and template name joined by "_", ".json" appended). The
// template table uses a short-lived one to have each new model's factory-default
// template written.
//
// Saving replaces an existing template only through a copy renamed over it, so a
// failed save keeps the earlier template and the working copy.
//
// The window's reads and edits go through a parsed copy of the working copy kept while
// the file stays as it was read (TemplateDocumentCache): a window of hundreds of cells
// over a large template parses it once, not once per cell.
class RDM_TemplateCreateEdit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCreateWindow READ isCreateWindow WRITE setIsCreateWindow)
    Q_PROPERTY(QString fixtureTemplateName READ fixtureTemplateName WRITE setFixtureTemplateName)
    Q_PROPERTY(QString fixtureModelName READ fixtureModelName WRITE setFixtureModelName)
    Q_PROPERTY(QString fixtureManufacturerName READ fixtureManufacturerName WRITE setFixtureManufacturerName)
    // Template window
    Q_PROPERTY(QStringList selectedTabs READ selectedTabs NOTIFY selectedTabsChanged)
public:
    // What createSettingsTemplate answers.
    enum SaveResult { Saved = 0, NameTaken = 1, Failed = -1 };

    explicit RDM_TemplateCreateEdit(QObject *parent = nullptr);

    bool isCreateWindow() const { return m_isCreateWindow; }
    void setIsCreateWindow(bool on) { m_isCreateWindow = on; }
    QString fixtureTemplateName() const { return m_fixtureTemplateName; }
    void setFixtureTemplateName(const QString &name);
    QString fixtureModelName() const { return m_fixtureModelName; }
    void setFixtureModelName(const QString &name);
    QString fixtureManufacturerName() const { return m_fixtureManufacturerName; }
    void setFixtureManufacturerName(const QString &name);
    QString userTemplateFileName() const { return m_userTemplateName; }

    // Saves the working copy under its final name: 0 saved (the working copy goes),
    // 1 the name is taken and overwrite is false, -1 anything else (nothing changed),
    // among it a working copy that holds no template (another program damaged it while
    // the window was open): the stored template and the working copy then both stay.
    Q_INVOKABLE int createSettingsTemplate(bool overwrite);
    Q_INVOKABLE void setUserTemplateFileName(const QString &fileName);
    // Writes the model's default template as the working copy, from the supported
    // parameters the hub recorded for the model (none: every parameter unsupported
    // but the start address); false when it could not be written.
    Q_INVOKABLE bool createLocalDefaultTemplateFileWithSupportedParameters(QObject *rdmConfigObj,
                                                                          Fixture_ConnectionType conType);
    // The default template of the supported parameters under the working name; false
    // when it could not be written (an earlier file then stays).
    bool createDefaultTemplateJsonFile(QStringList supportedParameters, Fixture_ConnectionType conType);

    // The working copy's path; empty when the folder cannot be made or a name is unsafe.
    QString workingCopyPath() const;
    // The final name's path; empty when the folder cannot be made, a name is unsafe or
    // the template name holds "_" (it would blur where the model ends). A file of that
    // name stored with ".JSON" (the edited one, or another) is replaced under its own name.
    QString destinationPath() const;

    // Template window: the working copy's reads and edits, the stored template's copy,
    // cancel, and the window's selected tabs.
    // One attribute of the working copy: a bool for "Apply", "Support", "Auto
    // Increment Enable" and "OverFlow Enable", the text otherwise; "N/A" when the
    // copy, the group, the parameter or the attribute is missing; invalid (undefined
    // in QML) when the attribute holds another JSON type than text (a number, an
    // object, an array, null), or a flag another type than true or false: the window
    // shows it cannot be read, and the file keeps it until that attribute is changed. The kept document is
    // read anew once the file's size or modification time changes or this program
    // writes a template file.
    Q_INVOKABLE QVariant getValueFromTemplateJson(const QString &groupName, const QString &parameterName,
                                                  const QString &attribute) const;
    // Changes one attribute of the working copy, replacing the file whole. True when
    // the copy now holds the change; false when it does not (the copy is missing or
    // unreadable, lacks the group or parameter, or the write failed), and then the
    // file is left byte for byte, so the window can show what it still holds.
    Q_INVOKABLE bool updateTemplateJsonFile(const QString &groupName, const QString &parameterName,
                                            const QString &attributeName, const QString &value);
    // Copies the stored template (manufacturer_model_workingName, the working name with
    // the file's own ".json" or ".JSON") to the working copy, replacing an earlier one;
    // false when the stored template is missing or unreadable (no template object: cut
    // short, not JSON, too large), and then nothing is copied.
    Q_INVOKABLE bool createLocalTemplateFile();
    // Cancel: the working copy goes.
    Q_INVOKABLE void abortCreateEditOperations();
    Q_INVOKABLE void selectTab(const QString &str);
    Q_INVOKABLE void removeTab(const QString &str);
    Q_INVOKABLE void removeAllTabSelection();
    QStringList selectedTabs() const { return m_selectedTabs; }

signals:
    void fixtureTemplatesListChanged();
    // Template window
    void selectedTabsChanged();

private:
    bool m_isCreateWindow = true;
    QString m_userTemplateName;
    QString m_fixtureTemplateName;
    QString m_fixtureModelName;
    QString m_fixtureManufacturerName;
    // Template window
    QStringList m_selectedTabs;
    // The working copy as last read or written; filled by the const reads.
    mutable TemplateDocumentCache m_workingCopy;
};
