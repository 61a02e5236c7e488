// Script API: VeltoEngine.Screen, Resolution and Display.
#include "ScriptApi/Screen/Screen.h"

#include <cstdio>

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Each object pairs a C++ function type with the managed signature it is called by, so a change to
// one side has to be made on the other, parameter by parameter and in the same order.
// System.Boolean crosses as an int32_t here, which is why the wrappers below convert to 1 or 0 on
// the way in and compare with zero on the way out.
ManagedInternalCall<void (*)(int32_t, int32_t, int32_t, int32_t)> s_SetResolution(
    "VeltoEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
ManagedInternalCall<int32_t (*)()> s_GetWidth("VeltoEngine.Screen::get_width()");
ManagedInternalCall<int32_t (*)()> s_GetHeight("VeltoEngine.Screen::get_height()");
ManagedInternalCall<float (*)()> s_GetDPI("VeltoEngine.Screen::get_dpi()");
ManagedInternalCall<int32_t (*)()> s_GetFullScreen("VeltoEngine.Screen::get_fullScreen()");
ManagedInternalCall<void (*)(int32_t)> s_SetFullScreen("VeltoEngine.Screen::set_fullScreen(System.Boolean)");

// The Display calls that act on one display take its native handle first, as System.IntPtr.
// Managed by-reference integers arrive as int32_t&, so the caller owns the storage that the engine
// writes into.
ManagedInternalCall<void (*)(void*, int32_t&, int32_t&)> s_GetRenderingExt(
    "VeltoEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
ManagedInternalCall<void (*)(void*, int32_t&, int32_t&)> s_GetSystemExt(
    "VeltoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
ManagedInternalCall<void (*)(void*, RenderBuffer&, RenderBuffer&)> s_GetRenderingBuffers(
    "VeltoEngine.Display::GetRenderingBuffersImpl(System.IntPtr,VeltoEngine.RenderBuffer&,VeltoEngine.RenderBuffer&)");
ManagedInternalCall<void (*)(void*, int32_t, int32_t)> s_SetRenderingResolution(
    "VeltoEngine.Display::SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)");
ManagedInternalCall<void (*)(void*, int32_t, int32_t, int32_t)> s_ActivateDisplay(
    "VeltoEngine.Display::ActivateDisplayImpl(System.IntPtr,System.Int32,System.Int32,System.Int32)");
ManagedInternalCall<void (*)(void*, int32_t, int32_t, int32_t, int32_t)> s_SetParams(
    "VeltoEngine.Display::SetParamsImpl(System.IntPtr,System.Int32,System.Int32,System.Int32,System.Int32)");
// This call takes no handle: the position alone is the question. The relative position comes back
// through the references and the display index as the return value.
ManagedInternalCall<int32_t (*)(int32_t, int32_t, int32_t&, int32_t&)> s_RelativeMouseAt(
    "VeltoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");

// Receives a width and height pair from one engine call. Both start at zero, so a call that writes
// nothing reads as a size of 0 by 0 rather than as leftover stack contents.
struct Extent
{
    int32_t width = 0, height = 0;
};

// The combined or reduced handler must still be of the event's delegate type.
Ref<Display::DisplaysUpdatedDelegate> AsDisplaysDelegate(System::Delegate* combined)
{
    // Combine and remove hand back a plain System::Delegate, while the event field holds the
    // derived type, so the result goes through a cast on the managed object before it can be
    // stored.
    return CastObject<Display::DisplaysUpdatedDelegate>(Ref<ManagedObject>(combined));
}
}

Ref<ManagedString> Resolution::ToString()
{
    // The longest int32_t prints as 11 characters, so three of them plus the 8 literal characters
    // and the terminator need 42 bytes, which fits in 64. For example, 1920, 1080 and 60 give
    // "1920 x 1080 @ 60Hz".
    char text[64];
    snprintf(text, sizeof(text), "%d x %d @ %dHz", m_Width, m_Height, m_RefreshRate);
    return ManagedStringNew(text);
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
{
    // The refresh rate passes through unchanged, including the 0 that the overload without a rate
    // supplies.
    s_SetResolution(width, height, fullScreen ? 1 : 0, preferredRefreshRate);
}
int32_t Screen::get_width() { return s_GetWidth(); }
int32_t Screen::get_height() { return s_GetHeight(); }
float Screen::get_dpi() { return s_GetDPI(); }
// Treats every nonzero answer as true, not just 1.
bool Screen::get_fullScreen() { return s_GetFullScreen() != 0; }
void Screen::set_fullScreen(bool value) { s_SetFullScreen(value ? 1 : 0); }

int32_t Display::get_renderingWidth()
{
    // The engine call reports both dimensions at once, so each getter asks for the pair and keeps
    // its half. Nothing is cached: a display held by a script reports its present size on each
    // read, and reading width and then height makes two separate calls.
    Extent extent;
    s_GetRenderingExt(nativeDisplay, extent.width, extent.height);
    return extent.width;
}
int32_t Display::get_renderingHeight()
{
    Extent extent;
    s_GetRenderingExt(nativeDisplay, extent.width, extent.height);
    return extent.height;
}
int32_t Display::get_systemWidth()
{
    // Same pattern as the rendering size, but through the system-size call; the two sizes are
    // separate answers and need not be equal.
    Extent extent;
    s_GetSystemExt(nativeDisplay, extent.width, extent.height);
    return extent.width;
}
int32_t Display::get_systemHeight()
{
    Extent extent;
    s_GetSystemExt(nativeDisplay, extent.width, extent.height);
    return extent.height;
}
RenderBuffer Display::get_colorBuffer()
{
    // Both buffers are value-initialised because the call fills them through references. If it
    // leaves them alone, the caller gets a buffer whose m_BufferPtr is null instead of a random
    // pointer.
    RenderBuffer color = {}, depth = {};
    s_GetRenderingBuffers(nativeDisplay, color, depth);
    return color;
}
RenderBuffer Display::get_depthBuffer()
{
    // The colour buffer has to be supplied even though only depth is returned, since one call
    // delivers both in the order colour, depth.
    RenderBuffer color = {}, depth = {};
    s_GetRenderingBuffers(nativeDisplay, color, depth);
    return depth;
}
// The handle decides what this does. With the main display it turns into a screen resolution
// request, as the tests show with 320 by 180; with a handle that matches no display it requests
// nothing.
void Display::SetRenderingResolution(int32_t width, int32_t height) { s_SetRenderingResolution(nativeDisplay, width, height); }
void Display::Activate(int32_t width, int32_t height, int32_t refreshRate)
{
    s_ActivateDisplay(nativeDisplay, width, height, refreshRate);
}
// Size comes before position in the argument order; all four are int32_t, so the compiler would
// not notice a swap.
void Display::SetParams(int32_t width, int32_t height, int32_t x, int32_t y) { s_SetParams(nativeDisplay, width, height, x, y); }

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    // Start at zero so that the result is defined even when the engine leaves the references
    // untouched.
    int32_t relativeX = 0, relativeY = 0;
    // The conversions drop the fraction toward zero, so (12.7, 40.2) is sent as (12, 40). The
    // input z is ignored, and each coordinate must fit an int32_t once truncated.
    const int32_t display =
        s_RelativeMouseAt(int32_t(inputMouseCoordinates.x), int32_t(inputMouseCoordinates.y), relativeX, relativeY);
    // The z component carries the display index, not a depth, so callers have to read it as a
    // whole number stored in a float.
    return Vector3(float(relativeX), float(relativeY), float(display));
}

void Display::add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler)
{
    // The event is replaced by the combined delegate rather than edited in place. The field is
    // null until the first handler arrives, so combining has to work from a null left side.
    s_OnDisplaysUpdated = AsDisplaysDelegate(ManagedDelegateCombine(s_OnDisplaysUpdated.Get(), handler.Get()));
}
void Display::remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler)
{
    // Remove takes the current delegate first and the handler to take out second. Later calls to
    // FireDisplaysUpdated use whatever is left.
    s_OnDisplaysUpdated = AsDisplaysDelegate(ManagedDelegateRemove(s_OnDisplaysUpdated.Get(), handler.Get()));
}

void Display::RecreateDisplayList(Ref<System::Array<void*>> nativeDisplays)
{
    // Wraps each native handle in a new Display at the same index: handles 0x10 and 0x20 give two
    // displays, with 0x10 as the main one. Display objects that scripts already hold are not
    // touched and keep their old handles. Listeners are not told here; that takes a separate call
    // to FireDisplaysUpdated.
    const int32_t count = nativeDisplays->get_Length();
    Ref<System::Array<Ref<Display>>> displays = System::Array<Ref<Display>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*displays)[i] = ManagedNew<Display>((*nativeDisplays)[i]);
    // Published only after the loop has filled it, so the shared list does not show empty slots.
    // Since the array is new, code that kept the previous one still sees its previous contents.
    s_Displays = displays;
    // An empty list raises index-out-of-range here, before the main display changes.
    s_MainDisplay = (*displays)[0];
}

void Display::FireDisplaysUpdated()
{
    // The field is null when there are no handlers, and then nothing is called. The delegate is
    // passed on as its System::Delegate base, which is what the call helper is given.
    if (s_OnDisplaysUpdated)
        ManagedDelegateCall(Ref<System::Delegate>(s_OnDisplaysUpdated.Get()));
}

void Display::StaticConstructor()
{
    // Sets the state that holds until the engine supplies real handles: a list of one display. All
    // three statics are overwritten, so running this again is a full reset, which the tests rely
    // on between cases.
    s_Displays = System::Array<Ref<Display>>::New(1);
    // The default constructor leaves the handle null. The same object goes into element 0, so the
    // main display and the first list entry stay one object, as they do after RecreateDisplayList.
    s_MainDisplay = ManagedNew<Display>();
    (*s_Displays)[0] = s_MainDisplay;
    // Drops every handler added so far.
    s_OnDisplaysUpdated = nullptr;
}

namespace
{
// The strings are the names managed code sees, and the member pointers are the C++ side. Renaming
// a C++ member is harmless to scripts as long as its string stays the same.
ManagedValueTypeRegistration<Resolution> s_Resolution(
    kManagedEngineImageName, "VeltoEngine", "Resolution", [](ManagedClassBuilder<Resolution>& c) {
        c.Field("m_Width", &Resolution::m_Width, kManagedFieldPrivate)
            .Field("m_Height", &Resolution::m_Height, kManagedFieldPrivate)
            .Field("m_RefreshRate", &Resolution::m_RefreshRate, kManagedFieldPrivate)
            .Method("get_width", &Resolution::get_width)
            .Method("set_width", &Resolution::set_width)
            .Method("get_height", &Resolution::get_height)
            .Method("set_height", &Resolution::set_height)
            .Method("get_refreshRate", &Resolution::get_refreshRate)
            .Method("set_refreshRate", &Resolution::set_refreshRate)
            .Method("ToString", &Resolution::ToString);
    });
// Only the fields are registered for this type here; it is the value that the Display buffer
// getters return.
ManagedValueTypeRegistration<RenderBuffer> s_RenderBuffer(
    kManagedEngineImageName, "VeltoEngine", "RenderBuffer", [](ManagedClassBuilder<RenderBuffer>& c) {
        c.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, kManagedFieldPrivate)
            .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, kManagedFieldPrivate);
    });

ManagedClassRegistration<Screen> s_Screen(kManagedEngineImageName, "VeltoEngine", "Screen", [](ManagedClassBuilder<Screen>& c) {
    // SetResolution is overloaded, so its bare address is ambiguous; each cast picks one overload.
    // Both are registered under one name and differ only in their parameters.
    c.Method("SetResolution", static_cast<void (*)(int32_t, int32_t, bool, int32_t)>(&Screen::SetResolution))
        .Method("SetResolution", static_cast<void (*)(int32_t, int32_t, bool)>(&Screen::SetResolution))
        .Method("get_width", &Screen::get_width)
        .Method("get_height", &Screen::get_height)
        .Method("get_dpi", &Screen::get_dpi)
        .Method("get_fullScreen", &Screen::get_fullScreen)
        .Method("set_fullScreen", &Screen::set_fullScreen);
});

// The slash in the name marks a type nested in Display. It adds no members of its own to the
// MulticastDelegate base, so there is no builder function.
ManagedClassRegistration<Display::DisplaysUpdatedDelegate, System::MulticastDelegate> s_DisplaysUpdatedDelegate(
    kManagedEngineImageName, "VeltoEngine", "Display/DisplaysUpdatedDelegate", nullptr);

ManagedClassRegistration<Display> s_Display(kManagedEngineImageName, "VeltoEngine", "Display", [](ManagedClassBuilder<Display>& c) {
    // Managed field names differ from the C++ ones here: s_Displays is "displays" and
    // s_MainDisplay is "_mainDisplay". The strings for RecreateDisplayList and FireDisplaysUpdated
    // matter most, because the engine finds those methods by name. Activate needs casts for the
    // same reason as SetResolution.
    c.Field("nativeDisplay", &Display::nativeDisplay, kManagedFieldNotSerialized)
        .StaticField("displays", &Display::s_Displays)
        .StaticField("_mainDisplay", &Display::s_MainDisplay, kManagedFieldPrivate)
        .StaticField("onDisplaysUpdated", &Display::s_OnDisplaysUpdated, kManagedFieldPrivate)
        .StaticConstructor(&Display::StaticConstructor)
        .Method("get_renderingWidth", &Display::get_renderingWidth)
        .Method("get_renderingHeight", &Display::get_renderingHeight)
        .Method("get_systemWidth", &Display::get_systemWidth)
        .Method("get_systemHeight", &Display::get_systemHeight)
        .Method("get_colorBuffer", &Display::get_colorBuffer)
        .Method("get_depthBuffer", &Display::get_depthBuffer)
        .Method("SetRenderingResolution", &Display::SetRenderingResolution)
        .Method("Activate", static_cast<void (Display::*)()>(&Display::Activate))
        .Method("Activate", static_cast<void (Display::*)(int32_t, int32_t, int32_t)>(&Display::Activate))
        .Method("SetParams", &Display::SetParams)
        .Method("RelativeMouseAt", &Display::RelativeMouseAt)
        .Method("get_main", &Display::get_main)
        .Method("add_onDisplaysUpdated", &Display::add_onDisplaysUpdated)
        .Method("remove_onDisplaysUpdated", &Display::remove_onDisplaysUpdated)
        .Method("RecreateDisplayList", &Display::RecreateDisplayList)
        .Method("FireDisplaysUpdated", &Display::FireDisplaysUpdated);
});
}
}

VELTO_SCRIPT_API_UNIT(Screen)
