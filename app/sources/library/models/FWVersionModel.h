/*
 * Declares the selection state and package values that the firmware page binds to. The three
 * indexes live in the base list, and the fields here hold what was copied from the selected
 * fixture and version. Values reach those fields in two ways: through a setter in this class, or
 * through the MEMBER write that moc generates, which announces only a changed value. The private
 * overrides receive the chosen record, or null when there is none, and fill the fields from it.
 */
#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "utility/Enums.h"
#include "library/Series.h"
#include "library/models/SeriesVersionList.h"

// The version list of the selected fixture on the firmware page (QML type
// FWVersionModel), with everything the page needs about the selected package. Holds
// its own copy of the controller's series list, taken at construction and on every
// refresh or updateList. GUI thread only.
class FWVersionModel : public SeriesVersionList
{
    Q_OBJECT
    Q_PROPERTY(int seriesIndex READ seriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(int fixtureIndex READ fixtureIndex NOTIFY fixtureIndexChanged)
    Q_PROPERTY(int versionIndex READ versionIndex NOTIFY versionIndexChanged)
    Q_PROPERTY(QString versionName READ versionName WRITE setVersionName NOTIFY versionNameChanged)
    Q_PROPERTY(int bootMode READ bootMode MEMBER m_bootMode NOTIFY bootModeChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer MEMBER m_manufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QString devModel READ devModel MEMBER m_devModel NOTIFY devModelChanged)
    Q_PROPERTY(int bankFile READ bankFile WRITE setBankFile NOTIFY bankFileChanged)
    Q_PROPERTY(int k7FWFileFromModel READ k7FWFileFromModel WRITE setk7FWFileFromModel NOTIFY k7FWFileFromModelChanged)
    Q_PROPERTY(int k7FWFile READ k7FWFile WRITE setk7FWFile NOTIFY k7FWFileChanged)
    Q_PROPERTY(bool canUpdateViaDmx READ canUpdateViaDmx MEMBER m_canUpdateViaDmx NOTIFY canUpdateViaDmxChanged)
    Q_PROPERTY(bool canUpdateViaNetwork READ canUpdateViaNetwork MEMBER m_canUpdateViaNetwork NOTIFY canUpdateViaNetworkChanged)
public:
    // Numbering continues after the base list's last role, so these values cannot collide with the
    // selection, favourite and name roles.
    enum Roles { FilePathRole = VersionNameRole + 1, FileSrcRole, HasBankFileRole, HasK7FWFileRole };

    explicit FWVersionModel(QObject *parent = nullptr);
    FWVersionModel(FirmwareListSource source, QObject *parent);

    int seriesIndex() const { return m_topIndex; }
    int fixtureIndex() const { return m_middleIndex; }
    int versionIndex() const { return m_index; }
    QString versionName() const;
    void setVersionName(const QString &value);
    int bootMode() const { return m_bootMode; }
    QString manufacturer() const { return m_manufacturer; }
    QString devModel() const { return m_devModel; }
    int bankFile() const { return m_bankFile; }
    void setBankFile(int value);
    int k7FWFileFromModel() const { return m_k7FWFileFromModel; }
    void setk7FWFileFromModel(int value);
    int k7FWFile() const { return m_k7FWFile; }
    // Unlike the other two int setters, this one reduces its value to 0 or 1 and announces on
    // every call.
    void setk7FWFile(int value);
    bool canUpdateViaDmx() const { return m_canUpdateViaDmx; }
    bool canUpdateViaNetwork() const { return m_canUpdateViaNetwork; }

    Q_INVOKABLE void setSeriesIndex(int index);
    Q_INVOKABLE void setFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate = false);
    Q_INVOKABLE void setVersionIndex(int index, bool isSearchActivate = false);
    Q_INVOKABLE void refreshVersionView(bool isSearchActivate = false);
    Q_INVOKABLE void updateList();
    Q_INVOKABLE void updateFileSource(const QString &series, const QString &fixture, const QString &version,
                                      Enums::FileSource src);
    // k7FWFile from the package descriptor unpacked beside the package; nothing for a
    // package that is not on this machine.
    Q_INVOKABLE void checkAndSetK7FWFileFlagIfExist(const QString &filePath, Enums::FileSource fileSource);
    Q_INVOKABLE QString fwFilePath() const;

signals:
    void seriesIndexChanged(int seriesIndex);
    void fixtureIndexChanged(int fixtureIndex);
    void versionIndexChanged(int versionIndex);
    void versionNameChanged(QString versionName);
    void bootModeChanged(int bootMode);
    void manufacturerChanged(QString manufacturer);
    void devModelChanged(QString devModel);
    void bankFileChanged(int bankFile);
    void k7FWFileFromModelChanged();
    // Carries a bool although the property reads as an int, so a handler gets true or false where
    // a binding gets 1 or 0.
    void k7FWFileChanged(bool k7FWFile);
    void canUpdateViaDmxChanged();
    void canUpdateViaNetworkChanged();

private:
    void topChosen(const Series *series) override;
    // The record is only read during the call; its name, boot mode and manufacturer are copied,
    // and the pointer is not kept.
    void middleChosen(const SeriesFixture *fixture) override;
    // Null is a valid argument and resets the version values to those of a default record, whereas
    // null in the two overrides above leaves the stored values alone.
    void rowChosen(const FixtureVersion *version) override;

    // 0 or 1, taken from the selected fixture, so choosing another version of the same fixture
    // does not alter it.
    int m_bootMode = 0;
    QString m_manufacturer;
    // The device model IDs text of the selected version, not of its fixture.
    QString m_devModel;
    int m_bankFile = 0;
    // The flag as the selected version's record gives it, set again with each version choice.
    int m_k7FWFileFromModel = 0;
    // The flag as the package descriptor gives it. A version choice does not touch it, so it can
    // differ from m_k7FWFileFromModel until the descriptor is checked for the new package.
    int m_k7FWFile = 0;
    bool m_canUpdateViaDmx = false;
    bool m_canUpdateViaNetwork = false;
};
