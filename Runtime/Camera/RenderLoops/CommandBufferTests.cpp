// Rendering command buffers: the stream our recorder writes as the executor reads it, the pass,
// target and temporary rules, refusal of streams that would be read past their end, the event
// tables, and the camera frame running its events on the headless OpenGL ES device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferEventTable.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferRecorder.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

// Tests rendering command buffers on two devices. The first fixture records a stream through
// CommandBufferRecorder, or damages its bytes by hand, runs it with ExecuteCommandBuffer against a
// device that only logs calls, and then checks the logged calls, the console text and the global
// shader properties. The second fixture attaches buffers to camera events, renders whole frames on
// a headless GL context and reads pixels back. In both, a global float written by a buffer is the
// usual evidence that execution reached that command. Global properties outlive a test, so each
// test uses property names of its own.
void InstallCameraPlayerLoopServices();

namespace
{
// Records the colour each pass set up, each draw, and the block values sent before a draw.
class CommandBufferDevice : public RecordingGfxDevice
{
public:
    // Only the red component is kept, scaled to 0..255. Red (1,0,0,1) is logged as "Color 255" and
    // green (0,1,0,1) as "Color 0", which is enough to tell the two passes of the test shader
    // apart.
    void SetColor(const float c[4]) override { Record("Color " + std::to_string(int(c[0] * 255))); }
    void DrawBuffers(IndexBuffer* ib, const VertexStreamSource* s, int n, const DrawBuffersRange* r, int rc,
                     VertexDeclaration* d, const ShaderChannelBindings& b) override
    {
        // The plain "Draw" entry gives tests one exact string to count and to order against the
        // colours. The call still goes on to the base class, whose draws record is read by a test
        // as well.
        Record("Draw");
        RecordingGfxDevice::DrawBuffers(ib, s, n, r, rc, d, b);
    }
    void SetShaderProperties(const ShaderPropertyBlock& block) override
    {
        // Values are appended and never cleared, so a block holding 0.25 that is sent for two
        // passes leaves {0.25, 0.25}. The fixture owns the device, so each test starts with an
        // empty list.
        for (float v : block.GetValues())
            blockValues.push_back(v);
    }
    std::vector<float> blockValues;
};

// Reads a float from the global sheet. A missing sheet and a missing property both give the
// fallback; its default of -1 is a value no buffer here writes, so -1 means that the command
// setting the property did not run.
float GlobalFloat(const char* name, float fallback = -1.0f)
{
    const Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties;
    if (sheet == nullptr)
        return fallback;
    const auto found = sheet->GetFloats().find(FastPropertyName(name));
    return found == sheet->GetFloats().end() ? fallback : found->second;
}

// The recorder takes property names and temporary names as the integer index of a
// FastPropertyName, not as text.
int Name(const char* name) { return FastPropertyName(name).index; }

// Fixture for single buffers on the recording device. It owns one buffer named "Probe", a name the
// expected log messages contain, and deletes the objects listed in m_Objects after the test.
class CommandBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitShaderRuntime();
        ClearLogMessageOnceSet();
        // The caps are process-wide, so they are copied before the two changes below and put back
        // in TearDown. The changes let render textures be created although the device only
        // records.
        m_SavedCaps = GetGfxCaps();
        GetGfxCaps().hasRenderToTexture = true;
        GetGfxCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
        SetGfxDevice(&m_Device);
        m_Buffer = RenderingCommandBuffer::Create("Probe");
    }
    void TearDown() override
    {
        // Gives up the reference that Create returned. A test that hands the buffer to an event
        // table must have the table drop its own reference first.
        m_Buffer->Release();
        for (Object* o : m_Objects)
            DeleteObject(o);
        RenderTexture::SetActive(nullptr);
        // The pool's textures were made on this device and must go with it.
        GetRenderBufferManager().ReleaseAll();
        // The device is a member of the fixture and dies with it, so the global pointer must be
        // cleared before the next test. Mesh vertex declarations are invalidated for the same
        // reason.
        SetGfxDevice(nullptr);
        InvalidateMeshVertexDeclarations();
        GetGfxCaps() = m_SavedCaps;
    }
    // Pass 0 is red and pass 1 is green, so the order of passes can be read from the logged
    // colours. Valid pass indices are 0 and 1.
    Velto::Material& TwoPassMaterial()
    {
        Shader* shader = Shader::CreateFromText(
            "Shader \"Test/TwoColours\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }");
        m_Objects.push_back(shader);
        Velto::Material* material = Velto::Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return *material;
    }
    Mesh& Triangle()
    {
        // Commands refer to meshes and materials by instance ID, so the objects have to stay alive
        // until the buffer has run; m_Objects keeps them until TearDown.
        Mesh* mesh = Object::Produce<Mesh>();
        m_Objects.push_back(mesh);
        const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        const int32_t i[3] = {0, 1, 2};
        mesh->SetVertices(v, 3);
        mesh->SetTriangles(i, 3, 0, kPrimitiveTriangles);
        return *mesh;
    }
    void Run() { ExecuteCommandBuffer(*m_Buffer, nullptr); }
    // Writes a raw word behind whatever was recorded, to form commands the recorder would not
    // write.
    void AppendWord(uint32_t word)
    {
        std::vector<uint8_t>& s = m_Buffer->GetStream();
        // Rounds the size up to a multiple of four, since commands start on word boundaries. A
        // stream of 5 bytes grows to (5 + 3) & ~3 = 8, and the word then takes bytes 8 to 11.
        s.resize((s.size() + 3) & ~size_t(3));
        const size_t at = s.size();
        s.resize(at + 4);
        std::memcpy(s.data() + at, &word, 4);
    }

    CommandBufferDevice m_Device;
    GfxCaps m_SavedCaps;
    RenderingCommandBuffer* m_Buffer = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(CommandBufferTest, UnknownCommandLogsOnceWithThePreviousIdAndStopsTheBuffer)
{
    // 20 is not a known command id. It comes first, so the message reports 14 as the previous
    // command, the value used when none has run, and the SetGlobalFloat behind it must not be
    // reached.
    AppendWord(20);
    CommandBufferRecorder(*m_Buffer).SetGlobalFloat(Name("_CmdAfterUnknown"), 1.0f);
    TestConsoleCapture console;
    Run();
    // The second run meets the same bad command; the total of one message below shows that the
    // report is made once and not on every execution.
    Run();
    EXPECT_TRUE(console.Contains("Unknown RenderingCommandBuffer command: 20 (previous command: 14) in Probe"));
    EXPECT_EQ(1, console.Total());
    EXPECT_EQ(-1.0f, GlobalFloat("_CmdAfterUnknown"));

    // After a command ran, its id is the one named.
    m_Buffer->ClearCommands();
    // Now the valid command comes first: it takes effect, and its id, 10, is the one reported. The
    // message text differs from the earlier one, so it is logged although the log-once set was not
    // emptied.
    CommandBufferRecorder(*m_Buffer).SetGlobalFloat(Name("_CmdBeforeUnknown"), 2.0f);
    AppendWord(20);
    Run();
    EXPECT_TRUE(console.Contains("Unknown RenderingCommandBuffer command: 20 (previous command: 10) in Probe"));
    EXPECT_EQ(2.0f, GlobalFloat("_CmdBeforeUnknown"));
}

TEST_F(CommandBufferTest, DrawMeshWithEveryPassDrawsOncePerPassInOrderWithItsBlock)
{
    Velto::Material& material = TwoPassMaterial();
    Mesh& mesh = Triangle();
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName("_CmdBlockValue"), 0.25f);
    CommandBufferRecorder recorder(*m_Buffer);
    // Pass -1 asks for every pass; the 0 before it is the submesh. The block is written into the
    // stream behind the fixed payload, so its length varies with its contents.
    recorder.DrawMesh(Matrix4x4f::identity, mesh.GetInstanceID(), material.GetInstanceID(), 0, -1, &block);
    // The stream goes on after the block.
    recorder.SetGlobalFloat(Name("_CmdAfterBlock"), 3.0f);
    // Drops what was logged while the shader and mesh were set up, so the sequence holds only
    // calls made by the run.
    m_Device.calls.clear();
    Run();
    std::vector<std::string> sequence;
    for (const std::string& c : m_Device.calls)
        if (c == "Draw" || c.rfind("Color", 0) == 0)
            sequence.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"Color 255", "Draw", "Color 0", "Draw"}), sequence);
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f}), m_Device.blockValues);
    EXPECT_EQ(3.0f, GlobalFloat("_CmdAfterBlock"));

    // A pass the material lacks draws nothing and is named once.
    m_Buffer->ClearCommands();
    // Index 2 is the first one out of range for a material with passes 0 and 1. The recorder can
    // go on being used after ClearCommands because it writes to the same buffer.
    recorder.DrawMesh(Matrix4x4f::identity, mesh.GetInstanceID(), material.GetInstanceID(), 0, 2);
    m_Device.calls.clear();
    TestConsoleCapture console;
    Run();
    Run();
    EXPECT_EQ(0, m_Device.CountCalls("Draw"));
    EXPECT_TRUE(console.Contains("RenderingCommandBuffer: invalid pass index 2 in DrawMesh"));
    EXPECT_EQ(1, console.Total());
}

TEST_F(CommandBufferTest, TargetsComeBackAfterDrawingIntoATemporary)
{
    RenderTexture* own = Object::Produce<RenderTexture>();
    m_Objects.push_back(own);
    own->SetWidth(8);
    own->SetHeight(8);
    ASSERT_TRUE(own->Create());
    // An 8x8 texture is made active before the run and stands for the caller's target. The
    // temporary is 16x16, so the two cannot be mistaken for each other.
    RenderTexture::SetActive(own);

    const int temporary = Name("_CmdTemporary");
    CommandBufferRecorder recorder(*m_Buffer);
    recorder.GetTemporaryRT(temporary, 16, 16);
    recorder.SetRenderTarget(CommandBufferTarget::Temporary(temporary));
    recorder.DrawMesh(Matrix4x4f::identity, Triangle().GetInstanceID(), TwoPassMaterial().GetInstanceID(), 0, 0);
    recorder.SetGlobalFloat(Name("_CmdSeenTarget"), 1.0f);
    Run();
    // Running a buffer does not release its temporaries: the one made here is still listed
    // afterwards and can be inspected. It stays taken from the pool until ReleaseTemporaries is
    // called.
    ASSERT_EQ(1u, m_Buffer->GetTemporaries().size());
    RenderTexture* drawnInto = m_Buffer->GetTemporaries()[0].texture;
    EXPECT_EQ(16, drawnInto->GetWidth());
    EXPECT_EQ(1, m_Device.CountCalls("Draw"));
    // The buffer changed the target and never set it back, so finding the caller's texture active
    // again shows that execution restores it.
    EXPECT_EQ(own, RenderTexture::GetActive());
    m_Buffer->ReleaseTemporaries();
}

TEST_F(CommandBufferTest, MissingTemporariesAndTwiceReleasedOnes)
{
    CommandBufferRecorder recorder(*m_Buffer);
    // The source name was never given to GetTemporaryRT. Looking it up fails, which skips the blit
    // and logs the property name, the buffer name and the role of the target, "Blit source".
    recorder.Blit(CommandBufferTarget::Temporary(Name("_CmdNeverMade")), CommandBufferTarget::Builtin(2));
    TestConsoleCapture console;
    Run();
    EXPECT_TRUE(console.Contains(
        "CommandBuffer: temporary render texture _CmdNeverMade not found while executing Probe (Blit source)"));
    EXPECT_EQ(0u, m_Device.draws.size());

    m_Buffer->ClearCommands();
    const int name = Name("_CmdReleasedTwice");
    // The pool is shared, so the count is compared with its earlier value and not with zero. From
    // n it goes to n + 1 on the get and back to n on the first release; the second release finds
    // no temporary and must leave it at n.
    const int takenBefore = GetRenderBufferManager().GetTakenCount();
    recorder.GetTemporaryRT(name, 4, 4);
    recorder.ReleaseTemporaryRT(name);
    recorder.ReleaseTemporaryRT(name);
    Run();
    EXPECT_TRUE(m_Buffer->GetTemporaries().empty());
    EXPECT_EQ(takenBefore, GetRenderBufferManager().GetTakenCount());
}

// Streams whose ids or lengths do not hold: the run stops at the bad command and says so once.
TEST_F(CommandBufferTest, StreamsThatWouldBeReadPastTheirEndStopAtTheBadCommand)
{
    Mesh& mesh = Triangle();
    Velto::Material& material = TwoPassMaterial();
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName("_CmdBlockValue"), 1.0f);
    // Records a fresh valid command for each case, because every case damages the stream in place.
    const auto drawWithBlock = [&](RenderingCommandBuffer& b) {
        CommandBufferRecorder(b).DrawMesh(Matrix4x4f::identity, mesh.GetInstanceID(), material.GetInstanceID(), 0, 0,
                                          &block);
    };
    // Bytes of the recorded DrawMesh: id 4, fixed payload 84 (entry count at 80), entry, float.
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing and work only
        // on the bytes they are given.
        void (*mend)(std::vector<uint8_t>&);
        const char* message;
    };
    const Case cases[] = {
        {"payload cut", [](std::vector<uint8_t>& s) { s.resize(40); }, "command 1 runs past the end"},
        {"block cut", [](std::vector<uint8_t>& s) { s.erase(s.end() - 2, s.end()); }, "command 1 runs past the end"},
        {"id cut", [](std::vector<uint8_t>& s) { s.insert(s.begin(), {9, 0}); s.resize(2); }, "runs past the end"},
        {"huge entry count",
         [](std::vector<uint8_t>& s) {
             // The entry count sits at byte 4 + 76 = 80. An entry is at least 16 bytes, so this
             // count times the entry size does not fit in 32 bits; the length check has to reject
             // it and not wrap round to a small size.
             const int32_t n = 0x7FFFFFFF;
             std::memcpy(s.data() + 4 + 76, &n, 4);
         },
         "command 1 runs past the end"},
        {"negative float count",
         [](std::vector<uint8_t>& s) {
             // The float count is the last word of the fixed payload, at byte 4 + 80 = 84. A
             // negative count is refused as an invalid block, before it can be taken for a length.
             const int32_t n = -1;
             std::memcpy(s.data() + 4 + 80, &n, 4);
         },
         "invalid property block in command 1"},
        {"entry beyond its floats",
         [](std::vector<uint8_t>& s) {
             // The first entry starts at byte 4 + 84 = 88 and its offset field lies 12 bytes in,
             // at 100. The block holds a single float, so 0 is the only valid offset and 1 points
             // just past it.
             const int32_t offset = 1;
             std::memcpy(s.data() + 4 + 84 + 12, &offset, 4);
         },
         "invalid property block in command 1"},
    };
    for (const Case& c : cases)
    {
        // Several cases expect the same message. Without emptying the set, the first of them would
        // silence the others and their console checks would fail.
        ClearLogMessageOnceSet();
        m_Buffer->ClearCommands();
        drawWithBlock(*m_Buffer);
        c.mend(m_Buffer->GetStream());
        m_Device.calls.clear();
        TestConsoleCapture console;
        Run();
        Run();
        EXPECT_EQ(0, m_Device.CountCalls("Draw")) << c.what;
        EXPECT_TRUE(console.Contains(c.message)) << c.what << ": " << console.Text();
        EXPECT_EQ(1, console.Total()) << c.what;
    }
}

TEST_F(CommandBufferTest, EventTablesHoldReferencesAndRunInAttachmentOrder)
{
    CommandBufferEventTable table(kLightCommandBufferEventCount);
    RenderingCommandBuffer* second = RenderingCommandBuffer::Create("Second");
    // Both buffers write the same property, so the value left behind names the buffer that ran
    // last: 2 while both are attached, 1 once the second is removed.
    CommandBufferRecorder(*m_Buffer).SetGlobalFloat(Name("_CmdOrder"), 1.0f);
    CommandBufferRecorder(*second).SetGlobalFloat(Name("_CmdOrder"), 2.0f);
    EXPECT_TRUE(table.AddCommandBuffer(kLightEventAfterShadowMap, m_Buffer));
    EXPECT_TRUE(table.AddCommandBuffer(kLightEventAfterShadowMap, second));
    // Valid events run from 0 to count - 1, so the count itself is the first one refused. A
    // refused add takes no reference, which the reference count of 1 after the later removal
    // confirms.
    EXPECT_FALSE(table.AddCommandBuffer(kLightCommandBufferEventCount, second));
    // One reference belongs to the fixture and one to the table. Clearing the table brings the
    // count back to 1, leaving the last reference for TearDown.
    EXPECT_EQ(2, m_Buffer->GetRefCount());
    ExecuteCommandBuffers(table, kLightEventAfterShadowMap, nullptr);
    EXPECT_EQ(2.0f, GlobalFloat("_CmdOrder"));
    ExecuteCommandBuffers(table, 99, nullptr);  // outside the table: nothing

    table.RemoveCommandBuffer(kLightEventAfterShadowMap, second);
    ExecuteCommandBuffers(table, kLightEventAfterShadowMap, nullptr);
    EXPECT_EQ(1.0f, GlobalFloat("_CmdOrder"));
    EXPECT_EQ(1, second->GetRefCount());
    second->Release();
    table.ClearAll();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(1, m_Buffer->GetRefCount());
}

// The camera frame on the headless device runs the events it reaches.
class CommandBufferFrameGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELTO_REQUIRE_GL(m_Gles, "no headless EGL context");
        RegisterGLESDevice();
        InitShaderRuntime();
        RebuildSurvivingShaders();
        ClearLogMessageOnceSet();
        CameraRegistry::Create();
        InstallCameraPlayerLoopServices();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 32, 32));
        m_Gles->BeginFrame();
    }
    void TearDown() override
    {
        // Google Test calls TearDown even when SetUp ended early. Without a context nothing below
        // was set up, so there is nothing to undo.
        if (!m_Gles)
            return;
        // Cameras go first, together with the event tables that refer to the buffers, and then the
        // references from Create are dropped. The pool is emptied while the frame is still open,
        // and the registry is destroyed last, after the cameras that used it.
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        for (RenderingCommandBuffer* b : m_Buffers)
            b->Release();
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().ReleaseAll();
        m_Gles->EndFrame();
        CameraRegistry::Destroy();
    }
    Camera& NewCamera()
    {
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(0, 0, -10));
        Camera* camera = go.QueryComponent<Camera>();
        // A solid green clear makes the camera's work visible in a single pixel, and it means the
        // frame has no skybox step.
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 1, 0, 1));
        return *camera;
    }
    // The global value a test's buffer at the event sets; each test has its own names, as the
    // global values outlive it.
    std::string EventName(int event) const
    {
        return "_CmdEvent" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               std::to_string(event);
    }
    bool EventRan(int event) const { return GlobalFloat(EventName(event).c_str()) == 1.0f; }
    // The recorded float marks the event as run. The caller may record further commands behind it;
    // the returned reference stays valid until TearDown, since m_Buffers holds the reference from
    // Create.
    RenderingCommandBuffer& Attach(Camera& camera, int event)
    {
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create("Event");
        m_Buffers.push_back(b);
        CommandBufferRecorder(*b).SetGlobalFloat(Name(EventName(event).c_str()), 1.0f);
        camera.GetCommandBuffers().AddCommandBuffer(event, b);
        return *b;
    }

    GLESTestDevice m_Gles{32, 32};
    std::vector<GameObject*> m_Objects;
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

TEST_F(CommandBufferFrameGLES, ForwardFrameRunsItsEventsAndReturnsTheTemporaries)
{
    Camera& camera = NewCamera();
    const int forwardEvents[] = {kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardOpaque,
                                 kCameraEventBeforeForwardAlpha, kCameraEventAfterForwardAlpha};
    for (int event : forwardEvents)
        Attach(camera, event);
    Attach(camera, kCameraEventBeforeSkybox);  // solid colour: no skybox step
    RenderingCommandBuffer& last = Attach(camera, kCameraEventAfterEverything);
    const float red[4] = {1, 0, 0, 1};
    CommandBufferRecorder(last).ClearRenderTarget(kGfxClearColor, red);
    // Negative sizes are divisors of the camera's size: -2 in the 32-pixel window gives 16 pixels.
    // The buffer has no release command, so handing the texture back is left to the camera.
    CommandBufferRecorder(last).GetTemporaryRT(Name("_CmdFrameTemporary"), -2, -2);
    const int takenBefore = GetRenderBufferManager().GetTakenCount();

    GetCameraRegistry().RenderCameras();
    for (int event : forwardEvents)
        EXPECT_TRUE(EventRan(event)) << event;
    EXPECT_FALSE(EventRan(kCameraEventBeforeSkybox));
    EXPECT_TRUE(EventRan(kCameraEventAfterEverything));
    // The last event cleared the screen after the camera's own clear.
    EXPECT_EQ(0xFF0000FFu, m_Gles.ReadPixel(16, 16));
    // Its half-size temporary went back to the pool at the camera's clean-up.
    EXPECT_TRUE(last.GetTemporaries().empty());
    EXPECT_EQ(takenBefore, GetRenderBufferManager().GetTakenCount());
}

// The caller owns the texture and has to delete it, as the fixture does not track it. EXPECT is
// used because the ASSERT macros cannot be used in a function that returns a value.
RenderTexture* NewTarget(int depthFormat)
{
    RenderTexture* t = Object::Produce<RenderTexture>(MemoryLabel::Texture);
    t->SetWidth(32);
    t->SetHeight(32);
    t->SetDepthFormat(depthFormat);
    EXPECT_TRUE(t->Create());
    return t;
}

TEST_F(CommandBufferFrameGLES, ExplicitTargetBuffersTakeTheFrameAndNameTheCameraTarget)
{
    Camera& camera = NewCamera();
    RenderTexture* first = NewTarget(0);
    RenderTexture* second = NewTarget(0);
    RenderTexture* depth = NewTarget(2);
    RenderTexture* colors[2] = {first, second};
    camera.SetTargetBuffers(2, colors, depth);
    RenderingCommandBuffer& probe = Attach(camera, kCameraEventBeforeForwardOpaque);
    // Publishes whatever the built-in camera target resolves to while the frame runs, so it can be
    // compared afterwards; with several colour buffers it is the first one.
    CommandBufferRecorder(probe).SetGlobalTexture(Name("_CmdCameraTarget"), CommandBufferTarget::Builtin(2));
    const float red[4] = {1, 0, 0, 1};
    m_Gles->SetViewport(RectInt{0, 0, 32, 32});
    // Paints the screen red beforehand. The camera clears to green, so a pixel that is still red
    // shows that the frame went to the target buffers and not to the screen.
    m_Gles->Clear(kGfxClearAll, red, 1.0f, 0);

    // Still an on-screen camera by the registry's lists; it draws into both colour buffers.
    GetCameraRegistry().RenderCameras();
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(0xFF0000FFu, m_Gles.ReadPixel(16, 16)) << "the screen was not drawn";
    // ReadPixel reads from the active target, so each texture is made active before it is read.
    // Values are in RGBA order with red in the top byte: 0x00FF00FF is opaque green.
    RenderTexture::SetActive(first);
    EXPECT_EQ(0x00FF00FFu, m_Gles.ReadPixel(16, 16));
    RenderTexture::SetActive(second);
    EXPECT_EQ(0x00FF00FFu, m_Gles.ReadPixel(16, 16));
    RenderTexture::SetActive(nullptr);
    const Prismor::PropertySheet& sheet = *GetGlobalShaderState().globalProperties;
    const auto published = sheet.GetTexEnvs().find(FastPropertyName("_CmdCameraTarget"));
    ASSERT_NE(sheet.GetTexEnvs().end(), published);
    EXPECT_EQ(first, published->second.texEnv->texture);

    // A texture destroyed meanwhile is no longer drawn into (the back buffer takes its slot);
    // the other still is. One texture as the target sets the stored target texture as well.
    DeleteObject(second);
    // The texture still holds green from the first frame, so a new colour is needed to prove that
    // the second frame was drawn into it.
    camera.SetBackgroundColor(ColorRGBA(0, 0, 1, 1));
    GetCameraRegistry().RenderCameras();
    RenderTexture::SetActive(first);
    EXPECT_EQ(0x0000FFFFu, m_Gles.ReadPixel(16, 16));
    RenderTexture::SetActive(nullptr);
    camera.SetTargetBuffers(first);
    EXPECT_EQ(first->GetInstanceID(), camera.GetTargetTexture().GetInstanceID());
    // The cast selects the overload that takes a single texture; passing null there clears the
    // stored target. The textures are deleted only after the camera has let go of them.
    camera.SetTargetBuffers(static_cast<RenderTexture*>(nullptr));
    EXPECT_TRUE(camera.GetTargetTexture().IsNull());
    DeleteObject(first);
    DeleteObject(depth);
}

TEST_F(CommandBufferFrameGLES, DeferredLightingFrameRunsTheGBufferAndFinalPassEventsOnAnEmptyScene)
{
    GfxCaps& caps = GetGfxCaps();
    const bool savedDeferred = caps.supportsDeferredLighting;
    caps.supportsDeferredLighting = true;
    Camera& camera = NewCamera();
    camera.SetRenderingPath(2);
    // Makes sure the camera really takes the requested path. On any other path the event checks
    // below would say nothing about deferred lighting.
    ASSERT_EQ(2, camera.CalculateRenderingPath());
    // The checks below name these events by number: 4 and 5 surround the G-buffer, 6 and 7 the
    // lighting, 8 and 9 the final pass, and 16 comes before the transparent queue.
    const int events[] = {kCameraEventBeforeGBuffer, kCameraEventAfterGBuffer, kCameraEventBeforeLighting,
                          kCameraEventAfterLighting, kCameraEventBeforeFinalPass, kCameraEventAfterFinalPass,
                          kCameraEventBeforeForwardAlpha};
    for (int event : events)
        Attach(camera, event);
    GetCameraRegistry().RenderCameras();
    caps.supportsDeferredLighting = savedDeferred;
    // The transparent queue still goes through the forward loop.
    for (int event : {4, 5, 8, 9, 16})
        EXPECT_TRUE(EventRan(event)) << event;
    // No light material is configured: no light pass, so no lighting events.
    for (int event : {6, 7})
        EXPECT_FALSE(EventRan(event)) << event;
}
} // namespace
