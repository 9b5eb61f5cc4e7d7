#pragma once

#include <QString>

#include "library/models/PartsFinderListSources.h"
#include "library/models/TreeLeafListModel.h"
#include "utility/Enums.h"

// What the component lists of the parts-finder page and of its administration page
// share: the component rows and roles, and the names of the selected range, product
// and component, the selected package's path and its announced file source, each
// announced only when it changes. GUI thread only.
class PartsFinderComponentList : public TreeLeafListModel<Range>
{
    Q_OBJECT
    Q_PROPERTY(QString rangeName READ rangeName MEMBER m_rangeName NOTIFY rangeNameChanged)
    Q_PROPERTY(QString productName READ productName MEMBER m_productName NOTIFY productNameChanged)
    Q_PROPERTY(QString componentName READ componentName MEMBER m_componentName NOTIFY componentNameChanged)
    Q_PROPERTY(QString filePath READ filePath MEMBER m_filePath NOTIFY filePathChanged)
public:
    enum Roles { ComponentNameRole = Qt::UserRole + 1, FileSrcRole };

    QString rangeName() const { return m_rangeName; }
    QString productName() const { return m_productName; }
    QString componentName() const { return m_componentName; }
    QString filePath() const { return m_filePath; }

    // Stores the file source to announce; each list reads its fileSource property its own way.
    void setFileSource(Enums::FileSource value);

    Q_INVOKABLE void updateList() { reloadTree(); }

signals:
    void rangeNameChanged();
    void productNameChanged();
    void componentNameChanged();
    void filePathChanged();
    void fileSourceChanged();

protected:
    // Every level corrected by the parts-finder rule (IndexClamp::Rule::C); the derived
    // constructor selects the first row (start()).
    PartsFinderComponentList(PartsFinderListSource source, QObject *parent);

    // Sets the selected range's and product's names again; the selected product, or
    // null.
    const PfProductEntry *republishNames();
    // Gives the named component of the selected product its new file source; true when
    // it is the selected component, which the list then announces.
    bool updateSelectedSource(const QString &range, const QString &product, const QString &component,
                              Enums::FileSource src)
    {
        return range == m_rangeName && product == m_productName && updateRowSource(component, src);
    }

    QString m_rangeName;
    QString m_productName;
    QString m_componentName;
    QString m_filePath;
    Enums::FileSource m_notifiedSource = Enums::NONE;  // the file source last announced
};
