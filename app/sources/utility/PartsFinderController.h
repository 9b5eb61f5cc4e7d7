#pragma once

#include <QObject>
#include <QString>

// The parts-finder page's controller (context property "PF_Controller"): counts the
// packages of the parts-finder library and imports packages the user picks.
class PartsFinderController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pfFilesCount READ pfFilesCount NOTIFY pfFilesCountChanged)
public:
    static PartsFinderController *getInstance();

    int pfFilesCount() const { return m_pfFilesCount; }

    // filePath is the file dialog's URL text of a ".TovrekPartsFinder" package.
    Q_INVOKABLE void importFile(QString filePath);
    Q_INVOKABLE void clearLastImportFilePath();
    Q_INVOKABLE QString getLastImportFilePath() const;

signals:
    void pfFilesCountChanged();
    void importFileAlreadyExist(QString newFilename);
    void importFailed();

private:
    PartsFinderController();

    int m_pfFilesCount = 0;
    QString m_lastImportFilePath;
};
