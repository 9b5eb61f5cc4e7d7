#pragma once

#include <QObject>

#include "rdm/table/RDM_ParametersVM.h"
#include "templates/RDM_FixtureTemplateModel.h"

// The RDM page's view model feeding the settings-template table, wired as the
// configuration hub wires them (direct, on the test's thread).
inline void wireTemplateTable(RDM_ParametersVM &vm, RDM_FixtureTemplateModel &table)
{
    QObject::connect(&vm, &RDM_ParametersVM::emitNewFixtureTemplateTableParameters, &table,
                     &RDM_FixtureTemplateModel::onNewFixtureParametersReceived);
    QObject::connect(&vm, &RDM_ParametersVM::emitModifyTemplateTableParameters, &table,
                     &RDM_FixtureTemplateModel::onModifyParametersReceived);
    QObject::connect(&vm, &RDM_ParametersVM::modifyConfigParameters, &table,
                     &RDM_FixtureTemplateModel::onModifiedParametersReceived);
    QObject::connect(&vm, &RDM_ParametersVM::emitExistingFixtureTemplateTableRemoved, &table,
                     &RDM_FixtureTemplateModel::onExistingFixtureDisconnected);
}
