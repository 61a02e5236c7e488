// Static set-ups: the engine's table of ordered set-up and clean-up steps.
#include "Runtime/Foundation/Utilities/StaticSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Zero-initialised static storage: usable from any static initialiser, whatever runs first.
StaticSetupTable g_StaticSetups;
}

void StaticSetupTable::Register(StaticSetupCallback init, StaticSetupCallback cleanup, int32_t order, void* userData)
{
    if (count >= kMaxStaticSetups)
    {
        // Logging may itself not be set up yet; write straight to the error stream.
        fprintf(stderr, "Too many static set-ups registered (at most %d)\n", (int)kMaxStaticSetups);
        abort();
    }
    StaticSetupEntry& entry = entries[count++];
    entry.order = order;
    entry.userData = userData;
    entry.init = init;
    entry.cleanup = cleanup;
    entry.done = false;
}

void StaticSetupTable::RunSetups()
{
    std::sort(entries, entries + count,
              [](const StaticSetupEntry& a, const StaticSetupEntry& b) { return a.order < b.order; });
    // count is read again every round: an init may register further entries.
    for (int32_t i = 0; i < count; ++i)
    {
        StaticSetupEntry& entry = entries[i];
        if (entry.init && !entry.done)
        {
            entry.done = true;
            StaticSetupCallback init = entry.init;
            init(entry.userData);
        }
    }
}

void StaticSetupTable::RunTeardowns()
{
    for (int32_t i = count - 1; i >= 0; --i)
    {
        if (entries[i].cleanup)
            entries[i].cleanup(entries[i].userData);
    }
}

void RegisterStaticSetup(StaticSetupCallback init, StaticSetupCallback cleanup, int32_t order, void* userData)
{
    g_StaticSetups.Register(init, cleanup, order, userData);
}

void RunStaticSetups() { g_StaticSetups.RunSetups(); }
void RunStaticTeardowns() { g_StaticSetups.RunTeardowns(); }
