/*
 * Holds plain integer constants and no state or behaviour: each enum numbers the columns of one
 * table, the filter groups or the fixture actions. Q_ENUM puts the names into the class's
 * meta-object, so C++ and QML can share one set of numbers instead of repeating literals. The
 * enums are unscoped, so all their enumerators share the class's scope and a name can be used
 * once; prefixes such as SELECT_, LS_ and AINC_ keep the model or label column of one table apart
 * from that of another. Numbers are not interchangeable between the enums, even where the columns
 * sound alike.
 */
#pragma once

#include <QObject>

// The column numbers of the RDM tables, the filter groups and the fixture actions, for
// C++ and for the pages (`TableParameters.FIXTURE_ID_ID`). Never instantiated: only its
// meta-object is used. The parameter table's names are those of the parameter catalog,
// in the same order.
class RDM_Table_Parameters : public QObject
{
    Q_OBJECT
public:
    // Values follow from position, so inserting, removing or moving a name renumbers everything
    // below it, and the parameter catalog must change in the same place.
    enum RDM_Parameters {
        Connection_ID = 0,
        MANUFACTURER_ID,
        MODEL_ID,
        LABEL_ID,
        FIXTURE_ID_ID,
        MODE_ID,
        UNIVERSE_ID,
        ADDRESS_ID,
        LAST_USED_ADDRESS_ID,
        COMPACT_MODE_VOSK_ID,
        PAN_INVERT_ID,
        TILT_INVERT_ID,
        PAN_TILT_SWAP_ID,
        PIXEL_FLIP_MODE_ID,
        IP_ADDRESS_ID,
        SUBNET_MASK_ID,
        // The EOD_ names take a number of their own inside the sequence: SUBNET_MASK_ID is 15,
        // this is 16 and DMX_UCM_SHOW_ID_ID is 17. Code that walks a range of columns meets these
        // numbers too.
        EOD_PATCH_ID,
        DMX_UCM_SHOW_ID_ID,
        DMX_UCM_SHOW_KEY_ID,
        DMX_UCM_RF_OUTPUT_POWER_ID,
        DMX_UCM_ANTENNA_TYPE_ID,
        DMX_UCM_CONNECTION_STATE_ID,
        DMX_UCM_MODULE_MANUFACTURER_ID,
        DMX_UCM_MODULE_MODEL_ID,
        DMX_UCM_MODULE_FIRMWARE_ID,
        EOD_UCM_ID,
        DIMMER_CURVE_ID,
        COLOR_MODE_ID,
        COLOR_OUTPUT_MODE_ID,
        MANUAL_CTC_ID,
        MANUAL_TINT_ID,
        KEYLIGHT_CALIBRATION_ID,
        GOBO_CT_CORRECTION_ID,
        END_COMPENSATION_ID,
        VIDEO_TRACKING_ID,
        STROBE_BEHAVIOR_ID,
        TUNGSTEN_MODE_ID,
        EOD_LIGHTCOLOR_ID,
        FOLLOW_SPOT_MODE_ID,
        PAN_TILT_SPEED_ID,
        EFFECTS_SPEED_ID,
        EFFECTS_SHORTCUTS_ID,
        FOCUS_TRACKING_ID,
        FRAMING_MODE_ID,
        HYPER_ZOOM_ID,
        COOLING_MODE_ID,
        STUDIO_MODE_ID,
        BEAM_SHAPER_ID,
        EXTRA_BLACKOUT_ID,
        EOD_CONTROL_ID,
        DISPLAY_AUTO_OFF_ID,
        DISPLAY_SHOW_ERRORS_ID,
        DISPLAY_INVERT_ID,
        DISPLAY_LEVEL_ID,
        DISPLAY_CONTRAST_ID,
        EOD_DISPLAY_ID,
        Power_Limit_ID,
        HIBERNATION_ID,
        DMX_Lost_Mode_ID,
        STANDALONE_MODE_ID,
        RESET_VIA_DMX_ID,
        LAMP_OFF_VIA_DMX_ID,
        LAMP_ON_MODE_ID,
        LAMP_STATE_ID,
        POWER_STATE_ID,
        DC_OUTPUT_1_ID,
        DC_OUTPUT_2_ID,
        DC_OUTPUT_3_ID,
        DC_OUTPUT_4_ID,
        EOD_POWER_ID,
        AUTO_EMPTY_WATER_ID,
        EOD_OUTDOOR_ID,
        ENABLE_PAN_TILT_LIMITS_ID,
        PAN_LIMIT_MIN_ID,
        PAN_LIMIT_MAX_ID,
        TILT_LIMIT_MIN_ID,
        TILT_LIMIT_MAX_ID,
        EOD_PAN_TILT_ID,
        SERIAL_NUMBER_ID,
        UID_ID,
        MAC_ADDRESS_ID,
        PROTOCOL_VERSION_ID,
        DEVICE_MODEL_ID,
        ARTNET_OEM_ID,
        PRODUCT_CATEGORY_ID,
        FIRMWARE_VERSION_ID,
        LATEST_FIRMWARE_ID,
        SUB_DEVICE_COUNT_ID,
        EOD_DETAILS_ID,
        STATUS_ID,
        DEVICE_HOURS_ID,
        DEVICE_HOURS_TOTAL_ID,
        LAMP_HOURS_ID,
        LAMP_HOURS_TOTAL_ID,
        LAMP_STRIKES_ID,
        POWER_CYCLES_ID,
        POWER_CYCLES_TOTAL_ID,
        FIXTURE_LENGTH_ID,
        // Ends the sequence at 98; a name added after it would leave the last group without its
        // closing EOD_ entry.
        EOD_SERVICE_ID
    };
    Q_ENUM(RDM_Parameters)

    enum RDM_Select_Parameters {
        // The extra first column shifts the rest by one against RDM_Parameters: the mode is 6 here
        // but 5 there.
        SELECT_SELECT_ID = 0,
        SELECT_CONNECTION_ID,
        SELECT_MANUFACTURER_ID,
        SELECT_MODEL_ID,
        SELECT_LABEL_ID,
        SELECT_FIXTURE_ID_ID,
        SELECT_MODE_ID,
        EOD_SELECT_ID
    };
    Q_ENUM(RDM_Select_Parameters)

    enum RDM_LoadShow_Parameters { LS_MODEL_ID = 0, LS_LABEL_ID, LS_FIXTURE_ID_ID, LS_MODE_ID, LS_DONE_ID };
    Q_ENUM(RDM_LoadShow_Parameters)

    enum RDM_AutoIncrement_Parameters {
        // Universe and start address are 3 and 4 here, against 6 and 7 in RDM_Parameters.
        AINC_MODEL_ID = 0,
        AINC_LABEL_ID,
        AINC_FIXTURE_ID_ID,
        AINC_UNIVERSE_ID,
        AINC_START_ADDRESS_ID,
        AINC_LAST_USED_ID,
        AINC_IP_ADDRESS_ID,
        AINC_DONE_ID
    };
    Q_ENUM(RDM_AutoIncrement_Parameters)

    enum RDM_SetTiming_Parameters { SET_SCENE_ID = 0, SET_DURATION_ID, SET_FADE_ID };
    Q_ENUM(RDM_SetTiming_Parameters)

    enum RDM_SettingTemplate_Parameters {
        ST_SELECT_ID = 0,
        ST_CONNECTION_ID,
        ST_MANUFACTURER_ID,
        ST_MODEL_ID,
        ST_LABEL_ID,
        // Matches RDM_Select_Parameters up to the label (4), then parts from it: 5 is the quantity
        // here and the fixture ID there.
        ST_QUANTITY_ID
    };
    Q_ENUM(RDM_SettingTemplate_Parameters)

    enum RDM_GDTF_Parameters { GT_DMX_MODE = 0, GT_CHANNELS, GT_DESCRIPTION };
    Q_ENUM(RDM_GDTF_Parameters)

    enum FilterTypes { Connection_Filter = 0, Manufacturer_Filter, Model_Filter, Label_Filter };
    Q_ENUM(FilterTypes)

    enum FixtureActionTypes {
        FIXTURE_FACTORY_DEFAULTS_ID = 0,
        FIXTURE_WARM_RESET_ID,
        FIXTURE_COLD_RESET_ID,
        FIXTURE_RESET_IP_ID,
        FIXTURE_RESET_PANTILT_ID,
        FIXTURE_OUTDOOR_ACTION_ID,
        FIXTURE_FAN_CLEAN_ID,
        FIXTURE_SELF_TEST_ID,
        // Must stay last: with actions numbered from 0 without gaps, its value 8 equals their
        // count.
        FIXTURE_ACTIONS_END_ID  // the count, no action
    };
    Q_ENUM(FixtureActionTypes)
};
