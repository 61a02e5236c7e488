// Script API: VeltoEngine.Screen (size, density, full-screen state and resolution requests),
// the Resolution record, and Display with the list of connected displays that the engine
// rebuilds when screens come or go.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Texture/RenderBuffer.h"

namespace VeltoEngine
{
// A plain aggregate without default values: Resolution{1920, 1080, 60} fills the fields in
// declaration order, so reordering them changes what such code means. A local declared without
// braces holds indeterminate numbers.
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
    Ref<ManagedString> ToString();
};

struct Screen : ManagedObject
{
    static void SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate);
    // Sends a rate of 0 where the caller has stated no preference.
    static void SetResolution(int32_t width, int32_t height, bool fullScreen) { SetResolution(width, height, fullScreen, 0); }
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    static void set_fullScreen(bool value);
};

// A thin wrapper around one native handle. Sizes and buffers are asked of the engine on demand;
// the list, the main display and the event are static and shared by all instances.
struct Display : ManagedObject
{
    struct DisplaysUpdatedDelegate : System::MulticastDelegate {};

    // Null in the display made by StaticConstructor, which still answers as the main display. It
    // is the first argument of every per-display engine call.
    void* nativeDisplay = nullptr;

    Display() = default;
    // Explicit, so that a stray pointer does not silently become a display.
    explicit Display(void* handle) : nativeDisplay(handle) {}

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void SetRenderingResolution(int32_t width, int32_t height);
    void Activate() { Activate(0, 0, 60); }
    void Activate(int32_t width, int32_t height, int32_t refreshRate);
    void SetParams(int32_t width, int32_t height, int32_t x, int32_t y);
    // (relative x, relative y, display index).
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static Ref<Display> get_main() { return s_MainDisplay; }
    static void add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler);
    static void remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler);

    // Called by the engine by name when the connected screens change.
    static void RecreateDisplayList(Ref<System::Array<void*>> nativeDisplays);
    // Kept apart from RecreateDisplayList, so the list can be complete before any listener looks
    // at it.
    static void FireDisplaysUpdated();

    static void StaticConstructor();
    // Inline, so that the header can define these statics for every source file that includes it.
    // All three references start out null; StaticConstructor creates the first list and main
    // display.
    static inline Ref<System::Array<Ref<Display>>> s_Displays;
    static inline Ref<Display> s_MainDisplay;
    static inline Ref<DisplaysUpdatedDelegate> s_OnDisplaysUpdated;
};
}
