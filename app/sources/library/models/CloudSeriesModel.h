#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"
#include "library/models/FWSeriesModel.h"

// The series list of the firmware administration page (QML type CloudSeriesModel).
// Keeps its own copy of the library tree and its own selection; the page keeps it in
// step with the fixture and version models. GUI thread only.
class CloudSeriesModel : public TreeTopListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(int cloudSeriesIndex READ cloudSeriesIndex WRITE setCloudSeriesIndex NOTIFY cloudSeriesIndexChanged)
    Q_PROPERTY(QString cloudSeriesName READ cloudSeriesName WRITE setCloudSeriesName NOTIFY cloudSeriesNameChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
public:
    // The firmware page's series rows.
    using enum FWSeriesModel::Roles;

    // The firmware library of the main controller.
    explicit CloudSeriesModel(QObject *parent = nullptr);
    CloudSeriesModel(FirmwareListSource source, QObject *parent);

    int cloudSeriesIndex() const { return m_index; }
    QString cloudSeriesName() const { return m_rows.isEmpty() ? QString() : m_name; }
    int count() const { return m_count; }

    // QML hands in -1 as a huge unsigned value; the stored index decides (rule A).
    Q_INVOKABLE void setCloudSeriesIndex(uint index, bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudSeriesView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudSeriesViewAfterPackageCreation(int newSeriesIndex);

public slots:
    void setCloudSeriesName(const QString &name);
    void setCount(int count);

signals:
    void cloudSeriesIndexChanged(int cloudSeriesIndex);
    void cloudSeriesNameChanged(QString cloudSeriesName);
    void countChanged(int count);

private:
    QString m_name;
    int m_count = 0;
};
