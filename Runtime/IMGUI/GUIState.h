// The GUI state every OnGUI call works against: the current event, tints, the enabled flag, the
// keyboard and hot controls, the control-identifier bookkeeping of each behaviour, and the clip
// stack (GUIClip.h). One instance, made with the GUI manager.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct GUIEvent;
class GUIWindowList;

// Event types beyond the queue's own few.
enum GUIEventType
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIMouseDrag = 3,
    kGUIKeyDown = 4,
    kGUIKeyUp = 5,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDragUpdated = 9,
    kGUIDragPerform = 10,
    kGUIIgnore = 11,
    kGUIUsed = 12,
    kGUIValidateCommand = 13,
    kGUIExecuteCommand = 14,
    kGUIDragExited = 15,
    kGUIContextClick = 16,
};

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool focusable;
    Rectf rect;
};

// One per behaviour with OnGUI, and one inside each window.
struct BehaviourGUIState
{
    enum FocusSearch
    {
        kSearching = 1,
        kCurrentSeen = 2,
        kNextFound = 3
    };
    int32_t focusSearch = kSearching;
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    bool hasKeyboardControl = false;
    std::vector<ControlIDEntry> controls;
    int32_t idIndex = 0;

    void ResetForPass();
};

struct GUIIDState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool allowHover = true;
};

struct GUIClipEntry
{
    Rectf physicalRect;
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f renderOffset;
};

struct GUIClipState
{
    std::vector<GUIClipEntry> stack;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition{0, 0};
    Vector2f previousAbsoluteMousePosition{0, 0};
    Rectf visibleRect;
    int32_t mouseInClip = 0;
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginOnGUI(BehaviourGUIState& behaviour);
    void EndOnGUI();

    // Stable across events while controls are issued with the same hints in the same order;
    // -1 on a used event.
    int32_t GetControlID(int32_t hint, int32_t focusType);
    int32_t GetControlIDWithRect(int32_t hint, int32_t focusType, const Rectf& rect);

    // The type scripts see for the current event, and the type a given control sees.
    int32_t GetEventType() const;
    int32_t GetEventTypeForControl(int32_t controlID) const;

    // The script side's master event becomes the current one; an owned record is freed.
    void SetNativeEvent(GUIEvent* event);
    GUIEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    const GUIEvent& GetCurrentEvent() const { return *m_CurrentEvent; }

    GUIIDState& GetIDState() { return m_IDState; }
    GUIClipState& GetClipState() { return m_ClipState; }
    BehaviourGUIState* GetBehaviourState() { return m_BehaviourState; }
    // Puts back the behaviour state a window function interrupted.
    void SetBehaviourState(BehaviourGUIState* behaviour) { m_BehaviourState = behaviour; }

    int32_t keyboardControl = 0;
    GUIWindowList* windows = nullptr;
    ColorRGBA color{1, 1, 1, 1};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t hasKeyboardFocus = 1;
    int32_t mouseUsed = 0;
    int32_t onGUIDepth = 0;

private:
    int32_t NextControlID(int32_t hint, bool focusable, const Rectf* rect);

    BehaviourGUIState* m_BehaviourState = nullptr;
    GUIClipState m_ClipState;
    GUIIDState m_IDState;
    GUIEvent* m_CurrentEvent;
    bool m_OwnsEvent = true;
};

// Makes and frees the one state (with the GUI manager); GetGUIState makes it when missing.
void CreateGUIState();
void DestroyGUIState();
// Every control asks for the state several times: the look-up is inline.
extern GUIState* g_GUIState;
inline GUIState& GetGUIState()
{
    if (!g_GUIState) [[unlikely]]
        CreateGUIState();
    return *g_GUIState;
}
