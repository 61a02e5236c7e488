// Script API bindings of VeltoEngine.Screen and Display. The main display (its handle, or the
// placeholder handle 0 the script side starts with) renders at the screen manager's size; further
// displays the shell connects answer their pixel sizes, unknown handles zeros. Activation,
// parameters and relative mouse positions have no effect here.
#include "Runtime/Bindings/ScreenBindings.h"

#include <algorithm>

#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
char g_MainDisplay;
// Handles of the further displays: element i - 1 stands for display i.
constexpr int kMaxExtraDisplays = 7;
char g_ExtraDisplays[kMaxExtraDisplays];

bool IsMainDisplay(void* display) { return display == nullptr || display == &g_MainDisplay; }

// Display index of a further display's handle, 0 for anything else.
int ExtraDisplayIndex(void* display)
{
    const char* p = static_cast<const char*>(display);
    return p >= g_ExtraDisplays && p < g_ExtraDisplays + kMaxExtraDisplays ? int(p - g_ExtraDisplays) + 1 : 0;
}

template<typename R, typename... A>
R AskServices(R (*BindingServices::*entry)(A...), R neutral, A... args)
{
    auto function = GetBindingServices().*entry;
    return function ? function(args...) : neutral;
}

void SetResolution(int32_t width, int32_t height, ScriptingBool fullScreen, int32_t refreshRate)
{
    if (auto request = GetBindingServices().requestResolution)
        request(width, height, fullScreen != 0, refreshRate);
}
int32_t GetWidth() { return AskServices(&BindingServices::getScreenWidth, 0); }
int32_t GetHeight() { return AskServices(&BindingServices::getScreenHeight, 0); }
float GetDPI() { return AskServices(&BindingServices::getScreenDPI, 0.0f); }
ScriptingBool GetFullScreen() { return AskServices(&BindingServices::isFullScreen, false); }
// The screen manager compares with its pending request, or with the current state when none is
// pending, and records a change only.
void SetFullScreen(ScriptingBool fullScreen)
{
    if (auto set = GetBindingServices().setFullScreen)
        set(fullScreen != 0);
}

void GetSurfaceExtent(void* display, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (IsMainDisplay(display))
    {
        width = GetWidth();
        height = GetHeight();
        return;
    }
    const int index = ExtraDisplayIndex(display);
    auto size = GetBindingServices().getDisplayPixelSize;
    int w = 0, h = 0;
    if (index > 0 && index < ShellGetDisplayCount() && size && size(index, w, h))
    {
        width = w;
        height = h;
    }
}

// VeltoEngine.RenderBuffer's bytes.
struct ScriptRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* bufferPtr;
};

// The main surface's buffers belong to the graphics device; scripts receive no pointers to them.
void GetRenderingBuffers(void*, ScriptRenderBuffer& color, ScriptRenderBuffer& depth)
{
    color.bufferPtr = nullptr;
    depth.bufferPtr = nullptr;
}

void SetRenderingResolution(void* display, int32_t width, int32_t height)
{
    if (IsMainDisplay(display))
        SetResolution(width, height, GetFullScreen(), 0);
}

void ActivateDisplay(void*, int32_t, int32_t, int32_t) {}
void SetParams(void*, int32_t, int32_t, int32_t, int32_t) {}
int32_t RelativeMouseAt(int32_t, int32_t, int32_t& relativeX, int32_t& relativeY)
{
    relativeX = 0;
    relativeY = 0;
    return 0;
}
}

void* GetMainDisplayHandle() { return &g_MainDisplay; }

void UpdateScriptDisplayList()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!manager)
        return;
    CommonScriptingClasses& common = manager->GetCommonClasses();
    if (!common.display_RecreateDisplayList || !common.display_FireDisplaysUpdated)
        return;
    const int count = std::min(ShellGetDisplayCount(), kMaxExtraDisplays + 1);
    ScriptingArrayPtr handles = ScriptingArrayNew(GetScriptingClassFromImage(GetCorlibImage(), "System", "IntPtr"), count);
    for (int i = 0; i < count; ++i)
        *static_cast<void**>(ScriptingArrayElementAddress(handles, i, sizeof(void*))) = i == 0 ? &g_MainDisplay : &g_ExtraDisplays[i - 1];
    ScriptingInvocation recreate(common.display_RecreateDisplayList);
    recreate.arguments.AddArray(handles);
    ScriptingExceptionPtr exception = nullptr;
    recreate.Invoke(&exception);
    if (exception)
        return;
    ScriptingInvocation fire(common.display_FireDisplaysUpdated);
    fire.InvokeLocal();
}

void RegisterBindings_Screen()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::SetResolution", &SetResolution),
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::get_width", &GetWidth),
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::get_height", &GetHeight),
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::get_dpi", &GetDPI),
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::get_fullScreen", &GetFullScreen),
        VELTO_INTERNAL_CALL("VeltoEngine.Screen::set_fullScreen", &SetFullScreen),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::GetRenderingExtImpl", &GetSurfaceExtent),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::GetSystemExtImpl", &GetSurfaceExtent),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::GetRenderingBuffersImpl", &GetRenderingBuffers),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::SetRenderingResolutionImpl", &SetRenderingResolution),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::ActivateDisplayImpl", &ActivateDisplay),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::SetParamsImpl", &SetParams),
        VELTO_INTERNAL_CALL("VeltoEngine.Display::RelativeMouseAtImpl", &RelativeMouseAt),
    };
    RegisterInternalCallList(kCalls);
}
