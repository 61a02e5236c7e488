// Writes the seed corpus of the stored-renderers fuzz target: a sprite, a render texture and
// the three renderers through the engine's own writer, each behind the class and read bytes.
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Renderer/LineRenderer.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The first byte names the class, and its numbers must agree with those the fuzz target expects.
// The second, which picks the read, is 0 in every seed here.
void WriteSeed(const std::string& folder, const char* name, uint8_t which, Object& object)
{
    const uint8_t head[2] = {which, 0};
    FuzzWriteSeed(folder + "/" + name, head, 2, object);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: fuzz_renderers_seeds <corpus folder>\n");
        return 1;
    }
    // Strong references, so the classes' registrations are linked.
    KeepRegistrationsLinked({&RegisterClass_Sprite, &RegisterClass_RenderTexture, &RegisterClass_SpriteRenderer,
                             &RegisterClass_LineRenderer, &RegisterClass_MeshRenderer, &RegisterClass_SkinnedMeshRenderer});
    // Has to come before the first Produce, which needs the classes set up.
    StartFuzzObjectClasses();
    const std::string folder = argv[1];

    Sprite& sprite = *Object::Produce<Sprite>();
    sprite.SetName("seed");
    sprite.SetRect(Rectf(0, 0, 32, 16));
    sprite.SetBorder(Vector4f(1, 2, 3, 4));
    SpriteRenderData& rd = sprite.GetRenderData();
    // The smallest sprite geometry: three vertices and one triangle, with indices 0 to 2 all in
    // range. The texture rectangle equals the 32 by 16 sprite rectangle.
    rd.vertices = {SpriteVertex{Vector3f(-1, -1, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(1, -1, 0), Vector2f(0, 0)},
                   SpriteVertex{Vector3f(0, 1, 0), Vector2f(0, 0)}};
    rd.indices = {0, 1, 2};
    rd.textureRect = Rectf(0, 0, 32, 16);
    WriteSeed(folder, "sprite", 0, sprite);

    RenderTexture& rt = *Object::Produce<RenderTexture>();
    // Width, height and sample count all differ, so each stored field has its own value.
    rt.SetWidth(64);
    rt.SetHeight(32);
    rt.SetAntiAliasing(2);
    WriteSeed(folder, "rendertexture", 1, rt);

    SpriteRenderer& sr = *Object::Produce<SpriteRenderer>();
    // Two material slots give the stored material list more than one entry, and the negative
    // sorting order puts a signed value into the stream.
    sr.SetMaterialCount(2);
    sr.SetColor(ColorRGBA(0.5f, 0.25f, 1, 1));
    sr.SetSortingOrder(-3);
    WriteSeed(folder, "spriterenderer", 2, sr);

    LineRenderer& line = *Object::Produce<LineRenderer>();
    line.Reset();
    // The count comes before the position: with three vertices, index 2 is the last one that
    // exists.
    line.SetVertexCount(3);
    line.SetPosition(2, Vector3f(1, 2, 3));
    WriteSeed(folder, "linerenderer", 3, line);

    MeshRenderer& mr = *Object::Produce<MeshRenderer>();
    mr.SetMaterialCount(3);
    // Slot 1 gets subset 2, so the stored subset differs from its slot number. The slot exists
    // only because the material count was set to 3 first.
    mr.SetSubsetIndex(1, 2);
    WriteSeed(folder, "meshrenderer", 4, mr);

    SkinnedMeshRenderer& skinned = *Object::Produce<SkinnedMeshRenderer>();
    // No mesh is assigned, so this seed holds the renderer's own fields, among them a local box
    // set by hand.
    skinned.SetMaterialCount(1);
    skinned.SetQuality(2);
    skinned.SetUpdateWhenOffscreen(true);
    skinned.SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 0.5f, 0.5f)));
    WriteSeed(folder, "skinnedmeshrenderer", 5, skinned);
    return 0;
}
