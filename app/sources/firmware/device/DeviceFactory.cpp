/*
 * Turns a device type text into a device by walking a table of type and maker pairs. The last
 * device made is kept together with its row index, and the two change only together, after a maker
 * has delivered. A repeated request for that row is therefore answered without calling a maker,
 * while an unknown type or an empty maker result leaves both as they were.
 */
#include "firmware/device/DeviceFactory.h"

#include "LogMacros.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/DTSDevice.h"
#include "firmware/device/GoldenSea.h"
#include "firmware/device/ablelight.h"
#include "firmware/device/REZDevice.h"
#include "firmware/device/TovrekDevice.h"
#include "firmware/device/VrennDevice.h"
#include "firmware/device/ZIDDevice.h"

QList<DeviceFactory::Row> DeviceFactory::defaultRows()
{
    // One row per family, in the order the types are compared ("Tovrek", "RARO",
    // "Golden Sea", "REZ", "ZID", "DTS", "AbleLight"). A family's row is added with
    // its device.
    return {
        {QStringLiteral("Tovrek"), [](Locker *locker) { return std::make_shared<TovrekDevice>(locker); }},
        {QStringLiteral("RARO"), [](Locker *locker) { return std::make_shared<VrennDevice>(locker); }},
        {QStringLiteral("DTS"), [](Locker *locker) { return std::make_shared<DTSDevice>(locker); }},
        {QStringLiteral("Golden Sea"), [](Locker *locker) { return std::make_shared<GoldenSea>(locker); }},
        {QStringLiteral("REZ"), [](Locker *locker) { return std::make_shared<REZDevice>(locker); }},
        {QStringLiteral("ZID"), [](Locker *locker) { return std::make_shared<ZIDDevice>(locker); }},
        {QStringLiteral("AbleLight"), [](Locker *locker) { return std::make_shared<ablelight>(locker); }},
    };
}

DeviceFactory::DeviceFactory(Locker *locker, QObject *parent) : DeviceFactory(locker, defaultRows(), parent) {}

DeviceFactory::DeviceFactory(Locker *locker, QList<Row> rows, QObject *parent)
    : QObject(parent), m_locker(locker), m_rows(std::move(rows))
{
}

DeviceFactory::~DeviceFactory()
{
    LOG_INFO("__cdecl DeviceFactory::~DeviceFactory(void)");
    m_current.reset();
}

std::shared_ptr<BaseDevice> DeviceFactory::createDevice(const QString &type)
{
    // The row index is -1 until a first device exists, so it is tested before it indexes the
    // table.
    LOG_INFO(QStringLiteral("Current device:"), m_current.get(),
             m_currentRow >= 0 ? m_rows.at(m_currentRow).type : QString());
    for (int row = 0; row < m_rows.size(); ++row) {
        // The first matching row decides, so a later row with the same type is never reached.
        if (m_rows.at(row).type != type)
            continue;
        if (row != m_currentRow || !m_current) {
            LOG_INFO(QStringLiteral("creating object"), type);
            // A row without a maker ends like a maker that returns null: the caller gets null and
            // the current device stays.
            std::shared_ptr<BaseDevice> device = m_rows.at(row).make ? m_rows.at(row).make(m_locker) : nullptr;
            if (!device)
                return nullptr;
            // The new device is fully built before the factory gives up its share of the old one,
            // so both exist for a moment.
            m_current = std::move(device);
            m_currentRow = row;
        }
        LOG_INFO(QStringLiteral("Shared pointer: "), m_current.get());
        return m_current;
    }
    LOG_INFO(QStringLiteral("Unknown device type:"), type);
    return nullptr;
}
