#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlContext;
class QQuickView;

// The pages' utility object (context property "utils"): the instruction pages and
// release notes shipped beside the program, URLs, the splash progress and the
// first-start cloud-sync dialog. GUI thread only.
class Utils : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int splashPercentage READ splashPercentage NOTIFY splashPercentageChanged)
    Q_PROPERTY(QString instructionText READ instructionText NOTIFY instructionTextChanged)
public:
    // The credential of each level that applies while its setting is absent, and the
    // fewest iterations a credential may declare. The program always uses the built-in
    // ones; a test of the matching rules may pass credentials of its own with fewer
    // iterations, since each check of a built-in hash takes a noticeable time.
    struct AdminCredentialRules
    {
        QString defaultLow;
        QString defaultHigh;
        int minIterations;
        static AdminCredentialRules builtIn();
    };

    explicit Utils(QObject *parent = nullptr);
    // With the main engine's root context, whose service objects the first-start
    // dialog borrows.
    explicit Utils(QQmlContext *rootContext);
    explicit Utils(const AdminCredentialRules &adminRules, QObject *parent = nullptr);
    ~Utils() override;

    int splashPercentage() const { return m_splashPercentage; }
    QStringList instructionPages() const { return m_instructionPages; }
    // The first-start dialog while it is shown, else null.
    QQuickView *initialCloudSyncDialog() const { return m_initialCloudSyncDialog; }

    // The first-start dialog's size on a screen of the given logical DPI.
    static QSize initialCloudSyncDialogSize(qreal logicalDpiX, qreal logicalDpiY);

    Q_INVOKABLE QUrl fromUserInput(const QString &text) const;
    // Opens https URLs (and "about:blank" for an empty text) with the desktop's
    // handler. Addresses reach this from outside the program (the cloud
    // manifest's download address), so any other scheme is refused and logged.
    // False when the address was refused or the desktop opened nothing: the page
    // then shows the address, so that a link never does nothing.
    Q_INVOKABLE bool openUrl(const QString &text);
    Q_INVOKABLE QString releaseNotesDisplay() const;
    Q_INVOKABLE void setInstructionPage(int pageNumber);
    Q_INVOKABLE void setSplashProgress(int percent);
    Q_INVOKABLE void showInitialCloudSyncDialog();
    Q_INVOKABLE void closeInitialCloudSyncDialog();

    // Administrator login: "High" or "Low" for a user name and password that match
    // the stored credential of that level, else "". Each level's credential is the
    // setting "Admin/HighCredential" / "Admin/LowCredential" of the settings store,
    // "user:salt-hex:iterations:hash-hex" with a PBKDF2-HMAC-SHA256 hash of the
    // password; while a key is absent the built-in default hash applies. A present
    // but malformed value matches nothing (it never falls back to the default).
    Q_INVOKABLE QString checkAdminCredentials(const QString &user, const QString &password) const;
    // The same check off the GUI thread (each level's key derivation takes a noticeable
    // time): the level comes back as adminCredentialsChecked on this object's thread,
    // with the caller's `request` number, so that a caller that gave up on a check (the
    // login left, then tried again) can tell its answer from the one it waits for:
    // answers need not come in the order asked.
    Q_INVOKABLE void requestAdminCredentialCheck(const QString &user, const QString &password, int request = 0);
    // A credential value for the setting above, with a fresh random salt.
    static QString makeAdminCredential(const QString &user, const QString &password,
                                       int iterations = AdminCredentialIterations);
    // Whether the password and user name match one credential value.
    static bool adminCredentialMatches(const QString &credential, const QString &user, const QString &password,
                                       int minIterations = AdminCredentialMinIterations);

    static constexpr int AdminCredentialIterations = 120000;
    static constexpr int AdminCredentialMinIterations = 100000;
    // Bounds the work one login attempt can cost the GUI thread.
    static constexpr int AdminCredentialMaxIterations = 5000000;

public slots:
    QString instructionText() const { return m_instructionText; }

signals:
    void splashPercentageChanged();
    void instructionTextChanged();
    void initialCloudSyncDialogClosed();
    void adminCredentialsChecked(QString level, int request);

private:
    void fillInstructionPages();
    // checkAdminCredentials' answer; any thread.
    static QString adminLevelFor(const QString &user, const QString &password, const AdminCredentialRules &rules);

    int m_splashPercentage = 0;
    QStringList m_instructionPages;
    QString m_instructionText;
    QPointer<QQmlContext> m_rootContext;
    QQuickView *m_initialCloudSyncDialog = nullptr;
    AdminCredentialRules m_adminRules = AdminCredentialRules::builtIn();
};
