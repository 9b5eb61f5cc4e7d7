/*
 * Declares the state behind the firmware form and the ways to change it. The index methods start a
 * selection; the private overrides receive the resulting entries and write the fields through the
 * public slots, whose signals make bindings reread the properties. The three indexes and the row
 * list live in the base class, while names and details are kept here as copies of the selected
 * entries. Calling a slot from outside changes such a copy and not the tree.
 */
#pragma once

#include <QString>
#include <QVariantList>

#include "FirmwareListSources.h"
#include "TreeLeafListModel.h"

// The versions of the selected fixture on the firmware administration page (QML type
// CloudVersionModel) and the details of the selected version, which fill the page's
// form: names, author, comment, device model IDs and, for a package stored on this
// machine, the file lists of its descriptor. GUI thread only.
class CloudVersionModel : public TreeLeafListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString seriesName READ seriesName WRITE setSeriesName NOTIFY seriesNameChanged)
    Q_PROPERTY(QString fixtureName READ fixtureName WRITE setFixtureName NOTIFY fixtureNameChanged)
    Q_PROPERTY(QString authorName READ authorName WRITE setAuthorName NOTIFY authorNameChanged)
    Q_PROPERTY(QString userComment READ userComment WRITE setUserComment NOTIFY userCommentChanged)
    Q_PROPERTY(QString fwPath READ fwPath WRITE setFwPath NOTIFY fwPathChanged)
    Q_PROPERTY(QString readmePath READ readmePath WRITE setReadMePath NOTIFY readmePathChanged)
    Q_PROPERTY(QString pfwPath READ pfwPath WRITE setpfwPath NOTIFY pfwPathChanged)
    Q_PROPERTY(QString bankPath READ bankPath WRITE setBankPath NOTIFY bankPathChanged)
    Q_PROPERTY(QString lastModified READ lastModified WRITE setLastModified NOTIFY lastModifiedChanged)
    Q_PROPERTY(QString cloudVersionName READ cloudVersionName WRITE setCloudVersionName NOTIFY cloudVersionNameChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(Enums::FileSource fileSource READ fileSource WRITE setFileSource NOTIFY fileSourceChanged)
    Q_PROPERTY(int cloudSeriesIndex READ cloudSeriesIndex NOTIFY cloudSeriesIndexChanged)
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(int cloudVersionIndex READ cloudVersionIndex WRITE setCloudVersionIndexProperty NOTIFY cloudVersionIndexChanged)
    Q_PROPERTY(QVariantList devModel READ devModel WRITE setDevModel NOTIFY devModelChanged)
    Q_PROPERTY(bool canUpdateViaDmx READ canUpdateViaDmx WRITE setCanUpdateViaDmx NOTIFY canUpdateViaDmxChanged)
    Q_PROPERTY(bool canUpdateViaNetwork READ canUpdateViaNetwork WRITE setCanUpdateViaNetwork NOTIFY canUpdateViaNetworkChanged)
public:
    // Qt::UserRole is 256, so IsSelectedRole is 257 and FileSrcRole 263. The values follow from
    // the order, so a role inserted in the middle shifts the later ones.
    enum Roles {
        IsSelectedRole = Qt::UserRole + 1,
        IsFavoriteRole,
        VersionNameRole,
        FilePathRole,
        AuthorInfoRole,
        CommentInfoRole,
        FileSrcRole
    };

    explicit CloudVersionModel(QObject *parent = nullptr);
    // The other constructor delegates to this one. The source is moved into the base class, and
    // start() has run by the time the constructor returns.
    CloudVersionModel(FirmwareListSource source, QObject *parent);

    QString fileName() const { return m_fileName; }
    QString filePath() const { return m_filePath; }
    QString seriesName() const { return m_seriesName; }
    QString fixtureName() const { return m_fixtureName; }
    QString authorName() const { return m_authorName; }
    QString userComment() const { return m_userComment; }
    QString fwPath() const { return m_fwPath; }
    QString readmePath() const { return m_readmePath; }
    QString pfwPath() const { return m_pfwPath; }
    QString bankPath() const { return m_bankPath; }
    QString lastModified() const { return m_lastModified; }
    // Hides the stored name while the list has no rows; m_versionName itself may still hold an
    // earlier text.
    QString cloudVersionName() const { return m_rows.isEmpty() ? QString() : m_versionName; }
    QString manufacturer() const { return m_manufacturer; }
    int cloudSeriesIndex() const { return m_topIndex; }
    int cloudFixtureIndex() const { return m_middleIndex; }
    int cloudVersionIndex() const { return m_index; }
    // A property write has no search flag to pass, so it goes in as false.
    void setCloudVersionIndexProperty(int index) { setCloudVersionIndex(index, false); }
    QVariantList devModel() const { return m_devModel; }
    bool canUpdateViaDmx() const { return m_viaDmx; }
    bool canUpdateViaNetwork() const { return m_viaNetwork; }

    // The selected row's file source; NONE when no row is selected.
    Q_INVOKABLE Enums::FileSource fileSource() const;
    Q_INVOKABLE void updateList();
    Q_INVOKABLE void refreshCloudVersionView(bool isSearchActivate = false);
    // Changes the source of one version's row and announces it when updateRowSource() returns
    // true. The names must equal seriesName and fixtureName exactly, including case.
    Q_INVOKABLE void updateFileSource(QString series, QString fixture, QString version, Enums::FileSource src);
    Q_INVOKABLE void refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                 int newVersionIndex);
    // The index is a request: the base class may settle on another one, so read cloudSeriesIndex
    // after the call. The same holds for the fixture and version methods below.
    Q_INVOKABLE void setCloudSeriesIndex(int index);
    Q_INVOKABLE void setCloudFixtureIndex(int index, bool calledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudVersionIndex(int index, bool isSearchActivate = false);

    // The device model IDs text of an entry as the form's list: split at ",", "0x"
    // dropped, trimmed; an empty list for an empty text.
    static QVariantList splitDeviceModelIds(const QString &ids);

public slots:
    // The setters in this section emit even if the value is unchanged, so a handler must not write
    // the same property back unconditionally, or the two would call each other without end.
    void setFileName(const QString &value);
    void setFilePath(const QString &value);
    void setSeriesName(const QString &value);
    void setFixtureName(const QString &value);
    void setAuthorName(const QString &value);
    void setUserComment(const QString &value);
    void setFwPath(const QString &value);
    void setReadMePath(const QString &value);
    void setpfwPath(const QString &value);
    void setBankPath(const QString &value);
    void setLastModified(const QString &value);
    void setCloudVersionName(const QString &value);
    void setManufacturer(const QString &value);
    void setFileSource(Enums::FileSource value);
    void setDevModel(const QVariantList &value);
    void setCanUpdateViaDmx(bool value);
    void setCanUpdateViaNetwork(bool value);
    // Has no property of its own; the mode reaches listeners through bootModeChanged().
    void setBootMode(int bootMode);

signals:
    void fileNameChanged(QString fileName);
    void filePathChanged(QString filePath);
    void seriesNameChanged(QString seriesName);
    void fixtureNameChanged(QString fixtureName);
    void authorNameChanged(QString authorName);
    void userCommentChanged(QString userComment);
    void fwPathChanged(QString fwPath);
    void readmePathChanged(QString readmePath);
    void pfwPathChanged(QString pfwPath);
    void bankPathChanged(QString bankPath);
    void lastModifiedChanged(QString lastModified);
    void cloudVersionNameChanged(QString cloudVersionName);
    // Carries no value, so handlers read manufacturer(); the signals for devModel and the two
    // update flags work the same way.
    void manufacturerChanged();
    // Fires twice when the chosen row's source is neither LOCAL nor DOWNLOADED: NONE from
    // clearDetails(), then the row's own source.
    void fileSourceChanged(Enums::FileSource fileSource);
    void cloudSeriesIndexChanged(int cloudSeriesIndex);
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudVersionIndexChanged(int cloudVersionIndex);
    void devModelChanged();
    void canUpdateViaDmxChanged();
    void canUpdateViaNetworkChanged();
    void bootModeChanged(int bootMode);

private:
    // The three overrides accept null for a level with nothing selected and announce the index in
    // either case.
    void topChosen(const Series *series) override;
    void middleChosen(const SeriesFixture *fixture) override;
    void rowChosen(const FixtureVersion *version) override;
    void setFileLists(const QString &k7, const QString &bank, const QString &firmware, const QString &support,
                      const QString &lastModified);
    void clearDetails();

    // Together with m_fixtureName this decides which updateFileSource() calls apply to the rows
    // shown.
    QString m_seriesName;
    QString m_fixtureName;
    QString m_versionName;
    QString m_authorName;
    QString m_userComment;
    QString m_fileName;
    // rowChosen() takes the text after the last slash of this path to look up the manufacturer, so
    // the path has to be set first.
    QString m_filePath;
    QString m_fwPath;
    QString m_readmePath;
    QString m_pfwPath;
    QString m_bankPath;
    QString m_lastModified;
    // Written by middleChosen() from the fixture and by rowChosen() from the file name; the last
    // call wins.
    QString m_manufacturer;
    int m_bootMode = 0;
    // As filled by rowChosen(), the entries are texts with "0x" removed, not numbers.
    QVariantList m_devModel;
    bool m_viaDmx = false;
    bool m_viaNetwork = false;
};
