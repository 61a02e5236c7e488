#include "Classes/MetalStandInPlayer.h"

#include <cstdio>

#include "Classes/DisplayLink.h"
#include "Classes/DisplayLinkRenderingAPI.h"
#include "Platform/Shell/ShellMetal.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"

namespace
{
void (*g_StartFrameStep)() = nullptr;

void StartMetalFrame()
{
    if (g_StartFrameStep)
        g_StartFrameStep();
    const MetalDisplayHooks& display = GetMetalDisplayHooks();
    display.startFrameRendering();
    MetalStartFrameRendering(display.getMainColorSurface(), display.getMainDepthSurface());
}

void EndMetalFrameOnDisplays() { GetMetalDisplayHooks().endFrameRendering(); }

void EndMetalFrame()
{
    // The bridge commits what the device hands over; the completion thread records the frame.
    MetalEndFrameCommandBuffer()->commit();
}
} // namespace

bool UseMetalStandIn() { return HasCommandLineArgument("metalStandIn"); }

int SelectMetalStandInRenderingAPI()
{
    RenderingAPIProbes probes = MetalStandInRenderingAPIProbes();
    probes.getRenderingAPIs = [](int maximum, int* apis) {
        // With no room in the array nothing is written and the count is zero.
        if (maximum < 1)
            return 0;
        apis[0] = 4;
        return 1;
    };
    const ShellRect bounds = ShellScreen::Main().bounds;
    // A scale of zero or less counts as 1. Bounds of 320 x 480 at scale 2 give a 640 x 960 screen.
    const float scale = ShellScreen::Main().scale > 0 ? ShellScreen::Main().scale : 1.0f;
    SetMetalStandInScreenSize(int(bounds.width * scale), int(bounds.height * scale));
    return SelectRenderingAPI(probes);
}

void InstallMetalStandInFrameSteps()
{
    if (GetRealGfxDevice() == nullptr || GetMetalDevice() == nullptr)
        return;
    ShellFrameSteps& steps = GetShellFrameSteps();
    // On a repeated install the slot already holds StartMetalFrame; saving that as the earlier
    // step would make it call itself without end.
    if (steps.startFrameRendering != &StartMetalFrame)
        g_StartFrameStep = steps.startFrameRendering;
    steps.startFrameRendering = &StartMetalFrame;
    steps.endFrameRenderingOnDisplays = &EndMetalFrameOnDisplays;
    steps.engineEndFrameRendering = &EndMetalFrame;
}

void FinishMetalStandInRun()
{
    if (!UseMetalStandIn())
        return;
    // Completions add to the record from their own thread, so they must be finished before the
    // lines are read.
    mtl::DrainCompletions();
    const std::string path = GetFirstCommandLineValue("metalTrace");
    if (path.empty())
        return;
    FILE* file = fopen(path.c_str(), "w");
    if (!file)
    {
        ErrorString("The Metal trace cannot be written to " + path);
        return;
    }
    for (const std::string& line : mtl::GetRecord())
        fprintf(file, "%s\n", line.c_str());
    fclose(file);
}
