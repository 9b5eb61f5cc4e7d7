/*
 * Lists a series' fixtures and keeps the chosen fixture's name, boot mode and manufacturer. Series
 * changes and refreshes go to the base, which asks for a series or row through the header's
 * overrides and so comes back to the setters here. The constructors make no setSeriesIndex call
 * themselves.
 */
#include "library/models/FWFixtureModel.h"

#include <algorithm>
#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "utility/StoreIfChanged.h"

FWFixtureModel::FWFixtureModel(QObject *parent) : FWFixtureModel(FirmwareListSources::controller(), parent)
{
    // The delegated constructor has finished by now, so the controller receives a model whose list
    // is already set up.
    FirmwareListSources::announce(this);
    // The creator gets the object only after this constructor returns, so a connection it makes
    // then is too late for this signal.
    emit fixtureModelObjectCreated(this);
}

// A reload re-selecting the shown series keeps the shown rows: the new fixtures are
// appended, the gone ones dropped, then the rows sorted, only when the count changed.
FWFixtureModel::FWFixtureModel(FirmwareListSource source, QObject *parent)
    : TreeMiddleListModel(std::move(source),
                          {.top = IndexClamp::Rule::A, .middle = IndexClamp::Rule::B, .steps = RowSteps::Reset,
                           .merge = RowMerge::AppendThenRemoveWhenCountDiffers},
                          markedColumns<&SeriesFixture::name>("FixtureName")
                              + QList<Column>{
                                  {ManufacturerRole, "Manufacturer",
                                   [](const SeriesFixture &f) { return QVariant(f.manufacturer); }},
                                  {BootModeRole, "BootMode", [](const SeriesFixture &f) { return QVariant(f.bootMode); }}},
                          parent)
{
}

void FWFixtureModel::setFixtureName(const QString &name)
{
    // The stored name outlives the rows: the getter returns an empty string while the list is
    // empty, whatever is stored here.
    storeAndAnnounce(this, m_fixtureName, name, &FWFixtureModel::fixtureNameChanged);
}

void FWFixtureModel::setBootMode(int bootMode)
{
    storeAndAnnounce(this, m_bootMode, bootMode, &FWFixtureModel::bootModeChanged);
}

void FWFixtureModel::setManufacturer(const QString &manufacturer)
{
    storeAndAnnounce(this, m_manufacturer, manufacturer, &FWFixtureModel::manufacturerChanged);
}

void FWFixtureModel::setSeriesIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, m_tree.size(), m_topIndex, index);
    selectTop(index, calledFromRefresh, isSearchActivate);
}

void FWFixtureModel::topSettled()
{
    LOG_INFO(" from set Series Index :- ", m_topIndex);
}

void FWFixtureModel::setFixtureIndex(int index, bool isSearchActivate)
{
    const SeriesFixture *chosen = chooseRow(index, isSearchActivate);
    // Sent even when nothing was chosen, and with the stored index, which may differ from the
    // requested one. In that case name, boot mode and manufacturer keep their last values.
    emit fixtureIndexChanged(m_index);
    if (!chosen)
        return;
    // A copy, because handlers of the signals below may refresh the list while the remaining
    // values are still to be read.
    const SeriesFixture fixture = *chosen;
    LOG_INFO("name: ", fixture.name, " BootMode: ", fixture.bootMode, " Manufacturer: ", fixture.manufacturer);
    setFixtureName(fixture.name);
    // The fixture holds a flag and the property a number, so true becomes 1 and false 0.
    setBootMode(fixture.bootMode ? 1 : 0);
    setManufacturer(fixture.manufacturer);
}

void FWFixtureModel::refreshFixtureView(bool isSearchActivate)
{
    LOG_INFO(" from refresh Fixture View :- ", m_topIndex);
    refresh(isSearchActivate);
}
