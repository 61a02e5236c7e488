/*
 * Keeps a stack of clip rectangles and converts pointer positions and drawing to the coordinates
 * of the innermost one. BeginOnGUI saves the pointer and pushes a top-level entry; Push, Pop and
 * SetMatrix change the shared state and then call Apply, which recomputes the event's pointer
 * fields and, on repaint, loads the device matrices. EndOnGUI removes an entry and puts the
 * absolute pointer back into the event. Pushes and pops must balance between BeginOnGUI and
 * EndOnGUI.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// Spans -10000 to 30000 on both axes. BeginOnGUI pairs it with a scroll offset of 10000, which
// cancels the origin, so top-level coordinates equal screen pixels under the identity matrix.
const Rectf kTopLevelRect(-10000.0f, -10000.0f, 40000.0f, 40000.0f);

GUIClipState& State()
{
    return GetGUIState().GetClipState();
}

// M·(x, y, 0, 1) with the perspective divide; the origin when w is (nearly) 0.
Vector2f Project(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector4f r = m.MultiplyVector4(Vector4f(p.x, p.y, 0.0f, 1.0f));
    // Written as a negation so that a NaN w also ends at the origin.
    if (!(std::fabs(r.w) > 1e-7f))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(r.x / r.w, r.y / r.w);
}

float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

bool Inside(const Rectf& r, const Vector2f& p)
{
    // The far edges are outside, so a point between two adjacent clips belongs to one of them and
    // an empty clip contains none.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void TargetSize(float& width, float& height)
{
    // An active render texture wins over the screen size, and the window rectangle serves only
    // when no screen-size callback is set.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = float(active->GetWidth());
        height = float(active->GetHeight());
        return;
    }
    if (GetPlayerLoopServices().getScreenSize)
    {
        GetPlayerLoopServices().getScreenSize(width, height);
        return;
    }
    const Rectf& window = GetCameraRegistry().GetWindowRect();
    width = window.width;
    height = window.height;
}

void LoadDeviceState(const GUIClipEntry& e)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return;
    const GUIClipState& s = State();
    const float px = RoundHalfUp(e.physicalRect.x - e.renderOffset.x);
    const float py = RoundHalfUp(e.physicalRect.y - e.renderOffset.y);
    const float pw = std::max(0.0f, RoundHalfUp(e.physicalRect.width));
    const float ph = std::max(0.0f, RoundHalfUp(e.physicalRect.height));
    float W = 0.0f, H = 0.0f;
    TargetSize(W, H);
    // Leaves before anything is set on the device, since the divisions below need a real size.
    if (W <= 0.0f || H <= 0.0f)
        return;
    const float sx = pw / W, sy = ph / H;
    const Vector2f a = Project(s.matrix, Vector2f(px, py));
    Matrix4x4f t;
    t.SetTranslate(Vector3f(a.x * sx, a.y * sy, 0.0f));
    t.Scale(Vector3f(sx, sy, 1.0f));
    Matrix4x4f c = t;
    c *= s.matrix;
    // The viewport covers the whole target; cutting to the clip is left to the clip texture matrix
    // set at the end.
    device->SetViewport(RectInt{0, 0, int(W), int(H)});
    const Vector2f v = Project(s.matrix, Vector2f(-e.scrollOffset.x, -e.scrollOffset.y));
    const float left = v.x * sx, top = v.y * sy;
    // The clip's size cancels between the scale and this range. Under the identity matrix a local
    // x lands at (x + scrollOffset.x + px) / W of the target: at the top level, x 50 on a target
    // 800 wide gives (50 + 10000 - 10000) / 800 = 0.0625. The larger y is passed as the bottom, so
    // y grows downwards.
    Matrix4x4f projection;
    projection.SetOrtho(left, left + std::floor(e.physicalRect.width + 0.5f), top + std::floor(e.physicalRect.height + 0.5f),
                        top, -1.0f, 100.0f);
    projection *= c;
    ApplyHalfTexelOffset(*device, true, projection);
    device->SetProjectionMatrix(projection);
    // The GUI matrix is already part of the projection, so the view must not apply it again.
    device->SetViewMatrix(Matrix4x4f().GetPtr());
    SetGUIClipTextureMatrix(s.visibleRect);
}

void Apply(GUIEvent& event, const GUIClipEntry& e)
{
    GUIClipState& s = State();
    // Starts from the saved absolute position and not from the event's, so repeated calls do not
    // add up offsets.
    const Vector2f p = Project(s.inverseMatrix, s.absoluteMousePosition);
    event.mousePosition = Vector2f(p.x - e.scrollOffset.x - e.physicalRect.x, p.y - e.scrollOffset.y - e.physicalRect.y);
    s.mouseInClip = Inside(e.physicalRect, p) ? 1 : 0;
    // A wheel event keeps its own delta. For others the clip offsets cancel in the difference and
    // the matrix remains: at a GUI scale of 2, a move of 10 pixels gives 5. Unclip reads the top
    // of the stack, so e must be the top entry.
    if (event.type != kGUIScrollWheel)
        event.delta = GUIClip::Unclip(s.absoluteMousePosition) - GUIClip::Unclip(s.previousAbsoluteMousePosition);
    // Must be set before LoadDeviceState, which builds the clip texture matrix from it. A scroll
    // offset of -30 makes the visible part start at 30.
    s.visibleRect = Rectf(-e.scrollOffset.x, -e.scrollOffset.y, e.physicalRect.width, e.physicalRect.height);
    if (event.type == kGUIRepaint)
        LoadDeviceState(e);
}
} // namespace

namespace GUIClip
{
void Push(GUIEvent& event, const Rectf& r, const Vector2f& s, const Vector2f& o, bool resetOffset)
{
    GUIClipState& state = State();
    if (state.stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry& p = state.stack.back();
    const Rectf& pr = p.physicalRect;
    // The rectangle is given in the parent's local coordinates; adding the parent's origin and
    // scroll offset brings it into the space of physicalRect.
    float left = r.x + pr.x + p.scrollOffset.x, top = r.y + pr.y + p.scrollOffset.y;
    float right = p.scrollOffset.x + pr.x + r.x + r.width, bottom = p.scrollOffset.y + pr.y + r.y + r.height;
    float scrollX = s.x, scrollY = s.y;
    // The part cut off moves into the scroll offset, so the content stays in place. With the
    // parent at 100 and unscrolled, an r.x of -20 gives left 80, which becomes 100 while scrollX
    // drops by 20.
    if (left < pr.x)
    {
        scrollX = s.x + (left - pr.x);
        left = pr.x;
    }
    if (top < pr.y)
    {
        scrollY = s.y + (top - pr.y);
        top = pr.y;
    }
    // Holding the far edges at or beyond left and top gives a clip wholly outside its parent a
    // size of 0, not a negative one.
    right = std::max(std::min(right, pr.x + pr.width), left);
    bottom = std::max(std::min(bottom, pr.y + pr.height), top);

    GUIClipEntry e;
    e.physicalRect = Rectf(left, top, right - left, bottom - top);
    e.rect = r;
    e.scrollOffset = Vector2f(scrollX, scrollY);
    // A reset makes drawing relative to this clip: under the identity matrix its local 0 lands at
    // -o on the target, apart from rounding. Otherwise the offsets add up down the stack.
    e.renderOffset = resetOffset ? Vector2f(scrollX + left + o.x, scrollY + top + o.y) : p.renderOffset + o;
    // Comes after the last use of p and pr, which refer into the stack and may dangle once it
    // grows.
    state.stack.push_back(e);
    Apply(event, state.stack.back());
}

void Pop(GUIEvent& event)
{
    GUIClipState& state = State();
    if (state.stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    state.stack.pop_back();
    // Push changed the event and perhaps the device, so both are recomputed from the parent's
    // entry.
    Apply(event, state.stack.back());
}

void SetMatrix(GUIEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted before the state is touched, so a refused matrix leaves the old matrix and its
    // inverse as a pair.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    GUIClipState& state = State();
    state.matrix = matrix;
    state.inverseMatrix = inverse;
    if (!state.stack.empty())
        Apply(event, state.stack.back());
}

const Matrix4x4f& GetMatrix()
{
    return State().matrix;
}

void BeginOnGUI(GUIEvent& event)
{
    GUIClipState& state = State();
    // Saved before Apply overwrites the event's fields; EndOnGUI restores the event from these two
    // positions.
    state.absoluteMousePosition = event.mousePosition;
    state.previousAbsoluteMousePosition = event.mousePosition - event.delta;
    state.matrix.SetIdentity();
    state.inverseMatrix.SetIdentity();
    state.stack.clear();
    state.stack.push_back({kTopLevelRect, kTopLevelRect, Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f)});
    Apply(event, state.stack.back());
}

void EndOnGUI(GUIEvent& event)
{
    GUIClipState& state = State();
    if (state.stack.size() != 1 && event.type != kGUIIgnore && event.type != kGUIUsed)
    {
        if (state.stack.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Removes one entry even when more are left over; the next BeginOnGUI clears the rest.
    if (!state.stack.empty())
        state.stack.pop_back();
    event.mousePosition = state.absoluteMousePosition;
    event.delta = state.absoluteMousePosition - state.previousAbsoluteMousePosition;
}

void Clear()
{
    State().stack.clear();
}

const GUIClipEntry* GetTopEntry()
{
    const GUIClipState& state = State();
    return state.stack.empty() ? nullptr : &state.stack.back();
}

void Reapply(GUIEvent& event)
{
    if (const GUIClipEntry* top = GetTopEntry())
        Apply(event, *top);
}

Vector2f Unclip(const Vector2f& position)
{
    const GUIClipEntry* top = GetTopEntry();
    if (!top)
        return position;
    const Vector2f p = Project(State().inverseMatrix, position);
    return Vector2f(p.x - top->scrollOffset.x - top->physicalRect.x, p.y - top->scrollOffset.y - top->physicalRect.y);
}

Vector2f Clip(const Vector2f& local)
{
    const GUIClipEntry* top = GetTopEntry();
    if (!top)
        return local;
    // Undoes Unclip in reverse order, offsets first and matrix last. With the clip at 100, a
    // scroll offset of -30 and the identity matrix, screen x 150 unclips to 80 and 80 clips back
    // to 150.
    const Vector2f p(local.x + top->scrollOffset.x + top->physicalRect.x, local.y + top->scrollOffset.y + top->physicalRect.y);
    return Project(State().matrix, p);
}

Rectf GetVisibleRect()
{
    return State().visibleRect;
}

bool GetEnabled()
{
    // The answer dates from the last Apply; nothing is tested here.
    return State().mouseInClip != 0;
}
} // namespace GUIClip

void SetGUIClipTextureMatrix(const Rectf& rect)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    // 0.875 is 14/16 and 0.0625 is 1/16. For a rectangle at x 30 with width 100, x 30 maps to
    // 0.0625 and x 130 to 0.9375.
    const float su = rect.width > 0.0f ? 0.875f / rect.width : inf;
    const float sv = rect.height > 0.0f ? 0.875f / rect.height : inf;
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = su;
    m.Get(0, 3) = 0.0625f - rect.x * su;
    m.Get(1, 1) = sv;
    m.Get(1, 3) = 0.0625f - rect.y * sv;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    device->GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClipTextureMatrix, m);
}
