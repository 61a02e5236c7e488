// Immediate-mode drawing: vertices streamed into 768-vertex chunks, drawn through the dynamic
// vertex buffer or the device's own buffer; built-in shapes.
#include "Runtime/GfxDevice/ImmediateMode.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Collects vertices one at a time and draws them in chunks. ImmediateBegin opens a chunk, the
// attribute calls change the current vertex, ImmediateVertex appends a copy of it, and
// ImmediateEnd draws what is left. A full chunk is drawn and reopened on the way. A non-null
// writePointer is the sign of an open chunk, and vertices and ends without one are ignored. The
// built-in shapes go through the same calls.
const uint8_t kChannelOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
// Both tables are indexed by channel bit and must match ImmediateVertexData. Colour, for example,
// starts at byte 24 and has 4 floats, so it ends at 40, where the first texture coordinate begins.
const uint8_t kChannelDimensions[7] = {3, 3, 4, 3, 3, 3, 3};

// On failure writePointer stays null, which turns the following vertices into no-ops. The count
// restarts at 0, so a caller that carries vertices over must set it afterwards.
bool OpenChunk(ImmediateModeData& im)
{
    im.vertexCount = 0;
    if (im.useDynamicVBO)
    {
        DynamicVBO* vbo = GetDynamicVBO(im.device);
        void* vertices = nullptr;
        if (!vbo || !vbo->GetChunk(sizeof(ImmediateVertexData), kImmediateMaxVertices, 0, im.topology, &vertices, nullptr))
            vertices = nullptr;
        im.writePointer = (ImmediateVertexData*)vertices;
    }
    else
    {
        im.writePointer = im.vertexBuffer ? (ImmediateVertexData*)im.device.BeginWriteVertices(im.vertexBuffer, 0, 0) : nullptr;
    }
    return im.writePointer != nullptr;
}

void CreateQuadIndexBuffer(ImmediateModeData& im)
{
    im.quadIndexBuffer = im.device.CreateIndexBuffer();
    if (!im.quadIndexBuffer)
        return;
    // 768 / 4 = 192 quads with 6 indices each make 1152. The highest index is 767, which fits 16
    // bits.
    uint16_t indices[kImmediateQuadIndexCount];
    for (int q = 0; q < kImmediateMaxVertices / 4; ++q)
    {
        uint16_t c = (uint16_t)(q * 4);
        uint16_t* out = indices + q * 6;
        // Splits corners 0-1-2-3 along the 0-2 diagonal, keeping the winding in both triangles.
        // The second quad has c = 4 and gives 5, 6, 4 and 6, 7, 4.
        out[0] = c + 1; out[1] = c + 2; out[2] = c;
        out[3] = c + 2; out[4] = c + 3; out[5] = c;
    }
    im.device.UpdateIndexBuffer(im.quadIndexBuffer, 0, 1, sizeof(indices), indices, 0);
}

// Closes the open chunk and draws it if it holds at least one primitive. Releasing or ending the
// write comes before the draw and happens even with nothing to draw, because the chunk was opened
// for writing. The null writePointer at the end marks it closed.
void DrawChunk(ImmediateModeData& im)
{
    const int count = im.vertexCount;
    const int primitives = CountPrimitives(im.topology, count);
    VertexChannelLayout layout = im.GetChannelLayout(im.bindings.sourceMask);
    VertexDeclaration* declaration = im.device.GetVertexDeclaration(layout);
    if (im.useDynamicVBO)
    {
        DynamicVBO* vbo = GetDynamicVBO(im.device);
        if (vbo)
        {
            vbo->ReleaseChunk(count, 0);
            if (primitives > 0)
                vbo->DrawChunk(im.bindings, declaration);
        }
    }
    else
    {
        im.device.EndWriteVertices(im.vertexBuffer, count * sizeof(ImmediateVertexData));
        if (primitives > 0)
        {
            VertexStreamSource stream = {im.vertexBuffer, (uint32_t)sizeof(ImmediateVertexData)};
            DrawBuffersRange range = {};
            IndexBuffer* indices = nullptr;
            if (im.topology == kPrimitiveQuads && !GetGfxCaps().hasNativeQuads)
            {
                if (!im.quadIndexBuffer)
                    CreateQuadIndexBuffer(im);
                indices = im.quadIndexBuffer;
                range.topology = kPrimitiveTriangles;
                // Only whole quads are drawn: 10 vertices give 10 / 4 * 6 = 12 indices, and the
                // last two vertices are left out.
                range.indexCount = count / 4 * 6;
            }
            else
            {
                range.topology = im.topology;
            }
            range.vertexCount = count;
            im.device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, im.bindings);
        }
    }
    im.writePointer = nullptr;
    im.vertexCount = 0;
}
} // namespace

// No GPU buffers are made here; they are created on first use. The default bindings connect each
// channel to the component of the same kind.
ImmediateModeData::ImmediateModeData(GfxDevice& owner, bool dynamic)
    : device(owner), vertexBuffer(nullptr), quadIndexBuffer(nullptr), writePointer(nullptr), topology(0),
      vertexCount(0), useDynamicVBO(dynamic)
{
    bindings.Init();
    defaultBindings.Init();
    defaultBindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    defaultBindings.Bind(kShaderChannelNormal, kVertexCompNormal);
    defaultBindings.Bind(kShaderChannelColor, kVertexCompColor);
    for (int i = 0; i < 4; ++i)
        defaultBindings.Bind(kShaderChannelTexCoord0 + i, kVertexCompTexCoord0 + i);
    ResetCurrentVertex();
    memset(&saved, 0, sizeof(saved));
}

// Buffers are returned through the owning device, so it must still be usable at this point.
ImmediateModeData::~ImmediateModeData()
{
    if (vertexBuffer)
        device.DeleteVertexBuffer(vertexBuffer);
    if (quadIndexBuffer)
        device.DeleteIndexBuffer(quadIndexBuffer);
}

// Colour starts as opaque white and everything else as zero.
void ImmediateModeData::ResetCurrentVertex()
{
    memset(&current, 0, sizeof(current));
    for (float& c : current.color)
        c = 1.0f;
}

// Channels outside the mask stay zeroed. The offsets do not close up when a channel is absent,
// since a vertex in memory is always the full 88 bytes.
VertexChannelLayout ImmediateModeData::GetChannelLayout(uint32_t sourceMask) const
{
    VertexChannelLayout layout;
    memset(&layout, 0, sizeof(layout));
    for (int c = 0; c < 7; ++c)
    {
        if (!(sourceMask & (1u << c)))
            continue;
        layout.channels[c] = {0, kChannelOffsets[c], kChannelFormatFloat, kChannelDimensions[c]};
    }
    return layout;
}

void GfxDevice::ImmediateBegin(int topology, const ShaderChannelBindings* channels)
{
    ImmediateModeData& im = *m_Immediate;
    // A second begin while a chunk is open is ignored, and the first topology and bindings stay in
    // force.
    if (im.writePointer)
        return;
    // Allocates room for a whole chunk once, 768 * 88 = 67584 bytes, and keeps it for later
    // batches.
    if (!im.useDynamicVBO && !im.vertexBuffer)
    {
        im.vertexBuffer = CreateVertexBuffer();
        if (im.vertexBuffer)
            UpdateVertexBuffer(im.vertexBuffer, 1, 1, kImmediateMaxVertices * sizeof(ImmediateVertexData), nullptr, 0);
    }
    im.bindings = channels ? *channels : im.defaultBindings;
    im.topology = topology;
    OpenChunk(im);
    // Attributes set before the begin are lost here, so callers must set colour, normal and
    // texture coordinates after it.
    im.ResetCurrentVertex();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeData& im = *m_Immediate;
    if (!im.writePointer)
        return;
    im.current.position[0] = x;
    im.current.position[1] = y;
    im.current.position[2] = z;
    *im.writePointer++ = im.current;
    ++im.vertexCount;
    // Remembers the second-to-last vertex of a full strip. Together with the last one it starts
    // the next chunk, so the strip continues without a gap. As 766 vertices lie before it, an even
    // number, the winding is kept.
    if (im.topology == kPrimitiveTriangleStrip && im.vertexCount == kImmediateMaxVertices - 1)
        im.saved = im.current;
    if (im.vertexCount == kImmediateMaxVertices)
    {
        // 768 divides by 2, 3 and 4, so separate lines, triangles and quads are not split between
        // chunks.
        DrawChunk(im);
        if (OpenChunk(im) && im.topology == kPrimitiveTriangleStrip)
        {
            *im.writePointer++ = im.saved;
            *im.writePointer++ = im.current;
            // OpenChunk reset the count, and the two carried vertices have to be counted. If the
            // strip ends right here, two vertices make no triangle and nothing is drawn twice.
            im.vertexCount = 2;
        }
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* n = m_Immediate->current.normal;
    n[0] = x; n[1] = y; n[2] = z;
}

// Changes only the current vertex: vertices already appended keep their colour, and later ones
// take this one until the next change.
void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* c = m_Immediate->current.color;
    c[0] = r; c[1] = g; c[2] = b; c[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (float* t : m_Immediate->current.texCoords)
    {
        t[0] = x; t[1] = y; t[2] = z;
    }
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Units outside 0 to 3 are ignored, as the vertex holds four sets.
    if (unit < 0 || unit > 3)
        return;
    float* t = m_Immediate->current.texCoords[unit];
    t[0] = x; t[1] = y; t[2] = z;
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeData& im = *m_Immediate;
    if (!im.writePointer)
        return;
    DrawChunk(im);
}

namespace
{
// Dodecahedron of inscribed radius 1: 20 vertices (top ring, upper ring, lower ring, bottom ring).
const float kDodecaVertices[20][3] = {
    {0.607f, 0.000f, 0.795f},   {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},
    {-0.491f, -0.357f, 0.795f}, {0.188f, -0.577f, 0.795f},  {0.982f, 0.000f, 0.188f},
    {0.304f, 0.934f, 0.188f},   {-0.795f, 0.577f, 0.188f},  {-0.795f, -0.577f, 0.188f},
    {0.304f, -0.934f, 0.188f},  {0.795f, 0.577f, -0.188f},  {-0.304f, 0.934f, -0.188f},
    {-0.982f, 0.000f, -0.188f}, {-0.304f, -0.934f, -0.188f}, {0.795f, -0.577f, -0.188f},
    {0.491f, 0.357f, -0.795f},  {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.000f, -0.795f},
    {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};
// Each row lists a pentagon's corners in order around its edge, which the triangle fan in
// ImmediateShape depends on.
const uint8_t kDodecaFaces[12][5] = {
    {0, 1, 2, 3, 4},     {0, 5, 10, 6, 1},    {1, 6, 11, 7, 2},    {2, 7, 12, 8, 3},
    {3, 8, 13, 9, 4},    {4, 9, 14, 5, 0},    {15, 10, 5, 14, 19}, {16, 11, 6, 10, 15},
    {17, 12, 7, 11, 16}, {18, 13, 8, 12, 17}, {19, 14, 9, 13, 18}, {19, 18, 17, 16, 15}};
} // namespace

void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        // Size is half the edge length: a size of 1 gives a cube 2 units wide, centred on x, y, z.
        const float s = size;
        // Faces at z - s, z + s, x - s, x + s, y - s, y + s.
        const float quads[6][4][3] = {
            {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}}, {{-s, -s, s}, {-s, s, s}, {s, s, s}, {s, -s, s}},
            {{-s, -s, -s}, {-s, s, -s}, {-s, s, s}, {-s, -s, s}}, {{s, -s, -s}, {s, -s, s}, {s, s, s}, {s, s, -s}},
            {{-s, -s, -s}, {-s, -s, s}, {s, -s, s}, {s, -s, -s}}, {{-s, s, -s}, {s, s, -s}, {s, s, s}, {-s, s, s}}};
        for (const auto& face : quads)
            for (const auto& v : face)
                ImmediateVertex(x + v[0], y + v[1], z + v[2]);
        ImmediateEnd();
    }
    else if (shape == 1)
    {
        // The top face of the table lies at z = 0.795, and 0.795 * 1.258408 is about 1. Size is
        // therefore the distance from the centre to a face, as it is for the cube.
        const float scale = 1.258408f * size;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : kDodecaFaces)
        {
            for (int t = 0; t < 3; ++t)
            {
                // Cuts the pentagon into a fan around its first corner: positions 0-1-2, 0-2-3 and
                // 0-3-4. The twelve faces come to 12 * 9 = 108 vertices, well within one chunk.
                const uint8_t corners[3] = {face[0], face[t + 1], face[t + 2]};
                for (uint8_t c : corners)
                    ImmediateVertex(x + kDodecaVertices[c][0] * scale, y + kDodecaVertices[c][1] * scale,
                                    z + kDodecaVertices[c][2] * scale);
            }
        }
        ImmediateEnd();
    }
    else
    {
        // An unknown shape is reported before any begin, so no chunk is opened and nothing is
        // drawn.
        ErrorString("Unknown ImmediateShape");
    }
}
