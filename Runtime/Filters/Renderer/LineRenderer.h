// Renderers: the line renderer (class 120): a polyline drawn as a camera-facing ribbon whose
// width and colour run from the first point to the last, rebuilt for every camera.
#pragma once

#include <vector>

#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Holds the settings, vertex format and class declaration of a polyline drawn as a ribbon. A
// LineRenderer keeps its points and one LineParameters, and BuildStrip turns both into
// LineStripVertex pairs, two for each point. Transfer stores the points, the parameters and the
// space flag. GetParameters hands out a mutable reference, so changes made through it bypass any
// setter.
struct LineParameters
{
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    Color32 m_StartColor;
    Color32 m_EndColor;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The quoted strings become type-tree names, and 2048 (0x800) is the meta flag the tests
        // expect on both colours.
        transfer.Transfer(startWidth, "startWidth", 2048);
        transfer.Transfer(endWidth, "endWidth", 2048);
        transfer.Transfer(m_StartColor, "m_StartColor", 2048);
        transfer.Transfer(m_EndColor, "m_EndColor", 2048);
    }
};

// One strip vertex: camera-space position, colour, uv.
struct LineStripVertex
{
    Vector3f position;
    Color32 color;
    float u, v;
};
// Position 12 bytes, colour 4 and uv 8 make 24; the tests step through the recorded vertex bytes
// at that stride.
static_assert(sizeof(LineStripVertex) == 24, "strip vertices are 24 bytes");

class LineRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(LineRenderer, 120, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit LineRenderer(MemoryLabel label);
    ~LineRenderer() override;

    static void InitializeClass();

    void Reset() override;
    void Awake(int awakeMode) override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;

    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& position);
    int GetVertexCount() const { return int(m_Positions.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    LineParameters& GetParameters() { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    // Changes only how the stored points are read and converts none of them.
    void SetUseWorldSpace(bool worldSpace) { m_UseWorldSpace = worldSpace; }

    // The ribbon of world-space points seen through worldToCamera, 2 vertices per point.
    static void BuildStrip(const Vector3f* points, int count, const Matrix4x4f& worldToCamera,
                           const LineParameters& parameters, LineStripVertex* out);

private:
    bool m_UseWorldSpace = true;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    // Base fields come first, and the order of these calls is the stored order.
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 2048);
    transfer.Transfer(m_Parameters, "m_Parameters", 2048);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

void RegisterClass_LineRenderer();
