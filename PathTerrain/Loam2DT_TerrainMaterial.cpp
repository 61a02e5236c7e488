/*
 * Looks up the strip description for an edge direction and converts texture rectangles between
 * pixels, fractions and mesh coordinates. Lookups go through GetDescriptor, which first runs the
 * one-time conversion, so body and outer cap rectangles read that way have already been through
 * ToUV. A description with direction Top doubles as the blank state of a slot, which is why
 * HasDirection scans the stored directions instead of testing slots for null. The texture size
 * comes from the edge material, and without one the rectangle helpers hand back their input.
 */
#include "PathTerrain/Loam2DT_TerrainMaterial.h"

#include "PathTerrain/PathTerrainUnit.h"

using VeltoEngine::Rect;

// A new description starts with one 50 by 50 body rectangle at the origin, so body index 0 exists
// before anything is authored.
Loam2DT_SegmentDescription::Loam2DT_SegmentDescription() : body(System::Array<Rect>::New(1))
{
    body->Elements()[0] = Rect(0, 0, 50, 50);
}

// Four slots are made because SetDirectionEnabled uses the direction's numeric value as the slot
// index. All four start with direction Top, so at first HasDirection is true for Top alone.
Loam2DT_TerrainMaterial::Loam2DT_TerrainMaterial() : descriptors(Descriptions::New(4))
{
    for (int32_t i = 0; i < 4; ++i)
        descriptors->Elements()[i] = ManagedNew<Loam2DT_SegmentDescription>();
}

Ref<Loam2DT_SegmentDescription> Loam2DT_TerrainMaterial::GetDescriptor(Loam2DT_TerrainDirection direction)
{
    ConvertPixelRects();
    if (!descriptors || descriptors->get_Length() == 0)
        return ManagedNew<Loam2DT_SegmentDescription>();
    for (int32_t i = 0; i < descriptors->get_Length(); ++i)
        if ((*descriptors.Get())[i]->direction == direction)
            return (*descriptors.Get())[i];
    // A direction without a record of its own borrows the first slot, so getting a description
    // back does not prove that the direction is enabled; HasDirection answers that.
    return (*descriptors.Get())[0];
}

bool Loam2DT_TerrainMaterial::HasDirection(Loam2DT_TerrainDirection direction)
{
    for (int32_t i = 0; descriptors && i < descriptors->get_Length(); ++i)
        if ((*descriptors.Get())[i]->direction == direction)
            return true;
    return false;
}

// The direction's value must be a valid index into descriptors. Disabling swaps in a blank record,
// so the old rectangles and offsets are dropped and enabling again starts from the defaults. A
// slot that already holds a Top record is left alone when disabled.
void Loam2DT_TerrainMaterial::SetDirectionEnabled(Loam2DT_TerrainDirection direction, bool enabled)
{
    const int32_t slot = static_cast<int32_t>(direction);
    Ref<Loam2DT_SegmentDescription>& record = (*descriptors.Get())[slot];
    if (enabled)
    {
        // Enabling twice must not replace a record that has already been filled in.
        if (record->direction == direction)
            return;
        Ref<Loam2DT_SegmentDescription> fresh = ManagedNew<Loam2DT_SegmentDescription>();
        fresh->direction = direction;
        record = fresh;
    }
    else if (record->direction != Loam2DT_TerrainDirection::Top)
        record = ManagedNew<Loam2DT_SegmentDescription>();
}

// The index runs from 0 to GetBodyCount minus 1 for the same direction; both resolve the direction
// through GetDescriptor, so they agree even when it falls back.
Rect Loam2DT_TerrainMaterial::GetBody(Loam2DT_TerrainDirection direction, int32_t index)
{
    Ref<Loam2DT_SegmentDescription> description = GetDescriptor(direction);
    return (*description->body.Get())[index];
}

int32_t Loam2DT_TerrainMaterial::GetBodyCount(Loam2DT_TerrainDirection direction)
{
    return GetDescriptor(direction)->body->get_Length();
}

// On a 512 by 256 texture, the pixel rectangle (128, 64, 64, 32) becomes (0.25, 0.25, 0.125,
// 0.125). ToPixels is the inverse.
Rect Loam2DT_TerrainMaterial::ToUV(Rect r)
{
    if (!edgeMaterial)
        return r;
    Ref<VeltoEngine::Texture> texture = edgeMaterial->get_mainTexture();
    const float w = static_cast<float>(texture->get_width()), h = static_cast<float>(texture->get_height());
    return Rect(r.m_XMin / w, r.m_YMin / h, r.m_Width / w, r.m_Height / h);
}

Rect Loam2DT_TerrainMaterial::ToPixels(Rect r)
{
    if (!edgeMaterial)
        return r;
    Ref<VeltoEngine::Texture> texture = edgeMaterial->get_mainTexture();
    const float w = static_cast<float>(texture->get_width()), h = static_cast<float>(texture->get_height());
    return Rect(r.m_XMin * w, r.m_YMin * h, r.m_Width * w, r.m_Height * h);
}

Rect Loam2DT_TerrainMaterial::ToMeshUV(Rect r)
{
    if (!edgeMaterial)
        return r;
    // The rectangle's far edge in y-down terms becomes its minimum in y-up terms, so the height is
    // subtracted too: y 0.25 with height 0.125 gives 0.625, covering 0.625 to 0.75.
    return Rect(r.m_XMin, 1 - r.m_Height - r.m_YMin, r.m_Width, r.m_Height);
}

void Loam2DT_TerrainMaterial::ConvertPixelRects()
{
    if (!rectsInPixels)
        return;
    for (int32_t i = 0; descriptors && i < descriptors->get_Length(); ++i)
    {
        Ref<Loam2DT_SegmentDescription> d = (*descriptors.Get())[i];
        for (int32_t b = 0; d->body && b < d->body->get_Length(); ++b)
            d->body->Elements()[b] = ToUV(d->body->Elements()[b]);
        d->leftCap = ToUV(d->leftCap);
        d->rightCap = ToUV(d->rightCap);
    }
    // Clearing the flag keeps a later lookup from dividing again; 128 on a 512 wide texture is
    // 0.25 after one pass and would shrink to about 0.0005 after a second.
    rectsInPixels = false;
}

namespace
{
ManagedClassRegistration<Loam2DT_SegmentDescription> s_Description(
    kPathTerrainImage, "", "Loam2DT_SegmentDescription", [](ManagedClassBuilder<Loam2DT_SegmentDescription>& c) {
        c.Serializable();
        c.Field("direction", &Loam2DT_SegmentDescription::direction)
            .Field("zOffset", &Loam2DT_SegmentDescription::zOffset)
            .Field("yOffset", &Loam2DT_SegmentDescription::yOffset)
            .Field("leftCap", &Loam2DT_SegmentDescription::leftCap)
            .Field("innerLeftCap", &Loam2DT_SegmentDescription::innerLeftCap)
            .Field("rightCap", &Loam2DT_SegmentDescription::rightCap)
            .Field("innerRightCap", &Loam2DT_SegmentDescription::innerRightCap)
            .Field("body", &Loam2DT_SegmentDescription::body)
            .Field("capOffset", &Loam2DT_SegmentDescription::capOffset);
    });
// The registered names are strings separate from the C++ members, so renaming a member leaves its
// registered name unchanged until the string is edited too.
ManagedClassRegistration<Loam2DT_TerrainMaterial, VeltoEngine::MonoBehaviour> s_TerrainMaterial(
    kPathTerrainImage, "", "Loam2DT_TerrainMaterial", [](ManagedClassBuilder<Loam2DT_TerrainMaterial>& c) {
        c.Field("fillMaterial", &Loam2DT_TerrainMaterial::fillMaterial)
            .Field("edgeMaterial", &Loam2DT_TerrainMaterial::edgeMaterial)
            .Field("descriptors", &Loam2DT_TerrainMaterial::descriptors)
            .Field("rectsInPixels", &Loam2DT_TerrainMaterial::rectsInPixels)
            .Method("GetDescriptor", &Loam2DT_TerrainMaterial::GetDescriptor)
            .Method("HasDirection", &Loam2DT_TerrainMaterial::HasDirection)
            .Method("SetDirectionEnabled", &Loam2DT_TerrainMaterial::SetDirectionEnabled)
            .Method("GetBody", &Loam2DT_TerrainMaterial::GetBody)
            .Method("GetBodyCount", &Loam2DT_TerrainMaterial::GetBodyCount)
            .Method("ToUV", &Loam2DT_TerrainMaterial::ToUV)
            .Method("ToPixels", &Loam2DT_TerrainMaterial::ToPixels)
            .Method("ToMeshUV", &Loam2DT_TerrainMaterial::ToMeshUV)
            .Method("ConvertPixelRects", &Loam2DT_TerrainMaterial::ConvertPixelRects);
    });
}

VELTO_PATH_TERRAIN_UNIT(Loam2DT_TerrainMaterial)
