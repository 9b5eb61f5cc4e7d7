#pragma once

// The waits of saving and loading a show. Tests shorten them in the same ratios.
struct StandAlone_ShowTimings
{
    // A fixture-ID change is looked for in the fixture's record this often, this many times.
    int fixtureIdCheckMs = 100;
    int fixtureIdChecks = 50;
    // A label, fixture-ID or mode change of show loading waits this long for its echo.
    int acknowledgementMs = 10000;
    // The physical fixture being loaded by hand is identified again this often.
    int identifyMs = 5000;
    // Live values wait this long, this many times, for a link that is not ready.
    int refreshRetryMs = 500;
    int refreshRetries = 6;
};
