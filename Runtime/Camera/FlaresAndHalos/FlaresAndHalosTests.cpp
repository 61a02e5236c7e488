// Lens flares and halos on the recording device: halo handles, the depth fade and culling of the
// halo strip and its limit, the flare fades and their visibility ray, the flare images and quads,
// one pass per flare texture, and the lights and flare layers that keep both managers' records.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/FlaresAndHalos/FlareLayer.h"
#include "Runtime/Camera/FlaresAndHalos/FlareManager.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

namespace
{
// Hits everything while blocking is set, and keeps the last ray it was asked about.
class FakeRaycast : public IRaycast
{
public:
    // The hit record is left as it came, so a caller learns only from the return value whether
    // something was in the way. The call count tells a ray that missed from one that was not cast
    // at all.
    bool Raycast(const Ray& ray, float distance, int mask, RaycastHit&) override
    {
        lastRay = ray;
        lastDistance = distance;
        lastMask = mask;
        ++calls;
        return blocking;
    }
    bool blocking = false;
    Ray lastRay;
    float lastDistance = 0.0f;
    int lastMask = 0;
    int calls = 0;
};

// Each test gets a new fixture, so the recording device starts with fresh counters. What the tests
// change outside it (current device, caps, program factory, camera registry, manager slots) is
// global, which is why SetUp saves and TearDown restores.
class FlaresAndHalosTest : public ::testing::Test
{
protected:
    // The order matters: caps, program factory and device have to be in place before the shaders
    // are parsed, and the camera registry before HaloManager::Awake, which registers with it and
    // does nothing when there is none.
    void SetUp() override
    {
        // Device and caps are read before the lines below replace them; TearDown puts these copies
        // back.
        m_Previous = GetUncheckedGfxDevice();
        m_Caps = GetGfxCaps();
        // Programs that the recording device accepts, so the two built-in shaders are supported.
        SetShaderTestCaps();
        SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
        SetGfxDevice(&m_Device);
        GetGlobalShaderState().keywordWordCount = 2;
        CameraRegistry::Create();
        m_Mapper = Object::Produce<ScriptMapper>();
        SetManagerPtrByIndex(kScriptMapperSlot, m_Mapper);
        for (const char* resource : {"Internal-Halo.shader", "Internal-Flare.shader"})
        {
            Shader* shader = Shader::CreateFromText(FindBuiltinShaderText(resource));
            // The halo shader is made first, so it is m_Assets[0]; the strip test relies on that.
            m_Assets.push_back(shader);
            // "Internal-" has nine characters, so index 9 is the first letter after it: H for the
            // halo shader, F for the flare shader. The mapper name has to match the one the
            // material lookup asks for, such as Hidden/Internal-Halo.
            m_Mapper->AddShader(shader, resource[9] == 'H' ? "Hidden/Internal-Halo" : "Hidden/Internal-Flare");
        }
        // At the origin looking along +z: a world point at z = d is at camera depth -d.
        m_CameraObject = &CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        // HaloManager::Render takes its matrix and culling mask from the registry's current camera
        // and draws nothing without one.
        GetCameraRegistry().SetCurrentCamera(m_Camera);
        m_Halos = Object::Produce<HaloManager>();
        m_Halos->Reset();
        m_Halos->Awake(0);
        // The light hooks find the manager through this slot; without it a light's AddHalo would
        // return 0 and no halo would appear in m_Halos.
        SetManagerPtrByIndex(kHaloManagerSlot, m_Halos);
    }
    // Teardown runs from users to what they use: the halo manager goes while the camera registry
    // it is listed in still exists, and the materials go before the shaders in m_Assets.
    void TearDown() override
    {
        SetIRaycast(nullptr);
        DestroyGameObjectHierarchy(*m_CameraObject);
        DeleteObject(m_Halos);
        ReleaseHaloMaterial();
        ReleaseFlareMaterial();
        DestroyFlareManager();
        CameraRegistry::Destroy();
        SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
        DeleteObject(m_Mapper);
        for (Object* o : m_Assets)
            DeleteObject(o);
        // The recording device stays current until the textures and shaders made on it have been
        // deleted.
        SetGfxDevice(m_Previous);
        // The OpenGL ES device's own program factory, for the tests after these.
        RegisterGLESDevice();
        GetGfxCaps() = m_Caps;
    }

    // The flare belongs to m_Assets and lives until TearDown, so callers may keep the reference. A
    // null texture is stored as instance ID 0, which is enough for tests that look only at
    // geometry or slots.
    Flare& MakeFlare(Texture2D* texture, std::vector<FlareElement> elements)
    {
        Flare* flare = Object::Produce<Flare>();
        flare->Reset();
        flare->m_FlareTexture = PPtr<FlareTextureReference>(texture ? texture->GetInstanceID() : 0);
        flare->m_UseFog = false;
        flare->m_Elements = std::move(elements);
        m_Assets.push_back(flare);
        return *flare;
    }
    // Each call yields a texture with its own instance ID, which lets a test tell flares that
    // share a texture from flares that do not.
    Texture2D& MakeTexture()
    {
        Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
        texture->Reset();
        texture->InitTexture(4, 4, kTexFormatRGBA32);
        m_Assets.push_back(texture);
        return *texture;
    }
    // Frames of UpdateVisibility at 60 per second until the brightness reaches target.
    int FramesUntil(FlareManager& manager, int slot, float target)
    {
        // Counting from 1 makes the result the number of updates made. The bound of 1000 turns a
        // fade that never arrives into -1 instead of an endless loop.
        for (int frame = 1; frame <= 1000; ++frame)
        {
            manager.UpdateVisibility(*m_Camera, 1.0f / 60.0f);
            // The comparison is exact, so target should be an end of the fade, 0 or 1, where the
            // brightness stops; a value in between could be stepped over. The camera must have
            // been added, as GetBrightness returns null otherwise.
            if ((*manager.GetBrightness(m_Camera))[size_t(slot)] == target)
                return frame;
        }
        return -1;
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GfxCaps m_Caps;
    ScriptMapper* m_Mapper = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    HaloManager* m_Halos = nullptr;
    // Everything here is deleted in TearDown, in the order it was added; the two shaders come
    // first.
    std::vector<Object*> m_Assets;
};

TEST_F(FlaresAndHalosTest, AHaloHandleFollowsTheLastHaloInTheList)
{
    struct Case
    {
        int32_t deleted, next;
    };
    // Handles 1, 2 and 3 exist at the time of the deletion. Without 2 the list ends in 3 and the
    // next handle is 4; without 3 it ends in 2, so 3 is given out a second time.
    for (const Case& c : {Case{2, 4}, Case{3, 3}})
    {
        // A manager of its own for each case, because the handles start at 1 only on an empty
        // list.
        HaloManager* halos = Object::Produce<HaloManager>();
        EXPECT_EQ(halos->AddHalo(), 1);
        EXPECT_EQ(halos->AddHalo(), 2);
        EXPECT_EQ(halos->AddHalo(), 3);
        halos->DeleteHalo(c.deleted);
        EXPECT_EQ(halos->AddHalo(), c.next) << "after deleting " << c.deleted;
        // No halo has handle 99, so the first one must still show the opaque black that AddHalo
        // gave it.
        halos->UpdateHalo(99, Color32(1, 2, 3, 4), 1, Vector3f(0, 0, 0), 1.0f);
        EXPECT_EQ(halos->GetHalos()[0].colour, ColorRGBA(0, 0, 0, 1).ToColorRGBA32()) << "an unknown handle changes nothing";
        DeleteObject(halos);
    }
}

TEST_F(FlaresAndHalosTest, AHaloNearTheCameraFadesByDepthAndOneOnAnotherLayerIsCulled)
{
    struct Case
    {
        float depth;
        uint32_t layerMask;
        bool drawn;
        Color32 colour;
    };
    const Color32 full(200, 100, 50, 255);
    // With size 1 a halo is dropped nearer than depth 1, fades between 1 and 2 and has its full
    // colour from 2 on. At 1.5 the byte 200 becomes 200 * 129 / 256 = 100 and 255 becomes 128,
    // both rounded down. The last case is deep enough but sits on layer 4, the one bit missing
    // from the culling mask passed below.
    const Case cases[] = {
        {1.5f, 1, true, Color32(100, 50, 25, 128)}, // k = 128: each byte times 129 / 256
        {2.0f, 1, true, full},
        {5.0f, 1, true, full},
        {0.99f, 1, false, full},
        {5.0f, 1u << 4, false, full},
    };
    std::vector<HaloVertex> out(HaloManager::kVerticesPerHalo);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth);
        HaloManager* halos = Object::Produce<HaloManager>();
        halos->UpdateHalo(halos->AddHalo(), full, c.layerMask, Vector3f(0.5f, -0.25f, c.depth), 1.0f);
        const int written = halos->WriteHaloVertices(m_Camera->GetWorldToCameraMatrix(), ~(1u << 4), false, out.data());
        // Deleted before the assertion, since a failing ASSERT leaves the function at once and
        // would leak the manager.
        DeleteObject(halos);
        ASSERT_EQ(written, c.drawn ? 1 : 0);
        if (!c.drawn)
            continue;
        for (const HaloVertex& v : out)
            EXPECT_EQ(v.colour, c.colour);
        // Centre raised towards the camera, first rim point to the left, strip closed on the centre.
        EXPECT_NEAR(out[0].position.z, -c.depth + 0.333f, 1e-5f);
        EXPECT_EQ(out[0].u, 0.5f);
        EXPECT_NEAR(out[2].position.x, 0.5f - 1.0f, 1e-5f);
        EXPECT_NEAR(out[2].position.y, -0.25f, 1e-5f);
        EXPECT_NEAR(out[2].position.z, -c.depth, 1e-5f);
        // The rim is closed by writing its first point again at index 18, and index 20 ends the
        // strip on the centre, where the next halo can join without a visible triangle.
        EXPECT_EQ(out[18].position, out[2].position);
        EXPECT_EQ(out[20].position, out[0].position);
    }
}

TEST_F(FlaresAndHalosTest, TheHaloStripHoldsAtMost3120HalosAndAReplacementShaderDrawsNone)
{
    // One halo more than the limit, at depths from 10 to 3130. The far distance of 100 does not
    // matter here: WriteHaloVertices culls by size against depth and by layer only.
    for (int i = 0; i < HaloManager::kMaxHalos + 1; ++i)
        m_Halos->UpdateHalo(m_Halos->AddHalo(), Color32(255, 255, 255, 255), 1, Vector3f(0, 0, 10.0f + float(i)), 1.0f);
    // The last halo is put where it would be seen: it is still not drawn.
    m_Halos->UpdateHalo(m_Halos->GetHalos().back().handle, Color32(255, 255, 255, 255), 1, Vector3f(0, 0, 3), 1.0f);
    RecordingDynamicVBO& vbo = *m_Device.GetRecordingVBO();
    CameraCullingResults results;
    m_Halos->Render(results);
    ASSERT_EQ(vbo.chunksTaken, 1);
    EXPECT_EQ(vbo.chunkTopology, int(kPrimitiveTriangleStrip));
    // 3120 halos of 21 vertices are 65520 vertices, at 24 bytes each.
    EXPECT_EQ(vbo.vertices.size(), size_t(3120 * 21 * 24));
    ASSERT_EQ(vbo.releasedVertices.size(), 1u);
    // The released count is what was written, not what was reserved; the two agree here because no
    // halo among the first 3120 is culled.
    EXPECT_EQ(vbo.releasedVertices[0], 3120u * 21u);
    // The last block in the chunk must be the halo at index 3119, depth 10 + 3119 = 3129, which
    // shows that the limit keeps the front of the list and does not sort by distance. The
    // tolerance is wider than elsewhere because floats near 3129 are about 0.0002 apart.
    const HaloVertex* last = reinterpret_cast<const HaloVertex*>(vbo.vertices.data()) + 3119 * 21;
    EXPECT_NEAR(last->position.z, -(10.0f + 3119.0f) + 0.333f, 1e-2f);

    // Render only checks that the replacement is not null, so any shader will do.
    Shader* replacement = static_cast<Shader*>(m_Assets[0]);
    results.replacementShader = replacement;
    m_Halos->Render(results);
    EXPECT_EQ(vbo.chunksTaken, 1) << "a replacement shader draws no halos";
}

TEST_F(FlaresAndHalosTest, ALightKeepsItsHaloWhileEnabledWithItsColourLayerAndSize)
{
    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    go.GetTransform().SetPosition(Vector3f(1, 2, 3));
    go.SetLayer(3);
    Light& light = *go.QueryComponent<Light>();
    light.m_Color = ColorRGBA(1, 0.5f, 0, 1);
    light.m_Range = 4.0f;
    light.m_DrawHalo = true;
    // The fields above are written directly, so Precalc has to run to carry them to the halo
    // manager; the same holds after m_DrawHalo is cleared further down.
    light.Precalc();
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    // This refers into the manager's vector. Disabling the light erases the element, so the
    // reference must not be read after that point.
    const Halo& halo = m_Halos->GetHalos()[0];
    EXPECT_EQ(halo.handle, light.GetHaloHandle());
    EXPECT_EQ(halo.position, Vector3f(1, 2, 3));
    EXPECT_EQ(halo.layerMask, 1u << 3);
    // Without render settings the strength is 0.5: the size is half the range, the colour scaled
    // by 0.5 in gamma space.
    EXPECT_FLOAT_EQ(halo.size, 2.0f);
    // 0.7353569 is 0.5 converted from linear to gamma, so the green of 0.5 ends up near 0.368
    // before it is rounded to a byte.
    EXPECT_EQ(halo.colour, (ColorRGBA(1, 0.5f, 0, 1) * 0.7353569f).ToColorRGBA32());

    light.SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    // 0 stands for no halo; it cannot clash with a live one because handles start at 1.
    EXPECT_EQ(light.GetHaloHandle(), 0);
    // Enabling gives the light a halo again, so the empty list checked below is the work of
    // m_DrawHalo alone.
    light.SetEnabled(true);
    light.m_DrawHalo = false;
    light.Precalc();
    EXPECT_TRUE(m_Halos->GetHalos().empty());
    DestroyGameObjectHierarchy(go);
}

// Fade speed 3 at 60 frames per second is a step of 3 / 60 = 0.05, so 20 frames lead from 0 to 1.
// Fading out takes half that step, 0.025, hence 40 frames.
TEST_F(FlaresAndHalosTest, AFlareFadesInIn20FramesAndOutIn40AtFadeSpeed3)
{
    FlareManager manager;
    // FramesUntil reads this camera's brightness list, which exists only once the camera is added.
    manager.AddCamera(m_Camera);
    const int32_t slot = manager.AddFlare();
    // The flare asset may be null, as fading needs only the slot's position and masks. The ignored
    // layers value 6 is bits 1 and 2, which is why the ray mask is expected to be ~6.
    manager.UpdateFlare(slot, nullptr, Vector3f(0, 0, 10), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    // No physics: an on-screen light counts as seen.
    EXPECT_EQ(FramesUntil(manager, slot, 1.0f), 20);
    FakeRaycast raycast;
    // The interface pointer refers to a local; TearDown clears it as its first step.
    SetIRaycast(&raycast);
    raycast.blocking = true;
    EXPECT_EQ(FramesUntil(manager, slot, 0.0f), 40);
    // The ray goes from the camera to the light, against every layer but the ignored ones.
    EXPECT_EQ(raycast.lastRay.GetOrigin(), Vector3f(0, 0, 0));
    EXPECT_EQ(raycast.lastRay.GetDirection(), Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(raycast.lastDistance, 10.0f);
    EXPECT_EQ(raycast.lastMask, ~6);

    raycast.blocking = false;
    EXPECT_EQ(FramesUntil(manager, slot, 1.0f), 20);
    // Beyond the far clip distance it fades out though nothing is in the way, and casts no ray.
    manager.UpdateFlare(slot, nullptr, Vector3f(0, 0, 150), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    // The light now lies at 150 with the far distance at 100. A count that stays the same over the
    // 40 frames shows that the distance is checked before a ray is spent.
    const int calls = raycast.calls;
    EXPECT_EQ(FramesUntil(manager, slot, 0.0f), 40);
    EXPECT_EQ(raycast.calls, calls);
    // A directional flare looks along the way towards the light.
    manager.UpdateFlare(slot, nullptr, Vector3f(0, 0, -1), true, ColorRGBA(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    // One update is enough, since only the ray is examined. The slot holds the light's forward
    // axis (0, 0, -1), so the ray must run the opposite way, (0, 0, 1), over a fixed length of
    // 10000 as there is no light position to stop at.
    manager.UpdateVisibility(*m_Camera, 1.0f / 60.0f);
    EXPECT_EQ(raycast.lastRay.GetDirection(), Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(raycast.lastDistance, 10000.0f);
}

TEST_F(FlaresAndHalosTest, SlotsAreReusedAndEveryCameraKeepsOneBrightnessPerSlot)
{
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    manager.AddCamera(m_Camera);
    manager.AddCamera(nullptr);
    // A camera that is added after the flares still gets an entry for each slot that exists.
    EXPECT_EQ(manager.GetBrightness(m_Camera)->size(), 2u);
    EXPECT_EQ(manager.GetBrightness(nullptr)->size(), 2u) << "a flare layer without a camera";
    // Deleting marks the slot as unused and does not shrink the list: handles are indices, and
    // flare 1 has to keep its own.
    manager.DeleteFlare(0);
    EXPECT_EQ(manager.AddFlare(), 0) << "the first unused slot is taken again";
    // Slots 0 and 1 are both taken again, so a third is appended, and the lists of cameras already
    // added must grow with it.
    EXPECT_EQ(manager.AddFlare(), 2);
    EXPECT_EQ(manager.GetBrightness(m_Camera)->size(), 3u);
    manager.RemoveCamera(m_Camera);
    EXPECT_EQ(manager.GetBrightness(m_Camera), nullptr);
}

TEST_F(FlaresAndHalosTest, TheFlareLayerErasesTheEntryOfTheCameraItAddedEvenWhenTheCameraWentFirst)
{
    GameObject& go = CreateGameObjectWithComponents("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
    Camera* camera = go.QueryComponent<Camera>();
    ASSERT_NE(go.QueryComponent<FlareLayer>(), nullptr);
    ASSERT_NE(GetFlareManager().GetBrightness(camera), nullptr);
    EXPECT_EQ(FindEnabledFlareLayer(*camera), go.QueryComponent<FlareLayer>());
    // Read while the camera exists; after its destruction the ID is the only key left to its
    // entry.
    const int32_t id = camera->GetInstanceID();
    // Destroying the camera component first, then the layer.
    DestroyObjectChecked(camera, 0);
    // Looked up again to make sure that destroying the camera did not take the layer with it.
    FlareLayer* layer = go.QueryComponent<FlareLayer>();
    ASSERT_NE(layer, nullptr);
    DestroyObjectChecked(layer, 0);
    GetFlareManager().RemoveCamera(id); // erasing a missing entry does nothing
    EXPECT_EQ(GetFlareManager().GetBrightness(nullptr), nullptr);
    // The fixture's camera has no flare layer, so the shared manager must be empty once this one
    // is gone.
    EXPECT_EQ(GetFlareManager().GetCameraCount(), 0u);
    DestroyGameObjectHierarchy(go);

    GameObject& bare = CreateGameObjectWithComponents("No Camera", "Transform", "FlareLayer", nullptr);
    // A null camera is stored under key 0, and destroying the layer has to erase that entry too.
    EXPECT_NE(GetFlareManager().GetBrightness(nullptr), nullptr) << "a layer without a camera registers none";
    DestroyGameObjectHierarchy(bare);
    EXPECT_EQ(GetFlareManager().GetBrightness(nullptr), nullptr);
}

TEST_F(FlaresAndHalosTest, ImageRectanglesFollowTheTextureLayout)
{
    struct Case
    {
        int layout, image;
        bool found;
        FlareImageRect rect;
    };
    // The two insets differ so that swapping them would show: w trims the horizontal edges, a the
    // vertical ones.
    const float w = 0.01f, a = 0.02f;
    // The rectangles read u0, u1, y0, y1. Layout 0, image 1 covers u 0 to 0.5 and y 0.5 to 0.75,
    // which the insets reduce to 0.01 to 0.49 and 0.52 to 0.73. In layout 1, edges written without
    // w or a, such as both zeros of image 0, are expected without an inset.
    const Case cases[] = {
        {0, 0, true, {w, 1 - w, a, 0.5f - a}},
        {0, 1, true, {w, 0.5f - w, 0.5f + a, 0.75f - a}},
        {0, 4, true, {0.5f + w, 1 - w, 0.75f + a, 1 - a}},
        {1, 0, true, {0, 1 - w, 0, 0.5f - a}},
        {1, 2, true, {0, 0.5f - w, 0.75f, 1 - a}},
        {1, 3, true, {0.5f + w, 0.75f - w, 0.5f + a, 0.625f - a}},
        {1, 10, true, {0.75f + w, 1 - w, 0.875f + a, 1 - a}},
        {3, 3, true, {0.5f + w, 1 - w, 0.5f + a, 1 - a}}, // a 2 x 2 grid
        {-1, 0, false, {}},
        {0, -1, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        FlareImageRect rect = {};
        // When no rectangle is expected the contents of rect are not looked at, only the false
        // result.
        ASSERT_EQ(Flare::GetImageRect(c.layout, c.image, Vector2f(w, a), rect), c.found);
        if (!c.found)
            continue;
        EXPECT_NEAR(rect.u0, c.rect.u0, 1e-6f);
        EXPECT_NEAR(rect.u1, c.rect.u1, 1e-6f);
        EXPECT_NEAR(rect.y0, c.rect.y0, 1e-6f);
        EXPECT_NEAR(rect.y1, c.rect.y1, 1e-6f);
    }
}

// An element at position t sits at (1 - t) times the light's x and y, at the light's depth. For p
// = (4, 2, -10), t = 0.5 gives (2, 1), t = 1 the centre and t = 1.5 the far side at (-2, -1).
TEST_F(FlaresAndHalosTest, FlareElementsSitOnTheLineThroughTheScreenCentreAndImagelessOnesAreLeftOut)
{
    FlareElement atLight, halfway, centre, beyond, imageless, unlit;
    halfway.m_Position = 0.5f;
    centre.m_Position = 1.0f;
    beyond.m_Position = 1.5f;
    imageless.m_ImageIndex = -3;
    unlit.m_UseLightColor = false;
    unlit.m_Color = ColorRGBA(1, 1, 1, 1);
    // The imageless element stands in the middle, so the ones after it must move up without a gap:
    // beyond becomes quad 3 and unlit quad 4.
    Flare& flare = MakeFlare(nullptr, {atLight, halfway, centre, imageless, beyond, unlit});
    const Vector3f p(4, 2, -10);
    // The buffers have room for all six elements although five are written, as the function does
    // not report the count in advance.
    std::vector<FlareVertex> v(4 * flare.m_Elements.size());
    std::vector<uint16_t> indices(6 * flare.m_Elements.size());
    const int written = WriteFlareVertices(flare, p, ColorRGBA(1, 1, 1, 1), 1.0f, false, v.data(), indices.data());
    ASSERT_EQ(written, 5);
    const float expectedT[] = {0.0f, 0.5f, 1.0f, 1.5f, 0.0f};
    for (int e = 0; e < written; ++e)
    {
        // The mean of the four corners is the quad's centre whatever its size, so the check is
        // independent of the element size.
        Vector3f mid(0, 0, 0);
        for (int k = 0; k < 4; ++k)
            mid = mid + v[size_t(4 * e + k)].position * 0.25f;
        EXPECT_NEAR(mid.x, (1 - expectedT[e]) * p.x, 1e-4f) << e;
        EXPECT_NEAR(mid.y, (1 - expectedT[e]) * p.y, 1e-4f) << e;
        EXPECT_EQ(mid.z, p.z);
    }
    // Six indices belong to each quad, so 6 to 11 describe the second one, whose vertices are 4 to
    // 7.
    EXPECT_EQ(indices[6], 4);
    EXPECT_EQ(indices[11], 7);
    // Brightness 0: a flare that fades, or does not take the light's colour, goes black.
    WriteFlareVertices(flare, p, ColorRGBA(1, 1, 1, 1), 0.0f, false, v.data(), indices.data());
    EXPECT_EQ(v[0].colour, Color32(0, 0, 0, 0));
    EXPECT_EQ(v[16].colour, Color32(0, 0, 0, 0)) << "an element without the light's colour";
}

TEST_F(FlaresAndHalosTest, ConsecutiveFlaresSharingATextureSetThePassOnce)
{
    GameObject& go = CreateGameObjectWithComponents("Flare Camera", "Transform", "Camera", "FlareLayer", nullptr);
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetNear(0.3f);
    // RenderFlares works on the current camera, and only this one has a brightness entry, made by
    // its flare layer.
    GetCameraRegistry().SetCurrentCamera(camera);
    Texture2D& first = MakeTexture();
    Texture2D& second = MakeTexture();
    Flare& a = MakeFlare(&first, {FlareElement()});
    Flare& b = MakeFlare(&first, {FlareElement()});
    Flare& c = MakeFlare(&second, {FlareElement()});
    FlareManager& manager = GetFlareManager();
    for (Flare* flare : {&a, &b, &c})
        manager.UpdateFlare(manager.AddFlare(), flare, Vector3f(0.5f, 0, 10), false, ColorRGBA(1, 1, 1, 1), 1, 6, 1, 1000);
    // Both counters are compared as differences, so whatever was counted during the setup does not
    // matter.
    const int before = m_Device.GetFrameStats().setPassCalls;
    const int chunks = m_Device.GetRecordingVBO()->chunksTaken;
    manager.RenderFlares();
    EXPECT_EQ(m_Device.GetRecordingVBO()->chunksTaken, chunks + 3) << "one chunk per flare";
    // The pass is set for a, kept for b with the same texture and set again for c. The order of
    // the slots matters: with c between a and b there would be three changes.
    EXPECT_EQ(m_Device.GetFrameStats().setPassCalls, before + 2) << "a pass per change of texture";
    DestroyGameObjectHierarchy(go);
    GetCameraRegistry().SetCurrentCamera(m_Camera);
}

TEST_F(FlaresAndHalosTest, ALightWithAFlareKeepsASlotWhileEnabled)
{
    Flare& flare = MakeFlare(nullptr, {FlareElement()});
    GameObject& go = CreateGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = Light::kDirectional;
    light.m_Color = ColorRGBA(1, 0.5f, 0.25f, 1);
    light.m_Intensity = 2.0f;
    light.m_Flare = PPtr<FlareReference>(flare.GetInstanceID());
    light.Precalc();
    // -1 means no slot here, because 0 is a valid flare handle, unlike with halos.
    ASSERT_NE(light.GetFlareHandle(), -1);
    const FlareSlot& slot = GetFlareManager().GetSlots()[size_t(light.GetFlareHandle())];
    EXPECT_TRUE(slot.used);
    EXPECT_TRUE(slot.directional);
    EXPECT_EQ(slot.flare, flare.GetInstanceID());
    // The light's colour times its intensity of 2, alpha included and not clamped to 1.
    EXPECT_EQ(slot.colour, ColorRGBA(2, 1, 0.5f, 2));
    EXPECT_EQ(slot.ignoredLayers, 6u);
    EXPECT_NEAR(slot.position.z, 1.0f, 1e-6f) << "a directional light's forward axis";
    // Kept because disabling resets the light's own handle to -1, while the slot stays in the list
    // and can still be inspected.
    const int32_t handle = light.GetFlareHandle();
    light.SetEnabled(false);
    EXPECT_EQ(light.GetFlareHandle(), -1);
    EXPECT_FALSE(GetFlareManager().GetSlots()[size_t(handle)].used);
    DestroyGameObjectHierarchy(go);
}
} // namespace
