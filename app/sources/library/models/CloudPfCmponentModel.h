/*
 * Offers QML a selection of three levels, range, product and component, and the detail values that
 * go with the chosen component. The indexes live in the inherited list, while the detail fields
 * are kept here. A choice comes in through the invokable setters or the refresh calls, and the
 * private overrides receive the entry chosen at each level. The page then reads the results
 * through the properties and their change signals.
 */
#pragma once

#include <QString>
#include <QVariantList>

#include "library/models/PartsFinderListSources.h"
#include "utility/Enums.h"
#include "library/Range.h"
#include "library/models/PartsFinderComponentList.h"

// The components of the selected product on the parts-finder administration page (QML
// type CloudPFComponentModel), and the details of the selected component that fill the
// page's form. Most detail properties announce only real changes. GUI thread only.
class CloudPfCmponentModel : public PartsFinderComponentList
{
    Q_OBJECT
    Q_PROPERTY(int cloudRangeIndex READ cloudRangeIndex NOTIFY cloudRangeIndexChanged)
    Q_PROPERTY(int cloudProductIndex READ cloudProductIndex NOTIFY cloudProductIndexChanged)
    Q_PROPERTY(int cloudComponentIndex READ cloudComponentIndex WRITE setCloudComponentIndex NOTIFY cloudComponentIndexChanged)
    Q_PROPERTY(QString readMePath READ readMePath MEMBER m_readMePath NOTIFY readMePathChanged)
    Q_PROPERTY(QString lastModified READ lastModified MEMBER m_lastModified NOTIFY lastModifiedChanged)
    Q_PROPERTY(QString author READ author MEMBER m_author NOTIFY authorChanged)
    Q_PROPERTY(QString comment READ comment MEMBER m_comment NOTIFY commentChanged)
    Q_PROPERTY(QString payloadPath READ payloadPath MEMBER m_payloadPath NOTIFY payloadPathChanged)
    Q_PROPERTY(Enums::FileSource fileSource READ fileSource WRITE setFileSource NOTIFY fileSourceChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QVariantList devModelID READ devModelID MEMBER m_devModelID NOTIFY devModelIDChanged)
public:
    // The first entry of the administration page's fixed range list.
    static inline const QString DefaultRangeName = QStringLiteral("Spot");

    explicit CloudPfCmponentModel(QObject *parent = nullptr);
    CloudPfCmponentModel(PartsFinderListSource source, QObject *parent);

    // The three indexes are the inherited list's own under page names: the top level is the range,
    // the middle level the product and the row the component. No second copy exists here that
    // could fall out of step.
    int cloudRangeIndex() const { return m_topIndex; }
    int cloudProductIndex() const { return m_middleIndex; }
    int cloudComponentIndex() const { return m_index; }
    QString readMePath() const { return m_readMePath; }
    QString lastModified() const { return m_lastModified; }
    QString author() const { return m_author; }
    QString comment() const { return m_comment; }
    QString payloadPath() const { return m_payloadPath; }
    QString fileName() const { return m_fileName; }
    QVariantList devModelID() const { return m_devModelID; }

    void setFileName(const QString &value);

    Q_INVOKABLE void refreshCloudComponentView(bool isSearchActive = false);
    Q_INVOKABLE void updateFileSource(QString range, QString product, QString component, Enums::FileSource src);
    Q_INVOKABLE void refreshCloudComponentViewAfterPackageCreation(int newRangeIndex, int newProductIndex,
                                                                   int newComponentIndex);
    // The range and product properties have no WRITE, so QML cannot assign to them and has to call
    // these methods. The component index can be assigned as well as set by a call.
    Q_INVOKABLE void setCloudRangeIndex(int index);
    Q_INVOKABLE void setCloudProductIndex(int index, bool calledFromRefresh = false, bool isSearchActive = false);
    // The second argument has no effect.
    Q_INVOKABLE void setCloudComponentIndex(int index, bool isSearchActive = false);
    // No field of this class holds the source. The property's setter and change signal are not
    // declared here either; they are inherited, so renaming them in the base breaks the property.
    Q_INVOKABLE Enums::FileSource fileSource() const;
    Q_INVOKABLE void clearAllData();

signals:
    void cloudRangeIndexChanged();
    void cloudProductIndexChanged();
    void cloudComponentIndexChanged();
    void readMePathChanged();
    void lastModifiedChanged();
    void authorChanged();
    void commentChanged();
    void payloadPathChanged();
    // Carries the new value, unlike the other signals declared here, whose handlers have to read
    // the property.
    void fileNameChanged(QString fileName);
    void devModelIDChanged();

private:
    void topChosen(const Range *range) override;
    void middleChosen(const PfProductEntry *product) override;
    void rowChosen(const PfComponentEntry *component) override;
    // Empties the details read from a package folder.
    void clearDetails();

    // The properties that name a field with MEMBER and have no WRITE can still be assigned from
    // QML: the code moc generates compares, stores and emits the NOTIFY signal. The file name is
    // the exception and goes through setFileName.
    QString m_readMePath;
    QString m_lastModified;
    QString m_author;
    QString m_comment;
    QString m_payloadPath;
    QString m_fileName;
    QVariantList m_devModelID;
};
