/*
 * Turns stored text settings into geometry for a mesh renderer. SetupMeshRenderer links the
 * component's own mesh to the renderer, and ApplyToMesh fills that mesh by taking a shared layout
 * from TextMeshGenerator and copying it through a scale-and-translate matrix. Awake runs both on
 * active game objects. Of the property setters only SetText rebuilds; the others just store their
 * value, which reaches the mesh at the next ApplyToMesh.
 */
#include "Runtime/Text/TextMesh.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Geometry/AABBUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/IMGUI/Utf16Text.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
VELTO_IMPLEMENT_CLASS(TextMesh)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TextMesh)

namespace
{
// The cast relies on this handler being registered under TextMesh's own class ID. It lets a
// renderer added after the text pick up the mesh.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

// Matches the class ID by equality, so a component of a class derived from MeshRenderer is passed
// over. The first match in component order wins.
MeshRenderer* FindExactMeshRenderer(const GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == MeshRenderer::kClassID)
            return static_cast<MeshRenderer*>(&gameObject.GetComponentAtIndex(i));
    return nullptr;
}
} // namespace

TextMesh::TextMesh(MemoryLabel label) : Component(label) {}

TextMesh::~TextMesh() = default;

void TextMesh::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, 0);
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

// m_Mesh is an owning raw pointer, so this is where the mesh is released. Clearing it makes a
// later GetMesh build a new mesh instead of returning the deleted one.
void TextMesh::CleanupOnDestroy()
{
    if (m_Mesh)
        DeleteObject(m_Mesh);
    m_Mesh = nullptr;
    Super::CleanupOnDestroy();
}

// The order of these calls is the stored layout, so reads and writes stay in step by sharing it.
// Anchor and alignment are 16 bits each and together fill four bytes; the string and the bool ask
// for alignment after them.
template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", AlignAfter);
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText", AlignAfter);
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
    if (transfer.IsReading())
        ClampStoredValues();
}

void TextMesh::ClampStoredValues()
{
    // Anchor 9 must not get through: TextMeshGenerator::Get treats it as a wildcard and could
    // return a layout made for another anchor.
    if (m_Anchor < 0 || m_Anchor > kMaxAnchor)
    {
        ErrorStringObject(FormatString("TextMesh anchor %d is out of range 0-8; upper left is used", int(m_Anchor)),
                          GetInstanceID());
        m_Anchor = 0;
    }
    // Get would resolve alignment 3 to the anchor's column, but ApplyToMesh shifts x only for 1
    // and 2, so the two would disagree.
    if (m_Alignment < 0 || m_Alignment > kMaxAlignment)
    {
        ErrorStringObject(FormatString("TextMesh alignment %d is out of range 0-2; left is used", int(m_Alignment)),
                          GetInstanceID());
        m_Alignment = 0;
    }
    if (m_FontSize < 0)
    {
        ErrorStringObject(FormatString("TextMesh font size %d is negative; the font's own size is used", m_FontSize),
                          GetInstanceID());
        m_FontSize = 0;
    }
    // One error covers all four values, and only the non-finite ones are replaced. This also
    // catches a NaN tab size, which the negative test below would let pass because comparisons
    // with NaN are false.
    if (!std::isfinite(m_CharacterSize) || !std::isfinite(m_LineSpacing) || !std::isfinite(m_TabSize) ||
        !std::isfinite(m_OffsetZ))
    {
        ErrorStringObject("TextMesh sizes must be finite; the defaults are used", GetInstanceID());
        m_CharacterSize = std::isfinite(m_CharacterSize) ? m_CharacterSize : 1.0f;
        m_LineSpacing = std::isfinite(m_LineSpacing) ? m_LineSpacing : 1.0f;
        m_TabSize = std::isfinite(m_TabSize) ? m_TabSize : 4.0f;
        m_OffsetZ = std::isfinite(m_OffsetZ) ? m_OffsetZ : 0.0f;
    }
    if (m_TabSize < 0.0f)
    {
        ErrorStringObject("TextMesh tab size is negative; 4 is used", GetInstanceID());
        m_TabSize = 4.0f;
    }
}

// Created on first use and kept until CleanupOnDestroy, so the instance ID given to the renderer
// stays the same across rebuilds.
Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = Object::Produce<Mesh>(MemoryLabel::Font);
        m_Mesh->Reset();
        m_Mesh->Awake(kInstantiateOrCreateFromCodeAwake);
        m_Mesh->SetHideFlags(61);
    }
    return m_Mesh;
}

// Can still return null when neither the assigned font nor the default one resolves; callers check
// for that.
Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetDefaultFont();
}

void TextMesh::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (GetGameObjectPtr() && GetGameObject().IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    MeshRenderer* renderer = FindExactMeshRenderer(*gameObject);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()->GetInstanceID()));
    // Only an existing but empty first slot receives the font's material, so a material already
    // assigned there is kept.
    if (renderer->GetMaterialCount() > 0 && static_cast<Velto::Material*>(renderer->GetMaterial(0)) == nullptr)
        if (Font* font = GetFont())
            renderer->SetMaterial(font->GetMaterialReference().GetInstanceID(), 0);
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (font == nullptr)
        return;
    const Utf16Text text(m_Text);
    // The generator belongs to the cache and may serve other texts with the same settings, so its
    // mesh is copied, not handed to the renderer. Character size and z offset are not part of the
    // key: texts differing only in those share one layout.
    TextMeshGenerator* generator = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, m_RichText, false,
                                                          m_Color, m_FontSize, 0.0f, m_TabSize, m_LineSpacing,
                                                          m_FontStyle);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    const float w = generator->GetBounds().width, h = generator->GetBounds().height;
    // The negative width and doubled height make the rectangle rule yield offsets around the
    // object's origin. With w = 10 and h = 4, anchor 4 gives (-5, 2) and anchor 8 gives (-10, 4).
    const Vector2f a = generator->GetPlacementOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    const float k = font->GetPixelScale() * m_CharacterSize;
    // Adds back half or all of the width for alignments 1 and 2. With w = 10, anchor 4 and
    // alignment 1 give -5 + 5 = 0.
    const float x = a.x + (m_Alignment == 1 ? 0.5f * w : m_Alignment == 2 ? w : 0.0f);
    Matrix4x4f matrix;
    // The placement is in layout units and is multiplied by k, while m_OffsetZ goes in unscaled.
    // The negative y scale below turns the layout, whose y grows downwards, upright.
    matrix.SetTranslate(Vector3f(x * k, a.y * k, m_OffsetZ));
    matrix.Scale(Vector3f(k, -k, k));
    mesh->CopyTransformed(*generator->GetMesh(), matrix);
    mesh->SetBounds(TransformAABB(generator->GetMesh()->GetBounds(), matrix));
    if (GetGameObjectPtr())
        if (MeshRenderer* renderer = FindExactMeshRenderer(GetGameObject()))
            renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
}

void TextMesh::SetText(const std::string& text)
{
    // Passing the same text returns early, so it does not apply a size or color set beforehand;
    // call ApplyToMesh for that.
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}
} // namespace TextRenderingPrivate

void RegisterClass_TextMesh()
{
    using TextRenderingPrivate::TextMesh;
    Object::RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr,
                                   nullptr);
}
