#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BaseDevice;
class Locker;

// Makes the device of a package's device type and keeps one current device. The
// type is compared exactly (case-sensitive) with the table's texts in order. A
// request for the current device's family returns the same device; another family
// replaces it (the old one goes when its last holder lets it go); an unknown type
// returns an empty pointer and keeps the current device.
//
// Lives on the GUI thread.
class DeviceFactory : public QObject
{
    Q_OBJECT
public:
    using Maker = std::function<std::shared_ptr<BaseDevice>(Locker *)>;
    struct Row
    {
        QString type;
        Maker make;
    };

    // The families of the program.
    static QList<Row> defaultRows();

    explicit DeviceFactory(Locker *locker, QObject *parent = nullptr);
    // Tests pass their own families.
    DeviceFactory(Locker *locker, QList<Row> rows, QObject *parent = nullptr);
    // Drops the current device (joined when nobody else holds it).
    ~DeviceFactory() override;

    std::shared_ptr<BaseDevice> createDevice(const QString &type);
    std::shared_ptr<BaseDevice> currentDevice() const { return m_current; }

private:
    Locker *m_locker;
    QList<Row> m_rows;
    std::shared_ptr<BaseDevice> m_current;
    int m_currentRow = -1;
};
