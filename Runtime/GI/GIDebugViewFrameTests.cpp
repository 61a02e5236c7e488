// A camera frame on the headless OpenGL ES device with the GI debug view showing a system's
// texture: the overlay lands in the screen's corner and leaves the rest of the frame alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/GI/GIDebugView.h"
#include "Runtime/GI/GIOutputTextures.h"
#include "Runtime/GI/GIRuntimeManager.h"
#include "Runtime/GI/GIRuntimeTestSupport.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

using namespace gitest;

namespace
{
// The device, the camera window and the rectangles worked out in the test share this size, so
// their pixel coordinates agree.
const int kWidth = 96, kHeight = 32;

// Builds a one-system GI scene, the shaders the overlay needs and an open device frame, so a test
// can render a camera and read back its pixels. What SetUp replaces in the manager table is put
// back by TearDown.
class GIDebugViewFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        RegisterGLESDevice();
        InitShaderRuntime();
        InvalidateMeshVertexDeclarations();
        GetGlobalShaderState().keywordWordCount = 2;
        CameraRegistry::Create();
        InstallCameraPlayerLoopServices();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // The overlay finds its shaders by name, as in the player.
        m_SavedMapper = GetManagerByIndexPtr(kScriptMapperSlot);
        m_Mapper = Object::Produce<ScriptMapper>();
        // The test's own mapper takes the slot so that just the shaders added below are found by
        // name; the saved one returns in TearDown.
        SetManagerPtrByIndex(kScriptMapperSlot, m_Mapper);
        for (const char* resource :
             {"Unlit-Color.shader", "Internal-GIDebugTextureUV.shader", "Internal-GIDebugUV1sAsPositions.shader"})
        {
            Shader* shader = Shader::CreateFromText(FindBuiltinShaderText(resource));
            m_Objects.push_back(shader);
            m_Mapper->AddShader(shader, shader->GetName());
        }
        GIRuntimeManager::Initialize();
        GetGIRuntimeManager()->SetProcessorCount(4);
        // One system; a live object stands in for its renderer.
        Object* renderer = Object::Produce<Light>();
        m_Objects.push_back(renderer);
        RealtimeGIRendererInformation record;
        record.renderer = PPtr<Object>(renderer->GetInstanceID());
        // This is an index into the mapping's system list. The system is added two lines further
        // on, which is early enough because the index is first followed when the view steps.
        record.systemId = 0;
        m_Scene->GetRealtimeGISceneMapping().m_Renderers.push_back(record);
        // The first hash is the one the test passes to GetSystemTexture to reach the atlas; the
        // second is the input hash that Step copies into systemGuid.
        m_Scene.AddSystem(Hash128(0x40, 0), Hash128(0x50, 0), 0, 0);
        m_Scene.AddAtlas(8, Hash128(0x99, 0), 0);
        // The folder has to hold the same pair of hashes as the scene before LoadScene reads it.
        m_Folder.PutSystem(Hash128(0x40, 0), Hash128(0x50, 0));
        GetGIRuntimeManager()->LoadScene(m_Folder.ScenePath());
        // The frame stays open through the whole test body, because both the camera renders and
        // the pixel reads happen inside it. TearDown ends it.
        m_Gles->BeginFrame();
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp stopped early, and without a device none of
        // the setup below took place.
        if (!m_Gles)
            return;
        m_Gles->EndFrame();
        // The cameras are destroyed while the registry and the GI runtime still exist; both are
        // taken down further on.
        for (GameObject* go : m_GameObjects)
            DestroyGameObjectHierarchy(*go);
        GIRuntimeManager::Shutdown();
        CleanupGIDebugMaterials();
        GetRenderBufferManager().ReleaseAll();
        InvalidateMeshVertexDeclarations();
        CameraRegistry::Destroy();
        // The old mapper goes back before the test's own is deleted, so the slot never points at a
        // deleted object.
        SetManagerPtrByIndex(kScriptMapperSlot, m_SavedMapper);
        DeleteObject(m_Mapper);
        for (Object* o : m_Objects)
            DeleteObject(o);
    }
    Camera& NewCamera()
    {
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kSolidColor);
        // Opaque blue shares no colour channel with the red the test puts in the texture, so
        // overlay and background cannot be mistaken for each other.
        camera->SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
        return *camera;
    }
    // For a look at the frame: VELTO_GI_FRAME_DIR=/some/folder writes it as a PPM there.
    void MaybeWriteFrame(const std::vector<uint8_t>& rgba, const char* name) const
    {
        // Without the variable, or when the file can't be opened, nothing is written and the test
        // goes on unaffected.
        const char* folder = getenv("VELTO_GI_FRAME_DIR");
        if (!folder)
            return;
        FILE* file = fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (!file)
            return;
        // The binary PPM header gives the size and the largest channel value; the format has no
        // alpha, hence three bytes out of each four below.
        fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (int y = kHeight - 1; y >= 0; --y)  // read back bottom row first
            for (int x = 0; x < kWidth; ++x)
                fwrite(&rgba[(size_t(y) * kWidth + x) * 4], 1, 3, file);
        fclose(file);
    }

    GLESTestDevice m_Gles{ kWidth, kHeight };
    SceneLightmapSettings m_Scene;
    GIFolder m_Folder;
    GameManager* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_GameObjects;
};

// Packs one pixel as red, green, blue, alpha from the highest byte down, so opaque blue reads
// 0x0000FFFF. Row 0 is the bottom of the frame; pixel (1, 1) starts at byte (96 + 1) * 4 = 388.
uint32_t At(const std::vector<uint8_t>& rgba, int x, int y)
{
    const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

// Renders the same camera twice, without and then with a chosen system, and sorts the pixels of
// the second frame into outside, border and texture.
TEST_F(GIDebugViewFrameTest, StandaloneRenderDrawsTheSystemTextureInTheCornerAndLeavesTheRest)
{
    Camera& camera = NewCamera();
    GIDebugView& view = *GIDebugView::Get();
    // The system's irradiance as its solve would leave it in the atlas: RGBM red at a quarter.
    Texture2D* atlas = GetGIRuntimeManager()->GetSystemTexture(Hash128(0x40, 0), 0);
    ASSERT_NE(nullptr, atlas);
    // The whole top level gets one colour, so the result does not depend on where in the atlas the
    // system lies or on how the texture is filtered.
    const size_t texels = size_t(atlas->GetDataWidth()) * size_t(atlas->GetDataHeight());
    uint8_t* rgbm = atlas->GetTextureData()->GetImageData(0);
    for (size_t i = 0; i < texels; ++i)
    {
        rgbm[i * 4 + 0] = 255;
        rgbm[i * 4 + 1] = rgbm[i * 4 + 2] = 0;
        rgbm[i * 4 + 3] = 8;
    }
    view.textureType = 3;
    // A step of zero leaves the index at 0 but still fills in target and systemGuid from that
    // entry.
    view.Step(0);
    ASSERT_NE(0, view.target);

    // With no system chosen the overlay draws nothing: the frame is all background.
    const int32_t target = view.target;
    view.target = 0;
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    const std::vector<uint8_t> plain = m_Gles.ReadPixels(0, 0, kWidth, kHeight);
    MaybeWriteFrame(plain, "gi-debug-plain");
    // Only target was cleared, so putting it back is enough; systemGuid still holds the system
    // chosen by the step.
    view.target = target;

    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    const std::vector<uint8_t> frame = m_Gles.ReadPixels(0, 0, kWidth, kHeight);
    MaybeWriteFrame(frame, "gi-debug-overlay");
    // Render makes the texture on its way to drawing, so a null here means it returned early, and
    // the sizes read below would have no source.
    ASSERT_NE(nullptr, view.GetTexture());

    // The scale of 1 is the one Render passes when it draws, so these are the rectangles the
    // overlay should have filled.
    const GIDebugTextureRects rects = ComputeGIDebugTextureRects(
        view.GetTexture()->GetDataWidth(), view.GetTexture()->GetDataHeight(), 1.0f, Rectf(0, 0, kWidth, kHeight));
    const RectInt& t = rects.texture;
    const RectInt& b = rects.border;
    // An empty rectangle would let the texture checks in the loop pass without looking at a single
    // pixel.
    ASSERT_GT(t.width, 0);
    ASSERT_LT(b.x + b.width, kWidth);  // room to the right of it
    const uint32_t background = 0x0000FFFFu;
    // The decoded shade is not fixed in advance. The centre pixel serves as the reference, and the
    // other texture pixels have to equal it.
    const uint32_t texel = At(frame, t.x + t.width / 2, t.y + t.height / 2);
    // Mismatches are counted rather than reported one by one, since the frame has 96 * 32 = 3072
    // pixels.
    int outsideChanged = 0, insideOther = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            EXPECT_EQ(background, At(plain, x, y)) << x << "," << y;
            const bool inBorder = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
            const bool inTexture = x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
            if (!inBorder)
                outsideChanged += At(frame, x, y) != background;
            else if (inTexture)
                insideOther += At(frame, x, y) != texel;
            else
                EXPECT_EQ(0xFFFFFFFFu, At(frame, x, y)) << "border " << x << "," << y;
        }
    EXPECT_EQ(0, outsideChanged);
    EXPECT_EQ(0, insideOther) << "the texture's texels are one colour";
    EXPECT_GT(texel >> 24, 0x40u) << std::hex << texel;  // red, decoded from RGBM
    // The shift drops alpha and the mask drops red, leaving green and blue. A texel of 0x800000FF
    // gives 0 here.
    EXPECT_EQ(0u, (texel >> 8) & 0xFFFFu) << std::hex << texel;
}
