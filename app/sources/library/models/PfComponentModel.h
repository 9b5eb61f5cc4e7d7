#pragma once

#include <QString>

#include "library/models/PartsFinderListSources.h"
#include "utility/Enums.h"
#include "library/Range.h"
#include "library/models/PartsFinderComponentList.h"

// The components of the selected product on the parts-finder page (QML type
// "PFComponentModel"), with the selected package's details as properties. Holds its
// own copy of the controller's range list, taken at construction and on every
// refresh. GUI thread only.
class PfComponentModel : public PartsFinderComponentList
{
    Q_OBJECT
    Q_PROPERTY(int rangeIndex READ rangeIndex NOTIFY rangeIndexChanged)
    Q_PROPERTY(int productIndex READ productIndex NOTIFY productIndexChanged)
    Q_PROPERTY(int componentIndex READ componentIndex WRITE setComponentIndex NOTIFY componentIndexChanged)
    Q_PROPERTY(Enums::FileSource fileSource READ fileSource WRITE setFileSource NOTIFY fileSourceChanged)
    Q_PROPERTY(QString devModelID READ devModelID MEMBER m_devModelID NOTIFY devModelIDChanged)
    Q_PROPERTY(QString fileName READ fileName MEMBER m_fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString payloadType READ payloadType MEMBER m_payloadType NOTIFY payloadTypeChanged)
public:
    // What the texts show while the selected range has no product.
    static inline const QString PlaceholderText = QStringLiteral("No Range");

    explicit PfComponentModel(QObject *parent = nullptr);
    PfComponentModel(PartsFinderListSource source, QObject *parent);

    int rangeIndex() const { return m_topIndex; }
    int productIndex() const { return m_middleIndex; }
    int componentIndex() const { return m_index; }
    Enums::FileSource fileSource() const { return m_notifiedSource; }
    QString devModelID() const { return m_devModelID; }
    QString fileName() const { return m_fileName; }
    QString payloadType() const { return m_payloadType; }

    Q_INVOKABLE void refreshComponentView(bool isSearchActivate = false);
    Q_INVOKABLE void updateFileSource(QString range, QString product, QString component, Enums::FileSource src);
    Q_INVOKABLE void setRangeIndex(int index, bool isSearchActive = false);
    Q_INVOKABLE void setProductIndex(int index, bool calledFromRefresh, bool isSearchActive = false);
    Q_INVOKABLE void setComponentIndex(int index, bool isSearchActive = false);
    Q_INVOKABLE void clearAllData();

signals:
    void rangeIndexChanged();
    void productIndexChanged();
    void componentIndexChanged();
    void devModelIDChanged();
    void fileNameChanged();
    void payloadTypeChanged();

private:
    void topChosen(const Range *range) override;
    void middleChosen(const PfProductEntry *product) override;
    void rowChosen(const PfComponentEntry *component) override;

    QString m_devModelID;
    QString m_fileName;
    QString m_payloadType;
};
