// GUI windows: draggable, focusable panels whose content comes from a script window function.
// The list remembers the windows declared from OnGUI between events, orders them, routes each
// input event to one of them and calls each window function inside its own clip, matrix and
// control-identifier scope; at most one window is modal.
#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Utf16Text.h"
#include "Runtime/Mono/ScriptingRuntime.h"

class GUIStyle;
struct GUIContent;

struct GUIWindow
{
    int32_t id = 0;
    BehaviourGUIState behaviourState;
    Rectf rect{0, 0, 0, 0};
    int32_t depth = -1;
    Utf16Text title, tooltip;
    int32_t image = 0;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    ScriptingGCHandle function = 0, skin = 0, style = 0;
    // The native style of the script style, borrowed for the dispatch.
    const GUIStyle* nativeStyle = nullptr;
    ColorRGBA color{1, 1, 1, 1}, backgroundColor{1, 1, 1, 1}, contentColor{1, 1, 1, 1};
    Matrix4x4f matrix;
    bool enabled = true;

    ~GUIWindow() { ReleaseHandles(); }
    void ReleaseHandles();
};

class GUIWindowList
{
public:
    ~GUIWindowList();
    std::vector<GUIWindow*> windows; // front-most first
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    GUIWindow* modalWindow = nullptr;

    GUIWindow* Find(int32_t id) const;
    void Sort();
    void ReleaseHandles();
};

namespace GUIWindows
{
// The rect the window has now; (0, 0, 0, 0) for a call from inside a window function.
Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function, const GUIContent& content,
               ScriptingObjectPtr style, const GUIStyle* nativeStyle, ScriptingObjectPtr skin, bool forceRect,
               bool isModal);
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int32_t id);
void PreDispatch(GUIState& state, bool setupClip, bool honourModal);
void PostDispatch(GUIState& state, bool honourModal);
void RepaintModal(GUIState& state);
void CallWindow(GUIWindow& window, GUIState& state);
GUIWindow* WindowUnderMouse(GUIWindowList& list, GUIState& state);
// Replaces the call of the script's window function (tests).
void SetWindowFunctionCallerForTests(void (*caller)(GUIWindow& window, GUIState& state));
} // namespace GUIWindows

// Hands the windows' steps to the GUI manager.
void InstallGUIWindows();
