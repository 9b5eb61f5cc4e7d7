#pragma once

#include <QAbstractListModel>
#include <QList>
#include "library/models/PartsFinderListSources.h"
#include "library/Range.h"
#include "library/models/TreeTopListModel.h"

// The product ranges of the parts-finder page (QML type "PFRangeModel"). Holds its
// own copy of the controller's range list, taken at construction and on every
// refresh. GUI thread only.
class PfRangeModel : public TreeTopListModel<Range>
{
    Q_OBJECT
    Q_PROPERTY(int rangeIndex READ rangeIndex WRITE setRangeIndex NOTIFY rangeIndexChanged)
public:
    enum Roles { RangeNameRole = Qt::UserRole + 1 };

    explicit PfRangeModel(QObject *parent = nullptr);
    PfRangeModel(PartsFinderListSource source, QObject *parent);

    int rangeIndex() const { return m_index; }

    Q_INVOKABLE void refreshRangeView(bool isSearchActivate = false);
    // isSearchActivated is not used; the page passes it.
    Q_INVOKABLE void setRangeIndex(int index, bool isSearchActivated = false);

    // The roles of a range row, shared with the administration page's range list.
    static QList<Column> columns();

signals:
    void rangeIndexChanged();
};
