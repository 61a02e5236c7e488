/*
 * Fills the device's dynamic vertex buffer with textured quads or 4 x 4 nine-slice grids and draws
 * them with a material's passes. A direct draw first sets the texture on the material, then maps a
 * chunk, writes vertices and indices into it, releases it and draws it once per pass. GUIPassRun
 * instead collects pointers to finished grids and writes them into one chunk, so that a single
 * applied pass serves many of them. The shared shader and material are made on first use and kept
 * in file-level pointers until CleanupGUITextureShared clears them.
 */
#include "Runtime/IMGUI/DrawGUITexture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

const uint32_t kGUIVertexChannels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;

namespace
{
constexpr int kGUIHideAndDontSave = 61;
const char* const kGUITextureShaderName = "Internal-GUITexture.shader";
// Held by instance ID: the player's object clean-up at exit deletes them before the GUI's class
// clean-up runs, which then finds them gone instead of deleting them again.
PPtr<Shader> s_GUITextureShader;
PPtr<Shader> s_ShaderFromText;
PPtr<Velto::Material> s_GUITextureMaterial;

// Halves go up for negative values too: 10.5 gives 11 and -0.5 gives 0.
float Snap(float v)
{
    return std::floor(v + 0.5f);
}

// Shifts a size right by the mip limit; a size that comes to 0 reads as no padding.
float RatioAtLimit(int imageSize, int storedSize, int shift)
{
    // The shifts drop fractions, so the ratio can differ from that of the full sizes: 5 over 8 at
    // shift 1 becomes 2 over 4, which is 0.5 and not 0.625.
    const int image = imageSize >> shift, stored = storedSize >> shift;
    return stored == 0 ? 1.0f : float(image) / float(stored);
}
} // namespace

Shader* GetGUITextureShader()
{
    if (Shader* shader = s_GUITextureShader)
        return shader;
    Shader* shader = nullptr;
    if (GetBuiltinResources().IsReady())
        shader = GetBuiltinResources().GetResource<Shader>(kGUITextureShaderName);
    // Reached both when the resources are not ready and when they hold no such shader. Only a
    // shader created here is recorded in s_ShaderFromText, which is what makes the clean-up delete
    // it.
    if (!shader)
        if (const char* text = FindBuiltinShaderText(kGUITextureShaderName))
            if ((shader = Shader::CreateFromText(text)) != nullptr)
                s_ShaderFromText = shader;
    // A failed lookup stores null, so the next call tries again.
    s_GUITextureShader = shader;
    return shader;
}

Velto::Material* GetGUITextureMaterial()
{
    if (Velto::Material* material = s_GUITextureMaterial)
        return material;
    Velto::Material* material = nullptr;
    if (Shader* shader = GetGUITextureShader())
        material = Velto::Material::CreateMaterial(shader, kGUIHideAndDontSave);
    s_GUITextureMaterial = material;
    return material;
}

void CleanupGUITextureShared()
{
    // The material goes first because it was created from the shader that may be deleted below.
    if (Velto::Material* material = s_GUITextureMaterial)
        DeleteObject(material);
    s_GUITextureMaterial = nullptr;
    s_GUITextureShader = nullptr;
    // A shader made from its text is ours; a built-in resource's is not.
    if (Shader* shader = s_ShaderFromText)
        DeleteObject(shader);
    s_ShaderFromText = nullptr;
}

Vector2f GetGUITextureScale(const Texture& texture, int width, int height, int mipLimit)
{
    Vector2f scale(texture.GetUVScaleX(), texture.GetUVScaleY());
    // One side that is not a power of two is enough, but the other tests must hold as well.
    const bool padded = texture.GetDimension() == kTexDim2D &&
                        (!IsPowerOfTwo(uint32_t(width)) || !IsPowerOfTwo(uint32_t(height))) &&
                        !texture.CanUseNonPowerOfTwo() && texture.GetUsageMode() != 6;
    if (padded)
    {
        // Without mip maps there is no smaller level to use, so the full sizes are compared. A 100
        // x 64 image stored as 128 x 64 then gets scale.x times 0.78125 and scale.y times 1, which
        // keeps the padding out of a 0 to 1 source.
        const int shift = texture.HasMipMap() ? mipLimit : 0;
        scale.x *= RatioAtLimit(width, texture.GetGLWidth(), shift);
        scale.y *= RatioAtLimit(height, texture.GetGLHeight(), shift);
    }
    return scale;
}

void WriteNineSliceIndices(uint16_t* indices)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // A row holds four vertices, so i + 4 is the same column in the next row. Row and
            // column stop at 2, which makes 10 + 5 = 15 the largest index. Both triangles of a
            // cell have the same winding.
            const uint16_t i = uint16_t(4 * row + column);
            const uint16_t cell[6] = {i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4),
                                      uint16_t(i + 5)};
            for (uint16_t c : cell)
                *indices++ = c;
        }
}

const uint16_t* GetNineSliceIndices()
{
    // Filled by its constructor on the first call; later calls only return the pointer.
    static const struct Table
    {
        uint16_t indices[54];
        Table() { WriteNineSliceIndices(indices); }
    } s_Table;
    return s_Table.indices;
}

void WriteNineSliceVertices(GUIVertex* out, const float xs[4], const float us[4], const float ys[4],
                            const float vs[4], ColorRGBA32 color)
{
    // The vertex at a row and column lands at 4 * row + column, the numbering
    // WriteNineSliceIndices relies on.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            *out++ = GUIVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
}

GUIVertex* BeginGUIChunk(int vertexCount, int indexCount, uint16_t** indices)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    DynamicVBO* vbo = device ? GetDynamicVBO(*device) : nullptr;
    void* vertices = nullptr;
    if (!vbo || !vbo->GetChunk(sizeof(GUIVertex), uint32_t(vertexCount), uint32_t(indexCount), kPrimitiveTriangles,
                               &vertices, indices))
        return nullptr;
    return static_cast<GUIVertex*>(vertices);
}

void GUIPassRun::AddNineSlice(const GUIVertex (&vertices)[16], Velto::Material& material, const Key& key)
{
    // The waiting grids need the old key's pass, so they are drawn before the new key is taken.
    if (m_Material && !(key == m_Key))
        End();
    if (!m_Material)
    {
        // Tested only when a run starts, since later grids with an equal key name the same shader.
        // On this path m_Material stays null, so no run is opened and the next grid starts afresh.
        if (Velto::Material::GetPassCount(material.GetShader()) != 1)
        {
            uint16_t* indices = nullptr;
            if (GUIVertex* out = BeginGUIChunk(16, 54, &indices))
            {
                std::copy(vertices, vertices + 16, out);
                std::copy(GetNineSliceIndices(), GetNineSliceIndices() + 54, indices);
                DrawGUIChunk(16, 54, material);
            }
            return;
        }
        // The first grid's material stands for the whole run and must stay alive until End,
        // because DrawWaiting applies its pass.
        m_Material = &material;
        m_Key = key;
    }
    m_Waiting[m_WaitingCount++] = vertices;
    // Drawing a full array keeps the next write to m_Waiting in bounds. The run stays open with
    // its material and bindings.
    if (m_WaitingCount == kGridsPerChunk)
        DrawWaiting();
}

void GUIPassRun::DrawWaiting()
{
    const int grids = m_WaitingCount;
    // Reset before the chunk is requested, so that a refused chunk drops these grids instead of
    // leaving the array full.
    m_WaitingCount = 0;
    uint16_t* indices = nullptr;
    GUIVertex* out = BeginGUIChunk(16 * grids, 54 * grids, &indices);
    if (!out)
        return;
    const uint16_t* grid = GetNineSliceIndices();
    for (int k = 0; k < grids; ++k, out += 16, indices += 54)
    {
        std::copy(m_Waiting[k], m_Waiting[k] + 16, out);
        // Moves the indices to the grid's own 16 vertices: for grid 2, the indices 0, 4, 1 become
        // 32, 36, 33. With 64 grids the largest is 15 + 16 * 63 = 1023, which fits 16 bits.
        for (int i = 0; i < 54; ++i)
            indices[i] = uint16_t(grid[i] + 16 * k);
    }
    DynamicVBO& vbo = *GetDynamicVBO(*GetUncheckedGfxDevice());
    vbo.ReleaseChunk(uint32_t(16 * grids), uint32_t(54 * grids));
    // The pass is applied with the run's first chunk and reused for the following ones. If it
    // cannot be applied, m_Bindings stays null, this chunk is not drawn and the next one tries
    // again.
    if (!m_Bindings)
    {
        m_Bindings = m_Material->SetPassOfOwnShader(m_Material->GetShader(), 0, GetGlobalShaderState());
        if (!m_Bindings)
            return;
        MeshVertexFormat* format = VertexFormatHandle::Get(kGUIVertexChannels);
        m_Declaration = format ? format->GetVertexDeclaration(m_Bindings->sourceMask, nullptr) : nullptr;
    }
    vbo.DrawChunk(*m_Bindings, m_Declaration);
}

void GUIPassRun::End()
{
    // Must come before the fields are cleared, as DrawWaiting needs m_Material. With nothing
    // waiting, End only resets the run, so a second call draws nothing.
    if (m_WaitingCount > 0)
        DrawWaiting();
    m_Material = nullptr;
    m_Bindings = nullptr;
    m_Declaration = nullptr;
}

void DrawGUIChunk(int vertexCount, int indexCount, Velto::Material& material)
{
    // Neither pointer is tested, because callers come here only after BeginGUIChunk has returned
    // memory, which needs both.
    GfxDevice& device = *GetUncheckedGfxDevice();
    DynamicVBO& vbo = *GetDynamicVBO(device);
    vbo.ReleaseChunk(uint32_t(vertexCount), uint32_t(indexCount));
    MeshVertexFormat* format = VertexFormatHandle::Get(kGUIVertexChannels);
    // The shader is found by its id once for the count and every pass.
    Shader* shader = material.GetShader();
    const int passes = Velto::Material::GetPassCount(shader);
    // A pass without bindings is skipped and the others still draw from the same chunk.
    for (int pass = 0; pass < passes; ++pass)
        if (const ShaderChannelBindings* bindings = material.SetPassOfOwnShader(shader, pass, GetGlobalShaderState()))
            vbo.DrawChunk(*bindings, format ? format->GetVertexDeclaration(bindings->sourceMask, nullptr) : nullptr);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color,
                    Velto::Material* material)
{
    // Runs before the checks, so the shared material is created even when the texture is null or
    // the caller brings a material.
    GetGUITextureMaterial();
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (!material)
        material = s_GUITextureMaterial;
    if (!material)
        return;
    // Both edges are rounded, not the size, so touching rectangles share an edge. An x of 10.4
    // with width 100.2 gives 10 and 111, a width of 101.
    const float x0 = Snap(screenRect.x), x1 = Snap(screenRect.x + screenRect.width);
    const float y0 = Snap(screenRect.y), y1 = Snap(screenRect.y + screenRect.height);
    const float sx = sourceRect.x, sy = sourceRect.y, sw = sourceRect.width, sh = sourceRect.height;

    static const FastPropertyName kMainTex("_MainTex");
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // Changes the caller's material, which keeps this texture and scale after the call. It must
    // precede the draw, where the passes are applied.
    material->SetTextureWithScaleOffset(kMainTex, texture->GetInstanceID(),
                                        GetGUITextureScale(*texture, width, height, Texture::GetMasterTextureLimit()),
                                        Vector2f(0.0f, 0.0f));

    // One non-zero border selects the grid; a border of 0 then gives cells without area.
    const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const int vertexCount = bordered ? 16 : 4, indexCount = bordered ? 54 : 6;
    uint16_t* indices = nullptr;
    GUIVertex* vertices = BeginGUIChunk(vertexCount, indexCount, &indices);
    if (!vertices)
        return;
    if (bordered)
    {
        // Borders count as pixels on screen and as texels in the image, hence the division. With
        // x1 at 200, a width of 64, a full source and a right border of 8, the third column is at
        // x 192 and u 0.875. An empty size divides by 1 instead of 0.
        const float tw = width > 0 ? float(width) : 1.0f, th = height > 0 ? float(height) : 1.0f;
        const float xs[4] = {x0, x0 + leftBorder, x1 - rightBorder, x1};
        const float us[4] = {sx, sx + leftBorder / tw, sx + sw - rightBorder / tw, sx + sw};
        // Rows from the bottom edge up; the top border is measured from the top edge.
        const float ys[4] = {y1, y1 - bottomBorder, y0 + topBorder, y0};
        const float vs[4] = {sy, sy + bottomBorder / th, sy + sh - topBorder / th, sy + sh};
        WriteNineSliceVertices(vertices, xs, us, ys, vs, color);
        WriteNineSliceIndices(indices);
    }
    else
    {
        vertices[0] = GUIVertex{x0, y1, 0.0f, color, sx, sy};
        vertices[1] = GUIVertex{x1, y1, 0.0f, color, sx + sw, sy};
        vertices[2] = GUIVertex{x0, y0, 0.0f, color, sx, sy + sh};
        vertices[3] = GUIVertex{x1, y0, 0.0f, color, sx + sw, sy + sh};
        // Bottom left, top left, bottom right, then the other half, with the same winding as the
        // nine-slice cells.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[i] = quad[i];
    }
    DrawGUIChunk(vertexCount, indexCount, *material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Velto::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Velto::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}
