/*
 * Adds the firmware form's details to the inherited version list. The inherited selection calls
 * the private overrides, which write the fields through the public setters, and each setter sends
 * its signal when the value changes. QML can write the same properties, so an edit in the form and
 * a new selection share the same fields, and the later one wins. Version name, file path, file
 * name and read-me path are not stored here but set through inherited setters.
 */
#pragma once

#include <QString>
#include <QVariantList>

#include "library/models/FirmwareListSources.h"
#include "utility/Enums.h"
#include "library/Series.h"
#include "library/models/AdminVersionList.h"

// The versions of the selected fixture on the firmware administration page (QML type
// CloudVersionModel) and the details of the selected version, which fill the page's
// form: names, author, comment, device model IDs and, for a package stored on this
// machine, the file lists of its descriptor. GUI thread only.
class CloudVersionModel : public AdminVersionList
{
    Q_OBJECT
    Q_PROPERTY(QString authorName READ authorName WRITE setAuthorName NOTIFY authorNameChanged)
    Q_PROPERTY(QString userComment READ userComment WRITE setUserComment NOTIFY userCommentChanged)
    Q_PROPERTY(QString fwPath READ fwPath WRITE setFwPath NOTIFY fwPathChanged)
    Q_PROPERTY(QString pfwPath READ pfwPath WRITE setpfwPath NOTIFY pfwPathChanged)
    Q_PROPERTY(QString bankPath READ bankPath WRITE setBankPath NOTIFY bankPathChanged)
    Q_PROPERTY(QString lastModified READ lastModified WRITE setLastModified NOTIFY lastModifiedChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QVariantList devModel READ devModel WRITE setDevModel NOTIFY devModelChanged)
    Q_PROPERTY(bool canUpdateViaDmx READ canUpdateViaDmx WRITE setCanUpdateViaDmx NOTIFY canUpdateViaDmxChanged)
    Q_PROPERTY(bool canUpdateViaNetwork READ canUpdateViaNetwork WRITE setCanUpdateViaNetwork NOTIFY canUpdateViaNetworkChanged)
public:
    // Numbering continues after the last inherited role, so these values move if roles are added
    // to the base. The constructor ties each of them to a column, and FileSrcRole is also handed
    // to the base separately.
    enum Roles { FilePathRole = VersionNameRole + 1, AuthorInfoRole, CommentInfoRole, FileSrcRole };

    explicit CloudVersionModel(QObject *parent = nullptr);
    // Takes the list source from the caller; the constructor above delegates to this one with the
    // main controller's source.
    CloudVersionModel(FirmwareListSource source, QObject *parent);

    QString authorName() const { return m_authorName; }
    QString userComment() const { return m_userComment; }
    QString fwPath() const { return m_fwPath; }
    QString pfwPath() const { return m_pfwPath; }
    QString bankPath() const { return m_bankPath; }
    QString lastModified() const { return m_lastModified; }
    QString manufacturer() const { return m_manufacturer; }
    QVariantList devModel() const { return m_devModel; }
    bool canUpdateViaDmx() const { return m_viaDmx; }
    bool canUpdateViaNetwork() const { return m_viaNetwork; }

    // Reloads the tree and does nothing else here: no index is set and no detail is written by
    // this method itself.
    Q_INVOKABLE void updateList();
    Q_INVOKABLE void updateFileSource(QString series, QString fixture, QString version, Enums::FileSource src);

    // The device model IDs text of an entry as the form's list: split at ",", "0x"
    // dropped, trimmed; an empty list for an empty text.
    static QVariantList splitDeviceModelIds(const QString &ids);

public slots:
    // These slots are also the WRITE side of the properties, so assignments from QML and updates
    // from a selection take the same route. None of them writes to the library tree.
    void setAuthorName(const QString &value);
    void setUserComment(const QString &value);
    void setFwPath(const QString &value);
    void setpfwPath(const QString &value);
    void setBankPath(const QString &value);
    void setLastModified(const QString &value);
    void setManufacturer(const QString &value);
    void setDevModel(const QVariantList &value);
    void setCanUpdateViaDmx(bool value);
    void setCanUpdateViaNetwork(bool value);
    // Has no property in this class, and its change signal is inherited. middleChosen passes 1 for
    // a fixture with the boot mode flag and 0 for one without.
    void setBootMode(int bootMode);

signals:
    void authorNameChanged(QString authorName);
    void userCommentChanged(QString userComment);
    void fwPathChanged(QString fwPath);
    void pfwPathChanged(QString pfwPath);
    void bankPathChanged(QString bankPath);
    void lastModifiedChanged(QString lastModified);
    // This signal and the three after it carry no value, so handlers have to read the property.
    void manufacturerChanged();
    void devModelChanged();
    void canUpdateViaDmxChanged();
    void canUpdateViaNetworkChanged();

private:
    // Both overrides accept null, meaning nothing is chosen at that level. A null fixture leaves
    // the details alone, while a null version clears them.
    void middleChosen(const SeriesFixture *fixture) override;
    void rowChosen(const FixtureVersion *version) override;
    // All five parameters are strings, so a mix-up in the order still compiles. Bank comes before
    // firmware here.
    void setFileLists(const QString &k7, const QString &bank, const QString &firmware, const QString &support,
                      const QString &lastModified);
    // Leaves manufacturer and boot mode untouched, as these are first set from the fixture and not
    // from the version.
    void clearDetails();

    QString m_authorName;
    QString m_userComment;
    QString m_fwPath;
    QString m_pfwPath;
    QString m_bankPath;
    QString m_lastModified;
    // Written from the fixture and again after each version choice, from the package key.
    QString m_manufacturer;
    int m_bootMode = 0;
    QVariantList m_devModel;
    bool m_viaDmx = false;
    bool m_viaNetwork = false;
};
