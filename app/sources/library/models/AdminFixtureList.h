#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/models/TreeMiddleListModel.h"

// What the fixture lists of the firmware and fixture-file administration pages share:
// the chosen series (rule A) and fixture (rule B), the selected fixture's name and the
// selection calls of both pages. GUI thread only.
class AdminFixtureList : public TreeMiddleListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(QString cloudFixtureName READ cloudFixtureName WRITE setCloudFixtureName NOTIFY cloudFixtureNameChanged)
public:
    int cloudFixtureIndex() const { return m_index; }
    QString cloudFixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    int seriesIndex() const { return m_topIndex; }

    Q_INVOKABLE void refreshCloudFixtureView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex);
    Q_INVOKABLE void setCloudSeriesIndex(uint index, bool CalledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudFixtureIndex(uint index, bool isSearchActivate = false);

public slots:
    void setCloudFixtureName(const QString &name);

signals:
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudFixtureNameChanged(QString cloudFixtureName);

protected:
    // Series rule A, fixture rule B; the derived constructor selects the first series.
    AdminFixtureList(FirmwareListSource source, RowSteps steps, RowMerge merge, QList<Column> columns,
                     QObject *parent);
    // Publishes the details of the selected fixture.
    virtual void fixtureChosen(const SeriesFixture &fixture);

private:
    void topRequested(int requested, bool calledFromRefresh, bool isSearchActivate) override
    {
        setCloudSeriesIndex(uint(requested), calledFromRefresh, isSearchActivate);
    }
    void rowRequested(int requested, bool keep) override { setCloudFixtureIndex(uint(requested), keep); }

    QString m_fixtureName;
};
