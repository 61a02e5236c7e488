/*
 * Draws a text on the screen at its object's transform and computes the rectangle it covers there.
 * Stored fields come in through Transfer, which replaces values out of range before drawing uses
 * them. RenderGUIElement and GetScreenRect then take the same path: GetDefaultFontAndMaterial
 * settles font and material, GetGenerator supplies the mesh generator with a placement offset, and
 * the transform's position counts as a fraction of the view. Both repeat the same placement
 * formulas, in pixels or scaled by the transform as m_PixelCorrect selects, so a change to one
 * needs the same change in the other.
 */
#include "Runtime/Text/GUIText.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/Utf16Text.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
VELTO_IMPLEMENT_CLASS(GUIText)
VELTO_IMPLEMENT_OBJECT_TRANSFER(GUIText)

namespace
{
// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give
// -3.
float Snap(float v)
{
    return std::floor(v + 0.5f);
}

// Set by the first lookup whatever its outcome, so only that one can log; a failure after a first
// success stays silent.
bool g_DefaultLookedUp = false;
} // namespace

// Gives both a font and its material, or null for both and false. The lookup itself is repeated on
// each call, so a default font that turns up later is still found.
bool GetGUITextDefaultFont(Font*& font, Velto::Material*& material)
{
    font = nullptr;
    material = nullptr;
    const bool first = !g_DefaultLookedUp;
    g_DefaultLookedUp = true;
    font = GetDefaultFont();
    if (font == nullptr)
    {
        if (first)
            LogString("Couldn't load default font!");
        return false;
    }
    material = font->GetMaterialReference();
    if (material == nullptr)
    {
        if (first)
            LogString("Couldn't load default font material!");
        font = nullptr;
        return false;
    }
    return true;
}

GUIText::GUIText(MemoryLabel label) : GUIElement(label) {}

GUIText::~GUIText() = default;

void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

// The order of these calls is the order of the stored fields, and the names are what a converting
// read matches, so changing either affects existing data.
template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A text can have any length; the alignment pads it so that the fields after it start on a
    // boundary.
    transfer.Transfer(m_Text, "m_Text", 0x800 | AlignAfter);
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    // Runs once all fields are in, and only on reading, so writing never alters the object.
    if (transfer.IsReading())
        ClampStoredValues();
}

void GUIText::ClampStoredValues()
{
    if (m_Anchor < 0 || m_Anchor > 8)
    {
        ErrorStringObject(FormatString("GUIText anchor %d is out of range 0-8; upper left is used", int(m_Anchor)),
                          GetInstanceID());
        m_Anchor = 0;
    }
    if (m_Alignment < 0 || m_Alignment > 2)
    {
        ErrorStringObject(FormatString("GUIText alignment %d is out of range 0-2; left is used", int(m_Alignment)),
                          GetInstanceID());
        m_Alignment = 0;
    }
    // Size 0 stands for the font's own size, so a negative one falls back to that.
    if (m_FontSize < 0)
    {
        ErrorStringObject(FormatString("GUIText font size %d is negative; the font's own size is used", m_FontSize),
                          GetInstanceID());
        m_FontSize = 0;
    }
    // NaN < 0 is false, so the sign test alone would let a NaN tab size through. One message
    // covers the group, but only bad values are replaced: spacing 2 with a NaN tab size keeps the
    // 2 and gets tab size 4.
    if (!std::isfinite(m_LineSpacing) || !std::isfinite(m_TabSize) || !std::isfinite(m_PixelOffset.x) ||
        !std::isfinite(m_PixelOffset.y) || m_TabSize < 0.0f)
    {
        ErrorStringObject("GUIText spacing, tab size and pixel offset must be finite; the defaults are used",
                          GetInstanceID());
        m_LineSpacing = std::isfinite(m_LineSpacing) ? m_LineSpacing : 1.0f;
        m_TabSize = std::isfinite(m_TabSize) && m_TabSize >= 0.0f ? m_TabSize : 4.0f;
        if (!std::isfinite(m_PixelOffset.x) || !std::isfinite(m_PixelOffset.y))
            m_PixelOffset = Vector2f(0.0f, 0.0f);
    }
}

// A font without a material set here brings its own; whatever is still open is filled from the
// default pair, so a custom material can end up with the default font. If the default is needed
// and cannot be had, both become null, even one that was set.
void GUIText::GetDefaultFontAndMaterial(Font*& font, Velto::Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font && !material)
        material = font->GetMaterialReference();
    // Leaving here keeps a complete pair from touching the default font, and from logging when
    // there is none.
    if (font && material)
        return;
    Font* defaultFont = nullptr;
    Velto::Material* defaultMaterial = nullptr;
    if (!GetGUITextDefaultFont(defaultFont, defaultMaterial))
    {
        font = nullptr;
        material = nullptr;
        return;
    }
    if (!font)
        font = defaultFont;
    if (!material)
        material = defaultMaterial;
}

Velto::Material* GUIText::GetMaterial()
{
    Font* font = nullptr;
    Velto::Material* material = nullptr;
    GetDefaultFontAndMaterial(font, material);
    return material;
}

// The placement is written only when a generator is returned, so callers have to check the
// generator before they use it.
TextMeshGenerator* GUIText::GetGenerator(Font* font, Vector2f& placement)
{
    const Utf16Text text(m_Text);
    TextMeshGenerator* generator = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, m_RichText,
                                                          m_PixelCorrect, m_Color, m_FontSize, 0.0f, m_TabSize,
                                                          m_LineSpacing, m_FontStyle);
    if (generator)
    {
        const Rectf& b = generator->GetBounds();
        placement = generator->GetPlacementOffset(Rectf(0.0f, 0.0f, -b.width, 2.0f * b.height));
    }
    return generator;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty() || !IsGfxDevice() || !GetGameObjectPtr() || !GetGameObject().FindTransform())
        return;
    Font* font = nullptr;
    Velto::Material* material = nullptr;
    GetDefaultFontAndMaterial(font, material);
    if (!font || !material)
        return;
    Vector2f a;
    TextMeshGenerator* generator = GetGenerator(font, a);
    // An empty mesh ends the call before any device matrix is changed.
    if (!generator || !generator->GetMesh() || generator->GetMesh()->GetPrimitiveCount() == 0)
        return;
    Mesh& mesh = *generator->GetMesh();
    GfxDevice& device = *GetGfxDevice();
    // Has to be taken before the projection and world matrices are replaced below.
    SavedDeviceMatrices saved(device);

    const float w = generator->GetBounds().width;
    float dx = a.x;
    // Centred text moves by half its width and right-aligned text by all of it. Snapping keeps an
    // odd width on whole pixels: 101 gives 51 instead of 50.5.
    if (m_Alignment == 1)
        dx += m_PixelCorrect ? Snap(0.5f * w) : 0.5f * w;
    else if (m_Alignment == 2)
        dx += w;
    const float dy = a.y;
    const Vector3f p = GetGameObject().GetTransform().GetPosition();
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // The position is a fraction of the camera rectangle: 0.5 of 1025 pixels is 512.5, which
        // rounds to 513. A fractional origin would put glyph pixels between screen pixels.
        const float px = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float py = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        world.SetTranslate(Vector3f(px, py, 0.0f));
        world.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        // This offset applies inside the mirrored y axis, so -dy moves the text by +dy on the
        // screen, as in GetScreenRect.
        world.Translate(Vector3f(dx, -dy, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        // The view spans 0 to 1 on both axes, so the position is used as it is; m_PixelOffset has
        // no part in this branch.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        const Vector3f s = GetGameObject().GetTransform().GetWorldScaleLossy();
        // With transform and pixel scale at 1, a text 10 units wide covers 10 * 0.05 = 0.5 of the
        // view. The negative y factor does the mirroring.
        const float sx = s.x * font->GetPixelScale() * 0.05f, sy = s.y * font->GetPixelScale() * -0.05f;
        world.SetTranslate(Vector3f(p.x + dx * sx, p.y - dy * sy, 0.0f));
        world.Scale(Vector3f(sx, sy, 1.0f));
    }
    device.SetWorldMatrix(world.GetPtr());
    const uint32_t channels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ShaderChannelBindings* bindings = material->SetPass(pass, GetGlobalShaderState()))
            DrawMeshThroughDynamicVBO(*bindings, mesh, channels);
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = nullptr;
    Velto::Material* material = nullptr;
    GetDefaultFontAndMaterial(font, material);
    // Testing the font alone is enough, since font and material are null together.
    if (m_Text.empty() || !font || !GetGameObjectPtr() || !GetGameObject().FindTransform())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f a;
    TextMeshGenerator* generator = GetGenerator(font, a);
    if (!generator)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = generator->GetBounds().width, h = generator->GetBounds().height;
    const Rectf& window = GetCameraRegistry().GetWindowRect();
    const float W = window.width, H = window.height;
    const Vector3f p = GetGameObject().GetTransform().GetPosition();
    Rectf r;
    if (m_PixelCorrect)
    {
        const float px = std::floor(p.x * W + m_PixelOffset.x + 0.5f);
        const float py = std::floor(p.y * H + m_PixelOffset.y + 0.5f);
        r = Rectf(px + a.x, py + a.y, w, -h);
    }
    else
    {
        const Vector3f s = GetGameObject().GetTransform().GetWorldScaleLossy();
        const float sx = s.x * font->GetPixelScale() * 0.05f, sy = s.y * font->GetPixelScale() * -0.05f;
        r = Rectf((p.x + a.x * sx) * W, (p.y - a.y * sy) * H, w * sx * W, h * sy * H);
    }
    // The mirrored y axis can leave a negative height. The same area is then given from its other
    // edge: y 100 with height -20 becomes y 80 with height 20.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
} // namespace TextRenderingPrivate

void RegisterClass_GUIText()
{
    using TextRenderingPrivate::GUIText;
    Object::RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClass, nullptr, nullptr, nullptr);
}
