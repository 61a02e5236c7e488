/*
 * Keeps the windows declared through DoWindow between events and runs their functions around the
 * OnGUI pass. PreDispatch offers an input event to one window before the behaviours see it. On a
 * layout it clears the used marks, the behaviours declare their windows again, and PostDispatch
 * deletes those still unmarked and lays out the rest. On a repaint PostDispatch draws the ordinary
 * windows back to front and leaves the modal one to RepaintModal. Script handles taken by DoWindow
 * outlive a layout, so the next input event can still reach the function.
 */
#include "Runtime/IMGUIStyles/GUIWindows.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Input/GUIEvent.h"

namespace
{
// When set, it replaces the script call and also lets windows without a function handle be called.
void (*g_TestCaller)(GUIWindow&, GUIState&) = nullptr;

// A null object becomes handle 0, which Target turns back into null and ReleaseHandles skips. Each
// non-zero handle must be freed once.
ScriptingGCHandle Hold(ScriptingObjectPtr object)
{
    return object ? ScriptingGCHandleNew(object) : 0;
}

ScriptingObjectPtr Target(ScriptingGCHandle handle)
{
    return handle ? ScriptingGCHandleGetTarget(handle) : nullptr;
}

// Left and top edges count as inside, right and bottom do not: a rect from 0 to 50 holds 49 but
// not 50, so windows that touch never both claim a point.
bool Inside(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// CallWindow overwrites these values with the window's own, and WindowUnderMouse changes the
// matrix while searching. Nothing is put back by a destructor; Restore has to be called.
struct SavedGUI
{
    explicit SavedGUI(GUIState& s)
        : state(s), matrix(GUIClip::GetMatrix()), color(s.color), backgroundColor(s.backgroundColor),
          contentColor(s.contentColor), enabled(s.enabled)
    {
    }
    void Restore()
    {
        GUIClip::SetMatrix(state.GetCurrentEvent(), matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }
    GUIState& state;
    Matrix4x4f matrix;
    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled;
};

// The list is null until the first DoWindow, so the hooks here accept null.
bool HasModal(const GUIWindowList* list)
{
    return list && list->modalWindow;
}

// The result points into the window itself and is valid only while that window stays in the list.
BehaviourGUIState* FocusedState(GUIWindowList* list)
{
    if (!list || list->focusedWindow == -1)
        return nullptr;
    GUIWindow* w = list->Find(list->focusedWindow);
    return w ? &w->behaviourState : nullptr;
}

void ReleaseList(GUIWindowList* list)
{
    if (list)
        list->ReleaseHandles();
}

void DestroyList(GUIWindowList* list)
{
    delete list;
}

void CallWindowFunction(GUIWindow& w, GUIState& state)
{
    if (g_TestCaller)
    {
        g_TestCaller(w, state);
        return;
    }
    MonoManager* mono = GetMonoManager();
    ScriptingMethodPtr method = mono ? mono->GetCommonClasses().gUI_CallWindowDelegate : nullptr;
    if (!method)
        return;
    // The arguments are positional and must match the parameter order of the script method.
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(Target(w.function));
    invocation.arguments.AddInt(w.id);
    invocation.arguments.AddObject(Target(w.skin));
    invocation.arguments.AddBoolean(w.forceRect);
    invocation.arguments.AddFloat(w.rect.width);
    invocation.arguments.AddFloat(w.rect.height);
    invocation.arguments.AddObject(Target(w.style));
    // Logging is off here because the script side gets the exception first: EndGUIFromException
    // returning true swallows it, otherwise it is logged below.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    if (exception)
    {
        ScriptingInvocation handler("VeltoEngine.dll", "VeltoEngine", "GUIUtility", "EndGUIFromException");
        bool handled = false;
        if (handler.method)
        {
            handler.arguments.AddObject(exception);
            handled = handler.InvokeReturnsBool();
        }
        if (!handled)
            LogScriptingException(exception, 0, "");
    }
}
} // namespace

void GUIWindow::ReleaseHandles()
{
    for (ScriptingGCHandle* h : {&function, &skin, &style})
    {
        if (*h)
            ScriptingGCHandleFree(*h);
        *h = 0;
    }
    // The native style is borrowed from the script style, so it must not be used once that handle
    // is gone.
    nativeStyle = nullptr;
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* w : windows)
        delete w;
    delete modalWindow;
}

// Searches the modal window too, which is not kept in the windows vector, so an id is shared
// between both kinds.
GUIWindow* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindow* w : windows)
        if (w->id == id)
            return w;
    return modalWindow && modalWindow->id == id ? modalWindow : nullptr;
}

// Depths are renumbered to 0, 1, 2 and so on, so a window given depth -1 comes first at the next
// sort. With depths 0, 1, -1 the third window moves to the front and the others keep their order.
// New windows also start at -1; being stable, the sort leaves several of them in declaration
// order.
void GUIWindowList::Sort()
{
    std::stable_sort(windows.begin(), windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int32_t(i);
    needsSort = false;
}

void GUIWindowList::ReleaseHandles()
{
    for (GUIWindow* w : windows)
        w->ReleaseHandles();
    if (modalWindow)
        modalWindow->ReleaseHandles();
}

namespace GUIWindows
{
void SetWindowFunctionCallerForTests(void (*caller)(GUIWindow& window, GUIState& state))
{
    g_TestCaller = caller;
}

Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function, const GUIContent& content,
               ScriptingObjectPtr style, const GUIStyle* nativeStyle, ScriptingObjectPtr skin, bool forceRect,
               bool isModal)
{
    if (!state.windows)
        state.windows = new GUIWindowList();
    GUIWindowList& list = *state.windows;
    // currentWindow is set while a window function runs. Refusing here keeps the list from
    // changing while the dispatch loops are walking it.
    if (list.currentWindow)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a "
                    "OnGUI code path.");
        return Rectf(0, 0, 0, 0);
    }
    GUIWindow* w = list.Find(id);
    if (!w)
    {
        // A new modal window is refused before anything is allocated, and the caller gets its own
        // rect back.
        if (isModal && list.modalWindow)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        w = new GUIWindow();
        w->id = id;
        if (isModal)
            list.modalWindow = w;
        else
        {
            list.windows.push_back(w);
            list.needsSort = true;
        }
    }
    // Handles a window that already exists. If the modal slot is free it moves there out of the
    // ordinary list, so that it has one owner and is not deleted twice; if another window holds
    // the slot, this one stays ordinary.
    if (isModal)
    {
        if (list.modalWindow && list.modalWindow != w)
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
        else if (!list.modalWindow)
        {
            list.modalWindow = w;
            auto it = std::find(list.windows.begin(), list.windows.end(), w);
            if (it != list.windows.end())
            {
                list.windows.erase(it);
                list.needsSort = true;
            }
        }
    }
    // A move made since the last declaration wins once over the rect passed in, since the script
    // may still be passing the old one. Moved to (7, 7) and declared at (0, 0), the window returns
    // (7, 7); the declaration after that sets the rect again.
    if (w->moved)
        w->moved = false;
    else
        w->rect = rect;
    w->title = content.m_Text;
    w->tooltip = content.m_Tooltip;
    w->image = content.m_Image;
    // The handles of the previous declaration are freed before new ones are taken, or they would
    // leak. This also clears nativeStyle, so it is set afterwards.
    w->ReleaseHandles();
    w->style = Hold(style);
    w->function = Hold(function);
    w->skin = Hold(skin);
    w->nativeStyle = nativeStyle;
    w->used = true;
    // Colours, matrix and enabled flag are captured now because the window function runs later,
    // outside the OnGUI code that set them.
    w->enabled = state.enabled != 0;
    w->color = state.color;
    w->backgroundColor = state.backgroundColor;
    w->contentColor = state.contentColor;
    w->matrix = GUIClip::GetMatrix();
    w->forceRect = forceRect;
    return w->rect;
}

void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    GUIWindow* w = state.windows ? state.windows->Find(id) : nullptr;
    // An unchanged rect does not set the flag, so the next declaration is still free to change it.
    if (w && !(w->rect == rect))
    {
        w->rect = rect;
        w->moved = true;
    }
}

Rectf GetWindowRect(GUIState& state, int32_t id)
{
    GUIWindow* w = state.windows ? state.windows->Find(id) : nullptr;
    return w ? w->rect : Rectf(0, 0, 0, 0);
}

GUIWindow* WindowUnderMouse(GUIWindowList& list, GUIState& state)
{
    GUIEvent& event = state.GetCurrentEvent();
    if (list.modalWindow && Inside(list.modalWindow->rect, event.mousePosition))
        return list.modalWindow;
    // The list is front-most first, so the first hit is the visible one. The event's mouse
    // position depends on the matrix, so each window is tested under its own; the matrix stays
    // changed and the caller must restore it.
    for (GUIWindow* w : list.windows)
    {
        GUIClip::SetMatrix(event, w->matrix);
        if (Inside(w->rect, event.mousePosition))
            return w;
    }
    return nullptr;
}

void PreDispatch(GUIState& state, bool setupClip, bool honourModal)
{
    if (!state.windows)
        return;
    GUIWindowList& list = *state.windows;
    GUIEvent& event = state.GetCurrentEvent();
    SavedGUI saved(state);
    if (setupClip)
        GUIClip::BeginOnGUI(event);
    // Sorting comes before the hit tests, which rely on front-to-back order.
    if (list.needsSort)
        list.Sort();
    const bool modal = honourModal && list.modalWindow;
    const int32_t t = event.type;
    GUIWindow* target = nullptr;
    switch (t)
    {
    case kGUIMouseDown:
        // A press outside the windows leaves the focus at -1, so later key events find no target.
        list.focusedWindow = -1;
        target = modal ? list.modalWindow : WindowUnderMouse(list, state);
        if (target)
        {
            // Depth -1 puts the pressed window ahead of the others, which are numbered from 0. The
            // modal window is not in the sorted vector, so for it the sort changes nothing.
            target->depth = -1;
            list.focusedWindow = target->id;
            list.Sort();
        }
        break;
    case kGUIMouseUp:
    case kGUIMouseMove:
    case kGUIMouseDrag:
        if (modal)
            target = list.modalWindow;
        else if (state.GetIDState().hotControl != 0)
            target = list.Find(list.focusedWindow);
        else
            target = WindowUnderMouse(list, state);
        break;
    case kGUIScrollWheel:
    case kGUIDragUpdated:
    case kGUIDragPerform:
    case kGUIDragExited:
        target = modal ? list.modalWindow : WindowUnderMouse(list, state);
        break;
    case kGUIRepaint:
        state.GetIDState().allowHover = modal ? false : WindowUnderMouse(list, state) == nullptr;
        return;
    case kGUILayout:
        // Each window must be declared again during this layout to survive; DoWindow sets the mark
        // and PostDispatch deletes those without it.
        for (GUIWindow* w : list.windows)
            w->used = false;
        if (modal)
            list.modalWindow->used = false;
        break;
    default:
        target = modal ? list.modalWindow : list.Find(list.focusedWindow);
        break;
    }
    if (target && (target->function || g_TestCaller))
        CallWindow(*target, state);
    // Hides mouse input from whatever lies behind the modal window. The type is read again because
    // the window function may have changed it. Releases, moves and drags still pass while a
    // control is hot, so a control outside that was pressed earlier can see its release.
    if (modal)
    {
        if (event.type == kGUIMouseDown || event.type == kGUIScrollWheel)
            event.type = kGUIIgnore;
        else if ((event.type == kGUIMouseUp || event.type == kGUIMouseMove || event.type == kGUIMouseDrag) &&
                 state.GetIDState().hotControl == 0)
            event.type = kGUIIgnore;
    }
    saved.Restore();
    if (setupClip)
        GUIClip::EndOnGUI(event);
}

void PostDispatch(GUIState& state, bool honourModal)
{
    if (!state.windows)
        return;
    GUIWindowList& list = *state.windows;
    GUIEvent& event = state.GetCurrentEvent();
    SavedGUI saved(state);
    const bool modal = honourModal && list.modalWindow;
    const int32_t t = event.type;
    if (t == kGUIRepaint)
    {
        GUIWindow* hover = list.modalWindow ? list.modalWindow : WindowUnderMouse(list, state);
        // Walks from the last index to 0, so the front-most window is drawn last, over the others.
        for (size_t k = list.windows.size(); k-- > 0;)
        {
            GUIWindow* w = list.windows[k];
            // Hover is allowed in just the window under the mouse, so controls covered by it do
            // not light up.
            state.GetIDState().allowHover = w == hover && !list.modalWindow;
            CallWindow(*w, state);
        }
        state.GetIDState().allowHover = !modal;
    }
    else if (t == kGUILayout)
    {
        // Going backwards keeps the indices still to be visited valid after an erase. Deleting a
        // window also releases its handles.
        for (size_t k = list.windows.size(); k-- > 0;)
            if (!list.windows[k]->used)
            {
                delete list.windows[k];
                list.windows.erase(list.windows.begin() + std::ptrdiff_t(k));
                list.needsSort = true;
            }
        if (list.focusedWindow != -1 &&
            std::none_of(list.windows.begin(), list.windows.end(),
                         [&](const GUIWindow* w) { return w->id == list.focusedWindow; }))
            list.focusedWindow = -1;
        if (honourModal && list.modalWindow && !list.modalWindow->used)
        {
            delete list.modalWindow;
            list.modalWindow = nullptr;
        }
        if (list.needsSort)
            list.Sort();
        if (honourModal && list.modalWindow)
            CallWindow(*list.modalWindow, state);
        for (GUIWindow* w : list.windows)
            CallWindow(*w, state);
    }
    saved.Restore();
    // After a layout the handles are kept for the next event's PreDispatch, which runs before the
    // windows are declared again. With a modal window they are kept for RepaintModal, which
    // releases them.
    if (t != kGUILayout && !modal)
        list.ReleaseHandles();
}

void RepaintModal(GUIState& state)
{
    if (!state.windows)
        return;
    const int32_t t = state.GetCurrentEvent().type;
    if (t == kGUIRepaint)
    {
        state.GetIDState().allowHover = true;
        if (state.windows->modalWindow)
            CallWindow(*state.windows->modalWindow, state);
    }
    if (t != kGUILayout)
        state.windows->ReleaseHandles();
}

// Runs one window in its own colours, matrix, clip and identifier scope. state.windows must exist.
// Colours, enabled flag and matrix are left changed on return; PreDispatch and PostDispatch
// restore them.
void CallWindow(GUIWindow& w, GUIState& state)
{
    if (!w.function && !g_TestCaller)
        return;
    GUIWindowList& list = *state.windows;
    GUIEvent& event = state.GetCurrentEvent();
    state.color = w.color;
    state.backgroundColor = w.backgroundColor;
    state.contentColor = w.contentColor;
    state.enabled = w.enabled;
    GUIClip::SetMatrix(event, w.matrix);
    list.currentWindow = &w;
    // Tested after the matrix is set and before the clip is pushed, while w.rect and the mouse
    // position are in the same space.
    const bool pointerInside = Inside(w.rect, event.mousePosition);
    if (event.type == kGUIRepaint && pointerInside)
        state.mouseUsed = 1;
    const int32_t focus = state.hasKeyboardFocus;
    const bool focused = list.focusedWindow == w.id;
    state.hasKeyboardFocus = focus && focused;
    if (event.type == kGUIRepaint && w.nativeStyle)
    {
        GUIContent title;
        title.m_Text = w.title;
        title.m_Tooltip = w.tooltip;
        title.m_Image = w.image;
        // Focus is passed as the "on" flag, so a focused window is drawn with the style's on
        // states.
        w.nativeStyle->Draw(w.rect, title, pointerInside, false, focused, false);
    }
    GUIClip::Push(event, w.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    // BeginOnGUI switches to the window's own behaviour state; the outer one is remembered and put
    // back below, so the caller's control identifiers carry on undisturbed.
    BehaviourGUIState* outer = state.GetBehaviourState();
    state.BeginOnGUI(w.behaviourState);
    state.hasKeyboardFocus = focused;
    CallWindowFunction(w, state);
    state.EndOnGUI();
    state.SetBehaviourState(outer);
    GUIClip::Pop(event);
    // Cleared so that DoWindow accepts declarations again.
    list.currentWindow = nullptr;
    state.hasKeyboardFocus = focus;
}
} // namespace GUIWindows

// Must run before events are dispatched, as the GUI manager reaches the window code through these
// hooks.
void InstallGUIWindows()
{
    GUIWindowHooks& hooks = GetGUIWindowHooks();
    hooks.preDispatch = &GUIWindows::PreDispatch;
    hooks.postDispatch = &GUIWindows::PostDispatch;
    hooks.repaintModal = &GUIWindows::RepaintModal;
    hooks.hasModalWindow = &HasModal;
    hooks.focusedWindowState = &FocusedState;
    hooks.releaseHandles = &ReleaseList;
    hooks.destroyList = &DestroyList;
}
