/*
 * Hands the fixture-file source to the inherited constructor, which selects series 0.
 */
#include "library/models/CloudTFSeriesModel.h"

CloudTFSeriesModel::CloudTFSeriesModel(QObject *parent) : CloudSeriesModel(FirmwareListSources::fixtureFiles(), parent) {}
