#pragma once

#include "library/models/CloudSeriesModel.h"

// The series list of the fixture-file administration page (QML type
// CloudTFSeriesModel): the firmware series list's behaviour over the fixture-file
// library. Row 0 is the parameter-mapping series.
class CloudTFSeriesModel : public CloudSeriesModel
{
    Q_OBJECT
public:
    explicit CloudTFSeriesModel(QObject *parent = nullptr);
    CloudTFSeriesModel(FirmwareListSource source, QObject *parent) : CloudSeriesModel(std::move(source), parent) {}
};
