#include "gdtf/GdtfFolderOrder.h"

#include "utility/VersionOrder.h"

namespace GdtfFolderOrderDetail {
// The version of a converted folder's name or path: the text after its second "@".
QString versionOf(const QString &folder)
{
    return folder.section(QLatin1Char('/'), -1).section(QLatin1Char('@'), 2, 2);
}
} // namespace GdtfFolderOrderDetail

bool GdtfFolderOrder::olderVersion(const QString &a, const QString &b)
{
    const int order = VersionOrder::compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

bool GdtfFolderOrder::olderFolder(const QString &a, const QString &b)
{
    using GdtfFolderOrderDetail::versionOf;
    const QString aVersion = versionOf(a);
    const QString bVersion = versionOf(b);
    if (aVersion != bVersion)
        return olderVersion(aVersion, bVersion);
    return a.section(QLatin1Char('/'), -1) < b.section(QLatin1Char('/'), -1);
}
