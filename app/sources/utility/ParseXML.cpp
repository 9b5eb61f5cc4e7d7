#include "ParseXML.h"

ParseXML::ParseXML(QObject *parent)
    : QObject(parent)
{
}
