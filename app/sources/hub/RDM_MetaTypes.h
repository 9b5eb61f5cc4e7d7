#pragma once

// Registers the records that travel between threads in queued signals under their own
// names, so that connections and variants can also find them by name.
class RDM_MetaTypes
{
public:
    static void registerAll();
};
