// Mesh particles: each particle draws a copy of one of the renderer's meshes, turned about its
// rotation axis, scaled by its size and tinted by its colour, in indexed triangle chunks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderPass.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// The mesh draw depends only on the seed and this constant, so every call for one particle answers
// the same mesh as long as the usable count stays the same.
constexpr uint32_t kMeshRandomOffset = 0xBC524E5Fu;
// A batch of 65536 vertices numbers them 0 to 65535, which is all a 16-bit index can hold.
constexpr uint32_t kMaxBatchVertices = 65536;
// Tested against the total before a particle is added, so a batch may end up past this by the
// indices of one mesh.
constexpr uint32_t kMaxBatchIndices = 31999;

// A mesh channel in any stored format the mesh library converts (floats, half floats, 8-bit
// unsigned and signed normalised), or none when it is absent, too narrow or of another kind.
struct ChannelReader
{
    // Null means the channel can't be read. The callers test it before they call a read method,
    // since those don't test it again.
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    int format = kChannelFormatFloat;
    int componentSize = 4;

    static ChannelReader Of(const VertexData& data, int channel, int minDimension)
    {
        ChannelReader r;
        if (data.GetDataPtr() == nullptr || !data.HasChannel(channel))
            return r;
        const ChannelInfo& info = data.GetChannel(channel);
        // The caller's minDimension covers every component it later reads, so a read never runs
        // into the next channel. A tangent with three components, for example, is refused whole
        // and later written as zeros.
        if (info.format > kChannelFormatByte || info.dimension < minDimension)
            return r;
        r.pointer = data.GetChannelPointer(channel);
        r.stride = data.GetChannelStride(channel);
        r.format = info.format;
        r.componentSize = GetVertexChannelFormatSize(info.format);
        return r;
    }

    // The first count components of vertex v as floats.
    void Read(uint32_t v, float* out, int count) const
    {
        // The product is formed in 64 bits, because vertex number times stride could wrap in 32.
        const uint8_t* p = pointer + uint64_t(v) * stride;
        if (format == kChannelFormatFloat)
        {
            memcpy(out, p, sizeof(float) * size_t(count));
            return;
        }
        for (int k = 0; k < count; ++k)
            out[k] = VertexComponentToFloat(p + k * componentSize, format);
    }

    Vector3f Read3(uint32_t v) const
    {
        float f[3];
        Read(v, f, 3);
        return Vector3f(f[0], f[1], f[2]);
    }

    Color32 ReadColor(uint32_t v) const
    {
        // A packed colour already has the bytes of a Color32, so it is copied as stored and skips
        // the round trip through floats.
        if (format == kChannelFormatColor)
        {
            Color32 c;
            memcpy(&c, pointer + uint64_t(v) * stride, sizeof(c));
            return c;
        }
        float f[4];
        Read(v, f, 4);
        uint8_t bytes[4];
        for (int k = 0; k < 4; ++k)
        {
            // Rounded and clamped as the mesh library stores a float colour; NaN is 0.
            const float x = f[k];
            // The first test is negated so that a NaN, which fails every comparison, ends up at 0
            // and never reaches the cast. For 0.5 the result is 127.5 + 0.5, which is 128.
            bytes[k] = !(x > 0.0f) ? 0 : x >= 1.0f ? 255 : uint8_t(x * 255.0f + 0.5f);
        }
        return Color32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
};

// Holds borrowed pointers into the mesh's vertex data and the renderer's cached indices, so
// neither may change while the batches are being written. An absent optional channel keeps a null
// pointer, and a texture set that is absent or wasn't requested also keeps dimension 0.
struct UsableMesh
{
    uint32_t vertexCount = 0;
    ChannelIterator position{nullptr, 0};
    ChannelReader normal, tangent, color;
    ChannelIterator uv[4] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    int uvDimension[4] = {0, 0, 0, 0};
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
};

// Multiplies in 8-bit integers. Adding 1 to the mesh's byte makes 255 an exact identity, as p *
// 256 >> 8 is p, while 0 still gives 0. A particle byte of 200 with a mesh byte of 128 gives 200 *
// 129 >> 8, which is 100.
Color32 MeshTint(Color32 particle, Color32 mesh)
{
    return Color32(uint8_t((uint32_t(particle.r) * (uint32_t(mesh.r) + 1)) >> 8),
                   uint8_t((uint32_t(particle.g) * (uint32_t(mesh.g) + 1)) >> 8),
                   uint8_t((uint32_t(particle.b) * (uint32_t(mesh.b) + 1)) >> 8),
                   uint8_t((uint32_t(particle.a) * (uint32_t(mesh.a) + 1)) >> 8));
}
} // namespace

int ChooseParticleMesh(uint32_t seed, int usable)
{
    const float r = ParticleRandom01(seed, kMeshRandomOffset);
    for (int l = 0; l < usable; ++l)
        if (float(l) / float(usable) <= r && r <= float(l + 1) / float(usable))
            return l;
    return 0;
}

namespace
{
// The renderer's meshes up to the first missing or empty one, with the channels the shader asks for; uvSets is the
// number of texture sets any of them gives.
int GatherUsableMeshes(ParticleSystemRenderer& renderer, uint32_t requested, UsableMesh* meshes, int& uvSets)
{
    int usable = 0;
    uvSets = 0;
    for (; usable < ParticleSystemRenderer::kMaxMeshes; ++usable)
    {
        Mesh* mesh = renderer.GetCachedMesh(usable);
        const dynamic_array<uint16_t>& indices = renderer.GetCachedIndices(usable);
        // Stopping here, not skipping, keeps the usable meshes a gapless run from 0, which is what
        // ChooseParticleMesh indexes.
        if (mesh == nullptr || indices.empty())
            break;
        const VertexData& data = mesh->GetVertexData();
        UsableMesh& u = meshes[usable];
        // Positions are read as three raw floats, without the conversion that normals, tangents
        // and colours get, so a mesh without such a channel ends the list. The half-filled slot
        // does no harm because usable isn't advanced.
        u.position = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        if (u.position.pointer == nullptr || data.GetVertexCount() == 0)
            break;
        u.vertexCount = data.GetVertexCount();
        u.normal = ChannelReader::Of(data, kShaderChannelNormal, 3);
        u.tangent = ChannelReader::Of(data, kShaderChannelTangent, 4);
        u.color = ChannelReader::Of(data, kShaderChannelColor, 4);
        for (int set = 0; set < 4; ++set)
        {
            const int channel = kShaderChannelTexCoord0 + set;
            if (!(requested & (1u << channel)))
                continue;
            u.uv[set] = data.MakeChannelIterator(channel, kChannelFormatFloat, 1);
            if (u.uv[set].pointer)
            {
                // Capped at 4 because WriteParticleMesh copies this many floats into a four-float
                // buffer.
                u.uvDimension[set] = std::min<int>(data.GetChannel(channel).dimension, 4);
                // This is the highest set present plus one, so gaps count too: a mesh with only
                // set 2 gives 3, and sets 0 and 1 are then written as zeros.
                uvSets = std::max(uvSets, set + 1);
            }
        }
        u.indices = indices.data();
        u.indexCount = uint32_t(indices.size());
    }
    return usable;
}

// The batch's vertex layout: position, colour, the normal (and tangent) when asked, and each texture set as wide as
// the widest mesh's (at least 2).
struct ParticleMeshLayout
{
    ChannelInfo channels[kShaderChannelCount] = {};
    uint32_t stride = 0;
    uint32_t normalTangent = 0; // 130 normal and tangent, 2 normal only, 0 neither
    int uvSets = 0;
};

// Needs out.uvSets filled in beforehand by GatherUsableMeshes. All meshes share this one layout
// because particles with different meshes are mixed in the same batch.
void BuildParticleMeshLayout(const UsableMesh* meshes, int usable, uint32_t requested, ParticleMeshLayout& out)
{
    // The value is ORed straight into the channel mask below, so it has to be made of channel
    // bits: 130 is bits 7 and 1, and 2 is bit 1 alone. Asking for tangents therefore brings
    // normals along.
    out.normalTangent = (requested & (1u << kShaderChannelTangent))  ? 130u
                        : (requested & (1u << kShaderChannelNormal)) ? 2u
                                                                     : 0u;
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | out.normalTangent;
    VertexChannelFormats formats;
    // The texture widths are changed in a local copy, so the shared defaults stay as they are for
    // other users.
    memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    for (int set = 0; set < out.uvSets; ++set)
    {
        int width = 2;
        for (int m = 0; m < usable; ++m)
            width = std::max(width, meshes[m].uvDimension[set]);
        formats[kShaderChannelTexCoord0 + set].dimension = uint8_t(width);
        mask |= 1u << (kShaderChannelTexCoord0 + set);
    }
    out.stride = BuildVertexChannelLayout(mask, formats, out.channels);
}

// Each batch keeps its vertex numbers within 16 bits: a particle whose mesh would pass them starts the next batch.
size_t BatchEnd(const ParticleSystemParticles& particles, const UsableMesh* meshes, int usable, size_t next,
                uint32_t& vertexTotal, uint32_t& indexTotal)
{
    const size_t count = particles.GetParticleCount();
    vertexTotal = 0, indexTotal = 0;
    size_t end = next;
    while (end < count)
    {
        const UsableMesh& m = meshes[ChooseParticleMesh(particles.particleSeed[end], usable)];
        // The first particle is taken whatever its size, so each batch makes progress and the
        // caller's loop ends. With a mesh of 24 vertices and 36 indices, 888 particles give 31968
        // indices and one more is let in, so the batch closes at 889 particles with 32004 indices
        // and 21336 vertices.
        if (end > next && (vertexTotal + m.vertexCount > kMaxBatchVertices || indexTotal > kMaxBatchIndices))
            break;
        vertexTotal += m.vertexCount;
        indexTotal += m.indexCount;
        ++end;
    }
    return end;
}

// The particle's placement T (position and rotation about its axis) and T scaled by its size.
void ParticleMeshTransforms(const ParticleSystemParticles& particles, const ParticleRenderArrays& arrays, size_t i,
                            Matrix4x4f& T, Matrix4x4f& S)
{
    // The axis array may be shorter than the particle count or empty; such particles turn about y.
    // So does one whose axis is almost zero, which couldn't be normalised.
    Vector3f axis = particles.rotationAxis.size() > i ? particles.rotationAxis[i] : Vector3f(0.0f, 1.0f, 0.0f);
    const float axisLength = Magnitude(axis);
    axis = axisLength > 1e-5f ? axis / axisLength : Vector3f(0.0f, 1.0f, 0.0f);
    // A quaternion takes half the angle, in radians: a rotation of pi about y gives (0, 1, 0, 0).
    const float half = particles.rotation[i] * 0.5f;
    const float sn = std::sin(half);
    const Quaternionf q(axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half));
    T.SetTR(particles.position[i], q);
    // Only the 3x3 part is scaled, so size doesn't move the particle. T stays unscaled for normals
    // and tangents, which thus keep their length even at size 0.
    S = T;
    const float size = arrays.size[i];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            S.Get(row, column) *= size;
}

// One particle's copy of its mesh; answers the byte past its last vertex.
uint8_t* WriteParticleMesh(uint8_t* out, const UsableMesh& m, const Matrix4x4f& T, const Matrix4x4f& S, Color32 tint,
                           const ParticleMeshLayout& l)
{
    const ChannelInfo* layout = l.channels;
    for (uint32_t v = 0; v < m.vertexCount; ++v, out += l.stride)
    {
        const Vector3f position = S.MultiplyPoint3(m.position.At<Vector3f>(v));
        memcpy(out + layout[kShaderChannelVertex].offset, &position, sizeof(position));
        // Every channel of the layout is written for every vertex, with zeros where the mesh lacks
        // it, so nothing in the chunk is left unset.
        if (l.normalTangent)
        {
            const Vector3f normal = m.normal.pointer ? T.MultiplyVector3(m.normal.Read3(v)) : Vector3f(0.0f, 0.0f, 0.0f);
            memcpy(out + layout[kShaderChannelNormal].offset, &normal, sizeof(normal));
        }
        // White leaves the particle's tint unchanged in MeshTint.
        const Color32 meshColor = m.color.pointer ? m.color.ReadColor(v) : Color32(255, 255, 255, 255);
        const Color32 color = MeshTint(tint, meshColor);
        memcpy(out + layout[kShaderChannelColor].offset, &color, sizeof(color));
        for (int set = 0; set < l.uvSets; ++set)
        {
            float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // The layout is at least as wide as this mesh's set, so no component is lost. In a
            // four-wide set, a two-component mesh gives (u, v, 0, 0).
            if (m.uv[set].pointer)
                memcpy(values, &m.uv[set].At<float>(v), sizeof(float) * size_t(m.uvDimension[set]));
            const ChannelInfo& c = layout[kShaderChannelTexCoord0 + set];
            memcpy(out + c.offset, values, sizeof(float) * c.dimension);
        }
        if (l.normalTangent == 130u)
        {
            float tangent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (m.tangent.pointer)
            {
                float t[4];
                m.tangent.Read(v, t, 4);
                const Vector3f r = T.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                // The fourth component is a sign and not part of the direction, so it passes
                // through unrotated.
                tangent[0] = r.x, tangent[1] = r.y, tangent[2] = r.z, tangent[3] = t[3];
            }
            memcpy(out + layout[kShaderChannelTangent].offset, tangent, sizeof(tangent));
        }
    }
    return out;
}
} // namespace

void RenderParticleMeshes(ParticleSystemRenderer& renderer, const ParticleSystemParticles& particles,
                          const ParticleRenderArrays& arrays, const Matrix4x4f& view, const Matrix4x4f& systemMatrix,
                          const ShaderChannelBindings& channels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    UsableMesh meshes[ParticleSystemRenderer::kMaxMeshes];
    const uint32_t requested = channels.sourceMask;
    ParticleMeshLayout layout;
    const int usable = GatherUsableMeshes(renderer, requested, meshes, layout.uvSets);
    if (usable == 0)
        return;
    BuildParticleMeshLayout(meshes, usable, requested, layout);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout.channels);
    VertexDeclaration* declaration = format ? format->GetVertexDeclaration(requested, nullptr) : nullptr;
    DynamicVBO* vbo = GetDynamicVBO(*device);
    if (vbo == nullptr)
        return;

    const size_t count = particles.GetParticleCount();
    for (size_t next = 0; next < count;)
    {
        uint32_t vertexTotal = 0, indexTotal = 0;
        // The totals size the chunk exactly. The loop below has to pick the same mesh for each
        // particle as BatchEnd did, or it would write past the end.
        const size_t end = BatchEnd(particles, meshes, usable, next, vertexTotal, indexTotal);
        void* vertexData = nullptr;
        uint16_t* indexData = nullptr;
        // A refused chunk ends the whole draw; batches already drawn stay, and the remaining
        // particles are left out.
        if (!vbo->GetChunk(layout.stride, vertexTotal, indexTotal, kPrimitiveTriangles, &vertexData, &indexData))
            return;
        uint8_t* out = static_cast<uint8_t*>(vertexData);
        uint32_t base = 0;
        for (size_t i = next; i < end; ++i)
        {
            const UsableMesh& m = meshes[ChooseParticleMesh(particles.particleSeed[i], usable)];
            Matrix4x4f T, S;
            ParticleMeshTransforms(particles, arrays, i, T, S);
            out = WriteParticleMesh(out, m, T, S, arrays.color[i], layout);
            // Mesh indices start at 0, so each copy is shifted by the vertices written before it:
            // after one 24-vertex copy, index 5 becomes 29.
            for (uint32_t k = 0; k < m.indexCount; ++k)
                *indexData++ = uint16_t(m.indices[k] + base);
            base += m.vertexCount;
        }
        vbo->ReleaseChunk(vertexTotal, indexTotal);
        // The vertices hold only each particle's own transform, so the device needs the view and
        // system matrices before the chunk is drawn.
        device->SetViewMatrix(view.GetPtr());
        device->SetWorldMatrix(systemMatrix.GetPtr());
        vbo->DrawChunk(channels, declaration);
        next = end;
    }
}
