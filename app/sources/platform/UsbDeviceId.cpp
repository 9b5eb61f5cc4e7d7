/*
 * Checks "VVVV:PPPP" texts strictly and builds the cable ID list from the built-in pair and the
 * setting, passing over malformed or repeated entries without a log line.
 */
#include "platform/UsbDeviceId.h"

#include <QSettings>

#include "LogMacros.h"

UsbDeviceId UsbDeviceId::parse(const QString &text, bool *ok)
{
    *ok = false;
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].size() != 4 || parts[1].size() != 4)
        return {};
    // In base 16 toUInt would also take "0x5F" or "+5FC", both four characters long, so each
    // character must be an ASCII hex digit.
    for (const QString &part : parts)
        for (QChar c : part)
            if (!(c.isDigit() && c.unicode() < 128) && !QStringLiteral("abcdefABCDEF").contains(c))
                return {};
    bool vendorOk = false;
    bool productOk = false;
    const uint vendor = parts[0].toUInt(&vendorOk, 16);
    const uint product = parts[1].toUInt(&productOk, 16);
    if (!vendorOk || !productOk)
        return {};
    *ok = true;
    return {uint16_t(vendor), uint16_t(product)};
}

QList<UsbDeviceId> UsbDeviceId::cableIds()
{
    QList<UsbDeviceId> ids{{kCableVendor, kCableProduct}};
    const QStringList extra = QSettings().value(QStringLiteral("Cable/AdditionalUsbIds")).toStringList();
    qsizetype read = 0;
    // The built-in pair fills one place, so <= lets the list reach 17; rejected entries use none,
    // but unread ones count as ignored unchecked.
    for (; read < extra.size() && ids.size() <= kMaxAdditionalIds; ++read) {
        bool ok = false;
        const UsbDeviceId id = parse(extra[read], &ok);
        if (ok && !ids.contains(id))
            ids.append(id);
    }
    if (read < extra.size())
        LOG_INFO(QStringLiteral("Cable/AdditionalUsbIds: ") + QString::number(extra.size() - read)
                 + QStringLiteral(" entries ignored, more than ") + QString::number(kMaxAdditionalIds) + QStringLiteral(" IDs"));
    return ids;
}
