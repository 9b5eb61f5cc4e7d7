/*
 * Names RDM parameter IDs and NACK reasons as 16-bit constants and converts an ID between wire
 * order and the byte-swapped held order. The swap undoes itself, so one function serves both
 * directions, and the support-list text is built on it. There is no state, and the two numeric
 * conversions can be used in constant expressions.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// Parameter IDs the RDM workers ask for, in wire order (as E1.20 writes them), and the
// conversions to the held form that frames and support lists use.
struct RDM_Pid
{
    // An ID from a frame or support list must not be compared with these values directly: 0x0080
    // arrives there as 0x8000, so one side has to be converted first.
    enum Wire : quint16 {
        QUEUED_MESSAGE = 0x0020,
        STATUS_MESSAGES = 0x0030,
        SUPPORTED_PARAMETERS = 0x0050,
        DEVICE_INFO = 0x0060,
        DEVICE_MODEL_DESCRIPTION = 0x0080,
        MANUFACTURER_LABEL = 0x0081,
        DEVICE_LABEL = 0x0082,
        FACTORY_DEFAULTS = 0x0090,
        SOFTWARE_VERSION_LABEL = 0x00C0,
        DMX_PERSONALITY = 0x00E0,
        DMX_PERSONALITY_DESCRIPTION = 0x00E1,
        DMX_START_ADDRESS = 0x00F0,
        SLOT_DESCRIPTION = 0x0121,
        CURVE = 0x0343,
        CURVE_DESCRIPTION = 0x0344,
        DEVICE_HOURS = 0x0400,
        LAMP_HOURS = 0x0401,
        LAMP_STRIKES = 0x0402,
        LAMP_STATE = 0x0403,
        LAMP_ON_MODE = 0x0404,
        DEVICE_POWER_CYCLES = 0x0405,
        DISPLAY_INVERT = 0x0500,
        DISPLAY_LEVEL = 0x0501,
        PAN_INVERT = 0x0600,
        TILT_INVERT = 0x0601,
        PAN_TILT_SWAP = 0x0602,
        // The entries are not sorted by value, so a position in the list says nothing about the
        // number.
        SENSOR_DEFINITION = 0x0200,
        SENSOR_VALUE = 0x0201,
        INTERFACE_HARDWARE_ADDRESS_TYPE1 = 0x0702,
        IPV4_CURRENT_ADDRESS = 0x0705,
        IPV4_STATIC_ADDRESS = 0x0706,
        INTERFACE_APPLY_CONFIGURATION = 0x0709,
        LAMP_OFF_VIA_DMX = 0x0800,
        ENDPOINT_TO_UNIVERSE = 0x0903,
        IDENTIFY_DEVICE = 0x1000,
        POWER_STATE = 0x1010,
        PERFORM_SELFTEST = 0x1020,
        SELF_TEST_DESCRIPTION = 0x1021,
        CAPTURE_PRESET = 0x1030,
        PRESET_PLAYBACK = 0x1031,
        // The maker's own parameters.
        RESET_VIA_DMX = 0x8001,
        // E1.20 leaves the range from 0x8000 to 0xFFDF to manufacturers, so another maker's device
        // may use the same number for something else.
        FIXTURE_ID = 0x8003,
        COLOR_MODE = 0x8004,
        SHOW_ID = 0x8010,
        SHOW_KEY = 0x8011,
        RF_OUTPUT_POWER = 0x8013,
        ANTENNA_TYPE = 0x8014,
        UCM_CONNECTION_STATE = 0x8017,
        MODULE_MODEL = 0x8018,
        MODULE_MANUFACTURER = 0x8019,
        MODULE_FIRMWARE = 0x801A,
        STAND_ALONE_MODE = 0x8101,
        PRESET_PLAYBACK_LIMIT = 0x810B,
        DMX_LOST_MODE = 0x810C,
        MANUAL_MODE = 0x8220,
        EXTRA_BLACKOUT = 0x8300,
        EFFECTS_SPEED = 0x8301,
        EFFECTS_SHORTCUTS = 0x8302,
        DISPLAY_SHOW_ERRORS = 0x8308,
        DIMMER_CURVE = 0x8310,
        FOCUS_TRACKING = 0x8311,
        DISPLAY_AUTO_OFF = 0x8312,
        VIDEO_TRACKING = 0x8325,
        DISPLAY_CONTRAST = 0x8326,
        STROBE_BEHAVIOR = 0x8327,
        HIBERNATION = 0x8329,
        TUNGSTEN_MODE = 0x832A,
        GOBO_CT_CORRECTION = 0x832D,
        HYPER_ZOOM = 0x832E,
        PIXEL_FLIP_MODE = 0x832F,
        STUDIO_MODE = 0x8330,
        KEYLIGHT_CALIBRATION = 0x8331,
        COMPACT_MODE_ZINT = 0x8333,
        COLOR_OUTPUT_MODE = 0x8334,
        POWER_LIMIT = 0x8335,
        AUTO_EMPTY_WATER = 0x8336,
        OUTDOOR_ACTION = 0x8337,
        DC_OUTPUT = 0x8338,
        MANUAL_CTC = 0x8339,
        MANUAL_TINT = 0x833A,
        FIXTURE_LENGTH = 0x833C,
        END_COMPENSATION = 0x833D,
        FRAMING_MODE = 0x833E,
        BEAM_SHAPER = 0x833F,
        PAN_TILT_SPEED = 0x8400,
        PAN_TILT_LIMITS_ENABLED = 0x8402,
        PAN_LIMIT_MIN = 0x8403,
        PAN_LIMIT_MAX = 0x8404,
        TILT_LIMIT_MIN = 0x8405,
        TILT_LIMIT_MAX = 0x8406,
        PAN_TILT_RESET = 0x8409,
        FOLLOW_SPOT_MODE = 0x8500,
        FAN_CLEAN = 0x8603,
        COOLING_MODE = 0x8604,
        SERIAL_NUMBER = 0x8700,
        DEVICE_HOURS_TOTAL = 0x870A,
        LAMP_HOURS_TOTAL = 0x870B,
        POWER_CYCLES_TOTAL = 0x870C
    };

    // NACK reason codes this program reacts to.
    enum NackReason : quint16 {
        // Zero is a real reason code, so it cannot double as a mark for "no reason given".
        NR_UNKNOWN_PID = 0x0000,
        NR_DATA_OUT_OF_RANGE = 0x0006,
        NR_SUB_DEVICE_OUT_OF_RANGE = 0x0009
    };

    // The operands are widened to int before shifting, and the cast drops what lies above 16 bits:
    // 0x8001 becomes 0x80 | 0x800100 = 0x800180, which is cut to 0x0180.
    static constexpr quint16 held(quint16 wire) { return quint16((wire >> 8) | (wire << 8)); }
    // Both forms share the type quint16, so the compiler does not notice an ID converted twice;
    // the second swap just brings back the first form.
    static constexpr quint16 wire(quint16 heldPid) { return held(heldPid); }
    // The text a support list holds for a PID: its held form in lower-case hexadecimal,
    // no leading zeros (DEVICE_MODEL_DESCRIPTION 0x0080 is "8000").
    static QString listText(quint16 wirePid) { return QString::number(held(wirePid), 16); }
};
