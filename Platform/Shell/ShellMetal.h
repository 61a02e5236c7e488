// The shell's Metal objects: the framework bundle, the system default device and the main
// display's command queue. Linux has no Metal: each answers nil unless the recording stand-in
// was selected (by a test or a switch).
#pragma once

#include "Platform/Metal/MetalObjects.h"

void ShellSelectMetalStandIn(bool selected);
bool ShellIsMetalStandInSelected();
mtl::Ref<mtl::Bundle> ShellGetMetalBundle();
mtl::Ref<mtl::Device> ShellGetMetalDevice();
mtl::Ref<mtl::CommandQueue> ShellGetMetalCommandQueue();
// Whether the platform is at least the given version (the stand-in's, when selected; else the
// current one, which is always new enough).
bool ShellIsOSVersionAtLeast(int major, int minor);
