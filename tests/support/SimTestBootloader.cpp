/*
 * Collects firmware files from bulk transfers: a start marker opens a file, data on pipe 2 extends
 * it and an end marker completes it. The methods share one mutex, and the readers return copies.
 */
#include "SimTestBootloader.h"

#include "TestFamilyDevicePrivate.h"

void SimTestBootloader::lineSettings(const LineSettings &settings, qint64)
{
    std::lock_guard lock(m_lock);
    m_settings.append(settings);
}

void SimTestBootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    // A start marker inside an open file begins a new one; the earlier file stays in the list as
    // incomplete.
    if (pipe == 4 && data == TestFamilyDevicePrivate::kStartMarker) {
        m_files.append(File{});
        m_files.last().startAtNs = atNs;
        m_inFile = true;
        return;
    }
    if (pipe == 4 && data == TestFamilyDevicePrivate::kEndMarker && m_inFile) {
        m_files.last().complete = true;
        m_inFile = false;
        return;
    }
    // An end marker without an open file also ends up here and is counted as an error. Rejected
    // data is neither stored nor counted as a unit.
    if (pipe != 2 || !m_inFile || m_settings.isEmpty()) {
        ++m_errors;
        return;
    }
    m_files.last().bytes += data;
    m_files.last().unitAtNs.append(atNs);
    ++m_units;
}

QList<SimTestBootloader::File> SimTestBootloader::files() const
{
    std::lock_guard lock(m_lock);
    return m_files;
}

QList<QByteArray> SimTestBootloader::completeFiles() const
{
    std::lock_guard lock(m_lock);
    QList<QByteArray> out;
    for (const File &f : m_files) {
        if (f.complete)
            out.append(f.bytes);
    }
    return out;
}

int SimTestBootloader::unitsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_units;
}

int SimTestBootloader::protocolErrors() const
{
    std::lock_guard lock(m_lock);
    return m_errors;
}

QList<SimBootloader::LineSettings> SimTestBootloader::settings() const
{
    std::lock_guard lock(m_lock);
    return m_settings;
}
