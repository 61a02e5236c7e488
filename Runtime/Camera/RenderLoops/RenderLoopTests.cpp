// Render queues and the loop on the headless OpenGL ES device: which entries a camera's visible
// renderers make, the order passes are drawn in, the pixels that order leaves, and the per-object
// helpers the loops call between draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/ShaderTags.h"

// Quad 1 fills both lists from one renderer. Queues 2500 and 2000 are at or below the opaque
// limit, so slots 0 and 2 go opaque, while 2501 is one past it and slot 1 goes transparent.
// Entries are read in the order they were appended, since building the queues does not sort them.
TEST_F(RenderLoopTest, QueuesSplitAtOpaqueEndAndEverySlotMakesAnEntry)
{
    Velto::Material& q2500 = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1), 2500);
    Velto::Material& q2501 = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1), 2501);
    // With no queue argument the helper passes -1, so the material takes its shader's Geometry
    // queue, which shows up below as 2000.
    Velto::Material& plain = MakeMaterial(Opaque(), ColorRGBA(0, 0, 1, 1));
    Add(1, Vector3f(0, 0, 0), {q2500.GetInstanceID(), q2501.GetInstanceID(), plain.GetInstanceID()});
    QuadRenderer& shadowsOnly = Add(2, Vector3f(0, 0, 1), {plain.GetInstanceID()});
    // With this value the renderer makes no entry. The three opaque entries expected below are
    // slots 0 and 2 of quad 1 and the empty slot of quad 3.
    shadowsOnly.m_CastShadows = 3;
    QuadRenderer& noMaterial = Add(3, Vector3f(0, 0, 2), {0});
    noMaterial.SetSortingLayerAndOrder(0, -1);

    RenderLoop& loop = BuildQueues();
    ASSERT_EQ(loop.opaque.size(), 3u);
    ASSERT_EQ(loop.transparent.size(), 1u);
    EXPECT_EQ(loop.opaque[0].queue, 2500);
    EXPECT_EQ(loop.opaque[0].materialSlot, 0);
    EXPECT_EQ(loop.opaque[1].materialSlot, 2);
    EXPECT_EQ(loop.opaque[1].queue, 2000);
    EXPECT_EQ(loop.transparent[0].queue, 2501);
    EXPECT_EQ(loop.transparent[0].materialSlot, 1);
    // An empty slot draws with the default material; a negative order sorts below order 0.
    EXPECT_EQ(loop.opaque[2].material, Velto::Material::GetDefault());
    EXPECT_LT(loop.opaque[2].sortingLayerKey, loop.opaque[0].sortingLayerKey);
    // The sorting order sits in the low half of the key, offset by 0x8000, so order -1 gives
    // 0x8000 - 1 = 0x7FFF. The high half stays 0x8000 for layer 0. The offset lets negative orders
    // compare correctly as unsigned numbers.
    EXPECT_EQ(loop.opaque[2].sortingLayerKey, 0x80007FFFu);
    // Orthographic: the sort distance is the view-space z of the bounds centre (larger is nearer).
    EXPECT_FLOAT_EQ(loop.opaque[0].sortDistance, -10.0f);
    // The camera is at z = -10 and the quad at z = 0, so the depth is 10. It is the sort distance
    // with the opposite sign here, because an orthographic camera sorts by view depth.
    EXPECT_FLOAT_EQ(loop.opaque[0].viewDepth, 10.0f);
    // Without a replacement shader the build leaves the sub-shader open. The stored marker 0x7FFF
    // reads back as -1 until a loop picks one.
    EXPECT_EQ(loop.opaque[0].GetSubShaderIndex(), -1);
}

TEST_F(RenderLoopTest, TransparencySortModeChoosesViewDepthOrSquaredDistance)
{
    Velto::Material& m = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    Add(1, Vector3f(0, 0, 1.2f), {m.GetInstanceID()});  // view depth 11.2, squared distance 125.44
    Add(2, Vector3f(3, 0, 1), {m.GetInstanceID()});     // view depth 11, squared distance 130
    struct Case
    {
        bool orthographic;
        int mode;
        bool byViewDepth;
    };
    // Mode 0 follows the projection, so it gives view depth for an orthographic camera and
    // distance for a perspective one. Modes 1 and 2 override the projection, which is why the last
    // two cases pair them with the opposite camera.
    for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 1, false}, Case{false, 2, true}})
    {
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetFov(90.0f);
        // The fixture's half height of 1 would cull the quad at x = 3. A half height of 5 on the
        // square window keeps both quads in view, as the size check below requires.
        m_Camera->SetOrthographicSize(5.0f);
        m_Camera->SetTransparencySortMode(c.mode);
        RenderLoop& loop = BuildQueues();
        ASSERT_EQ(loop.transparent.size(), 2u);
        EXPECT_EQ(loop.sortByViewDepth, c.byViewDepth) << c.orthographic << " mode " << c.mode;
        if (c.byViewDepth)
            EXPECT_NEAR(loop.transparent[1].sortDistance, -11.0f, 1e-4f);
        else
            EXPECT_NEAR(loop.transparent[1].sortDistance, -130.0f, 1e-3f);
        // Back to front: the farther of the two by the chosen measure first.
        std::vector<ForwardPass> passes = {ForwardPass::Make(0, 0, 0, true, false), ForwardPass::Make(1, 0, 0, true, false)};
        // A pass holds the index of its entry, not the entry itself, so the comparison needs the
        // list the indices point into. That list must stay unchanged while the passes are sorted.
        std::sort(passes.begin(), passes.end(), ForwardTransparentLess{loop.transparent});
        EXPECT_EQ(passes[0].EntryIndex(), c.byViewDepth ? 0 : 1);
    }
}

// Distance is compared by coarse bucket first, then material, then the distance itself. Exact
// front-to-back order would draw quad 3 first, but that would split the two near red quads and
// cost another material set-up.
TEST_F(RenderLoopTest, OpaqueDrawsFrontToBackByBucketThenGroupsByMaterial)
{
    // Pointers rather than references, so that the two materials can trade places once their
    // identifiers are known.
    Velto::Material* a = &MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material* b = &MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    // "red" sorts first by instance identifier.
    if (a->GetInstanceID() > b->GetInstanceID())
        std::swap(a, b);
    // The colours are set again after the possible swap. Otherwise the material with the smaller
    // identifier could be the green one, and the expected pixel would depend on how identifiers
    // were handed out.
    a->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 0, 0, 1));
    b->SetColor(FastPropertyName("_Color"), ColorRGBA(0, 1, 0, 1));
    Velto::Material& red = *a;
    Velto::Material& green = *b;
    // Camera at z = -10: distances 10.5 to 11 share a bucket (a factor of four wide), 70 is farther.
    Add(1, Vector3f(0, 0, 60), {red.GetInstanceID()});     // far bucket
    // Distances from the camera are 11 for quad 2, 10.5 for quad 3 and 10.75 for quad 4. The red
    // pair is therefore drawn as 4, then 2.
    Add(2, Vector3f(0, 0, 1), {red.GetInstanceID()});      // near bucket, farther
    Add(3, Vector3f(0, 0, 0.5f), {green.GetInstanceID()}); // near bucket, nearest
    Add(4, Vector3f(0, 0, 0.75f), {red.GetInstanceID()});

    RenderCamera();
    // Within the near bucket the red material's objects go together (nearer first), then green.
    EXPECT_EQ(DrawLog(), (std::vector<int>{4, 2, 3, 1}));
    // The depth test leaves the nearest quad on top whatever the order.
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    // The view spans -1 to 1 over 32 pixels, so a unit quad at the centre covers pixels 8 to 23 on
    // each axis. Pixel 1 lies outside it and keeps the clear colour.
    EXPECT_EQ(Pixel(1, 1), 0x000000FFu) << "cleared to the background";
}

TEST_F(RenderLoopTest, TransparentDrawsBackToFrontAfterOpaque)
{
    // Both blended materials write no depth, so the depth test cannot repair a wrong order. The
    // blended colour shows directly which quad was drawn first.
    Velto::Material& halfRed = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    Velto::Material& halfGreen = MakeMaterial(Transparent(), ColorRGBA(0, 1, 0, 0.5f));
    Velto::Material& blue = MakeMaterial(Opaque(), ColorRGBA(0, 0, 1, 1));
    Add(1, Vector3f(0, 0, 0), {halfRed.GetInstanceID()});   // nearest
    Add(2, Vector3f(0, 0, 1), {halfGreen.GetInstanceID()}); // behind it
    // This quad covers 0 to 1 on both axes, which is pixels 16 to 31. Pixel 12 is therefore over
    // the black background, and pixel 20 is over blue, yet both lie under the two blended quads.
    Add(3, Vector3f(0.5f, 0.5f, 5), {blue.GetInstanceID()}); // opaque, behind both

    RenderCamera();
    EXPECT_EQ(DrawLog(), (std::vector<int>{3, 2, 1}));
    // Green under red: red * 0.5 + green * 0.25.
    const uint32_t both = Pixel(12, 12);
    // Pixels are packed with red in the top byte, so shift 24 reads red, 16 green and 8 blue. Red
    // is drawn last at half strength and gives about 128. Green was halved twice and gives about
    // 64. The tolerance of 3 leaves room for rounding.
    EXPECT_NEAR(Channel(both, 24), 128, 3);
    EXPECT_NEAR(Channel(both, 16), 64, 3);
    EXPECT_EQ(Channel(both, 8), 0);
    // Where the opaque quad shows through both.
    const uint32_t overBlue = Pixel(20, 20);
    // Blue starts at full strength and is halved by the green quad and again by the red one: 255 *
    // 0.25 is about 64.
    EXPECT_NEAR(Channel(overBlue, 8), 64, 3);
}

// Passes whose keys already ascend are drawn as they come; one out of place anywhere makes the
// whole list sorted.
TEST_F(RenderLoopTest, TransparentPassesAlreadyInOrderStayAndOneOutOfPlaceIsSorted)
{
    // One material for all quads, so that depth and the entries' own order alone decide the
    // result.
    Velto::Material& half = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f));
    const struct
    {
        std::vector<float> depths;
        // Quad identifiers are the index plus one. In the third case the depths 3, 2, 1, 5 put
        // quad 4 farthest, so it is drawn first and the others follow unchanged.
        std::vector<int> drawn;
    } cases[] = {
        {{0, 0, 0, 0}, {1, 2, 3, 4}},          // one depth: the entries' order
        {{3, 2, 1, 0}, {1, 2, 3, 4}},          // far to near as added
        {{3, 2, 1, 5}, {4, 1, 2, 3}},          // the last one is the farthest
        {{0, 3, 2, 1}, {2, 3, 4, 1}},          // the first one is the nearest
        {{1, 1, 0, 1}, {1, 2, 4, 3}},          // equal depths keep their order around a nearer one
    };
    for (const auto& c : cases)
    {
        DrawLog().clear();
        RendererScene& scene = GetRendererScene();
        // The scene holds plain pointers to quads that the fixture owns, so they have to leave the
        // scene before the vector destroys them. Removing from the end keeps the index valid
        // whatever the count.
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        m_Renderers.clear();
        for (size_t i = 0; i < c.depths.size(); ++i)
            Add(int(i) + 1, Vector3f(0, 0, c.depths[i]), {half.GetInstanceID()});
        RenderCamera();
        EXPECT_EQ(DrawLog(), c.drawn) << "depths " << ::testing::PrintToString(c.depths);
    }
}

// Both red quads are at the same distance, so they end up next to each other whether the green one
// is drawn before or after them. Three draws then need two material set-ups.
TEST_F(RenderLoopTest, EqualDrawStatesShareOneSetUp)
{
    Velto::Material& red = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& green = MakeMaterial(Opaque(), ColorRGBA(0, 1, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {red.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {red.GetInstanceID()});
    Add(3, Vector3f(0, 0, 3), {green.GetInstanceID()});
    GfxDevice& device = m_GLES->Device();
    // The counter belongs to the frame that the fixture began, not to a single camera render, so
    // the test compares the difference.
    const int setPassBefore = device.GetFrameStats().setPassCalls;
    RenderCamera();
    EXPECT_EQ(DrawLog().size(), 3u);
    EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 2) << "one set-up per material";
    // Pixel 8 also lies within the green quad, which spans -0.5 to 0.5. Red must win there by the
    // depth test, whichever material came first.
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 16), 0xFF0000FFu);
}

TEST_F(RenderLoopTest, SpritesDrawWithTheirOwnTintTextureAndSpriteEachFrame)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Velto::Material& material = MakeMaterial(MakeShader(text), ColorRGBA(1, 1, 1, 1));
    auto texture = [&](uint8_t value) {
        Texture2D* t = Object::Produce<Texture2D>(MemoryLabel::Texture);
        m_Assets.push_back(t);
        t->Reset();
        t->InitTexture(1, 1, kTexFormatRGBA32);
        // Fills the three colour bytes and leaves alpha to the next line. A value of 0 thus gives
        // opaque black rather than a transparent texel that would show the background.
        memset(t->GetTextureData()->GetData(), value, 3);
        t->GetTextureData()->GetData()[3] = 255;
        t->Apply(false, false);
        return t;
    };
    auto sprite = [&](Texture2D* t) {
        Sprite* s = Object::Produce<Sprite>();
        SpriteRenderData& rd = s->GetRenderData();
        const float h = 0.25f;
        // Four corners and two triangles sharing the middle edge, 0.5 units wide. Vertex positions
        // are relative to the sprite's own transform.
        rd.vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                       SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
        rd.indices = {0, 1, 2, 2, 1, 3};
        rd.texture = t;
        return s;
    };
    Texture2D* white = texture(255);
    Texture2D* black = texture(0);
    Sprite* left = sprite(white);
    Sprite* middle = sprite(white);
    Sprite* right = sprite(black);
    // The left sprite is left out of the fixture's assets because this test deletes it itself.
    // Listing it as well would delete it a second time in the tear-down.
    m_Assets.push_back(middle);
    m_Assets.push_back(right);
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        // The centres are at -0.6, 0 and 0.6. With a half width of 0.25 the sprites do not
        // overlap, and pixels 6, 16 and 26 each fall inside one of them.
        go.GetTransform().SetPosition(Vector3f(-0.6f + 0.6f * float(i), 0, 0));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(i == 0 ? left : i == 1 ? middle : right);
        renderers.push_back(&r);
    }
    renderers[0]->SetColor(ColorRGBA(1, 0, 0, 1));
    renderers[1]->SetColor(ColorRGBA(0, 1, 0, 1));
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    FlushRendererUpdates();

    // The two white sprites share a batch with their own tints; the black one has a texture of
    // its own, so it is not drawn with theirs.
    RenderCamera();
    EXPECT_EQ(Pixel(6, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    EXPECT_EQ(Pixel(26, 16), 0x000000FFu);
    // Pixel 28 is at a height of about 0.78, above the sprites' 0.25, so it shows the blue
    // background.
    EXPECT_EQ(Pixel(16, 28), 0x0000FFFFu);

    // A tint set and a sprite destroyed since the last frame.
    renderers[1]->SetColor(ColorRGBA(1, 1, 1, 1));
    // The identifier is read before the deletion because the pointer may not be used afterwards.
    // Looking it up then proves that the sprite is really gone.
    const int32_t leftID = left->GetInstanceID();
    DeleteObject(left);
    ASSERT_EQ(PPtr<Sprite>(leftID).Get(), nullptr);
    RenderCamera();
    EXPECT_EQ(Pixel(6, 16), 0x0000FFFFu) << "no sprite, nothing drawn";
    // White texture times the new white tint. A tint kept from the previous frame would still give
    // green here.
    EXPECT_EQ(Pixel(16, 16), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(26, 16), 0x000000FFu);
    // The fixture destroys the camera's object but not these, so the test removes them itself
    // while the device and the materials still exist.
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

namespace
{
// What a sprite renderer does when sent OnWillRenderObject (nothing without it).
std::function<void(SpriteRenderer&)> g_WillRenderObject;
// The cast relies on the handler being registered for the sprite renderer's class. Registering it
// for another class would make the cast invalid.
void SendWillRenderObjectToTest(Object* receiver, int, MessageData&)
{
    if (g_WillRenderObject)
        g_WillRenderObject(*static_cast<SpriteRenderer*>(receiver));
}
} // namespace

// Must have run before the test that sets g_WillRenderObject. Without the registration the
// callback is not reached and the count of sent messages stays 0. It is outside the unnamed
// namespace so that other source files can call it.
void RegisterRenderLoopTestMessageHandlers()
{
    GameObject::RegisterMessageHandler(SpriteRenderer::kClassID, kOnWillRenderObject, &SendWillRenderObjectToTest, 0);
}

// OnWillRenderObject is sent after the visible renderers are gathered: what its receivers change,
// there or in any other renderer, is what the frame culls and draws.
TEST_F(RenderLoopTest, ChangesMadeInOnWillRenderObjectReachTheFrame)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Velto::Material& material = MakeMaterial(MakeShader(text), ColorRGBA(1, 1, 1, 1));
    Sprite* sprite = Object::Produce<Sprite>();
    m_Assets.push_back(sprite);
    const float h = 0.1f;
    sprite->GetRenderData().vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                                        SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
    sprite->GetRenderData().indices = {0, 1, 2, 2, 1, 3};
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 2; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(-0.5f + float(i), 0, 0));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(sprite);
        renderers.push_back(&r);
    }
    FlushRendererUpdates();
    // Starts from up-to-date scene records. Stale ones would be read afresh anyway, and the test
    // could then pass without the callback's changes being noticed.
    BuildQueues();  // every record current
    RendererScene& scene = GetRendererScene();
    // The first renderer alone asks for the message. The second is changed from the first one's
    // callback, which covers changes to a renderer that receives nothing itself.
    scene.SetNeedsWillRender(renderers[0]->GetSceneHandle(), true);
    int sent = 0;
    // The callback captures locals of this test by reference, so it is cleared right after the
    // cull below. Left in place, it would refer to variables that no longer exist.
    g_WillRenderObject = [&](SpriteRenderer& r) {
        ++sent;
        r.GetGameObject().GetTransform().SetPosition(Vector3f(-0.25f, 0.5f, 2));
        renderers[1]->SetColor(ColorRGBA(0, 1, 0, 1));
        renderers[1]->GetGameObject().GetTransform().SetPosition(Vector3f(0.75f, -0.5f, 1));
    };
    CameraCullingResults results;
    m_Camera->Cull(results);
    g_WillRenderObject = nullptr;
    scene.SetNeedsWillRender(renderers[0]->GetSceneHandle(), false);
    // One cull sends the message once to the single renderer that asked for it.
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(results.visible.size(), 2u);
    // These repeat the positions set in the callback and must be changed together with them. Both
    // are inside the view, so neither quad is culled after its move.
    const Vector3f moved[2] = {Vector3f(-0.25f, 0.5f, 2), Vector3f(0.75f, -0.5f, 1)};
    for (const VisibleNode& node : results.visible)
    {
        // Looks up the expected position by renderer, since the order of the visible list is not
        // part of what is tested.
        const int i = node.renderer == renderers[0] ? 0 : 1;
        EXPECT_EQ(node.renderer, renderers[i]);
        EXPECT_EQ(node.transform.worldMatrix.GetPosition(), moved[i]);
    }
    // The queues are built from the results already gathered. The fixture's BuildQueues would cull
    // again, and a second cull could pick up changes that the first one had missed.
    RenderLoop& loop = GetCurrentRenderLoop();
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, results);
    ASSERT_EQ(loop.transparent.size(), 2u);
    const RenderQueueEntry& green = loop.transparent[loop.transparent[0].renderer == renderers[1] ? 0 : 1];
    ASSERT_EQ(green.renderer, renderers[1]);
    // The sprite's tint travels in the entry as a packed 32-bit colour, so the expected colour is
    // packed the same way before the comparison.
    EXPECT_EQ(green.instanceValues.value, ColorRGBA(0, 1, 0, 1).ToColorRGBA32().GetUInt32());
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

// Sprite renderers' entries come from their scene records while those are current. Whatever
// changed since the last frame, or between the cull and the queues (a pre-render script), the
// entries equal those read from the renderers themselves.
TEST_F(RenderLoopTest, SpriteEntriesFromSceneRecordsEqualThoseReadFromTheRenderers)
{
    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    ASSERT_NE(text, nullptr);
    Shader& spriteShader = MakeShader(text);
    Velto::Material& material = MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1));
    // Queue 3100 is above 2500, so switching to this material changes the entry's queue but keeps
    // it in the transparent list.
    Velto::Material& other = MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1), 3100);
    std::vector<Sprite*> sprites;
    // Two half sizes, so that changing the sprite also changes the renderer's bounds.
    for (float h : {0.1f, 0.2f})
    {
        Sprite* s = Object::Produce<Sprite>();
        m_Assets.push_back(s);
        s->GetRenderData().vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)},
                                       SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                                       SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)},
                                       SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
        s->GetRenderData().indices = {0, 1, 2, 2, 1, 3};
        sprites.push_back(s);
    }
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(-0.5f + 0.5f * float(i), 0, float(i)));
        SpriteRenderer& r = *go.QueryComponent<SpriteRenderer>();
        r.SetMaterialCount(1);
        r.SetMaterial(material.GetInstanceID(), 0);
        r.SetSprite(sprites[0]);
        renderers.push_back(&r);
    }
    FlushRendererUpdates();
    // The middle renderer is the one changed. The other two stay as they are and show that a
    // change does not disturb the neighbouring entries.
    SpriteRenderer& r = *renderers[1];

    // The transform is copied by value. The entry has just a pointer to it, and that pointer may
    // refer to culling results that are gone when the comparison runs.
    struct Entry
    {
        RenderQueueEntry entry;
        TransformInfo transform;
    };
    // Copies the entries out because both builds use the same loop object, and the second build
    // empties the lists of the first. Opaque entries come first, then transparent ones, so that
    // both copies have the same layout.
    auto entries = [](const RenderLoop& loop) {
        std::vector<Entry> out;
        for (const std::vector<RenderQueueEntry>* list : {&loop.opaque, &loop.transparent})
            for (const RenderQueueEntry& e : *list)
                out.push_back({e, *e.transform});
        return out;
    };
    // The entries read from the renderers: results without visible nodes list the scene's nodes.
    auto readEntries = [&] {
        // These results are local and end with the lambda, which is possible because the entries
        // and their transforms are copied before it returns.
        CameraCullingResults results;
        for (int i = 0; i < GetRendererScene().GetDynamicCount(); ++i)
            results.visibleDynamic.push_back(i);
        RenderLoop& loop = GetCurrentRenderLoop();
        PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
        BuildRenderQueues(loop, results);
        return entries(loop);
    };
    auto expectEqual = [](const std::vector<Entry>& a, const std::vector<Entry>& b, bool placement, const char* what) {
        // A failed check here leaves the lambda, not the test. It stops the loop below from
        // indexing past the shorter list, and the remaining cases still run.
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const RenderQueueEntry &x = a[i].entry, &y = b[i].entry;
            EXPECT_EQ(x.renderer, y.renderer) << what;
            EXPECT_EQ(x.material, y.material) << what;
            EXPECT_EQ(x.shader, y.shader) << what;
            EXPECT_EQ(x.queue, y.queue) << what;
            EXPECT_EQ(x.subsetIndex, y.subsetIndex) << what;
            EXPECT_EQ(x.subShaderAndMirror, y.subShaderAndMirror) << what;
            EXPECT_EQ(x.lightmapIndices, y.lightmapIndices) << what;
            EXPECT_EQ(x.sortingLayerKey, y.sortingLayerKey) << what;
            EXPECT_EQ(x.propertyBlockHash, y.propertyBlockHash) << what;
            EXPECT_EQ(x.rendererFlags, y.rendererFlags) << what;
            EXPECT_EQ(x.instanceValues.objectID, y.instanceValues.objectID) << what;
            EXPECT_EQ(x.instanceValues.value, y.instanceValues.value) << what;
            // A change made after the cull may move the renderer while the culled results keep the
            // old placement. Distance, bounds and matrix are compared when the change came before
            // the cull.
            if (!placement)
                continue;
            EXPECT_EQ(x.sortDistance, y.sortDistance) << what;
            EXPECT_EQ(a[i].transform.worldAABB, b[i].transform.worldAABB) << what;
            // Compares the matrices bit for bit, with no tolerance, as both ways should hand over
            // the very same values.
            EXPECT_EQ(memcmp(&a[i].transform.worldMatrix, &b[i].transform.worldMatrix, sizeof(Matrix4x4f)), 0) << what;
        }
    };

    // Changes are not undone between cases, so they add up. By the time the placement case runs,
    // the renderer also has the new tint, sprite, material, order, lightmap and property value.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"nothing", [] {}},
        {"tint", [&] { r.SetColor(ColorRGBA(0.25f, 0.5f, 1, 1)); }},
        {"sprite", [&] { r.SetSprite(sprites[1]); }},
        {"material of another queue", [&] { r.SetMaterial(other.GetInstanceID(), 0); }},
        {"sorting order", [&] { r.SetSortingOrder(-2); }},
        {"lightmap", [&] { r.SetLightmapIndex(1, 1); }},
        {"property value",
         [&] {
             ShaderPropertyBlock& block = r.GetOrCreatePropertyBlock();
             block.SetFloat(FastPropertyName("_Fade"), 0.25f);
             // The hash is computed last, over the finished block, because the entries carry that
             // hash and it is one of the values compared.
             block.ComputeHash();
         }},
        {"placement", [&] { r.GetGameObject().GetTransform().SetPosition(Vector3f(0.25f, 0.25f, 4)); }},
    };
    // Each change is tried at two moments: before the cull, where it should reach everything, and
    // between the cull and the queues.
    for (bool midFrame : {false, true})
        for (const auto& c : changes)
        {
            // A frame that leaves every record current.
            BuildQueues();
            CameraCullingResults results;
            if (!midFrame)
                c.change();
            m_Camera->Cull(results);
            if (midFrame)
                c.change();
            RenderLoop& loop = GetCurrentRenderLoop();
            PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
            BuildRenderQueues(loop, results);
            // Has to be taken before readEntries runs, which prepares the same loop again and
            // discards these lists.
            const std::vector<Entry> fromRecords = entries(loop);
            // A change after the cull reaches the queues; the placement stays the one culled.
            expectEqual(fromRecords, readEntries(), !midFrame, c.what);
        }
    for (GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
}

TEST_F(RenderLoopTest, SoftVegetationPassIsDroppedWhileTheQualityLevelHasItOff)
{
    // The second pass adds its colour to what is already there, so drawing it by mistake would be
    // visible in the pixel as well as in the draw log.
    Shader& shader = MakeShader(ShaderText("Test/Vegetation", "\"Queue\"=\"Geometry\"",
                                           Pass(nullptr, kOpaqueState) +
                                               Pass(nullptr, "Tags { \"RequireOptions\"=\"SoftVegetation\" }\n"
                                                             "ZWrite Off Cull Off Blend One One\n")));
    Velto::Material& material = MakeMaterial(shader, ColorRGBA(0.25f, 0, 0, 1));
    ASSERT_FALSE(GetQualitySoftVegetation());
    EXPECT_TRUE(IsPassAllowedByQuality(0, material));
    EXPECT_FALSE(IsPassAllowedByQuality(1, material));
    Add(1, Vector3f(0, 0, 0), {material.GetInstanceID()});
    RenderCamera();
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    // One pass of 0.25 red gives about 64. Had the additive pass been drawn too, the value would
    // be about 128.
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), 64, 3);
}

TEST_F(RenderLoopTest, EmptyListsStillClearAndCustomRenderablesDrawOnceInTheirQueue)
{
    struct Recorder : Renderable
    {
        // Logs 100, an identifier no quad here uses, so the custom draw can be told apart in the
        // order.
        void Render(const CameraCullingResults&) override { DrawLog().push_back(100); }
    } recorder;
    // The registry is given the address of a local object, which is why it is removed at the end
    // of this test, before the object goes out of scope.
    GetCameraRegistry().AddCustomRenderable(&recorder, 3000);
    m_Camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    RenderCamera();
    // No renderer is in the scene yet, so the blue can come from the clear alone.
    EXPECT_EQ(Pixel(16, 16), 0x0000FFFFu);
    EXPECT_EQ(DrawLog(), (std::vector<int>{100})) << "after all passes when none reaches its queue";

    // Before the first transparent pass of queue 3000 or more.
    DrawLog().clear();
    Velto::Material& early = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f), 2990);
    Velto::Material& late = MakeMaterial(Transparent(), ColorRGBA(1, 0, 0, 0.5f), 3000);
    Add(1, Vector3f(0, 0, 0), {early.GetInstanceID()});
    Add(2, Vector3f(0, 0, 1), {late.GetInstanceID()});
    RenderCamera();
    // Quad 2 is farther than quad 1 but is still drawn after it, because queue 2990 comes before
    // 3000 and distance is compared within a queue. The custom object goes between them, ahead of
    // the pass that shares its queue.
    EXPECT_EQ(DrawLog(), (std::vector<int>{1, 100, 2}));
    GetCameraRegistry().RemoveCustomRenderable(&recorder);
}

TEST_F(RenderLoopTest, ReplacementShaderPicksTheSubShaderByTag)
{
    const int32_t renderType = Prismor::GetTagID("RenderType");
    const int32_t opaqueValue = Prismor::GetTagID("Opaque");
    ASSERT_GE(renderType, 0);
    Shader& tagged = MakeShader(ShaderText("Test/Tagged", "\"RenderType\"=\"Opaque\"", Pass(nullptr, kOpaqueState)));
    // The sub-shaders are deliberately listed with Transparent first. An Opaque match then gives
    // index 1 and cannot be confused with a fallback to index 0.
    Shader& replacement = MakeShader(
        "Shader \"Test/Replacement\" {\nSubShader {\nTags { \"RenderType\"=\"Transparent\" }\n" +
        Pass(nullptr, kOpaqueState) + "}\nSubShader {\nTags { \"RenderType\"=\"Opaque\" }\n" +
        Pass(nullptr, kOpaqueState) + "}\nFallback Off\n}\n");
    Velto::Material& byShader = MakeMaterial(tagged, ColorRGBA(1, 0, 0, 1));
    Velto::Material& untagged = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    Velto::Material& overridden = MakeMaterial(Opaque(), ColorRGBA(1, 0, 0, 1));
    // The shader of this material has no RenderType, so the tag set on the material supplies the
    // value. It matches sub-shader 0 of the replacement.
    overridden.SetTag(renderType, Prismor::GetTagID("Transparent"));
    Add(1, Vector3f(0, 0, 0), {byShader.GetInstanceID(), untagged.GetInstanceID(), overridden.GetInstanceID()});

    // BuildQueues passes these two members on to the loop, so they must be set before it is
    // called.
    m_Replacement = &replacement;
    m_ReplacementTag = renderType;
    RenderLoop& loop = BuildQueues();
    // The untagged material's shader has no RenderType: that slot makes no entry.
    ASSERT_EQ(loop.opaque.size(), 2u);
    EXPECT_EQ(loop.opaque[0].materialSlot, 0);
    EXPECT_EQ(loop.opaque[0].GetSubShaderIndex(), 1);
    EXPECT_EQ(loop.opaque[0].shader, &replacement);
    EXPECT_EQ(loop.opaque[1].materialSlot, 2);
    EXPECT_EQ(loop.opaque[1].GetSubShaderIndex(), 0);
    EXPECT_TRUE(loop.replacementInUse);

    // A last argument of -1 means that the value is read from the material's shader, here Opaque,
    // which matches sub-shader 1. A shader without the tag gives -1, a tag of -1 gives sub-shader
    // 0, and without a replacement the shader's own active sub-shader is returned.
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, renderType, -1), 1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&Opaque(), &replacement, renderType, -1), -1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, renderType, opaqueValue), 1);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, &replacement, -1, -1), 0);
    EXPECT_EQ(GetReplacementSubShaderIndex(&tagged, nullptr, renderType, -1), tagged.GetActiveSubShaderIndex());

    // Without a tag every slot gets sub-shader 0 of the replacement.
    m_ReplacementTag = -1;
    // This is the same loop object as above with its lists rebuilt, so the earlier reference now
    // shows the new entries too. The untagged slot is back, which makes three.
    RenderLoop& all = BuildQueues();
    ASSERT_EQ(all.opaque.size(), 3u);
    for (const RenderQueueEntry& e : all.opaque)
        EXPECT_EQ(e.GetSubShaderIndex(), 0);
}

TEST_F(RenderLoopTest, ReplacementShaderOfTheResultsDrawsWithTheMaterialsValues)
{
    Shader& greenOnly = MakeShader(ShaderText("Test/GreenOnly", "\"Queue\"=\"Geometry\"",
                                              Pass(nullptr, kOpaqueState, "ColorMask G")));
    Velto::Material& white = MakeMaterial(Opaque(), ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(0, 0, 0), {white.GetInstanceID()});
    RenderCamera();
    EXPECT_EQ(Pixel(16, 16), 0xFFFFFFFFu);
    // The colour mask lets green through alone. Red, blue and alpha keep the values of the clear,
    // which is opaque black, hence 0x00FF00FF.
    RenderCamera(&greenOnly);
    EXPECT_EQ(Pixel(16, 16), 0x00FF00FFu);
    // The log is not cleared between the two renders, so it holds one draw from each.
    EXPECT_EQ(DrawLog().size(), 2u);
}

TEST_F(RenderLoopTest, BuiltinTargetsGoBackToThePoolAndIndexOneIsTheActiveTexture)
{
    RenderLoop& loop = BuildQueues();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Counted before the buffer is taken, so that the later checks do not depend on what the pool
    // had already handed out.
    const int taken = pool.GetTakenCount();
    RenderTexture* depth = pool.GetTempBuffer(8, 8, 2, 0, 0, 0, 1);
    ASSERT_NE(depth, nullptr);
    SetBuiltinRenderTarget(loop, 5, depth);
    SetBuiltinRenderTarget(loop, 1, depth);  // never stored
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 5), depth);
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 1), RenderTexture::GetActive());
    // The array has 15 places, so index 15 is the first one past its end and reads as null.
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 15), nullptr);
    ReleaseBuiltinRenderTargets(loop);
    EXPECT_EQ(pool.GetTakenCount(), taken);
    EXPECT_EQ(GetBuiltinRenderTarget(loop, 5), nullptr);
    // The first release also emptied the stored targets. A second call finds nothing to return,
    // which keeps a buffer from going back to the pool twice.
    ReleaseBuiltinRenderTargets(loop);
    EXPECT_EQ(pool.GetTakenCount(), taken) << "released once";
}

TEST(ObjectShaderValuesTest, ShPackingLodFadeKeywordsAndLightmapScaleOffsets)
{
    RecordingGfxDevice device;
    GfxDevice* previous = GetUncheckedGfxDevice();
    SetGfxDevice(&device);
    {
        // The inner braces end the batch renderer and the state object before the previous device
        // is restored, so they live entirely while the recording device is the global one.
        SphericalHarmonicsL2 sh;
        // Each coefficient equals its index: red holds 0 to 8, green 9 to 17 and blue 18 to 26. A
        // misplaced value is then easy to recognise.
        for (int i = 0; i < 27; ++i)
            sh.sh[i] = float(i);
        float packed[7][4];
        SphericalHarmonicsState::Pack(sh, packed);
        // Red: (s3, s1, s2, s0 - s6); green SHB: (s4, s5, 3 s6, s7); SHC: the three s8.
        EXPECT_EQ(Vector4f(packed[0][0], packed[0][1], packed[0][2], packed[0][3]), Vector4f(3, 1, 2, -6));
        // Rows 0 to 2 are SHA for red, green and blue, rows 3 to 5 are SHB, and row 6 is SHC. Row
        // 4 is thus green: 9 + 4 = 13, 14, 3 * (9 + 6) = 45 and 16.
        EXPECT_EQ(Vector4f(packed[4][0], packed[4][1], packed[4][2], packed[4][3]), Vector4f(13, 14, 45, 16));
        EXPECT_EQ(Vector4f(packed[6][0], packed[6][1], packed[6][2], packed[6][3]), Vector4f(8, 17, 26, 1));

        // The sign of the fade picks the keyword and the magnitude is what the shader receives. So
        // -0.25 turns on the percentage keyword and sends 0.25, while a positive fade turns on
        // crossfade instead.
        SetObjectLODFade(device, -0.25f);
        // A reference to the global set, so the checks after each later call see the current
        // state.
        const ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
        EXPECT_TRUE(keywords.IsEnabled(kKeywordLodFadePercentage));
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadeCrossfade));
        EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade).x, 0.25f);
        SetObjectLODFade(device, 0.5f);
        EXPECT_TRUE(keywords.IsEnabled(kKeywordLodFadeCrossfade));
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadePercentage));
        SetObjectLODFade(device, 0.0f);
        EXPECT_FALSE(keywords.IsEnabled(kKeywordLodFadeCrossfade));

        BatchRenderer batch;
        LightmapScaleOffsetState st(batch);
        // Creating the state object already sends the identity, a scale of 1 and an offset of 0,
        // before any renderer is set.
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(1, 1, 0, 0));
        QuadRenderer r(1, Vector3f(0, 0, 0), {0});
        // A real lightmap index is needed for the renderer's own scale and offset to be used.
        r.m_LightmapIndex = 2;
        r.m_LightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
        st.Set(r, false);
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(0.5f, 0.5f, 0.25f, 0));
        EXPECT_FALSE(st.IsIdentitySet());
        // Forcing the identity wins over the renderer's own values, even though its lightmap index
        // is still 2.
        st.Set(r, true);
        EXPECT_EQ(device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightmapST), Vector4f(1, 1, 0, 0));
        EXPECT_TRUE(st.IsIdentitySet());
    }
    SetGfxDevice(previous);
}

TEST(DrawHelpersTest, LightmapKeywordsByIndicesAndModes)
{
    RecordingGfxDevice device;
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    ShaderKeywordSet& k = GetGlobalShaderState().globalKeywords;
    struct Case
    {
        // In the first case there is no baked lightmap (0xFFFE) but a realtime one (3), and the
        // directional keyword is still combined. Either kind of lightmap is enough to turn it on.
        uint16_t staticIndex, dynamicIndex;
        int32_t lightmapsMode;
        int lightmap, dir, dynamic;
    };
    // The run-time mode word is 1: directional lightmaps are combined unless the mode is 2.
    const Case cases[] = {
        {0xFFFE, 3, 1, kKeywordLightmapOff, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOn},
        {0xFFFF, 0xFFFF, 1, kKeywordLightmapOff, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
        {0xFFFE, 0xFFFF, 1, kKeywordLightmapOff, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
        {7, 0xFFFF, 1, kKeywordLightmapOn, kKeywordDirLightmapCombined, kKeywordDynamicLightmapOff},
        {7, 0xFFFF, 2, kKeywordLightmapOn, kKeywordDirLightmapOff, kKeywordDynamicLightmapOff},
    };
    for (const Case& c : cases)
    {
        settings->m_LightmapsMode = c.lightmapsMode;
        SetupObjectLightmaps(device, *settings, c.staticIndex, c.dynamicIndex);
        // Checks both keywords of the group, not just the expected one, so that a keyword left on
        // by the previous case is caught.
        for (int group : {kKeywordLightmapOff, kKeywordLightmapOn})
            EXPECT_EQ(k.IsEnabled(group), group == c.lightmap) << c.staticIndex;
        for (int group : {kKeywordDirLightmapOff, kKeywordDirLightmapCombined, kKeywordDirLightmapSeparate})
            EXPECT_EQ(k.IsEnabled(group), group == c.dir) << c.staticIndex << " mode " << c.lightmapsMode;
        for (int group : {kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn})
            EXPECT_EQ(k.IsEnabled(group), group == c.dynamic) << c.dynamicIndex;
    }
    DeleteObject(settings);

    // Mode 0 leaves a light's rank alone, mode 1 (important) raises it by 1000 and mode 2 lowers
    // it by the same amount.
    EXPECT_EQ(GetLightRenderModeBias(0), 0.0f);
    EXPECT_EQ(GetLightRenderModeBias(1), 1000.0f);
    EXPECT_EQ(GetLightRenderModeBias(2), -1000.0f);
}
