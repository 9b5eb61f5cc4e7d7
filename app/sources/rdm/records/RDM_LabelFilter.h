#pragma once

#include <QString>

class QRegularExpression;

// The characters removed from the texts fixtures report (labels, model and maker
// names): punctuation and stray encoding characters. Letters, digits and blanks stay.
// The reader and the poller filter with this one expression.
class RDM_LabelFilter
{
public:
    static const QRegularExpression &expression();
    static QString filtered(const QString &text);
};
