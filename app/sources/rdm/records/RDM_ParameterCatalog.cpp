/*
 * Answers questions about the static parameter table: which entry a column or PID has, where its
 * value lies in a record, and how that value is shown. An entry's Cell reaches into a record
 * through a member pointer, and withCell is the common read path for flags and numbers. Labels
 * turn numbers into texts, and the tab functions derive a page's columns from each entry's tab.
 * Lookups that find nothing return a null pointer, Tab::None or an empty result, so callers check
 * before use.
 */
#include "rdm/records/RDM_ParameterCatalog.h"

#include <type_traits>

#include "rdm/records/RDM_ChangeConversion.h"

// Reuses the const lookup; casting const away is sound because the caller's record is itself
// non-const.
CellFlags *RDM_ParameterCatalog::Cell::flagsIn(Record &record) const
{
    return const_cast<CellFlags *>(flagsIn(static_cast<const Record &>(record)));
}

namespace RDM_ParameterCatalogDetail {
// Calls `fn` with the one cell `cell` reads in `record`; `none` when it reads none.
template <typename Result, typename Fn>
Result withCell(const Cell &cell, const Record &record, Result none, Fn fn)
{
    // The first pointer that is set decides, so a Cell is expected to have one at most.
    if (cell.byte)
        return fn(record.*cell.byte);
    if (cell.word)
        return fn(record.*cell.word);
    if (cell.dword)
        return fn(record.*cell.dword);
    if (cell.limit)
        return fn(record.*cell.limit);
    if (cell.text)
        return fn(record.*cell.text);
    return none;
}

// One table serves both title lookups, and its row order is the order pageTabs() returns.
struct TabTitle
{
    Tab tab;
    const char *title;
};
// The page's tabs in their order, with their titles.
constexpr TabTitle kTabTitles[] = {
    {Tab::Patch, "Patch"},     {Tab::Ucm, "UCM"},         {Tab::LightColor, "Light & Color"},
    {Tab::Control, "Control"}, {Tab::Display, "Display"}, {Tab::Power, "Power"},
    {Tab::Outdoor, "Outdoor"}, {Tab::PanTiltLimits, "Pan/Tilt Limits"}, {Tab::Details, "Details"},
    {Tab::Service, "Service"}};
} // namespace RDM_ParameterCatalogDetail

const CellFlags *RDM_ParameterCatalog::Cell::flagsIn(const Record &record) const
{
    // The cell is taken by reference, so the pointer leads into the caller's record and is valid
    // only as long as that record. It is null when the Cell has no pointer set.
    return RDM_ParameterCatalogDetail::withCell(*this, record, static_cast<const CellFlags *>(nullptr),
                                                [](const auto &cell) { return &cell.flags; });
}

qint64 RDM_ParameterCatalog::Cell::numberIn(const Record &record) const
{
    return RDM_ParameterCatalogDetail::withCell(*this, record, qint64(0), [](const auto &cell) -> qint64 {
        // The branch is chosen at compile time because a text value has no conversion to a number;
        // text cells read as 0.
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(cell.value)>>)
            return cell.value;
        else
            return 0;
    });
}

bool RDM_ParameterCatalog::Cell::storeBigEndian(Record &record, std::span<const quint8> bytes) const
{
    // A text cell, or one with no pointer, has width 0 and is refused, as is input that is too
    // short; the record is then unchanged. Surplus bytes are ignored, and the cell's flags are
    // left to the caller.
    const std::size_t width = byte ? 1 : word ? 2 : (dword || limit) ? 4 : 0;
    if (width == 0 || bytes.size() < width)
        return false;
    quint32 value = 0;
    // Most significant byte first: 0x01, 0x02 gives 1 * 256 + 2 = 258.
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[i];
    if (byte)
        (record.*byte).value = quint8(value);
    else if (word)
        (record.*word).value = quint16(value);
    else if (dword)
        (record.*dword).value = value;
    else
        (record.*limit).value = qint32(value);
    return true;
}

QStringList RDM_ParameterCatalog::Labels::toList() const
{
    // Without keys a text's position is its value; with keys, position i stands for keys[i].
    QStringList out;
    for (const char *t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

std::span<const RDM_ParameterCatalog::Entry> RDM_ParameterCatalog::entries()
{
    return RDM_ParameterCatalogDetail::kEntries;
}

const RDM_ParameterCatalog::Entry *RDM_ParameterCatalog::column(int column)
{
    if (column < 0 || column >= kColumnCount)
        return nullptr;
    // The column number is the index into the table, so reordering entries renumbers the columns.
    return &RDM_ParameterCatalogDetail::kEntries[column];
}

const RDM_ParameterCatalog::Entry *RDM_ParameterCatalog::forPid(quint16 wirePid)
{
    // 0 finds nothing, even if an entry has pid 0.
    if (wirePid == 0)
        return nullptr;
    for (const Entry &e : RDM_ParameterCatalogDetail::kEntries) {
        // If two entries share a PID, the earlier one in the table is returned.
        if (e.pid == wirePid)
            return &e;
    }
    return nullptr;
}

qint64 RDM_ParameterCatalog::shownFromRaw(Conversion conversion, quint32 raw)
{
    switch (conversion) {
    case Conversion::None:
        return raw;
    case Conversion::NonZero:
        return raw != 0 ? 1 : 0;
    case Conversion::MinusOne:
        // Raw 1 gives 0; raw 0 wraps to 255 rather than becoming negative.
        return quint8(raw - 1);
    case Conversion::DisplayLevel:
        return RDM_ChangeConversion::displayLevelFromRaw(quint8(raw));
    case Conversion::DisplayContrast:
        return RDM_ChangeConversion::displayContrastFromRaw(quint8(raw));
    case Conversion::LimitOffset:
        // Only the low 16 bits count: raw 0x7FFF shows as 0, 0x8000 as 1 and 0 as -32767.
        return RDM_ChangeConversion::limitFromRaw(quint16(raw));
    }
    return raw;
}

QString RDM_ParameterCatalog::tabTitle(Tab tab)
{
    for (const RDM_ParameterCatalogDetail::TabTitle &t : RDM_ParameterCatalogDetail::kTabTitles) {
        if (t.tab == tab)
            return QString::fromUtf8(t.title);
    }
    return {};
}

// Without keys the value is itself the index into the texts; with keys it is searched for, and the
// matching position picks the text, so both lists must run in parallel. `found` may be null; it
// tells an unknown value from one whose text is empty.
QString RDM_ParameterCatalog::Labels::textFor(qint64 value, bool *found) const
{
    qsizetype at = -1;
    if (keys.empty()) {
        if (value >= 0 && value < qint64(texts.size()))
            at = qsizetype(value);
    } else {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == value) {
                at = qsizetype(i);
                break;
            }
        }
    }
    if (found)
        *found = at >= 0;
    return at >= 0 ? QString::fromUtf8(texts[std::size_t(at)]) : QString();
}

RDM_ParameterCatalog::Tab RDM_ParameterCatalog::tabOfTitle(const QString &title)
{
    // The title must match exactly, including case, so it has to come from tabTitle().
    for (Tab tab : pageTabs()) {
        if (tabTitle(tab) == title)
            return tab;
    }
    return Tab::None;
}

QList<RDM_ParameterCatalog::Tab> RDM_ParameterCatalog::pageTabs()
{
    QList<Tab> tabs;
    for (const RDM_ParameterCatalogDetail::TabTitle &t : RDM_ParameterCatalogDetail::kTabTitles)
        tabs.append(t.tab);
    return tabs;
}

QList<int> RDM_ParameterCatalog::tabColumns(Tab tab)
{
    QList<int> out;
    // Neither value is a page of its own: Every marks columns that all pages share.
    if (tab == Tab::None || tab == Tab::Every)
        return out;
    for (int col = 0; col < kColumnCount; ++col) {
        const Tab t = RDM_ParameterCatalogDetail::kEntries[col].tab;
        // For Patch, its own columns are taken in this pass together with the shared ones, which
        // keeps the two mixed in table order. Other tabs get the shared columns first and their
        // own after them.
        if (t == Tab::Every || (tab == Tab::Patch && t == Tab::Patch))
            out.append(col);
    }
    // Patch's own columns are already in; the second pass would list them twice.
    if (tab == Tab::Patch)
        return out;
    for (int col = 0; col < kColumnCount; ++col) {
        if (RDM_ParameterCatalogDetail::kEntries[col].tab == tab)
            out.append(col);
    }
    return out;
}

RDM_ParameterCatalog::Labels RDM_ParameterCatalog::statusTypeLabels()
{
    using namespace RDM_ParameterCatalogDetail;
    return keyedLabels(nullptr, k_statusTypeKeys, k_statusTypeList);
}

RDM_ParameterCatalog::Labels RDM_ParameterCatalog::statusMessageLabels()
{
    using namespace RDM_ParameterCatalogDetail;
    return keyedLabels(nullptr, k_statusMessageKeys, k_statusMessageList);
}
