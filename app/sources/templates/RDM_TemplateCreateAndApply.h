#pragma once

#include <QObject>

// Kept for the meta-object system only: no member, property, signal or slot of its
// own, not registered for QML and never instantiated.
class RDM_TemplateCreateAndApply : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
