// Frames of the skinned mesh renderer on the headless OpenGL ES device (Mesa): a two-bone bar bent
// by 45 degrees draws its bent end where the bones put it, the CPU-skinned and GPU-skinned frames
// agree to within 1/255 per channel, and a full "bulge" weight widens the bar. The frames are
// written as PNG files into a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// One pixel covers 2/64 = 0.03125 of clip space, so probe points need about that much distance
// from an edge of the bar to give a clear answer.
constexpr int kSize = 64;
constexpr float kPi = 3.14159265358979f;
// The bar (x 0..2, y -0.2..0.2) lands in clip space at x * 0.45 - 0.45, y * 0.45.
const char* kWhiteProgram = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "void main() { gl_Position = vec4(_glesVertex.x * 0.45 - 0.45, _glesVertex.y * 0.45, 0.0, 1.0); }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "void main() { gl_FragColor = vec4(1.0); }\n"
                            "#endif\n";

// A test calls MakeBar once and then Frame for each picture it wants. Frame answers the pixels,
// and White probes them at bar coordinates put through ClipX and ClipY. Everything made on the way
// is recorded in the members, and TearDown removes it from there.
class SkinnedMeshRendererGLESTest : public testing::Test
{
protected:
    SkinnedMeshRendererGLESTest() : gles(kSize, kSize) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
        GameObject::InitializeClass();
        CreateMessageHandler();
        Renderer::InitializeClass();
        SkinnedMeshRenderer::InitializeClass();
        InitializeMessageHandlerClasses();
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velto-skinned-frames-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // googletest runs TearDown even when SetUp stopped early, hence the checks for a missing
        // mesh and folder. Objects are kept by instance ID, so one that no longer resolves is
        // skipped.
        for (int32_t id : m_Objects)
            if (GameObject* go = PPtr<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        // The mesh goes after the renderer that refers to it.
        if (m_Mesh)
            DeleteObject(m_Mesh);
        // The switch is static and outlives the fixture; without this the next test's first frame
        // could be skinned on the GPU.
        SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
        InvalidateMeshVertexDeclarations();
        CleanupMessageHandler();
        // rmdir removes only an empty folder, so the pictures go first.
        for (const std::string& f : m_Files)
            remove(f.c_str());
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }

    // Twenty columns along x from 0 to 2, two rows at y = ±0.2; the columns up to x = 1 follow bone
    // 0, the rest bone 1. "bulge" moves the top row up by 0.1 at weight 100.
    SkinnedMeshRenderer& MakeBar(float angle)
    {
        m_Mesh = Object::Produce<Mesh>();
        // 21 columns bound 20 segments, each 2.0 / 20 = 0.1 wide. With two rows that makes 42
        // vertices.
        const int columns = 21;
        std::vector<Vector3f> v, n;
        std::vector<BoneInfluence> skin;
        for (int c = 0; c < columns; ++c)
            for (int row = 0; row < 2; ++row)
            {
                // Vertex 2 * c is the bottom of column c and 2 * c + 1 its top; the triangles and
                // the blend shape below count on this numbering.
                const float x = 2.0f * float(c) / float(columns - 1);
                v.push_back(Vector3f(x, row ? 0.2f : -0.2f, 0));
                n.push_back(Vector3f(0, 0, 1));
                // Column 10 lies at x = 1.0 and still follows bone 0, column 11 at 1.1 follows
                // bone 1, so the segment between them takes up the bend.
                skin.push_back(BoneInfluence{{1, 0, 0, 0}, {x <= 1.0f ? 0 : 1, 0, 0, 0}});
            }
        m_Mesh->SetSkin(skin.data(), uint32_t(skin.size()));
        m_Mesh->SetVertices(v.data(), uint32_t(v.size()));
        m_Mesh->SetNormals(n.data(), uint32_t(n.size()));
        std::vector<int32_t> triangles;
        for (int c = 0; c + 1 < columns; ++c)
        {
            // a and b are the left column's bottom and top, d and e the right column's. For c = 0
            // this gives the triangles 0, 2, 1 and 1, 2, 3.
            const int a = 2 * c, b = a + 1, d = a + 2, e = a + 3;
            for (int i : {a, d, b, b, d, e})
                triangles.push_back(i);
        }
        m_Mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
        Matrix4x4f poses[2];
        // The inverse of bone 1's unbent place: a vertex at x = 2 becomes 1 in the bone's space,
        // and the bone at x = 1 puts it back at 2.
        poses[1].SetTranslate(Vector3f(-1, 0, 0));
        m_Mesh->SetBindPoses(poses, 2);
        BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
        MeshBlendShapeChannel ch;
        ch.name = "bulge";
        ch.nameHash = GetNameCrc32("bulge");
        ch.frameCount = 1;
        shapes.channels.push_back(ch);
        MeshBlendShape frame;
        // The frame is sparse: it stores one record for each of the 21 top vertices, and bv.index
        // says which mesh vertex a record moves.
        frame.vertexCount = uint32_t(columns);
        frame.hasNormals = true;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100);
        for (int c = 0; c < columns; ++c)
        {
            BlendShapeVertex bv;
            bv.vertex = Vector3f(0, 0.1f, 0);
            bv.normal = bv.tangent = Vector3f(0, 0, 0);
            bv.index = uint32_t(2 * c + 1);
            shapes.vertices.push_back(bv);
        }

        GameObject& go = CreateGameObjectWithComponents("bar", "Transform", "SkinnedMeshRenderer", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        GameObject& b0 = CreateGameObjectWithComponents("bone0", "Transform", nullptr);
        GameObject& b1 = CreateGameObjectWithComponents("bone1", "Transform", nullptr);
        // Bone 1 is not listed, since it becomes a child of bone 0 and goes with that hierarchy.
        m_Objects.push_back(b0.GetInstanceID());
        b1.GetTransform().SetParent(&b0.GetTransform());
        b1.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
        b1.GetTransform().SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), angle));
        SkinnedMeshRenderer& r = *go.QueryComponent<SkinnedMeshRenderer>();
        // The order must match the bind poses and the bone indices in the influences.
        r.SetBones({PPtr<Transform>(&b0.GetTransform()), PPtr<Transform>(&b1.GetTransform())});
        // One bone per vertex loses nothing here, because each vertex has its whole weight on a
        // single bone.
        r.SetQuality(1);
        r.SetMesh(m_Mesh);
        r.Awake(0);
        return r;
    }

    // Skins through the frame's pass and draws the renderer; answers the frame's RGBA pixels.
    std::vector<uint8_t> Frame(SkinnedMeshRenderer& r, const char* name)
    {
        GpuProgramCreationOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program(
            static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kWhiteProgram, output)));
        EXPECT_TRUE(program && program->IsSupported());
        const float black[4] = {0, 0, 0, 1};
        gles->BeginFrame();
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
        // The skinning pass handles only renderers in the skin list, and becoming visible puts
        // this one there, so it has to come before the update.
        r.OnBecameVisible();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        // The program declares no uniforms; the 16 extra bytes keep data() pointing at real
        // storage even when the values take no space.
        std::vector<uint8_t> values((size_t)output.parameters->GetValuesSize() + 16, 0);
        GpuProgram* programs[kShaderStageCount] = {program.get()};
        const GpuProgramParameters* params[kShaderStageCount] = {output.parameters};
        const uint8_t* streams[kShaderStageCount] = {values.data()};
        gles->SetShadersThreadable(programs, params, streams);
        // With culling off the winding of the triangles cannot hide the bar.
        gles->SetRasterState(gles->CreateRasterState(RasterStateDesc{kCullOff, 0, 0.0f}));
        r.Render(0, *output.channels);
        std::vector<uint8_t> pixels = gles.ReadPixels(0, 0, kSize, kSize);
        gles->EndFrame();
        const std::string path = m_Folder + "/" + name + ".png";
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(WriteImageToPNGFile(image, path.c_str()));
        m_Files.push_back(path);
        return pixels;
    }
    static bool White(const std::vector<uint8_t>& pixels, float clipX, float clipY)
    {
        // Clip -1..1 maps to pixels 0..64, row 0 being the bottom one. Clip 0 falls in pixel 32; a
        // coordinate of 1 would fall outside the frame.
        const int x = int((clipX + 1.0f) * 0.5f * kSize), y = int((clipY + 1.0f) * 0.5f * kSize);
        // Red alone decides, since a frame holds only the black clear colour and the program's
        // white.
        return pixels[size_t(y * kSize + x) * 4] == 255;
    }
    // ClipX and ClipY repeat the arithmetic of kWhiteProgram's vertex shader, so the two must
    // change together.
    static float ClipX(float x) { return x * 0.45f - 0.45f; }
    static float ClipY(float y) { return y * 0.45f; }

    GLESTestDevice gles;
    Mesh* m_Mesh = nullptr;
    std::vector<int32_t> m_Objects;
    std::string m_Folder;
    std::vector<std::string> m_Files;
};
} // namespace

TEST_F(SkinnedMeshRendererGLESTest, TheBentBarDrawsItsEndWhereTheBonesPutItOnTheCPUAndTheGPU)
{
    SkinnedMeshRenderer& r = MakeBar(kPi / 4);
    const std::vector<uint8_t> cpu = Frame(r, "bent-cpu");
    // The bent end's middle: bone 1 at (1, 0), the end 0.9 along 45 degrees.
    const float c = std::cos(kPi / 4);
    // 0.9 * 0.7071 = 0.636, so the probe is at (1.636, 0.636), clip (0.286, 0.286), pixel (41,
    // 41).
    EXPECT_TRUE(White(cpu, ClipX(1 + 0.9f * c), ClipY(0.9f * c)));
    EXPECT_FALSE(White(cpu, ClipX(1.9f), ClipY(0.0f))) << "the straight bar's end is empty";
    EXPECT_TRUE(White(cpu, ClipX(0.5f), ClipY(0.0f)));

    // The CPU checks above have already run by now, so they count even when the rest is skipped.
    if (!GetGfxCaps().hasGPUSkinning || !r.GetGPUSkinPoseBuffer())
        GTEST_SKIP() << "the device does not skin on the GPU";
    SkinnedMeshRenderer::SetGPUSkinningAllowed(true);
    ASSERT_TRUE(r.CanSkinOnGPU());
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    const std::vector<uint8_t> gpu = Frame(r, "bent-gpu");
    // The log is a local vector, so the device must let go of it before the test returns.
    gles.GL().callLog = nullptr;
    int feedback = 0;
    for (const char* call : calls)
        feedback += strcmp(call, "glBeginTransformFeedback") == 0;
    EXPECT_EQ(feedback, 1) << "skinned by transform feedback";
    int differing = 0;
    // All four channels of every pixel are compared. A single pixel that is white in one frame and
    // black in the other already fails, as it differs by 255.
    for (size_t i = 0; i < cpu.size(); ++i)
        differing += std::abs(int(cpu[i]) - int(gpu[i])) > 1;
    EXPECT_EQ(differing, 0) << "CPU and GPU frames agree to within 1/255";
    EXPECT_TRUE(White(gpu, ClipX(1 + 0.9f * c), ClipY(0.9f * c)));
}

TEST_F(SkinnedMeshRendererGLESTest, AFullBulgeWeightWidensTheBar)
{
    SkinnedMeshRenderer& r = MakeBar(0);
    const std::vector<uint8_t> plain = Frame(r, "straight");
    // y = 0.26 falls in pixel row 35, whose centre is at 35.5. The top edge at 0.2 reaches only
    // 34.88 in pixels, so the row stays black.
    EXPECT_FALSE(White(plain, ClipX(0.5f), ClipY(0.26f)));
    r.SetBlendShapeWeight(0, 100);
    const std::vector<uint8_t> bulged = Frame(r, "bulge");
    // The edge is now at y = 0.3, or 36.32 in pixels, which covers the centre of row 35. The next
    // probe, y = 0.34, falls in row 36 with its centre at 36.5, just above the edge.
    EXPECT_TRUE(White(bulged, ClipX(0.5f), ClipY(0.26f))) << "the top row moved up by the channel's 0.1";
    EXPECT_FALSE(White(bulged, ClipX(0.5f), ClipY(0.34f)));
    EXPECT_FALSE(White(bulged, ClipX(0.5f), ClipY(-0.26f))) << "the bottom row stays";
}
