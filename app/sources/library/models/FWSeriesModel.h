#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"
#include "library/models/TreeTopListModel.h"

// The series list of the firmware page (QML type FWSeriesModel). Holds its own copy of
// the controller's series list, taken at construction and on every refresh. GUI
// thread only.
class FWSeriesModel : public TreeTopListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(int seriesIndex READ seriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(QString seriesName READ seriesName WRITE setSeriesName NOTIFY seriesNameChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, SeriesNameRole };

    explicit FWSeriesModel(QObject *parent = nullptr);
    FWSeriesModel(FirmwareListSource source, QObject *parent);

    int seriesIndex() const { return m_index; }
    QString seriesName() const { return m_rows.isEmpty() ? QString() : m_seriesName; }
    void setSeriesName(const QString &name);

    Q_INVOKABLE void setSeriesIndex(int index, bool isSearchActivate = false);
    Q_INVOKABLE void refreshSeriesView(bool isSearchActivate = false);
    // The selected series' name; empty when none is selected.
    Q_INVOKABLE QString deviceType() const;

    // The roles of a series row, shared with the administration page's series list.
    static QList<Column> columns();

signals:
    void seriesIndexChanged(int seriesIndex);
    void seriesNameChanged(QString seriesName);

private:
    QString m_seriesName;
};
