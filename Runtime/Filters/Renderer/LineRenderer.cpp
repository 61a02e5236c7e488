// Renderers: the line renderer: points, bounds and the camera-facing strip.
#include "Runtime/Filters/Renderer/LineRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// Turns a list of points into a triangle strip that faces the camera. The setters change
// m_Positions and call BoundsChanged, and UpdateTransformInfo later derives the local and world
// boxes from the points. Render brings the points to world space, BuildStrip moves them to camera
// space and widens them, and the strip is drawn with the camera-to-world matrix. A line needs two
// points: with fewer it is marked not renderable and Render returns early.
VELTO_IMPLEMENT_CLASS(LineRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(LineRenderer)

namespace
{
const uint32_t kStripChannels = 0x0D;
const int kStackPointBytes = 1999;
} // namespace

LineRenderer::LineRenderer(MemoryLabel label) : Renderer(kRendererLine, label) { SetRenderable(false); }

LineRenderer::~LineRenderer() = default;

void LineRenderer::InitializeClass() { RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace"); }

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions.assign({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    m_Parameters.m_StartColor = m_Parameters.m_EndColor = Color32(255, 255, 255, 255);
    SetRenderable(true);
}

void LineRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // The points may have been replaced since construction, so the flag is worked out again from
    // their number.
    SetRenderable(m_Positions.size() >= 2);
    if (!(awakeMode & 1))
        BoundsChanged();
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
        BoundsChanged();
}

// A negative count is logged and then treated as 0, which empties the line and stops it rendering.
void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        count = 0;
    }
    SetPendingUpdate(true);
    m_Positions.resize(size_t(count));
    SetRenderable(count >= 2);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetPendingUpdate(true);
    // The sign is tested first because a negative index cast to size_t would become a huge number.
    // A bad index changes no point.
    if (index < 0 || size_t(index) >= m_Positions.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions[size_t(index)] = position;
    BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& t = GetGameObject().GetTransform();
    // The matrix is refreshed before the boxes because the local-space branch below uses it.
    if (m_TransformDirty)
        m_TransformInfo.transformType = int32_t(t.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix));
    if (!m_BoundsDirty)
        return;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const Vector3f& p : m_Positions)
    {
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    // An empty list leaves the infinities in place, and their sum is not a number, hence the zero
    // box. Points (0,0,0) and (0,0,1) give centre and extent (0,0,0.5).
    const AABB box = m_Positions.empty() ? AABB::zero : AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.localAABB = TransformAABB(box, t.GetWorldToLocalMatrix());
    }
    else
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, m_TransformInfo.worldMatrix);
    }
}

// Needs at least two points, since it divides by count - 1 and reads the point before the last,
// and room for 2 * count vertices in out.
void LineRenderer::BuildStrip(const Vector3f* points, int count, const Matrix4x4f& v, const LineParameters& params,
                              LineStripVertex* out)
{
    std::vector<Vector3f> cam;
    cam.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        cam[size_t(i)] = v.MultiplyPoint3(points[i]);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = cam[size_t(i)];
        // The last point has no successor, so it reuses the direction of the final segment.
        const Vector3f d = i < count - 1 ? p - cam[size_t(i + 1)] : cam[size_t(count - 2)] - cam[size_t(count - 1)];
        // The camera sits at the origin, so p is also the view ray, and p x d is at right angles
        // to both ray and segment. For p = (0,0,-5) and d = (-1,0,0) this gives (0,5), a line
        // widened vertically.
        float sx = p.y * d.z - p.z * d.y, sy = p.z * d.x - p.x * d.z;
        const float len = std::sqrt(sx * sx + sy * sy);
        // The length is zero when neighbouring points coincide or the segment runs along the view
        // ray. Both vertices then fall on the point itself and nothing is divided by zero.
        if (len > 0.0f)
            sx /= len, sy /= len;
        // Progress goes by index, not distance: the middle of three points gets 0.5 however they
        // are spaced.
        const float t = float(i) / float(count - 1);
        const float h = ((1.0f - t) * params.startWidth + t * params.endWidth) * 0.5f;
        const Color32& a = params.m_StartColor;
        const Color32& b = params.m_EndColor;
        const ColorRGBA c((1 - t) * a.r / 255.0f + t * b.r / 255.0f, (1 - t) * a.g / 255.0f + t * b.g / 255.0f,
                          (1 - t) * a.b / 255.0f + t * b.b / 255.0f, (1 - t) * a.a / 255.0f + t * b.a / 255.0f);
        const Color32 color = c.ToColorRGBA32();
        out[2 * i] = LineStripVertex{Vector3f(p.x - h * sx, p.y - h * sy, p.z), color, t, 1.0f};
        out[2 * i + 1] = LineStripVertex{Vector3f(p.x + h * sx, p.y + h * sy, p.z), color, t, 0.0f};
    }
}

void LineRenderer::Render(int, const ShaderChannelBindings& channels)
{
    const int n = int(m_Positions.size());
    GfxDevice* device = GetGfxDevice();
    if (n < 2 || !device)
        return;
    // World-space copy of the points: on the stack while small.
    Vector3f stackPoints[(kStackPointBytes - 15) / sizeof(Vector3f)];
    std::vector<Vector3f> heapPoints;
    Vector3f* points = stackPoints;
    // Must agree with the array size above. With 12-byte points the stack holds 165: 165 * 12 + 15
    // = 1995 fits in 1999, while 166 gives 2007 and goes to the heap.
    if (size_t(n) * sizeof(Vector3f) + 15 > size_t(kStackPointBytes))
    {
        heapPoints.resize(size_t(n));
        points = heapPoints.data();
    }
    Transform& t = GetGameObject().GetTransform();
    for (int i = 0; i < n; ++i)
        points[i] = m_UseWorldSpace ? m_Positions[size_t(i)] : t.TransformPoint(m_Positions[size_t(i)]);
    DynamicVBO* vbo = GetDynamicVBO(*device);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Two vertices per point and no indices, as the strip is drawn in vertex order. Without a
    // chunk there is nowhere to write, so the line is skipped.
    if (!vbo || !vbo->GetChunk(24, uint32_t(2 * n), 0, kPrimitiveTriangleStrip, &vertices, &indices))
        return;
    // The camera being rendered has set its world-to-camera matrix as the device's view.
    const Matrix4x4f view = device->GetViewMatrix();
    BuildStrip(points, n, view, m_Parameters, static_cast<LineStripVertex*>(vertices));
    vbo->ReleaseChunk(uint32_t(2 * n), 0);
    Matrix4x4f cameraToWorld;
    // The vertices are already in camera space. Using the inverse view as world matrix cancels the
    // view transform applied when drawing.
    InvertMatrix4x4Full(view, cameraToWorld);
    device->SetWorldMatrix(cameraToWorld.GetPtr());
    if (m_CustomProperties)
        device->SetShaderProperties(*m_CustomProperties);
    MeshVertexFormat* format = VertexFormatHandle::Get(kStripChannels);
    vbo->DrawChunk(channels, format ? format->GetVertexDeclaration(channels.sourceMask, nullptr) : nullptr);
}

void RegisterClass_LineRenderer()
{
    Object::RegisterClassCallbacks(LineRenderer::kClassID, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass,
                                   nullptr, nullptr);
}
