#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// What the template editor needs of the configuration hub: the parameters a fixture
// model supports. The hub implements it; the templates see only this, so that they do
// not depend on the hub that composes them.
class TemplateParameterSource
{
public:
    virtual ~TemplateParameterSource() = default;
    virtual QStringList getSupportedParametersOfModel(const QString &modelName) const = 0;
};

#define TemplateParameterSource_iid "orbanis.TemplateParameterSource"
Q_DECLARE_INTERFACE(TemplateParameterSource, TemplateParameterSource_iid)
