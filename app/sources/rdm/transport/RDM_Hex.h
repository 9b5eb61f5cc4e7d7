#pragma once

#include <QString>

// UIDs, PIDs and MACs in the log: lower-case hexadecimal without prefix or padding.
namespace RDM_Hex {
inline QString hex(qint64 value)
{
    return QString::number(value, 16);
}
} // namespace RDM_Hex
