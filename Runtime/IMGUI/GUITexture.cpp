/*
 * Draws a textured rectangle as a nine-slice from two cached results: a material holding the
 * texture and its scale, and a 16-vertex grid stored with the inputs it was computed from. Awake,
 * SetTexture and SetColor rebuild the material at once. Rendering rebuilds it when the texture's
 * size or mip limit no longer matches the cached values, then rewrites the grid only if an input
 * changed. The cached size and limit must be current before UpdateMaterial runs, because the
 * texture scale is derived from them.
 */
#include "Runtime/IMGUI/GUITexture.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

VELTO_IMPLEMENT_CLASS(GUITexture)
VELTO_IMPLEMENT_OBJECT_TRANSFER(GUITexture)

namespace
{
constexpr int kElementMaterialHideFlags = 61;

// A texture without mips gets 0 whatever the global limit is. A null texture gets the global
// limit, because the condition needs a texture to be true.
int CurrentMipLimit(const Texture* texture)
{
    return texture && !texture->HasMipMap() ? 0 : Texture::GetMasterTextureLimit();
}

// Rounds halves upward for both signs: 2.5 becomes 3 and -2.5 becomes -2.
float Snap(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

GUITexture::GUITexture(MemoryLabel label) : GUIElement(label) {}

GUITexture::~GUITexture()
{
    // After CleanupOnDestroy the pointer is already null and this does nothing; it deletes a
    // material only if that call did not come first.
    ReleaseMaterial();
}

void GUITexture::CleanupOnDestroy()
{
    // Deleting the material changes the registry and its textures' user lists: that happens here on
    // the main thread, not where this element's memory goes (maybe the batch-delete thread).
    ReleaseMaterial();
    Super::CleanupOnDestroy();
}

void GUITexture::Reset()
{
    // The texture and the material stay as they are. The reset tint, inset and borders are grid
    // inputs, so the next draw picks them up.
    Super::Reset();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
    // Values are checked only on reading; writing stores them as they are held.
    if (transfer.IsReading())
        ClampStoredValues();
}

void GUITexture::ClampStoredValues()
{
    if (m_LeftBorder < 0 || m_RightBorder < 0 || m_TopBorder < 0 || m_BottomBorder < 0)
    {
        ErrorStringObject("GUITexture borders must not be negative; negative borders are set to 0", GetInstanceID());
        // Passing all four through SetBorders changes only the negative ones: -3, 4, 0, 2 becomes
        // 0, 4, 0, 2.
        SetBorders(m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder);
    }
    const Rectf& i = m_PixelInset;
    if (!std::isfinite(i.x) || !std::isfinite(i.y) || !std::isfinite(i.width) || !std::isfinite(i.height))
    {
        ErrorStringObject("GUITexture pixel inset must be finite; no inset is used", GetInstanceID());
        m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // One non-finite channel replaces the whole colour, and the break limits it to one message.
    for (int c = 0; c < 4; ++c)
        if (!std::isfinite(m_Color[c]))
        {
            ErrorStringObject("GUITexture colour must be finite; the default tint is used", GetInstanceID());
            m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
            break;
        }
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left < 0 ? 0 : left;
    m_RightBorder = right < 0 ? 0 : right;
    m_TopBorder = top < 0 ? 0 : top;
    m_BottomBorder = bottom < 0 ? 0 : bottom;
}

void GUITexture::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (Texture* texture = m_Texture)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = CurrentMipLimit(texture);
    }
    UpdateMaterial();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture)
    {
        // The size must be stored before UpdateMaterial, which computes the scale from the cached
        // fields and not from the texture. A null texture leaves the old size in place.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
    }
    m_CachedMipLimit = CurrentMipLimit(texture);
    UpdateMaterial();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateMaterial();
}

void GUITexture::ReleaseMaterial()
{
    if (m_Material)
        DeleteObject(m_Material);
    // Clearing the pointer makes a second call harmless and lets rendering see that a material has
    // to be made.
    m_Material = nullptr;
}

void GUITexture::UpdateMaterial()
{
    Shader* shader = GetGUITextureShader();
    Texture* texture = m_Texture;
    // Without a shader or texture the present material and pass key stay untouched, so the old
    // material is released only when a new one can replace it.
    if (!shader || !texture)
        return;
    ReleaseMaterial();
    m_Material = Velto::Material::CreateMaterial(shader, kElementMaterialHideFlags);
    static const FastPropertyName kMainTex("_MainTex");
    const Vector2f scale = GetGUITextureScale(*texture, m_CachedWidth, m_CachedHeight, m_CachedMipLimit);
    m_Material->SetTexture(kMainTex, texture->GetInstanceID());
    m_Material->SetTextureScale(kMainTex, scale);
    m_Material->SetTextureOffset(kMainTex, Vector2f(0.0f, 0.0f));
    // The key repeats what the material was just given, so both must change together.
    m_PassKey.shader = shader;
    m_PassKey.texture = texture->GetInstanceID();
    m_PassKey.scale = scale;
}

// Returns the exact rectangle, while the drawn grid rounds its edges to whole pixels. Without a
// game object or transform the result is empty.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr;
    if (!transform)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    return ScreenRectOf(transform->GetPosition(), transform->GetWorldScaleLossy(), cameraRect.width, cameraRect.height);
}

Rectf GUITexture::ScreenRectOf(const Vector3f& p, const Vector3f& s, float w, float h) const
{
    const Rectf& i = m_PixelInset;
    // Position is the centre and scale the size, both as fractions of the camera. With w 800, p.x
    // 0.5, s.x 0.25, inset x 10 and inset width 20, x is 10 + 800 * 0.375 = 310 and the width is
    // 500 + 30 - 310 = 220. At zero scale the inset width alone sets the size.
    const float x = i.x + w * (p.x - s.x * 0.5f);
    const float y = i.y + h * (p.y - s.y * 0.5f);
    return Rectf(x, y, w * (p.x + s.x * 0.5f) + (i.x + i.width) - x, h * (p.y + s.y * 0.5f) + (i.y + i.height) - y);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    // A run for this element alone, so it has to be ended here; RenderGUIElementInRun leaves that
    // to the owner of the run.
    GUIPassRun run;
    RenderGUIElementInRun(cameraRect, run);
    run.End();
}

void GUITexture::RenderGUIElementInRun(const Rectf& cameraRect, GUIPassRun& run)
{
    Texture* texture = m_Texture;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!texture || !device)
        return;
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const int mipLimit = CurrentMipLimit(texture);
    // Catches a texture resized in place or a changed mip limit, which no setter reports. A
    // missing material is also retried on each draw, in case the shader was not there earlier.
    if (width != m_CachedWidth || height != m_CachedHeight || mipLimit != m_CachedMipLimit || !m_Material)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedMipLimit = mipLimit;
        UpdateMaterial();
    }
    if (!m_Material)
        return;
    GridInputs in;
    if (const Transform* transform = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr)
    {
        in.placed = 1;
        in.position = transform->GetPosition();
        in.scale = transform->GetWorldScaleLossy();
    }
    // Only the camera's size is an input, so a camera rectangle that merely moves keeps the cached
    // grid.
    in.cameraWidth = cameraRect.width;
    in.cameraHeight = cameraRect.height;
    in.inset = m_PixelInset;
    in.color = m_Color;
    in.borders[0] = m_LeftBorder;
    in.borders[1] = m_RightBorder;
    in.borders[2] = m_TopBorder;
    in.borders[3] = m_BottomBorder;
    in.textureWidth = width;
    in.textureHeight = height;
    // An element that has not moved or changed draws the grid it wrote last: the same inputs
    // give the same bits.
    if (!m_Grid || std::memcmp(&m_Grid->inputs, &in, sizeof(in)) != 0)
        WriteGrid(in);
    run.AddNineSlice(m_Grid->vertices, *m_Material, m_PassKey);
}

void GUITexture::WriteGrid(const GridInputs& in)
{
    if (!m_Grid)
        m_Grid = std::make_unique<Grid>();
    // Kept beside the vertices so that the next draw can compare against exactly what produced
    // them.
    m_Grid->inputs = in;
    Rectf r(0.0f, 0.0f, 0.0f, 0.0f);
    if (in.placed)
        r = ScreenRectOf(in.position, in.scale, in.cameraWidth, in.cameraHeight);
    // Rounds the edges and not the width, so elements meeting at the same edge value leave no gap.
    // A left edge of 10.4 with width 20.4 gives 10 and 31.
    const float x0 = Snap(r.x), x1 = Snap(r.x + r.width), y0 = Snap(r.y), y1 = Snap(r.y + r.height);
    // A texture size of zero divides by 1 instead, which keeps the coordinates finite.
    const float tw = in.textureWidth > 0 ? float(in.textureWidth) : 1.0f;
    const float th = in.textureHeight > 0 ? float(in.textureHeight) : 1.0f;
    const float L = float(in.borders[0]), R = float(in.borders[1]), T = float(in.borders[2]), B = float(in.borders[3]);
    const float xs[4] = {x0, x0 + L, x1 - R, x1};
    // Borders keep their size in pixels while the middle stretches. For a 64-pixel-wide texture
    // with left 16 and right 8, drawn from 100 to 300, xs is 100, 116, 292, 300 and us is 0, 0.25,
    // 0.875, 1.
    const float us[4] = {0.0f, L / tw, 1.0f - R / tw, 1.0f};
    // The bottom border comes first here, because y0 is the lower edge and pairs with v = 0.
    const float ys[4] = {y0, y0 + B, y1 - T, y1};
    const float vs[4] = {0.0f, B / th, 1.0f - T / th, 1.0f};
    WriteNineSliceVertices(m_Grid->vertices, xs, us, ys, vs, in.color.ToColorRGBA32());
}

void RegisterClass_GUITexture()
{
    Object::RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
}
