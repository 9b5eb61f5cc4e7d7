#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"
#include "library/models/TreeMiddleListModel.h"

// The fixture list of the selected series on the firmware page (QML type
// FWFixtureModel). Holds its own copy of the controller's series list, taken at
// construction and on every refresh. GUI thread only.
class FWFixtureModel : public TreeMiddleListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(int fixtureIndex READ fixtureIndex NOTIFY fixtureIndexChanged)
    Q_PROPERTY(QString fixtureName READ fixtureName WRITE setFixtureName NOTIFY fixtureNameChanged)
    Q_PROPERTY(int bootMode READ bootMode WRITE setBootMode NOTIFY bootModeChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole, ManufacturerRole, BootModeRole };

    // Announces itself to the main controller, which writes the selected package's
    // manufacturer and boot mode into the last model created.
    explicit FWFixtureModel(QObject *parent = nullptr);
    // A model over its own list source, not announced to the controller.
    FWFixtureModel(FirmwareListSource source, QObject *parent);

    int seriesIndex() const { return m_topIndex; }
    int fixtureIndex() const { return m_index; }
    QString fixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    void setFixtureName(const QString &name);
    int bootMode() const { return m_bootMode; }
    void setBootMode(int bootMode);
    QString manufacturer() const { return m_manufacturer; }
    void setManufacturer(const QString &manufacturer);

    Q_INVOKABLE void setSeriesIndex(int index, bool calledFromRefresh, bool isSearchActivate = false);
    Q_INVOKABLE void setFixtureIndex(int index, bool isSearchActivate = false);
    Q_INVOKABLE void refreshFixtureView(bool isSearchActivate = false);

signals:
    void fixtureModelObjectCreated(FWFixtureModel *model);
    void fixtureIndexChanged(int fixtureIndex);
    void fixtureNameChanged(QString fixtureName);
    void bootModeChanged(int bootMode);
    void manufacturerChanged(QString manufacturer);

private:
    void topRequested(int requested, bool calledFromRefresh, bool isSearchActivate) override
    {
        setSeriesIndex(requested, calledFromRefresh, isSearchActivate);
    }
    void rowRequested(int requested, bool keep) override { setFixtureIndex(requested, keep); }
    void topSettled() override;

    QString m_fixtureName;
    int m_bootMode = 0;
    QString m_manufacturer;
};
