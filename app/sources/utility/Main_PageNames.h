#pragma once

#include <QObject>

// Carries the page and popup numbers the QML page frame reports to the RDM page
// controller. No data, no methods: only the two registered enumerations.
class Main_PageNames : public QObject
{
    Q_OBJECT
public:
    enum Page {
        FIRMWARE = 0,
        RDM = 1,
        SETTINGS_TEMPLATE = 2,
        STAND_ALONE = 3,
        GDTF = 4,
        PARTS_FINDER = 5,
        SYSTEM = 6,
        SUPPORT = 7,
        PASSWORD = 8,
        ADMIN = 9,
        ADMIN_TFM = 10,
        ADMIN_PARTS_FINDER = 11
    };
    Q_ENUM(Page)

    enum PopupName {
        CONNECTION_SETTINGS = 0,
        NONE = 1
    };
    Q_ENUM(PopupName)
};
