#include "Platform/Shell/ShellMetal.h"

#include <atomic>

namespace
{
std::atomic<bool> g_StandInSelected{false};
} // namespace

void ShellSelectMetalStandIn(bool selected) { g_StandInSelected = selected; }
bool ShellIsMetalStandInSelected() { return g_StandInSelected; }

mtl::Ref<mtl::Bundle> ShellGetMetalBundle()
{
    return g_StandInSelected ? mtl::GetStandInSystem().bundle : mtl::Ref<mtl::Bundle>();
}

mtl::Ref<mtl::Device> ShellGetMetalDevice()
{
    return g_StandInSelected ? mtl::GetStandInSystem().device : mtl::Ref<mtl::Device>();
}

mtl::Ref<mtl::CommandQueue> ShellGetMetalCommandQueue()
{
    return g_StandInSelected ? mtl::GetStandInSystem().queue : mtl::Ref<mtl::CommandQueue>();
}

bool ShellIsOSVersionAtLeast(int major, int minor)
{
    if (!g_StandInSelected)
        return true;
    const mtl::StandInSystem& system = mtl::GetStandInSystem();
    // The minor number counts only when the majors match: a system at 10.3 passes 9.5 and 10.2 but
    // fails 10.4.
    return system.osMajor > major || (system.osMajor == major && system.osMinor >= minor);
}
