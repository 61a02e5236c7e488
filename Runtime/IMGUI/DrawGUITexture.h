// DrawGUITexture: the GUI's textured quad, plain or as a nine-slice with fixed-size borders,
// written straight into the device's dynamic vertex buffer. The caller sets up the matrices and
// the rest of the render state.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Texture;
class Shader;
struct ShaderChannelBindings;
class VertexDeclaration;
namespace Velto
{
class Material;
}

// The vertex every GUI quad writes: position, colour, first texture coordinate (24 bytes).
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

// Channel mask of GUIVertex: position, colour, first texture coordinate.
extern const uint32_t kGUIVertexChannels;

// Screen rectangle in GUI pixels with y downwards; source rectangle in texture coordinates.
// A null material draws with the shared GUI-texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color,
                    Velto::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Velto::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Velto::Material* material);

// "Internal-GUITexture.shader" from the built-in resources (its text when they are not loaded),
// and the one material made from it; both loaded on first use.
Shader* GetGUITextureShader();
Velto::Material* GetGUITextureMaterial();
// Forgets both (class cleanup; the material is destroyed).
void CleanupGUITextureShared();

// The texture scale a GUI quad binds "_MainTex" with: the texture's own texture-coordinate
// scale, times the image-to-stored-size ratio for a padded non-power-of-two 2D texture.
Vector2f GetGUITextureScale(const Texture& texture, int width, int height, int mipLimit);

// The 54 indices of a 4 x 4 vertex grid, nine cells with rows outer.
void WriteNineSliceIndices(uint16_t* indices);
const uint16_t* GetNineSliceIndices();
// A 4 x 4 grid, row by row: columns xs with us, rows ys with vs, z 0, one colour.
void WriteNineSliceVertices(GUIVertex* out, const float xs[4], const float us[4], const float ys[4],
                            const float vs[4], ColorRGBA32 color);

// A chunk of GUI vertices in the device's dynamic buffer: Begin maps it (null when the device or
// its buffer gives none), Draw releases it and draws it once per pass of the material.
GUIVertex* BeginGUIChunk(int vertexCount, int indexCount, uint16_t** indices);
void DrawGUIChunk(int vertexCount, int indexCount, Velto::Material& material);

// Nine-slice grids drawn one after another with one material pass: while each next grid's material
// agrees with the first on what the pass reads (the same key), the pass is applied once and the
// grids go to the device together, a chunk of up to kGridsPerChunk at a time. A grid waits in
// the run until its chunk is drawn, so its vertices must not change before then; End draws what
// waits, and whatever else draws or sets device state must end the run first.
class GUIPassRun
{
public:
    // What a single-pass material of the GUI-texture shader hands its pass: the shader, the main
    // texture and its scale (no offset), and nothing else.
    struct Key
    {
        const Shader* shader = nullptr;
        int32_t texture = 0;
        Vector2f scale{0.0f, 0.0f};
        bool operator==(const Key& other) const
        {
            return shader == other.shader && texture == other.texture && scale.x == other.scale.x &&
                   scale.y == other.scale.y;
        }
    };
    // Small enough that a chunk is still in the cache while it is written and copied.
    static constexpr int kGridsPerChunk = 64;

    GUIPassRun() = default;
    GUIPassRun(const GUIPassRun&) = delete;
    GUIPassRun& operator=(const GUIPassRun&) = delete;
    ~GUIPassRun() { End(); }

    // A 4 x 4 grid with the nine-slice's indices; a material of more than one pass draws at once.
    void AddNineSlice(const GUIVertex (&vertices)[16], Velto::Material& material, const Key& key);
    void End();

private:
    void DrawWaiting();

    const GUIVertex* m_Waiting[kGridsPerChunk] = {};
    int m_WaitingCount = 0;
    Velto::Material* m_Material = nullptr;
    Key m_Key;
    // The pass applied for the key, kept until the key changes or the run ends.
    const ShaderChannelBindings* m_Bindings = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};
