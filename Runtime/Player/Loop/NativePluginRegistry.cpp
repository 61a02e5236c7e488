/*
 * Keeps the plug-in entries in one process-wide vector, keyed by the text of their names; the
 * registry object itself holds no data.
 */
#include "Runtime/Player/Loop/NativePluginRegistry.h"

#include <cstring>
#include <vector>

namespace
{
std::vector<NativePlugin>& Plugins()
{
    static std::vector<NativePlugin> plugins;
    return plugins;
}
} // namespace

void NativePluginRegistry::Register(const NativePlugin& plugin)
{
    for (NativePlugin& existing : Plugins())
        if (std::strcmp(existing.name, plugin.name) == 0)
        {
            existing = plugin;
            return;
        }
    // Only the name pointer is copied, so the plug-in's string must outlive its entry.
    Plugins().push_back(plugin);
}

void NativePluginRegistry::Unregister(const char* name)
{
    std::vector<NativePlugin>& plugins = Plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
        if (std::strcmp(plugins[i].name, name) == 0)
        {
            // Later entries move down one index, so an index or reference taken from Get before
            // this is stale.
            plugins.erase(plugins.begin() + long(i));
            return;
        }
}

int NativePluginRegistry::GetSize() const
{
    return int(Plugins().size());
}

const NativePlugin& NativePluginRegistry::Get(int index) const
{
    // There is no range check: index must lie between 0 and GetSize() - 1.
    return Plugins()[size_t(index)];
}

NativePluginRegistry& GetNativePluginRegistry()
{
    static NativePluginRegistry registry;
    return registry;
}
