#include "library/models/SeriesVersionList.h"

SeriesVersionList::SeriesVersionList(FirmwareListSource source, int sourceRole, FixtureNameUpdate fixtureNameUpdate,
                                     QList<Column> columns, QObject *parent)
    : TreeLeafListModel(std::move(source),
                        {.top = IndexClamp::Rule::A, .middle = IndexClamp::Rule::A, .row = IndexClamp::Rule::B,
                         .steps = RowSteps::OneByOne, .sourceRole = sourceRole},
                        markedColumns<&FixtureVersion::versionName>("VersionName") + columns,
                        parent),
      m_fixtureNameUpdate(fixtureNameUpdate)
{
}

SeriesVersionList::Column SeriesVersionList::filePathColumn(int role)
{
    return {role, "FilePath", [](const FixtureVersion &v) { return QVariant(v.filePath); }};
}

SeriesVersionList::Column SeriesVersionList::fileSourceColumn(int role)
{
    return {role, "FileSrc", [](const FixtureVersion &v) { return QVariant::fromValue(v.fileSource); }};
}

void SeriesVersionList::setFixtureName(const QString &value)
{
    if (m_fixtureNameUpdate == FixtureNameUpdate::OnChange)
        storeIfChanged(this, m_fixtureName, value, &SeriesVersionList::fixtureNameChanged);
    else
        storeAndAnnounce(this, m_fixtureName, value, &SeriesVersionList::fixtureNameChanged);
}

void SeriesVersionList::updateSelectedSource(const QString &series, const QString &fixture, const QString &version,
                                             Enums::FileSource src)
{
    if (series == m_seriesName && fixture == m_fixtureName && updateRowSource(version, src))
        emit fileSourceChanged(src);
}
