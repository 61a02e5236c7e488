// Canvas renderer: stored element state, dirty bits, the flush into the canvas's records, and the
// stencil materials of a mask.
#include "Runtime/Canvas/CanvasRenderer.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"

namespace UI
{
// Holds one element's vertices, colour, material and mask state, and copies what changed into
// records kept by a canvas. A setter stores the value, adds dirty bits and queues the renderer
// with the canvas manager; a later flush turns those bits into record writes and clears them. A
// record is reached through a slot, which pairs the canvas data with an index, and a renderer can
// hold two: one for drawing and one for unmasking. AttachToCanvas must fill a slot before a flush
// can write anything. Moves in the hierarchy change the canvas and mark record lists for
// rebuilding, while mask materials are private copies made from the element's own material.
VELTO_IMPLEMENT_CLASS(CanvasRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFER(CanvasRenderer)

namespace
{
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    // The payload is the change mask, which decides the reactions that run in OnTransformChanged.
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.GetData<int32_t>());
}

void OnCanvasGroupChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

Velto::Material* ResolveMaterial(int32_t id)
{
    // Id 0 means no material and skips the lookup. The class test comes before the downcast
    // because an id may name an object of another class, which also gives null.
    Object* object = id != 0 ? PPtrToObject(id) : nullptr;
    return object && object->IsDerivedFrom(Velto::Material::kClassID) ? static_cast<Velto::Material*>(object) : nullptr;
}

// Walks up the parent canvases setting list-dirty, stopping after the first with records.
void DirtyCanvasChain(Canvas* canvas)
{
    for (Canvas* c = canvas; c; c = c->GetParentCanvas())
    {
        c->SetListDirty();
        if (!c->GetCanvasData().records.empty())
            break;
    }
}

Canvas* CanvasOfSlot(const CanvasRendererSlot& slot)
{
    return slot.canvasData ? slot.canvasData->canvas : nullptr;
}
} // namespace

Canvas* FindCanvasInParents(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    // The climb starts at the object's own transform, so a canvas on the same object wins over one
    // above it. A transform without a game object is stepped over and does not end the search.
    for (Transform* t = gameObject->FindTransform(); t; t = t->GetParent())
        if (t->GetGameObjectPtr())
            if (Component* c = t->GetGameObjectPtr()->FindComponentDerivedFrom(Canvas::kClassID))
                return static_cast<Canvas*>(c);
    return nullptr;
}

// Material and texture ids of 0 mean none. The slots and the queue link are not listed here
// because their defaults already mean detached and not queued.
CanvasRenderer::CanvasRenderer(MemoryLabel label)
    : Component(label), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_DirtyBits(0), m_IsMask(false), m_VertexCount(0),
      m_Canvas(nullptr), m_Vertices(nullptr), m_Material(0), m_MaskMaterial(0), m_UnmaskMaterial(0), m_Texture(0)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Clear leaves a null pointer behind, so after CleanupOnDestroy there is normally nothing left
    // to free here.
    if (m_Vertices)
        VELTO_FREE(GetMemoryLabel(), m_Vertices);
}

void CanvasRenderer::InitializeClass()
{
    // The declared payload kind must match what the handler reads: the transform handler takes an
    // int from the data, while the group handler reads nothing.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasGroupChanged, &OnCanvasGroupChangedMessage, kMessageDataNone);
}

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // No field of this class is serialized. Vertices, colour, material, texture and mask flag have
    // to be set again after a load.
    Super::Transfer(transfer);
}

void CanvasRenderer::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    // A filled draw slot means a canvas already has a record for this renderer, so the search and
    // the list marking are skipped. An inactive object is skipped too.
    if (gameObject && gameObject->IsActive() && !m_DrawSlot.IsFilled() && (awakeMode & 1) == 0)
    {
        m_Canvas = FindCanvasInParents(gameObject);
        if (m_Canvas)
            DirtyCanvasChain(m_Canvas);
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (Canvas* holder = CanvasOfSlot(m_DrawSlot))
        holder->SetListDirty();
}

// Takes the renderer out of a canvas without erasing its record or owner entry. Erasing would
// shift the entries behind it and break the indices other slots hold, so the owner pointer is
// nulled and the list is marked for rebuilding.
void CanvasRenderer::DetachSlot(CanvasRendererSlot& slot)
{
    if (CanvasData* data = slot.canvasData)
    {
        if (slot.ownerIndex >= 0 && size_t(slot.ownerIndex) < data->owners.size())
            data->owners[size_t(slot.ownerIndex)] = nullptr;
        data->batchesDirty = true;
        data->listDirty = true;
    }
    slot.Empty();
}

void CanvasRenderer::CleanupOnDestroy()
{
    // The slots are emptied first, so that the canvas owners no longer point into this object.
    // RemoveRenderer has to follow Clear, because Clear marks the renderer dirty and may queue it
    // again.
    DetachSlot(m_DrawSlot);
    DetachSlot(m_UnmaskSlot);
    Clear();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveRenderer(m_Canvas, *this);
    DestroyStencilMaterials();
    Super::CleanupOnDestroy();
}

void CanvasRenderer::Queue()
{
    // The slower path of MarkDirty, taken when the list last marked into cannot accept this
    // renderer. Without a manager the dirty bits simply stay set.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkRendererDirty(m_Canvas, *this);
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (count < 0)
        count = 0;
    // The buffer is reallocated just when the count changes, so an element animated with a fixed
    // vertex count reuses its memory.
    if (count != m_VertexCount)
    {
        if (m_Vertices)
            VELTO_FREE(GetMemoryLabel(), m_Vertices);
        m_Vertices = count > 0 ? static_cast<UIVertex*>(VELTO_MALLOC_ALIGNED(GetMemoryLabel(), size_t(count) * sizeof(UIVertex), 16))
                               : nullptr;
        m_VertexCount = count;
    }
    if (count > 0 && vertices)
        memcpy(m_Vertices, vertices, size_t(count) * sizeof(UIVertex));
    // Flushed records borrow m_Vertices and do not copy it, so the vertex bit must be set to hand
    // over a new buffer. New positions also make the local bounds and the canvas rectangle stale;
    // the group 0x025 covers these three.
    m_DirtyBits |= kDirtySetVertices;
    MarkDirty();
}

bool CanvasRenderer::SetVerticesChecked(const UIVertex* vertices, uint64_t available, int64_t requested)
{
    if (requested < 0)
        return false;
    // The request is cut to what is available before the limit is tested. Asking for 70000 with 4
    // available sets 4 vertices, while 70000 with 70000 available is refused and the old vertices
    // stay.
    const uint64_t count = uint64_t(requested) < available ? uint64_t(requested) : available;
    if (count > uint64_t(kMaxCanvasMeshVertices))
    {
        WarningStringObject("A canvas renderer takes at most 65535 vertices; the vertices are not set", GetInstanceID());
        return false;
    }
    SetVertices(count ? vertices : nullptr, int(count));
    return true;
}

void CanvasRenderer::SetMaterial(Velto::Material* material, Texture* texture)
{
    SetMaterial(material ? material->GetInstanceID() : 0, texture ? texture->GetInstanceID() : 0);
}

void CanvasRenderer::SetMaterial(int32_t material, int32_t texture)
{
    const bool materialChanged = material != m_Material;
    const bool textureChanged = texture != m_Texture;
    // The new id must be stored before the stencil copies are rebuilt, because GetStencilMaterial
    // reads m_Material. A change of texture alone keeps the copies.
    m_Material = material;
    m_Texture = texture;
    if (materialChanged)
    {
        DestroyStencilMaterials();
        if (m_IsMask)
            GetStencilMaterial();
    }
    if (materialChanged || textureChanged)
    {
        m_DirtyBits |= kDirtyMaterial;
        MarkDirty();
    }
}

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    // The copies exist just while the element is a mask, so they are made or destroyed together
    // with the flag. Setting the same value again returns earlier and does not duplicate them.
    m_IsMask = isMask;
    if (isMask)
        GetStencilMaterial();
    else
        DestroyStencilMaterials();
    // 0x80 shares no bit with 0x20 or 0x0B, so this marks the holding canvas's list without a new
    // canvas search or a dimensions message.
    OnTransformChanged(0x80);
    m_DirtyBits |= kDirtyMaterial;
    MarkDirty();
}

// Returns the element to no vertices, white and no material or texture, but keeps the mask flag.
// The group kDirtyClear includes kDirtyFlushInactive, so even an inactive renderer's records get
// flushed and let go of the freed vertex buffer.
void CanvasRenderer::Clear()
{
    if (m_Vertices)
        VELTO_FREE(GetMemoryLabel(), m_Vertices);
    m_Vertices = nullptr;
    m_VertexCount = 0;
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_Material != 0)
    {
        m_Material = 0;
        DestroyStencilMaterials();
        if (m_IsMask)
            GetStencilMaterial();
    }
    m_Texture = 0;
    m_DirtyBits |= kDirtyClear;
    MarkDirty();
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    // The group's alpha has its own field in the record, so m_Color and its bit stay untouched.
    m_DirtyBits |= kDirtyGroupAlpha;
    MarkDirty();
}

void CanvasRenderer::RefreshCanvasAndDirtyParents()
{
    // This must come before m_Canvas is replaced, since the manager is told the canvas under which
    // the renderer was queued.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveRenderer(m_Canvas, *this);
    m_Canvas = FindCanvasInParents(GetGameObjectPtr());
    Canvas* holder = CanvasOfSlot(m_DrawSlot);
    if (m_Canvas)
    {
        m_Canvas->SetListDirty();
        // After a move from canvas A to canvas B the draw slot still points into A. Both lists are
        // marked, so that A can drop the record and B can add one.
        if (holder && holder != m_Canvas)
            holder->SetListDirty();
        DirtyCanvasChain(m_Canvas->GetParentCanvas());
    }
    else if (holder)
        holder->SetListDirty();
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    // The canvas is looked up first, so that the checks below work with the new one.
    if (mask & 0x20)
        RefreshCanvasAndDirtyParents();
    Canvas* holder = CanvasOfSlot(m_DrawSlot);
    if ((mask & 0x80) && holder)
        holder->SetListDirty();
    if ((mask & 0x0B) && m_Canvas && m_Canvas->GetRenderMode() != kRenderModeWorld && m_Canvas->IsPixelPerfect() &&
        GetGameObjectPtr())
    {
        MessageData data;
        GetGameObject().SendEngineMessage(kOnRectTransformDimensionsChange, data);
    }
    // The slot is read again because the message above runs other components' handlers, which may
    // have changed it.
    holder = CanvasOfSlot(m_DrawSlot);
    // A list waiting for a rebuild needs no separate bits from here: AttachToCanvas sets the full
    // group 0x1ff when it gives the renderer a fresh record.
    if (holder && holder->GetCanvasData().listDirty)
        return;
    // The group 0x193 is rectangle, transform, mask kind, group alpha and order. Local bounds are
    // left out because a move does not change the vertices.
    m_DirtyBits |= kDirtyTransformReaction;
    MarkDirty();
}

Canvas* CanvasRenderer::AttachToCanvas(Canvas& canvas, bool unmaskSlot)
{
    // The canvas is looked up afresh. When another one is nearest, no slot or list is touched and
    // the caller learns the right canvas from the result.
    m_Canvas = FindCanvasInParents(GetGameObjectPtr());
    if (m_Canvas != &canvas)
        return m_Canvas;
    CanvasData& data = canvas.GetCanvasData();
    CanvasRendererSlot& slot = unmaskSlot ? m_UnmaskSlot : m_DrawSlot;
    slot.canvasData = &data;
    // The sizes are read before the pushes, so they are the indices of the new entries: with 5
    // records present the new one gets index 5. Swapping the order would leave the slot one past
    // its record.
    slot.recordIndex = int32_t(data.records.size());
    slot.ownerIndex = int32_t(data.owners.size());
    slot.absoluteDepth = -1;
    data.records.push_back(CanvasRendererRecord());
    // The owner entry points at a member of this renderer, which is why DetachSlot has to null it
    // before the renderer goes away.
    data.owners.push_back(&slot);
    m_DirtyBits |= kDirtyListAttach;
    MarkDirty();
    return m_Canvas;
}

// Writes the fields named by the bits into one record. The order of the steps matters: the canvas
// rectangle is computed from the transform and local bounds in the record, so both must be updated
// before it.
void CanvasRenderer::FlushRecord(CanvasRendererSlot& slot, bool unmask, uint16_t bits)
{
    CanvasData& data = *slot.canvasData;
    if (slot.recordIndex < 0 || size_t(slot.recordIndex) >= data.records.size())
        return;
    CanvasRendererRecord& r = data.records[size_t(slot.recordIndex)];
    // Taken before the record changes, so that an element that stops being drawn still causes a
    // batch rebuild.
    const bool wasDrawn = IsCanvasRecordDrawn(r);
    // The unmask record takes the index of its draw record, not its own. With the draw record at 3
    // and the unmask record at 9, both get order 3; without a draw record it gets -1.
    if (bits & kDirtyOrder)
        r.orderIndex = unmask ? (m_DrawSlot.IsFilled() ? m_DrawSlot.recordIndex : -1) : slot.recordIndex;
    if (bits & kDirtyTransform)
        if (Transform* t = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr)
            MultiplyMatrices3x4(data.worldToRootCanvas, t->GetLocalToWorldMatrix(), r.transform);
    if (bits & kDirtyVertices)
    {
        r.vertices = m_Vertices;
        r.vertexCount = m_VertexCount;
    }
    if (bits & kDirtyLocalBounds)
    {
        MinMaxAABB box;
        for (int i = 0; i < m_VertexCount; ++i)
            box.Encapsulate(m_Vertices[i].position);
        r.localBoundsMin = box.m_Min;
        r.localBoundsMax = box.m_Max;
    }
    if (bits & kDirtyRect)
        r.canvasRect = TransformLocalBoundsToCanvasRect(r.localBoundsMin, r.localBoundsMax, r.transform);
    if (bits & kDirtyMaskKind)
        r.maskKind = unmask ? kCanvasRecordUnmask : (m_IsMask ? kCanvasRecordMask : kCanvasRecordOrdinary);
    if (bits & kDirtyColor)
        r.color = m_Color;
    if (bits & kDirtyGroupAlpha)
    {
        Transform* own = GetGameObjectPtr() ? GetGameObject().FindTransform() : nullptr;
        Transform* stop = m_Canvas && m_Canvas->GetGameObjectPtr() ? m_Canvas->GetGameObject().FindTransform() : nullptr;
        r.groupAlpha = own ? GetGroupAlpha(own, stop, 1.0f) : 1.0f;
    }
    if (bits & kDirtyMaterial)
    {
        // The kind is worked out again and not read from the record, because the material bit can
        // be set without the mask kind bit.
        const int kind = unmask ? kCanvasRecordUnmask : (m_IsMask ? kCanvasRecordMask : kCanvasRecordOrdinary);
        r.material = kind == kCanvasRecordUnmask ? m_UnmaskMaterial : (kind == kCanvasRecordMask ? m_MaskMaterial : m_Material);
        r.texture = m_Texture;
    }
    // A record that was not drawn and still is not leaves every batch as it was.
    if (wasDrawn || IsCanvasRecordDrawn(r))
        data.batchesDirty = true;
}

void CanvasRenderer::Flush()
{
    // Leaving here or at the inactive test keeps the dirty bits, so the changes accumulate until a
    // flush can write them.
    if (m_DirtyBits == 0 || (!m_DrawSlot.IsFilled() && !m_UnmaskSlot.IsFilled()))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if ((gameObject == nullptr || !gameObject->IsActive()) && (m_DirtyBits & kDirtyFlushInactive) == 0)
        return;
    const uint16_t bits = m_DirtyBits;
    // A colour change alone, the common case of an animated element, copies the colour in place.
    if (bits == kDirtyColor)
    {
        for (CanvasRendererSlot* slot : {&m_DrawSlot, &m_UnmaskSlot})
        {
            CanvasData* data = slot->canvasData;
            // A negative index is out of range as an unsigned one.
            if (data == nullptr || size_t(slot->recordIndex) >= data->records.size())
                continue;
            CanvasRendererRecord& r = data->records[size_t(slot->recordIndex)];
            r.color = m_Color;
            if (IsCanvasRecordDrawn(r))
                data->batchesDirty = true;
        }
        m_DirtyBits = 0;
        return;
    }
    if (m_DrawSlot.IsFilled())
        FlushRecord(m_DrawSlot, false, bits);
    if (m_UnmaskSlot.IsFilled())
        FlushRecord(m_UnmaskSlot, true, bits);
    m_DirtyBits = 0;
}

// A false result changes nothing, so the caller can hand the renderer to Flush with its bits
// intact.
inline bool CanvasRenderer::FlushColorOnly()
{
    // What Flush does for a colour change of an active renderer with a draw record only.
    CanvasData* data = m_DrawSlot.canvasData;
    if (m_DirtyBits != kDirtyColor || data == nullptr || m_UnmaskSlot.canvasData != nullptr)
        return false;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // An index of -1 becomes a huge unsigned value and fails this test. The bit is still cleared
    // below, as in Flush.
    if (size_t(m_DrawSlot.recordIndex) < data->records.size())
    {
        CanvasRendererRecord& r = data->records.data()[size_t(m_DrawSlot.recordIndex)];
        r.color = m_Color;
        if (IsCanvasRecordDrawn(r))
            data->batchesDirty = true;
    }
    m_DirtyBits = 0;
    return true;
}

void CanvasRenderer::FlushQueued(CanvasRenderer* const* renderers, size_t count)
{
    // A flush marks no renderer dirty, so each can leave the list as it is flushed.
    for (size_t i = 0; i < count; ++i)
    {
        CanvasRenderer& r = *renderers[i];
        // With the link cleared, the next change can queue the renderer again, even if this flush
        // leaves its bits set.
        r.m_QueuedIn = nullptr;
        if (!r.FlushColorOnly())
            r.Flush();
    }
}

// Makes the mask and unmask copies of the current material and keeps their ids. Those ids are
// overwritten, so older copies must be destroyed before the call. Without a usable material it
// returns and leaves the ids as they are.
void CanvasRenderer::GetStencilMaterial()
{
    static const FastPropertyName kStencil("_Stencil");
    static const FastPropertyName kStencilOp("_StencilOp");
    static const FastPropertyName kReadMask("_StencilReadMask");
    static const FastPropertyName kWriteMask("_StencilWriteMask");
    static const FastPropertyName kColorMask("_ColorMask");
    Velto::Material* source = ResolveMaterial(m_Material);
    if (source == nullptr)
        return;
    const bool hasStencil = source->HasProperty(kStencil);
    const float stored = hasStencil ? source->GetFloat(kStencil) : 0.0f;
    // Out-of-range stored values would make the conversion undefined; they clamp to the 8-bit range.
    const int s = std::isfinite(stored) ? int(std::fmax(-1.0f, std::fmin(stored, 255.0f))) : 0;
    // For a stored value made of a run of low bits, s + 1 is the next free bit. A stored 3 gives 3
    // | 4 = 7: both copies use reference 7 and write mask 4, while the mask copy reads through 3
    // and the unmask copy through 7.
    const float both = float(s | (s + 1));

    Velto::Material* mask = Velto::Material::CreateMaterialCopy(*source, 61);
    if (mask->HasProperty(kStencilOp))
        mask->SetFloat(kStencilOp, 2.0f);
    if (hasStencil && mask->HasProperty(kReadMask))
        mask->SetFloat(kReadMask, stored);
    if (hasStencil && mask->HasProperty(kWriteMask))
        mask->SetFloat(kWriteMask, float(s + 1));
    if (hasStencil)
        mask->SetFloat(kStencil, both);
    m_MaskMaterial = mask->GetInstanceID();

    Velto::Material* unmask = Velto::Material::CreateMaterialCopy(*source, 61);
    unmask->SetFloat(kStencilOp, 1.0f);
    unmask->SetFloat(kColorMask, 0.0f);
    if (hasStencil && unmask->HasProperty(kReadMask))
        unmask->SetFloat(kReadMask, both);
    if (hasStencil && unmask->HasProperty(kWriteMask))
        unmask->SetFloat(kWriteMask, float(s + 1));
    if (hasStencil)
        unmask->SetFloat(kStencil, both);
    m_UnmaskMaterial = unmask->GetInstanceID();
}

void CanvasRenderer::DestroyStencilMaterials()
{
    // Resolving the id skips a copy that no longer exists. Zeroing the ids afterwards makes a
    // second call harmless.
    if (Velto::Material* m = ResolveMaterial(m_MaskMaterial))
        DestroyObjectChecked(m, 0);
    if (Velto::Material* m = ResolveMaterial(m_UnmaskMaterial))
        DestroyObjectChecked(m, 0);
    m_MaskMaterial = 0;
    m_UnmaskMaterial = 0;
}
} // namespace UI

void RegisterClass_CanvasRenderer()
{
    using UI::CanvasRenderer;
    // InitializeClass is passed here so that the two message handlers get registered; transform
    // and canvas group changes reach a renderer through them.
    Object::RegisterClassCallbacks(CanvasRenderer::kClassID, &CanvasRenderer::RegisterClass,
                                   &CanvasRenderer::InitializeClass, nullptr, nullptr);
}
