#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

#include "communication/DfuFileRecord.h"
#include "communication/DfuHandler.h"

class Communication;

// The cable firmware images shipped in the application folder's "DFU" folder, the
// chosen one, and the update of the cable (in DFU mode) with it.
class DfuModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int dfuIndex READ dfuIndex WRITE setDfuIndex NOTIFY dfuIndexChanged)
    Q_PROPERTY(QString dfuFileName READ dfuFileName WRITE setDfuFileName NOTIFY dfuFileNameChanged)
    Q_PROPERTY(QString dfuVersion READ dfuVersion WRITE setDfuVersion NOTIFY dfuVersionChanged)
public:
    enum Roles { DfuNameRole = Qt::UserRole + 1, DfuPathRole, DfuIndexRole };

    // Where the model finds its images, tool and DFU-mode check. Empty members take
    // the product's: the program's folder, the programmer path setting, the
    // standard waits, and libusb enumeration.
    struct Environment
    {
        QString applicationFolder;
        QString programmerPath;
        DfuHandler::Timings timings;
        std::function<bool()> presenceCheck;
    };

    DfuModel();
    explicit DfuModel(const Environment &environment);
    ~DfuModel() override;

    // The one model of the program, made on first use (on the GUI thread).
    static DfuModel *instance();

    // A check for a cable in DFU mode that the cable's presence poll may call on any
    // thread, as long as the program runs; it shares no state with the model.
    std::function<bool()> presenceCheck() const { return m_presenceCheck; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int dfuIndex() const { return m_dfuIndex; }
    QString dfuFileName() const { return m_dfuFileName; }
    QString dfuVersion() const { return m_dfuVersion; }
    QList<DfuFileRecord> records() const { return m_records; }
    DfuHandler &handler() { return m_handler; }

    Q_INVOKABLE void updateDFUFirmware();
    // Whether an update of the cable runs (from its start until just before its last
    // report): closing the program then would leave the cable erased or half written.
    Q_INVOKABLE bool updateRunning() const { return m_handler.isFlashing(); }
    Q_INVOKABLE void changedDfuIndex(int newIndex);
    // Reads the attached cable's firmware version through the reader given to
    // setFirmwareVersionReader; returns dfuVersion, which is empty (unknown) when the
    // cable could not be asked.
    Q_INVOKABLE QString getFWVersion();
    Q_INVOKABLE QString getCurrentVersion();
    Q_INVOKABLE QString getLatestVersion();

    // Supplies the cable's firmware version (its device descriptor's bcdDevice),
    // opening and closing the cable around the read when it was not open, or -1
    // when no cable could be opened or its descriptor did not come.
    void setFirmwareVersionReader(std::function<int()> reader) { m_firmwareVersionReader = std::move(reader); }
    // The reader over the program's cable: the version its device descriptor reports,
    // the cable opened just for the question when nothing else holds it open.
    static int readCableVersion(Communication &cable);

signals:
    void updateCompleted();
    void dfuError(QString error);
    void dfuProgress(QString msg, QString percentage);
    void dfuIndexChanged(int dfuIndex);
    void dfuFileNameChanged(QString dfuFileName);
    void dfuVersionChanged(QString dfuVersion);

public slots:
    bool is_dfuAvailable();
    void setDfuIndex(int dfuIndex);
    void setDfuFileName(QString dfuFileName);
    void setDfuVersion(QString dfuVersion);

private:
    int getDFUFileCount();
    QString dfuFolder() const;

    int m_fileCount = 0;
    int m_dfuIndex = -1;
    int m_latestVersion = 0;
    QString m_currentVersion;
    QString m_dfuFileName;
    QList<DfuFileRecord> m_records;
    DfuHandler m_handler;
    QString m_dfuVersion;
    QString m_applicationFolder;
    std::function<bool()> m_presenceCheck;
    std::function<int()> m_firmwareVersionReader;
};
