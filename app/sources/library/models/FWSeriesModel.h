#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"

// The series list of the firmware page (QML type FWSeriesModel). Holds its own copy of
// the controller's series list, taken at construction and on every refresh. GUI
// thread only.
class FWSeriesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int seriesIndex READ seriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(QString seriesName READ seriesName WRITE setSeriesName NOTIFY seriesNameChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, SeriesNameRole };

    explicit FWSeriesModel(QObject *parent = nullptr);
    FWSeriesModel(FirmwareListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int seriesIndex() const { return m_seriesIndex; }
    QString seriesName() const;
    void setSeriesName(const QString &name);

    Q_INVOKABLE void setSeriesIndex(int index, bool isSearchActivate = false);
    Q_INVOKABLE void refreshSeriesView(bool isSearchActivate = false);
    // The selected series' name; empty when none is selected.
    Q_INVOKABLE QString deviceType() const;

signals:
    void seriesIndexChanged(int seriesIndex);
    void seriesNameChanged(QString seriesName);

private:
    FirmwareListSource m_source;
    QList<Series> m_seriesList;
    int m_seriesIndex = -1;
    QString m_seriesName;
};
