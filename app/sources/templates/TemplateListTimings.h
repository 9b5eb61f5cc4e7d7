#pragma once

// Waits of the template list.
struct TemplateListTimings
{
    int checkIntervalMs = 10000;  // the templates folder is listed again after this
};
