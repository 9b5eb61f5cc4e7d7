/*
 * Strips a fixed set of characters from a text, working on a copy.
 */
#include "rdm/records/RDM_LabelFilter.h"

#include <QRegularExpression>

const QRegularExpression &RDM_LabelFilter::expression()
{
    // Compiled on the first call, then shared by reference.
    static const QRegularExpression re(
        QStringLiteral("[`~!@#$%^&*()_\\-+=|:;<>,.?/{}'\"\\\\\\[\\]<>\u00AB\u00BB\u2014\u00C2\u00E2\u20AC\u201D]"));
    return re;
}

QString RDM_LabelFilter::filtered(const QString &text)
{
    QString result = text;
    result.remove(expression());
    return result;
}
