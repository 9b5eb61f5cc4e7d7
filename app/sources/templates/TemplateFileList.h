#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "utility/MarkedFileList.h"

// The user's settings templates as the "USER TEMPLATES" list shows them: one entry per
// stored template file (manufacturer_model_name.json) of the documents data folder,
// factory defaults left out, with its display name "model - name", a selected flag and
// an active flag (offered for the checked fixtures' model).
//
// Marks, copies and deletion are those of every marked file list (MarkedFileList).
// Used on the GUI thread only.
class TemplateFileList
{
public:
    struct Entry
    {
        QString fileName;
        QString manufacturer;
        QString model;
        QString templateName;
        bool selected = false;
        bool active = true;
        QString displayName() const { return model + QStringLiteral(" - ") + templateName; }
    };

    // A manufacturer and model as fixtures report them (either may hold "_").
    struct Model
    {
        QString manufacturer;
        QString model;
    };

    // The parts of a listable file name "manufacturer_model_name.json" (".json" in any
    // letter case): the name is the text after the last "_" (the window refuses "_" in
    // names); the text before it is manufacturer and model split at its one "_", or,
    // holding more, exactly the "manufacturer_model" of one of `knownModels`. False
    // for factory defaults and for names read neither way.
    static bool parseFileName(const QString &fileName, Entry *entry, const QList<Model> &knownModels = {});

    // Lists the folder again: new files are appended (in the folder's order), every
    // entry whose file is gone is dropped. A file of a model holding "_" is listed once
    // `knownModels` holds that model. Returns whether the entries changed.
    bool relist(const QString &folder, const QList<Model> &knownModels = {});

    int size() const { return m_files.size(); }
    const Entry &at(int row) const { return m_files.at(row); }
    QStringList displayNames() const;
    QList<bool> selectedFlags() const;
    QList<bool> activeFlags() const;

    // A click on `row` with the keys held; whether `row` is selected afterwards.
    bool select(bool isCtrl, bool isShift, int row) { return m_files.select(isCtrl, isShift, row); }
    void deselectAll() { m_files.deselectAll(); }
    int selectionCount() const { return m_files.selectionCount(); }
    // The display name of the one selected template; empty unless exactly one is.
    QString selectedName() const;
    // The file name of the one selected template; empty unless exactly one is.
    QString selectedFileName() const;
    int lastClicked() const { return m_files.lastClicked(); }

    // Active: every entry (manufacturer and model empty) or those of one model, the
    // manufacturer and model compared exactly.
    void setActiveFor(const QString &manufacturer, const QString &model);

    // 0 failure (the file stays), 1 deleted (a file already gone counts: it is gone
    // as asked, and leaves the list), 2 not selected.
    int remove(const QString &folder, int row);
    // Deletes every selected template's file in one pass over the list: those deleted
    // (or already gone) leave it, the others stay listed and selected. Returns the
    // display names of the templates whose files stay.
    QStringList removeSelected(const QString &folder);
    // Copies the selected templates into `targetFolder`; 0 failure (or none selected),
    // 1 all copied, 2 some targets existed and were left alone (overwrite false).
    int exportSelected(const QString &folder, const QString &targetFolder, bool overwrite)
    {
        return m_files.exportSelected(folder, targetFolder, overwrite, FolderFileCopy::ExportTrace::TargetChecks);
    }
    // Of the last export: the file names left alone because a file of their name was
    // in the folder, and "<file name>: <why>" for each file not exported.
    QStringList skippedExports() const { return m_files.skippedExports(); }
    QStringList failedExports() const { return m_files.failedExports(); }
    // Copies the files into the folder; 0 any failure, 1 all copied, 2 some targets
    // existed and were left alone (kept in skippedImports()). No paths: 2. A file whose
    // name the list can never show (see mayBeListed), or that holds no readable
    // template (see holdsTemplate), is not copied and counts as a failure: reporting it
    // imported would promise a template the user never sees or can never use.
    int importFiles(const QString &folder, const QStringList &paths, bool overwrite);
    // Whether the file at `path` (a path or file URL) holds a readable template: a JSON
    // object within the size and value caps of a template. True for a path that is
    // no existing file (the copy reports it).
    static bool holdsTemplate(const QString &path);
    // Whether a file of this name is listed once a fixture of its model is known:
    // "manufacturer_model_name.json" with every part non-empty, not a factory default.
    static bool mayBeListed(const QString &fileName);
    QStringList skippedImports() const { return m_files.skippedImports(); }
    // "<file name>: <why>" for each file the last import did not take in.
    // A failed import names here too the files it left alone because a template of
    // their name was there (no question is asked about those after a failure).
    QStringList failedImports() const { return m_refusedImports + m_files.failedImports() + m_keptImports; }

    // The display names a model's checked fixtures are offered: "Factory Default"
    // first (outside edit mode, when the fixtures support it), then the model's
    // templates; the file's manufacturer and model parts (read as parseFileName does)
    // must match exactly.
    static QStringList namesOfModel(const QString &folder, const QString &manufacturer, const QString &model,
                                    bool isEditMode, bool factoryDefaultSupported);

private:
    MarkedFileList<Entry> m_files;
    QStringList m_refusedImports;  // of the last import: names the list could never show
    QStringList m_keptImports;     // of the last, failed, import: files left alone as already there
};
