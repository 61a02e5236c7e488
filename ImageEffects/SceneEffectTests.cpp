// The effects that read the scene's depth, move with the camera or lay texture over the picture:
// their stored clamps, the passes they pick and each one's picture on a test frame.
#include "ImageEffects/ImageEffectsTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ImageEffects/AmbientOcclusionEffects.h"
#include "ImageEffects/DepthOfFieldEffects.h"
#include "ImageEffects/EdgeEffects.h"
#include "ImageEffects/FogEffects.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/LegacyDepthOfField.h"
#include "ImageEffects/LensEffects.h"
#include "ImageEffects/MotionBlurEffects.h"
#include "ImageEffects/NoiseEffects.h"
#include "Runtime/Bindings/BindingServices.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/Mesh/Mesh.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/Renderer.h"

namespace ImageEffectsTesting
{
namespace
{
// The screen the size of the test frame while it lives; without it the screen reads 0 x 0.
struct TestScreen
{
    // Member initialisers run before the constructor's body, so this copy holds the hooks as they
    // were before the two below are replaced.
    BindingServices saved = GetBindingServices();
    TestScreen()
    {
        GetBindingServices().getScreenWidth = [] { return 64; };
        GetBindingServices().getScreenHeight = [] { return 32; };
    }
    // The whole table is put back, so any other hook in it that was changed while the screen lived
    // is undone as well.
    ~TestScreen() { GetBindingServices() = saved; }
};

Rgba Stripes(int x, int) { const float v = (x / 2) % 2 ? 0.9f : 0.1f; return Rgba{v, v, v, 1}; }

// Common ground of the scene tests: it fakes the camera's depth textures, supplies shaders that
// count passes, and makes noise, white textures and fog settings. What it installs globally or
// creates itself is taken down in TearDown before the base fixture ends.
class SceneEffectTest : public ImageEffectTest
{
protected:
    explicit SceneEffectTest(int level = 0) : ImageEffectTest(level) {}
    void TearDown() override
    {
        if (m_Settings)
        {
            // The slot is emptied before the object is deleted, so nothing can reach the settings
            // through the manager table once they are gone.
            SetManagerPtrByIndex(kRenderSettingsSlot, nullptr);
            DeleteObject(m_Settings);
            m_Settings = nullptr;
        }
        for (Ref<VE::Texture2D>& t : m_Textures)
            IE::DestroyIfAlive(t);
        m_Textures.clear();
        // Without a device there is no global state to undo. With one, the global sheet would
        // otherwise go on naming depth textures that belong to this test's frames.
        if (m_GLES)
            if (Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties)
            {
                globals->SetTexture(FastPropertyName("_CameraDepthTexture"), nullptr);
                globals->SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), nullptr);
            }
        ImageEffectTest::TearDown();
    }
    // Makes the frame the camera's depth texture; linear depth is 1 / (9 d + 1), so a stored 1/9
    // lies at half the far plane and 0 at the far plane.
    template<typename F>
    void SetDepth(F depth01)
    {
        // Inverts the formula above: 0.5 is stored as (2 - 1) / 9 = 1/9, 1 as 0 and 0.1 as 1. Keep
        // the given depth between 0.1 and 1; smaller values leave the 0..1 range and 0 divides by
        // zero.
        Ref<VE::RenderTexture> depth = Frame([&](int x, int y) {
            const float d = depth01(x, y);
            return Rgba{(1.0f / d - 1.0f) / 9.0f, 0, 0, 1};
        });
        Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
        ASSERT_NE(globals, nullptr);
        globals->SetTexture(FastPropertyName("_CameraDepthTexture"), ScriptingObjectToNativeOrNull<::RenderTexture>(depth.Get()));
        // Eye depth is ten times the linear depth.
        SetZBufferParams(9, 1, 0.9f, 0.1f);
    }
    // The depth-and-normals texture of a view whose surfaces all face the camera.
    template<typename F>
    void SetDepthNormals(F depth01)
    {
        // Depth is split over two channels: alpha holds the fraction of d x 255 and blue the rest.
        // For d = 0.5, 127.5 leaves 0.5 in alpha and 127/255 in blue, and blue + alpha / 255 gives
        // 0.5 again. Red and green of 0.5 are the normal facing the camera.
        Ref<VE::RenderTexture> t = Frame([&](int x, int y) {
            const float d = depth01(x, y);
            float ex = d * 255.0f - std::floor(d * 255.0f), e0 = d - ex / 255.0f;
            return Rgba{0.5f, 0.5f, e0, ex};
        });
        Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
        ASSERT_NE(globals, nullptr);
        globals->SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), ScriptingObjectToNativeOrNull<::RenderTexture>(t.Get()));
    }
    Ref<VE::RenderTexture> Flat(float v)
    {
        return Frame([v](int, int) { return Rgba{v, v, v, 1}; });
    }
    // A shader whose pass i adds (i + 1) / 32 to the red of what it reads (pass readsFrom of the
    // named texture instead of the source).
    Ref<VE::Shader> PassCounter(int passes, int readsFrom = -1, const char* texture = "")
    {
        // The red of the result, times 32, is the sum of the pass numbers (counted from 1) that a
        // value went through. One count is about 8 steps of an 8-bit channel, so rounding does not
        // blur it. A sum must stay at or below 32, or red saturates.
        std::vector<std::string> bodies;
        for (int i = 0; i < passes; ++i)
        {
            const std::string add = std::to_string(i + 1) + ".0 / 32.0";
            // A pass that composites reads its main input from a named texture. Reading that one
            // instead of the source lets the counts of the earlier passes reach the final picture.
            if (i == readsFrom)
                bodies.push_back(std::string("uniform sampler2D ") + texture + "; void main() { FRAGCOLOR = vec4(TEX2D(" +
                                 texture + ", uv).r + " + add + ", 0.0, 0.0, 1.0); }");
            else
                bodies.push_back("void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, uv).r + " + add + ", 0.0, 0.0, 1.0); }");
        }
        return ShaderFromText("counter" + std::to_string(passes) + texture, ImageEffectShaderFromBodies("Test/Counter", bodies));
    }
    // A texture of random grey (or coloured) texels.
    Ref<VE::Texture2D> NoiseTexture(int side, bool grey = true)
    {
        Ref<VE::Texture2D> t = ManagedNew<VE::Texture2D>(side, side, VE::TextureFormat::ARGB32, false, true);
        // The fixed seed gives the same texels on each run, so the bounds checked against them do
        // not flicker. The product wraps in 32 bits by design, and the upper 24 bits become a
        // value from 0 up to but not including 1.
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return float(state >> 8) / float(1u << 24);
        };
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const float r = next();
                t->SetPixel(x, y, grey ? VE::Color(r, r, r, 1) : VE::Color(r, next(), next(), 1));
            }
        t->Apply();
        // Kept in the list so that TearDown destroys it; a test need not release it.
        m_Textures.push_back(t);
        return t;
    }
    // A shader the device cannot build.
    Ref<VE::Shader> BrokenShader()
    {
        // The body names an undeclared identifier, so the text is well formed for the loader but
        // fails to compile. It stands for a shader that is assigned yet unsupported, which the
        // effects treat differently from a missing one.
        return ShaderFromText("broken", ImageEffectShaderFromBodies("Test/Broken", {"void main() { FRAGCOLOR = undefinedThing; }"}));
    }
    Ref<VE::Texture2D> WhiteTexture(int side = 4)
    {
        Ref<VE::Texture2D> t = ManagedNew<VE::Texture2D>(side, side, VE::TextureFormat::ARGB32, false, true);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                t->SetPixel(x, y, VE::Color(1, 1, 1, 1));
        t->Apply();
        m_Textures.push_back(t);
        return t;
    }
    // Compares the colour channels of one pixel; alpha is left out. The tolerances passed in are
    // mostly a few steps of 1/255, for rounding on the way through the passes.
    void ExpectUnchanged(Ref<VE::RenderTexture> in, Ref<VE::RenderTexture> out, int x, int y, float tolerance, const char* what)
    {
        const Rgba a = Pixel(in, x, y), b = Pixel(out, x, y);
        EXPECT_NEAR(a.r, b.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.g, b.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(a.b, b.b, tolerance) << what << " at " << x << "," << y;
    }
    // The scene's fog settings, installed for the test.
    RenderSettings& SceneSettings()
    {
        // Made on the first call and installed as the scene's settings; later calls return the
        // same object, so a test can change one field and keep the others.
        if (!m_Settings)
        {
            m_Settings = ::Object::Produce<RenderSettings>();
            m_Settings->Reset();
            SetManagerPtrByIndex(kRenderSettingsSlot, m_Settings);
        }
        return *m_Settings;
    }
    // Reads a vector property through the colour getter, so r, g, b and a are x, y, z and w.
    VE::Color Vector(Ref<VE::Material> m, const char* name) { return m->GetColor(IE::Str(name)); }
    // Starts the blur on a still camera, whose frame must come through unchanged, then answers
    // the frame after a turn about the vertical axis since the stored pose (saved for a look).
    Ref<VE::RenderTexture> StillThenTurned(IE::CameraMotionBlur& blur, Ref<VE::RenderTexture> source,
                                           const std::string& picture)
    {
        Ref<VE::Transform> transform = m_Camera->get_transform();
        // The pose is set before Start, so the blur begins from the same unturned camera that the
        // first frame is drawn with.
        transform->set_rotation(VE::Quaternion::get_identity());
        blur.Start();
        Ref<VE::RenderTexture> still = Target();
        blur.OnRenderImage(source, still);
        for (int x : {3, 20, 41, 60})
            ExpectUnchanged(source, still, x, 16, 2.0f / 255, "a still camera");
        // Has to come before the turn. Stored after it, the previous and the current pose would
        // agree and the second frame would show no motion.
        blur.StorePreviousPose();
        transform->set_rotation(VE::Quaternion::Euler(0, 3, 0));
        Ref<VE::RenderTexture> moved = Target();
        blur.OnRenderImage(source, moved);
        EXPECT_TRUE(SavePicture(moved, picture));
        // The picture is already drawn; the camera goes back so that the next filter a test tries
        // starts unturned.
        transform->set_rotation(VE::Quaternion::get_identity());
        return moved;
    }
    std::vector<Ref<VE::Texture2D>> m_Textures;
    RenderSettings* m_Settings = nullptr;
};

IE::DepthOfFieldDeprecated& AddLegacyDof(SceneEffectTest& test, IE::DepthOfFieldDeprecated& dof,
                                         Ref<VE::Shader> main, Ref<VE::Shader> blur, Ref<VE::Shader> bokeh)
{
    (void)test;
    dof.defocusShader = main;
    dof.defocusBlurShader = blur;
    dof.bokehShader = bokeh;
    return dof;
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldDividersFollowTheWorkResolution)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    struct Case
    {
        int resolution, divider, lowDivider;
    };
    // LowDivider builds on the medium divider, so both are checked as a pair: resolution 4 gives 2
    // and 4, resolution 2 gives 1 and 2, and resolution 3 gives 2 for both.
    for (const Case& c : {Case{4, 2, 4}, Case{2, 1, 2}, Case{3, 2, 2}})
    {
        dof.workResolution = c.resolution;
        EXPECT_EQ(dof.MediumDivider(), c.divider) << c.resolution;
        EXPECT_EQ(dof.LowDivider(dof.MediumDivider()), c.lowDivider) << c.resolution;
    }
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldKeepsTheFocusSharpAndBlursTheFarHalf)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // The left half lies at half the far plane, where the focus is put, and the right half at the
    // far plane. One frame thus shows both the sharp and the blurred case.
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.5f : 1.0f; });
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    AddLegacyDof(*this, dof, EffectShader("Hidden/LegacyDof/Main"), EffectShader("Hidden/LegacyDof/Blur"),
                 EffectShader("Hidden/LegacyDof/Bokeh"));
    Ref<VE::Camera> camera = CameraComponent();
    const float nearPlane = camera->get_nearClipPlane(), farPlane = camera->get_farClipPlane();
    // Halfway between the two planes, which the effect turns into a focus depth of 0.5, the depth
    // stored for the left half.
    dof.focusPoint = nearPlane + 0.5f * (farPlane - nearPlane);
    dof.smoothness = 0.01f;
    for (int resolution : {2, 4})
    {
        dof.workResolution = resolution;
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(Frame(Stripes), out);
        EXPECT_TRUE(SavePicture(out, "depthoffielddeprecated-" + std::to_string(resolution)));
        // The effect writes the corrected setting back to its field, so the clamp can be read
        // there after a render.
        EXPECT_FLOAT_EQ(dof.smoothness, 0.1f) << "raised to its floor";
        EXPECT_NEAR(dof.focusDepth01, 0.5f, 1e-4f);
        // Both spans keep 8 pixels away from the depth step at x = 32, where the blurred side may
        // reach into the sharp one.
        const float sharp = EdgeContrast(out, 16, 4, 24), blurred = EdgeContrast(out, 16, 40, 60);
        EXPECT_GT(sharp, 0.6f) << "the focal depth stays sharp at resolution " << resolution;
        EXPECT_LT(blurred, sharp * 0.5f) << "the far half blurs at resolution " << resolution;
    }
}

TEST_F(SceneEffectTest, LegacyDepthOfFieldDrawsBokehOnlyForItsTargetBitAndSkipsANearForeground)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.5f : 1.0f; });
    IE::DepthOfFieldDeprecated& dof = AddEffect<IE::DepthOfFieldDeprecated>();
    AddLegacyDof(*this, dof, EffectShader("Hidden/LegacyDof/Main"), EffectShader("Hidden/LegacyDof/Blur"),
                 EffectShader("Hidden/LegacyDof/Bokeh"));
    // OnEnable is called by hand to have the camera asked for depth; bit 1 is the depth texture.
    dof.OnEnable();
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()) & 1, 1);
    dof.bokehEnabled = true;
    dof.bokehTexture = WhiteTexture();
    dof.bokehLuminanceThreshold = 0.5f;
    Ref<VE::RenderTexture> source = TestFrame();
    // The shared meshes are dropped before each render, so finding them ready afterwards proves
    // that this render drew bokeh and not an earlier one.
    IE::Quads::ReleaseMeshes();
    dof.bokehTargets = 1;
    dof.OnRenderImage(source, Target());
    EXPECT_TRUE(dof.bokehEnabled);
    EXPECT_FALSE(IE::Quads::MeshesReady()) << "the default target bit draws no bokeh";
    // Both values contain bit 2, the one that draws bokeh; 3 also has bit 1, which on its own drew
    // nothing above.
    for (int targets : {2, 3})
    {
        IE::Quads::ReleaseMeshes();
        dof.bokehTargets = targets;
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(TestFrame(), out);
        EXPECT_TRUE(IE::Quads::MeshesReady()) << "bokeh drawn for targets " << targets;
        EXPECT_TRUE(SavePicture(out, "depthoffielddeprecated-bokeh-" + std::to_string(targets)));
    }
    dof.OnDisable();
    EXPECT_FALSE(IE::Quads::MeshesReady()) << "disabling releases the shared meshes";

    // The foreground stage takes a temporary of the source's size; at or before the near plane it
    // is skipped.
    dof.bokehEnabled = false;
    dof.quality = 2;
    RenderBufferManager& pool = GetRenderBufferManager();
    dof.focusPoint = CameraComponent()->get_nearClipPlane();
    // This first render fills the pool with the buffers the settings need. The second one can
    // reuse them, so an unchanged free count means that no further buffer was asked for.
    dof.OnRenderImage(source, Target());
    int before = pool.GetFreeCount();
    dof.OnRenderImage(source, Target());
    EXPECT_EQ(pool.GetFreeCount(), before) << "no foreground stage at the near plane";
    // One unit beyond the near plane the foreground stage runs. Its buffer finds no match among
    // the free ones, is created, and raises the free count by one once it is released.
    dof.focusPoint = CameraComponent()->get_nearClipPlane() + 1.0f;
    dof.OnRenderImage(source, Target());
    EXPECT_EQ(pool.GetFreeCount(), before + 1) << "the foreground stage's buffer";
}
TEST_F(SceneEffectTest, AmbientOcclusionChecksItsPassCountClampsItsSettingsAndCopiesWhileUnsupported)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::ScreenSpaceAmbientOcclusion& wrong = AddEffect<IE::ScreenSpaceAmbientOcclusion>();
    // The shader compiles and is supported, so nothing but its number of passes can make Start
    // refuse it.
    wrong.occlusionShader = PassCounter(4);
    wrong.Start();
    EXPECT_FALSE(wrong.isReady);
    EXPECT_FALSE(wrong.get_enabled()) << "four passes are not the effect's";
    Ref<VE::RenderTexture> source = TestFrame(), out = Target();
    // The target starts black, so matching pixels can come only from the copy and not from old
    // contents.
    IE::ClearToBlack(out);
    wrong.OnRenderImage(source, out);
    for (int x : {3, 20, 45})
        ExpectUnchanged(source, out, x, 5, 1.0f / 255, "copied through while unsupported");

    IE::ScreenSpaceAmbientOcclusion& ssao = AddEffect<IE::ScreenSpaceAmbientOcclusion>();
    ssao.occlusionShader = EffectShader("Hidden/AmbientOcclusion");
    ssao.OnEnable();
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()) & 2, 2) << "asks for depth and normals";
    ssao.Start();
    ASSERT_TRUE(ssao.isReady);
    SetDepthNormals([](int, int) { return 0.5f; });
    // Each setting is put out of range before a single render: the divider goes from 0 to 1, the
    // blur steps from 9 to 4 and the radius from 2 to 1. The effect stores the results, so the
    // fields show them.
    ssao.divider = 0;
    ssao.blurSteps = 9;
    ssao.radius = 2.0f;
    ssao.samples = 7;
    ssao.OnRenderImage(source, Target());
    EXPECT_EQ(ssao.divider, 1);
    EXPECT_EQ(ssao.blurSteps, 4);
    EXPECT_FLOAT_EQ(ssao.radius, 1.0f);
    EXPECT_EQ(ssao.samples, 7) << "the sample setting is not clamped, only the pass it picks";
    ssao.OnDisable();
    // Tested for life and not for null: OnDisable destroys the material, and a reference to it may
    // remain.
    EXPECT_FALSE(IE::Alive(ssao.occlusionMaterial));
}

TEST_F(SceneEffectTest, AmbientOcclusionDarkensTheInnerCornerOfAStep)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // The left half lies far behind, the right half steps towards the camera.
    SetDepthNormals([](int x, int) { return x < kWidth / 2 ? 0.9f : 0.3f; });
    IE::ScreenSpaceAmbientOcclusion& ssao = AddEffect<IE::ScreenSpaceAmbientOcclusion>();
    ssao.occlusionShader = EffectShader("Hidden/AmbientOcclusion");
    ssao.Start();
    ASSERT_TRUE(ssao.isReady);
    Ref<VE::RenderTexture> source = Flat(0.8f);
    // Run with and without the blur, because the blur must neither wash the corner out nor carry
    // the darkening over to the open areas.
    for (int blurSteps : {0, 2})
    {
        ssao.blurSteps = blurSteps;
        Ref<VE::RenderTexture> out = Target();
        ssao.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "ssao-" + std::to_string(blurSteps)));
        // Pixel 30 is on the far side, two pixels from the step at x = 32. Pixel 4 is far from it,
        // and 50 lies on the near half, which nothing in front can darken.
        EXPECT_LT(Pixel(out, 30, 16).r, Pixel(out, 4, 16).r - 0.04f) << "the corner darkens, blur " << blurSteps;
        EXPECT_NEAR(Pixel(out, 4, 16).r, 0.8f, 0.03f) << "open floor, blur " << blurSteps;
        EXPECT_NEAR(Pixel(out, 50, 16).r, 0.8f, 0.03f) << "the near step itself, blur " << blurSteps;
    }
}

TEST_F(SceneEffectTest, AmbientObscuranceRunsItsPassesInOrderAndDarkensTheStep)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::ScreenSpaceAmbientObscurance& sao = AddEffect<IE::ScreenSpaceAmbientObscurance>();
    // Pass 2 reads the obscurance texture instead of the source, so its output carries the counts
    // of the passes that built that texture.
    sao.obscuranceShader = PassCounter(5, 2, "_ObscuranceTex");
    struct Case
    {
        int blurPasses, downsample, sum;
    };
    // Passes 0 and 2 add 1 and 3; each blur round adds pass 1 twice; the upsample adds 5.
    for (const Case& c : {Case{0, 0, 4}, Case{1, 0, 8}, Case{0, 1, 9}})
    {
        sao.blurPasses = c.blurPasses;
        sao.downsample = c.downsample;
        Ref<VE::RenderTexture> out = Target();
        sao.OnRenderImage(Flat(0.0f), out);
        EXPECT_EQ(std::lround(Pixel(out, 10, 10).r * 32), c.sum) << c.blurPasses << "/" << c.downsample;
    }

    // From here on the real shader is used: the counts showed the order of the passes, and the
    // picture shows what they compute.
    sao.obscuranceShader = EffectShader("Hidden/AmbientObscurance");
    // The projection is scaled by the screen's size.
    TestScreen screen;
    sao.blurPasses = 0;
    sao.downsample = 0;
    // The step between the halves is one unit of eye depth, well inside this radius, so the nearer
    // half can occlude the floor beside it.
    sao.radius = 3.0f;
    sao.intensity = 1.0f;
    // Eye depth 5 on the left, 4 on the right.
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.5f : 0.4f; });
    Ref<VE::RenderTexture> out = Target();
    sao.OnRenderImage(Flat(0.8f), out);
    EXPECT_TRUE(SavePicture(out, "ssaobscurance"));
    EXPECT_LT(Pixel(out, 30, 16).r, Pixel(out, 4, 16).r - 0.04f) << "the corner darkens";
    EXPECT_NEAR(Pixel(out, 4, 16).r, 0.8f, 0.05f) << "open floor";
    sao.OnDisable();
    // Here the reference itself must be empty after disabling, not merely the material destroyed.
    EXPECT_FALSE(sao.obscuranceMaterial.Get());
}

TEST_F(SceneEffectTest, CreaseShadingComparesFullAgainstHalfSizeDepth)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    // The left half is the far one. Darkening is expected there, beside the step, and not on the
    // near half.
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.9f : 0.5f; });
    IE::CreaseShading& crease = AddEffect<IE::CreaseShading>();
    crease.blurShader = EffectShader("Hidden/Crease/Blur");
    crease.depthCopyShader = EffectShader("Hidden/Crease/DepthCopy");
    crease.creaseShader = EffectShader("Hidden/Crease/Apply");
    crease.spreadWidth = 8.0f;
    Ref<VE::RenderTexture> source = Flat(0.8f);
    // Without blur steps only the texel beside the step, where the plain half-size copy mixes the
    // two depths, differs; the blur spreads the crease a few texels further.
    crease.blurSteps = 0;
    Ref<VE::RenderTexture> plain = Target();
    crease.OnRenderImage(source, plain);
    EXPECT_TRUE(SavePicture(plain, "crease-0"));
    // Pixel 31 is the last one on the far side. Pixel 27, four further left, has to stay flat
    // without blur, which makes it the measure of the blur's reach below.
    EXPECT_LT(Pixel(plain, 31, 16).r, 0.7f);
    EXPECT_NEAR(Pixel(plain, 27, 16).r, 0.8f, 2.0f / 255);
    EXPECT_NEAR(Pixel(plain, 40, 16).r, 0.8f, 2.0f / 255) << "the near side is no crease";
    crease.blurSteps = 2;
    Ref<VE::RenderTexture> blurred = Target();
    crease.OnRenderImage(source, blurred);
    EXPECT_TRUE(SavePicture(blurred, "crease-2"));
    // Pixel 27 was unchanged without blur and now darkens a little, while pixel 4 is still out of
    // reach.
    EXPECT_LT(Pixel(blurred, 27, 16).r, 0.78f);
    EXPECT_NEAR(Pixel(blurred, 4, 16).r, 0.8f, 2.0f / 255);
}
TEST_F(SceneEffectTest, CameraMotionBlurClampsItsLimitAndPicksItsFilterPasses)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int, int) { return 0.5f; });
    IE::CameraMotionBlur& blur = AddEffect<IE::CameraMotionBlur>();
    // The final pass reads the source, which is black here, so the red of the output names that
    // pass alone: pass 4 shows as 5/32.
    blur.motionShader = PassCounter(8);
    blur.computeMotionShader = EffectShader("Hidden/CameraMotionBlur/Compute");
    blur.OnEnable();
    EXPECT_EQ(int(CameraComponent()->get_depthTextureMode()) & 1, 1) << "asks for depth";
    blur.Start();
    struct Case
    {
        int filter;
        float limit, storedLimit;
        // The pass that writes the destination, counted from 0.
        int finalPass;
    };
    // The compute filter has no compute material on this device and falls back to the tiles.
    for (const Case& c : {Case{2, 1, 2, 4}, Case{2, 30, 10, 4}, Case{3, 30, 10, 4}, Case{4, 8, 8, 7}, Case{1, 30, 30, 5},
                          Case{0, 8, 8, 6}})
    {
        // Both fields are set anew in each round, since the effect overwrites the limit. Filters 2
        // and 3 hold it between 2 and 10 on this device, so 1 becomes 2 and 30 becomes 10; filter
        // 1 keeps its 30.
        blur.blurFilter = c.filter;
        blur.velocityLimit = c.limit;
        Ref<VE::RenderTexture> out = Target();
        blur.OnRenderImage(Flat(0.0f), out);
        EXPECT_FLOAT_EQ(blur.velocityLimit, c.storedLimit) << "filter " << c.filter << " limit " << c.limit;
        EXPECT_EQ(std::lround(Pixel(out, 10, 10).r * 32), c.finalPass + 1) << "filter " << c.filter;
    }
    EXPECT_FALSE(blur.computeMotionMaterial.Get());

    // 1920 wide at divider 1 and limit 8: tiles 240 wide, each 8 texels.
    blur.motionShader = EffectShader("Hidden/CameraMotionBlur");
    blur.blurFilter = 2;
    blur.velocityLimit = 8;
    // The frame is wide and flat so that the tile count can be read off its width: 1920 / 8 = 240.
    blur.OnRenderImage(Frame([](int, int) { return Rgba{0, 0, 0, 1}; }, 1920, 8), Target(1920, 8));
    // The float is read through the native material, and the pointer is checked first because the
    // conversion may answer null.
    Velto::Material* native = ScriptingObjectToNativeOrNull<Velto::Material>(blur.motionMaterial.Get());
    ASSERT_NE(native, nullptr);
    EXPECT_FLOAT_EQ(native->GetFloat(FastPropertyName("_MaxVelocity")), 8.0f);
    Ref<VE::Texture> tiles = blur.motionMaterial->GetTexture(IE::Str("_TileMaxTex"));
    ASSERT_TRUE(tiles.Get());
    EXPECT_EQ(tiles->get_width(), 240);
    blur.OnDisable();
    EXPECT_FALSE(blur.motionMaterial.Get());
}

TEST_F(SceneEffectTest, CameraMotionBlurSmearsAlongACameraTurnAndLeavesAStillFrame)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int, int) { return 0.5f; });
    Ref<VE::RenderTexture> source = Frame(Stripes);
    // Filter 2 works over tiles and filter 0 does not, so both ways of turning motion into blur
    // are looked at.
    for (int filter : {2, 0})
    {
        IE::CameraMotionBlur& blur = AddEffect<IE::CameraMotionBlur>();
        blur.motionShader = EffectShader("Hidden/CameraMotionBlur");
        blur.blurFilter = filter;
        blur.velocityGain = 1.0f;
        Ref<VE::RenderTexture> moved = StillThenTurned(blur, source, "cameramotionblur-" + std::to_string(filter));
        // The turn is about the vertical axis, so the smear runs across the upright stripes and
        // lowers the contrast along a row.
        EXPECT_LT(EdgeContrast(moved, 16, 10, 50), EdgeContrast(source, 16, 10, 50) * 0.6f) << "smeared, filter " << filter;
        // The next round adds another blur to the same camera, so this one is switched off first.
        blur.set_enabled(false);
    }
}

TEST_F(SceneEffectTest, AccumulationBlurBlendsFramesAndClampsItsTrail)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::MotionBlur& blur = AddEffect<IE::MotionBlur>();
    blur.shader = EffectShader("Hidden/AccumulationBlur");
    blur.Start();
    ASSERT_TRUE(blur.get_enabled());
    // Beyond the upper limit on purpose: the render below has to store 0.92.
    blur.trailStrength = 1.0f;
    Ref<VE::RenderTexture> dark = Flat(0.2f), bright = Flat(0.8f);
    Ref<VE::RenderTexture> first = Target();
    blur.OnRenderImage(dark, first);
    EXPECT_FLOAT_EQ(blur.trailStrength, 0.92f);
    // The first frame has to seed the accumulation with itself. Mixed with an empty buffer, 0.2
    // would come out darker.
    EXPECT_NEAR(Pixel(first, 5, 5).r, 0.2f, 2.0f / 255) << "a still frame stays";
    blur.trailStrength = 0.5f;
    Ref<VE::RenderTexture> second = Target();
    blur.OnRenderImage(bright, second);
    EXPECT_TRUE(SavePicture(second, "motionblur-accumulation"));
    // At a trail of 0.5 the kept 0.2 and the new 0.8 give 0.1 + 0.4 = 0.5.
    EXPECT_NEAR(Pixel(second, 5, 5).r, 0.5f, 3.0f / 255) << "half of the new frame over the kept one";
    blur.smearAccumulation = true;
    blur.OnRenderImage(bright, Target());
    // The reference is held here so that the old buffer can still be asked about after the effect
    // has replaced it.
    Ref<VE::RenderTexture> kept = blur.accumulation;
    // A frame of another size starts again from it.
    Ref<VE::RenderTexture> small = Target(32, 16);
    blur.OnRenderImage(Frame([](int, int) { return Rgba{0.4f, 0.4f, 0.4f, 1}; }, 32, 16), small);
    EXPECT_FALSE(IE::Alive(kept));
    // The small frame comes out as it went in. Mixed at 0.5 with the 0.8 kept before, it would
    // read 0.6.
    EXPECT_NEAR(Pixel(small, 3, 3).r, 0.4f, 2.0f / 255);
    blur.OnDisable();
    EXPECT_FALSE(IE::Alive(blur.accumulation));
}
TEST_F(SceneEffectTest, NoiseAndGrainCountsItsGridInSinglePrecisionAndSoftensIntoASmallTexture)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::NoiseAndGrain& grain = AddEffect<IE::NoiseAndGrain>();
    grain.grainShader = EffectShader("Hidden/NoiseAndGrain");
    Ref<VE::RenderTexture> source = Flat(0.5f);
    TestConsoleCapture log;
    // Two frames, because the warning is expected once per frame and not just the first time.
    for (int frame = 0; frame < 2; ++frame)
    {
        Ref<VE::RenderTexture> out = Target();
        grain.OnRenderImage(source, out);
        ExpectUnchanged(source, out, 7, 7, 1.0f / 255, "no noise texture: copied");
    }
    EXPECT_EQ(log.CountContaining("has no noise texture"), 2) << log.Text();

    grain.noiseTexture = NoiseTexture(64);
    Ref<VE::RenderTexture> wide = Frame([](int, int) { return Rgba{0.5f, 0.5f, 0.5f, 1}; }, 640, 480);
    Ref<VE::RenderTexture> wideTarget = Target(640, 480);
    // The grid is the only drawing of an unsoftened frame: the device counts its quads.
    GfxDeviceStats& stats = m_GLES->GetFrameStats();
    // Reset after the frames and the target are made, so the counters hold what the grain itself
    // draws and nothing of the setup.
    stats.ResetFrame();
    grain.OnRenderImage(wide, wideTarget);
    // 10 columns (in doubles the tenth step would stop short of 1 and an eleventh would follow)
    // by 8 rows, the last reaching past the top.
    EXPECT_EQ(stats.vertices, 10 * 8 * 4);
    EXPECT_EQ(stats.triangles, 10 * 8 * 2);
    grain.softness = 1.0f;
    grain.OnRenderImage(wide, Target(640, 480));
    // A softness of 1 would leave a grain texture without any size. At 0.99 one hundredth remains:
    // 640 gives 6.4, cut to 6, and 480 gives 4.8, cut to 4.
    EXPECT_FLOAT_EQ(grain.softness, 0.99f);
    Ref<VE::Texture> softened = grain.grainMaterial->GetTexture(IE::Str("_NoiseTex"));
    ASSERT_TRUE(softened.Get());
    EXPECT_EQ(softened->get_width(), 6);
    EXPECT_EQ(softened->get_height(), 4);
}

TEST_F(SceneEffectTest, GrainAndScratchesChangePixelsWithinTheirIntensity)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    Ref<VE::RenderTexture> source = Flat(0.5f);
    // Samples every third pixel for the largest distance from the flat 0.5. The lower bound shows
    // that grain was drawn, the upper one that it kept to its intensity, with two 8-bit steps for
    // rounding.
    auto check = [&](Ref<VE::RenderTexture> out, float bound, const std::string& what) {
        float largest = 0.0f;
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3)
                largest = std::max(largest, std::fabs(Pixel(out, x, y).r - 0.5f));
        EXPECT_GT(largest, 0.02f) << what << " changes the picture";
        EXPECT_LE(largest, bound + 2.0f / 255) << what << " stays within its intensity";
    };
    IE::NoiseAndGrain& grain = AddEffect<IE::NoiseAndGrain>();
    grain.grainShader = EffectShader("Hidden/NoiseAndGrain");
    grain.noiseTexture = NoiseTexture(16);
    grain.monochrome = true;
    // Without compute the plain grain draws, whatever is asked.
    grain.computeGrain = true;
    grain.computeGrainShader = EffectShader("Hidden/NoiseAndGrain/Compute");
    // A grey of 0.5 lies 3/8 of the way from the general intensity (0.5 x 0.25) to the bright one
    // (1 x 0.25), over a noise of -0.5..0.5.
    const float amount = 0.125f + 0.375f * 0.125f;
    for (float softness : {0.0f, 0.5f})
    {
        grain.softness = softness;
        Ref<VE::RenderTexture> out = Target();
        grain.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "noiseandgrain-" + std::to_string(int(softness * 10))));
        check(out, 0.5f * amount, "grain, softness " + std::to_string(softness));
    }
    // computeGrain was requested and its shader set, yet this device must not have made the
    // compute material.
    EXPECT_FALSE(grain.computeGrainMaterial.Get());

    // The grain tiles over the screen's size.
    TestScreen screen;
    IE::NoiseAndScratches& scratches = AddEffect<IE::NoiseAndScratches>();
    scratches.rgbShader = EffectShader("Hidden/NoiseAndScratches/RGB");
    scratches.yuvShader = EffectShader("Hidden/NoiseAndScratches/YUV");
    scratches.grainTexture = IE::Tex(NoiseTexture(16));
    // A flat middle grey as the scratch texture, so that the change measured below can be bounded
    // by the grain alone.
    scratches.scratchTexture = IE::Tex(Flat(0.5f));
    // Below the accepted range; the render raises it to 1 and stores it.
    scratches.scratchFPS = 0.0f;
    // Equal ends leave the random choice between them no room: the intensity is 0.2, and the grain
    // may move a pixel by 0.1.
    scratches.grainIntensityMin = scratches.grainIntensityMax = 0.2f;
    scratches.Start();
    ASSERT_TRUE(scratches.get_enabled());
    Ref<VE::RenderTexture> out = Target();
    scratches.OnRenderImage(source, out);
    EXPECT_FLOAT_EQ(scratches.scratchFPS, 1.0f);
    EXPECT_TRUE(SavePicture(out, "noiseandscratches"));
    check(out, 0.5f * 0.2f, "scratches' grain");
    Ref<VE::Material> drawn = scratches.get_material();
    EXPECT_EQ(drawn.Get(), scratches.rgbMaterial.Get()) << "monochrome draws with RGB";

    IE::NoiseAndScratches& fallback = AddEffect<IE::NoiseAndScratches>();
    fallback.rgbShader = EffectShader("Hidden/NoiseAndScratches/RGB");
    fallback.yuvShader = BrokenShader();
    // Checked before the effect runs, as the fallback means nothing if the device accepts the
    // shader after all.
    ASSERT_FALSE(fallback.yuvShader->get_isSupported());
    fallback.monochrome = false;
    fallback.Start();
    // An unsupported YUV shader does not disable the effect: Start notes the fallback, and
    // get_material then answers the RGB material even for coloured grain.
    EXPECT_TRUE(fallback.rgbFallback);
    drawn = fallback.get_material();
    EXPECT_EQ(drawn.Get(), fallback.rgbMaterial.Get()) << "colour grain without YUV draws with RGB";
    EXPECT_FALSE(fallback.yuvMaterial.Get());
    fallback.OnDisable();
    EXPECT_FALSE(IE::Alive(fallback.rgbMaterial));

    IE::NoiseAndScratches& missing = AddEffect<IE::NoiseAndScratches>();
    // yuvShader is left unset. Unlike the unsupported shader above, a missing one makes Start
    // disable the effect.
    missing.rgbShader = EffectShader("Hidden/NoiseAndScratches/RGB");
    missing.Start();
    EXPECT_FALSE(missing.get_enabled());
}

// The compute paths on the compute-class device.
class ComputeEffectTest : public SceneEffectTest
{
protected:
    // The same fixture on a higher device level. Tests built on it inherit the depth, noise and
    // counter helpers unchanged.
    ComputeEffectTest() : SceneEffectTest(3) {}
    float Float(Ref<VE::Material> m, const char* name)
    {
        Velto::Material* native = ScriptingObjectToNativeOrNull<Velto::Material>(m.Get());
        // Without a native material the answer is -1, which matches none of the values the tests
        // expect, so the comparison fails instead of crashing.
        return native ? native->GetFloat(FastPropertyName(name)) : -1.0f;
    }
    Ref<VE::RenderTexture> TextureOf(Ref<VE::Material> m, const char* name)
    {
        Ref<VE::Texture> t = m->GetTexture(IE::Str(name));
        // The cast is unchecked: name only properties to which the effect binds a render texture.
        return Ref<VE::RenderTexture>(static_cast<VE::RenderTexture*>(t.Get()));
    }
};

TEST_F(ComputeEffectTest, CameraMotionBlurFilterThreeKeepsItsLimitAndReconstructsThroughTheComputeMaterial)
{
    VELTO_REQUIRE_GL(m_GLES, "no OpenGL ES 3.1 context");
    ASSERT_TRUE(VE::SystemInfo::get_supportsComputeShaders());
    SetDepth([](int, int) { return 0.5f; });
    IE::CameraMotionBlur& blur = AddEffect<IE::CameraMotionBlur>();
    blur.motionShader = PassCounter(8);
    // Three passes, so the last one adds 3. A result of 3/32 shows that the compute material drew
    // the final picture, since the tile path's final pass would show 5/32.
    blur.computeMotionShader = PassCounter(3);
    blur.Start();
    blur.blurFilter = 3;
    blur.velocityLimit = 30;
    Ref<VE::RenderTexture> out = Target();
    blur.OnRenderImage(Flat(0.0f), out);
    EXPECT_TRUE(blur.computeSupported);
    ASSERT_TRUE(IE::Alive(blur.computeMotionMaterial));
    EXPECT_FLOAT_EQ(blur.velocityLimit, 30.0f) << "the tile filters' limit of 10 does not hold here";
    EXPECT_EQ(std::lround(Pixel(out, 10, 10).r * 32), 3) << "the compute material's last pass draws the frame";
    // Switched off before a second blur is put on the same camera.
    blur.set_enabled(false);

    // The reconstruction smears along a camera turn and leaves a still frame.
    Ref<VE::RenderTexture> source = Frame(Stripes);
    // A separate effect with the real shaders: the counter above proves which material draws, and
    // this one what the picture looks like.
    IE::CameraMotionBlur& real = AddEffect<IE::CameraMotionBlur>();
    real.motionShader = EffectShader("Hidden/CameraMotionBlur");
    real.computeMotionShader = EffectShader("Hidden/CameraMotionBlur/Compute");
    real.blurFilter = 3;
    real.velocityLimit = 30;
    real.velocityGain = 1.0f;
    Ref<VE::RenderTexture> moved = StillThenTurned(real, source, "cameramotionblur-3");
    ASSERT_TRUE(IE::Alive(real.computeMotionMaterial));
    EXPECT_FLOAT_EQ(real.velocityLimit, 30.0f);
    // 64 texels in tiles of 30: 3 tiles, each 21 texels of velocity.
    Ref<VE::RenderTexture> tiles = TextureOf(real.motionMaterial, "_TileMaxTex");
    // 64 / 30 is rounded up to 3 tiles, and 64 / 3 cut to a whole number is the radius of 21
    // checked below.
    ASSERT_TRUE(tiles.Get());
    EXPECT_EQ(tiles->get_width(), 3);
    EXPECT_FLOAT_EQ(Float(real.computeMotionMaterial, "_MaxRadius"), 21.0f);
    EXPECT_FLOAT_EQ(Float(real.computeMotionMaterial, "_SoftDepth"), 0.005f);
    EXPECT_LT(EdgeContrast(moved, 16, 10, 50), EdgeContrast(source, 16, 10, 50) * 0.6f) << "smeared";
}

// Two 2 x 2 bright spots on a dark field, all far out of focus: each spot's pixels append sprite
// points, and the sprites light a disc around the spot and nothing far from it.
TEST_F(ComputeEffectTest, DepthOfFieldSpritesAppendTheBrightPixelsAndDrawDiscsAroundThem)
{
    VELTO_REQUIRE_GL(m_GLES, "no OpenGL ES 3.1 context");
    // The whole frame lies at the far plane while the focus is put on the near plane, so no pixel
    // is in focus and brightness alone decides where sprites appear.
    SetDepth([](int, int) { return 1.0f; });
    auto scene = [](int x, int y) {
        // Integer halves pick 2 x 2 blocks: the first spot covers x 16 and 17, y 16 and 17; the
        // second x 48 and 49, y 12 and 13.
        const bool bright = (x / 2 == 8 && y / 2 == 8) || (x / 2 == 24 && y / 2 == 6);
        return bright ? Rgba{1, 1, 1, 1} : Rgba{0.1f, 0.1f, 0.1f, 1};
    };
    IE::DepthOfField& dof = AddEffect<IE::DepthOfField>();
    dof.defocusShader = EffectShader("Hidden/Dof/DepthOfFieldHdr");
    dof.bokehShader = EffectShader("Hidden/Dof/BokehSprites");
    dof.blurMethod = IE::DepthOfField::SpriteBokeh;
    dof.focusDistance = CameraComponent()->get_nearClipPlane();
    // Lies between the two kinds of pixel closely enough that the bright spots stand out from the
    // field around them.
    dof.bokehThreshold = 0.1f;
    dof.bokehTexture = WhiteTexture();
    // Reads the indirect draw arguments back from the device: the first is the number of appended
    // points, the second the instance count. The array starts at -1, so a read that fills nothing
    // is noticed by the instance check.
    auto appended = [&dof] {
        ::ComputeBuffer* native = static_cast<::ComputeBuffer*>(dof.argsBuffer->m_Ptr);
        int32_t args[4] = {-1, -1, -1, -1};
        GetRealGfxDevice()->GetComputeBufferData(native->GetBufferHandle(), args, sizeof(args));
        EXPECT_EQ(args[1], 1) << "one instance";
        return args[0];
    };
    // The device keeps errors until they are asked for. Draining them first makes the check at the
    // end of each round speak for this test's own calls.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    for (bool full : {false, true})
    {
        const std::string what = full ? "full resolution" : "half resolution";
        dof.fullResolution = full;
        // Drawn once with an intensity of 0 as the reference: the same defocus without visible
        // sprites. The difference to the second render is then due to the sprites alone.
        dof.bokehIntensity = 0.0f;
        Ref<VE::RenderTexture> plain = Target();
        dof.OnRenderImage(Frame(scene), plain);
        dof.bokehIntensity = 2.5f;
        Ref<VE::RenderTexture> out = Target();
        dof.OnRenderImage(Frame(scene), out);
        EXPECT_TRUE(SavePicture(out, std::string("depthoffield-sprites-") + (full ? "full" : "half")));
        ASSERT_TRUE(IE::Alive(dof.bokehMaterial)) << what;
        ASSERT_TRUE(dof.argsBuffer.Get() && dof.pointsBuffer.Get()) << what;
        const int32_t count = appended();
        EXPECT_GT(count, 0) << what;
        // Up to 16 pixels for each of the two spots. More would mean that the dark field had
        // passed the threshold.
        EXPECT_LE(count, 2 * 16) << what << ": only pixels near the spots spawn";
        for (int centre : {17, 49})
        {
            // The row that goes with the column: the spot at 17 has its upper row at 17, the one
            // at 49 at 13.
            const int cy = centre == 17 ? 17 : 13;
            // Three pixels to either side lies outside the 2-pixel spot, so light found there
            // comes from a sprite and not from the spot itself.
            for (int dx : {-3, 3})
                EXPECT_GT(Pixel(out, centre + dx, cy).Luminance(), Pixel(plain, centre + dx, cy).Luminance() + 0.03f)
                    << what << ": a disc around the spot at " << centre;
        }
        // Far from both spots the two renders must agree to within about one 8-bit step.
        EXPECT_NEAR(Pixel(out, 33, 28).Luminance(), Pixel(plain, 33, 28).Luminance(), 1.5f / 255) << what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
    }
    dof.OnDisable();
    EXPECT_FALSE(dof.argsBuffer.Get());
}

TEST_F(ComputeEffectTest, ComputeGrainRunsItsOwnPassesAndGrainsEachPixel)
{
    VELTO_REQUIRE_GL(m_GLES, "no OpenGL ES 3.1 context");
    IE::NoiseAndGrain& counted = AddEffect<IE::NoiseAndGrain>();
    counted.grainShader = PassCounter(3);
    // The last pass reads the softened grain, so its count shows which pass drew that.
    counted.computeGrainShader = PassCounter(5, 4, "_NoiseTex");
    // Set before the first render, so that the compute shader is chosen from the start.
    counted.computeGrain = true;
    counted.noiseTexture = NoiseTexture(16);
    struct Case
    {
        bool monochrome;
        float softness;
        int finalPass, softenedPass;
    };
    // Without softness the final pass is 0 for colour and 1 for grey, giving 1 and 2. With
    // softness pass 4 adds 5 to the softened texture: 3 + 5 = 8 for colour and 4 + 5 = 9 for grey.
    for (const Case& c : {Case{false, 0, 0, -1}, Case{true, 0, 1, -1}, Case{false, 0.5f, 4, 2}, Case{true, 0.5f, 4, 3}})
    {
        counted.monochrome = c.monochrome;
        counted.softness = c.softness;
        Ref<VE::RenderTexture> out = Target();
        counted.OnRenderImage(Flat(0.0f), out);
        const std::string what = std::string(c.monochrome ? "grey" : "colour") + " softness " + std::to_string(c.softness);
        ASSERT_TRUE(IE::Alive(counted.computeGrainMaterial)) << what;
        // A softened pass of -1 means that none ran, so it adds nothing to the sum.
        const int softened = c.softenedPass >= 0 ? c.softenedPass + 1 : 0;
        EXPECT_EQ(std::lround(Pixel(out, 10, 10).r * 32), c.finalPass + 1 + softened) << what;
    }
    EXPECT_FLOAT_EQ(Float(counted.computeGrainMaterial, "_DynamicFrame"), float(VE::Time::get_frameCount()));
    counted.set_enabled(false);

    // The grain shader: within the intensity, grey grain the same in every channel, coloured
    // grain different between them.
    IE::NoiseAndGrain& grain = AddEffect<IE::NoiseAndGrain>();
    grain.grainShader = EffectShader("Hidden/NoiseAndGrain");
    grain.computeGrainShader = EffectShader("Hidden/NoiseAndGrain/Compute");
    grain.computeGrain = true;
    // The noise is coloured even for the grey rounds, so equal channels there show that the shader
    // made it grey and not that the texture already was.
    grain.noiseTexture = NoiseTexture(16, false);
    // The same reckoning as for the plain grain, 0.171875, so both paths are held to one
    // intensity.
    const float amount = 0.125f + 0.375f * 0.125f;
    Ref<VE::RenderTexture> source = Flat(0.5f);
    for (bool monochrome : {true, false})
        for (float softness : {0.0f, 0.5f})
        {
            grain.monochrome = monochrome;
            grain.softness = softness;
            Ref<VE::RenderTexture> out = Target();
            grain.OnRenderImage(source, out);
            const std::string what = std::string(monochrome ? "grey" : "colour") + " softness " + std::to_string(softness);
            EXPECT_TRUE(SavePicture(out, "noiseandgrain-compute-" + std::string(monochrome ? "grey-" : "colour-") +
                                             std::to_string(int(softness * 10))));
            float largest = 0.0f, spread = 0.0f;
            for (int y = 0; y < kHeight; y += 3)
                for (int x = 0; x < kWidth; x += 3)
                {
                    const Rgba p = Pixel(out, x, y);
                    largest = std::max({largest, std::fabs(p.r - 0.5f), std::fabs(p.g - 0.5f), std::fabs(p.b - 0.5f)});
                    // Red to blue needs no test of its own: it cannot exceed the sum of the two
                    // differences taken here.
                    spread = std::max({spread, std::fabs(p.r - p.g), std::fabs(p.g - p.b)});
                }
            EXPECT_GT(largest, 0.02f) << what;
            EXPECT_LE(largest, 0.5f * amount + 2.0f / 255) << what;
            if (monochrome)
                EXPECT_LE(spread, 1.5f / 255) << what;
            else
                EXPECT_GT(spread, 0.02f) << what;
        }
}

TEST_F(SceneEffectTest, ScreenOverlayBlendsByTheChosenPass)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::ScreenOverlay& overlay = AddEffect<IE::ScreenOverlay>();
    overlay.overlayShader = PassCounter(5);
    // The blend mode is the pass number: 0, 3 and 4 give 1, 4 and 5. Mode 9 has no pass and falls
    // back to the last, so it shows 5 as well.
    for (int mode : {0, 3, 4, 9})
    {
        overlay.blendMode = mode;
        Ref<VE::RenderTexture> out = Target();
        overlay.OnRenderImage(Flat(0.0f), out);
        EXPECT_EQ(std::lround(Pixel(out, 3, 3).r * 32), std::min(mode, 4) + 1) << mode;
    }
    overlay.overlayShader = EffectShader("Hidden/BlendModesOverlay");
    overlay.overlayTexture = WhiteTexture();
    overlay.intensity = 0.25f;
    Ref<VE::RenderTexture> source = TestFrame();
    overlay.blendMode = 0;
    Ref<VE::RenderTexture> added = Target();
    overlay.OnRenderImage(source, added);
    EXPECT_TRUE(SavePicture(added, "screenoverlay-add"));
    // White times the intensity of 0.25 is added to the pixel, which has to be dark enough for the
    // sum not to saturate.
    EXPECT_NEAR(Pixel(added, 40, 2).r, Pixel(source, 40, 2).r + 0.25f, 3.0f / 255);
    overlay.blendMode = 2;
    Ref<VE::RenderTexture> multiplied = Target();
    overlay.OnRenderImage(source, multiplied);
    // White is the neutral value of a multiplication, so the picture must stay as it was at any
    // intensity.
    ExpectUnchanged(source, multiplied, 40, 2, 3.0f / 255, "multiplied by white");
}
TEST_F(SceneEffectTest, GlobalFogSetsItsHeightAndSceneParameters)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int, int) { return 1.0f; });
    IE::GlobalFog& fog = AddEffect<IE::GlobalFog>();
    fog.fogShader = EffectShader("Hidden/GlobalFog");
    Ref<VE::RenderTexture> source = TestFrame();
    // With neither fog on, the effect has nothing to compute and must pass the frame on.
    fog.applyDistanceFog = fog.applyHeightFog = false;
    Ref<VE::RenderTexture> copied = Target();
    fog.OnRenderImage(source, copied);
    for (int x : {3, 20, 45})
        ExpectUnchanged(source, copied, x, 5, 1.0f / 255, "both fogs off");

    fog.applyDistanceFog = fog.applyHeightFog = true;
    Ref<VE::Transform> transform = m_Camera->get_transform();
    struct Case
    {
        float cameraY, fogHeight, k;
    };
    // The third component tells whether the camera is inside the height fog: 1 below the top and
    // exactly at it, 0 above. The second is the camera's height over the top: -1, 0 and 1 in these
    // cases.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 0}})
    {
        transform->set_position(VE::Vector3(0, c.cameraY, 0));
        fog.fogHeight = c.fogHeight;
        fog.OnRenderImage(source, Target());
        const VE::Color h = Vector(fog.fogMaterial, "_HeightFog");
        EXPECT_FLOAT_EQ(h.b, c.k) << "camera at " << c.cameraY << ", fog up to " << c.fogHeight;
        EXPECT_FLOAT_EQ(h.g, c.cameraY - c.fogHeight);
    }
    RenderSettings& settings = SceneSettings();
    settings.m_FogMode = 1;
    // Equal ends would divide by zero in the slope; the effect is to send 0 for both the slope and
    // the offset.
    settings.m_LinearFogStart = settings.m_LinearFogEnd = 50.0f;
    fog.OnRenderImage(source, Target());
    VE::Color scene = Vector(fog.fogMaterial, "_SceneFog");
    EXPECT_EQ(scene.b, 0.0f) << "start equal to end: no linear slope";
    EXPECT_EQ(scene.a, 0.0f);
    settings.m_LinearFogEnd = 150.0f;
    fog.OnRenderImage(source, Target());
    scene = Vector(fog.fogMaterial, "_SceneFog");
    // Over the 100 units from 50 to 150 the slope is -1/100 and the offset 150/100. At a distance
    // of 50 this gives 1, and at 150 it gives 0.
    EXPECT_FLOAT_EQ(scene.b, -0.01f);
    EXPECT_FLOAT_EQ(scene.a, 1.5f);
    // Moved back, so the camera's position does not depend on the last case.
    transform->set_position(VE::Vector3(0, 0, 0));
}

TEST_F(SceneEffectTest, GlobalFogThickensWithDepthAndStopsAtItsHeight)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    RenderSettings& settings = SceneSettings();
    settings.m_FogMode = 3;
    settings.m_FogDensity = 0.002f;
    IE::GlobalFog& fog = AddEffect<IE::GlobalFog>();
    fog.fogShader = EffectShader("Hidden/GlobalFog");
    Ref<VE::RenderTexture> source = Flat(0.8f);
    // A depth ramp from a tenth of the far plane on the left to all of it on the right.
    SetDepth([](int x, int) { return 0.1f + 0.9f * x / float(kWidth - 1); });
    // The two fogs are looked at one at a time, since a mix could hide a fault in either.
    fog.applyHeightFog = false;
    Ref<VE::RenderTexture> distance = Target();
    fog.OnRenderImage(source, distance);
    EXPECT_TRUE(SavePicture(distance, "globalfog-distance"));
    float previous = 0.0f;
    // Walks from near to far and compares each sample with the one before, allowing one 8-bit step
    // for rounding. After the loop previous holds the value at x = 62, which the last check calls
    // far.
    for (int x = 2; x < kWidth; x += 10)
    {
        // The absolute difference is taken because the fog colour is not set here: the fog may
        // brighten the grey or darken it.
        const float amount = std::fabs(Pixel(distance, x, 16).r - 0.8f);
        EXPECT_GE(amount, previous - 1.0f / 255) << "thicker with depth at " << x;
        previous = amount;
    }
    EXPECT_LT(std::fabs(Pixel(distance, 2, 16).r - 0.8f), 0.15f) << "thin near";
    EXPECT_GT(previous, 0.3f) << "thick far";

    // Height fog alone, the camera above it: rays going down reach into it, rays going up never do.
    SetDepth([](int, int) { return 1.0f; });
    // Half a unit above the fog's top at 0, so whether a ray meets the fog depends on its
    // direction alone.
    m_Camera->get_transform()->set_position(VE::Vector3(0, 0.5f, 0));
    fog.fogHeight = 0.0f;
    fog.applyHeightFog = true;
    fog.applyDistanceFog = false;
    Ref<VE::RenderTexture> height = Target();
    fog.OnRenderImage(source, height);
    EXPECT_TRUE(SavePicture(height, "globalfog-height"));
    // The second row from the top looks upwards and the second from the bottom downwards.
    EXPECT_NEAR(Pixel(height, 30, kHeight - 2).r, 0.8f, 1.0f / 255) << "above the fog";
    EXPECT_GT(std::fabs(Pixel(height, 30, 1).r - 0.8f), 0.2f) << "into the fog below";
    m_Camera->get_transform()->set_position(VE::Vector3(0, 0, 0));
}

TEST_F(SceneEffectTest, SunShaftsClampTheirPassesAndCastNothingFromBehindTheCamera)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    SetDepth([](int, int) { return 1.0f; });
    IE::SunShafts& shafts = AddEffect<IE::SunShafts>();
    // Pass 0 is the composite and reads the shafts texture, so its output holds the counts of the
    // passes before it.
    shafts.shaftShader = PassCounter(5, 0, "_Shafts");
    shafts.borderClearShader = EffectShader("Hidden/SimpleClear");
    ::GameObject& sunObject = CreateGameObjectWithComponents("Sun", "Transform", nullptr);
    Track(sunObject);
    Ref<VE::Transform> sun = static_cast<VE::GameObject*>(GetScriptingObject(&sunObject))->get_transform();
    // The camera looks along positive z from the origin, so this puts the sun behind it.
    sun->set_position(VE::Vector3(0, 0, -10));
    shafts.sunObject = sun;
    struct Case
    {
        int passes, stored, sum;
    };
    // The bright pass adds 3, each radial round 2 + 2, the composite 1.
    for (const Case& c : {Case{0, 1, 8}, Case{9, 4, 20}, Case{2, 2, 12}})
    {
        shafts.radialPasses = c.passes;
        Ref<VE::RenderTexture> out = Target();
        shafts.OnRenderImage(Flat(0.0f), out);
        EXPECT_EQ(shafts.radialPasses, c.stored);
        EXPECT_EQ(std::lround(Pixel(out, 20, 10).r * 32), c.sum) << "every pass runs with the sun behind, " << c.passes;
        // The passes run in any case; what removes the shafts is the colour, whose components are
        // all sent as 0.
        const VE::Color colour = Vector(shafts.shaftMaterial, "_ShaftColor");
        EXPECT_EQ(colour.r + colour.g + colour.b + colour.a, 0.0f) << "but no shafts are blended";
    }

    shafts.shaftShader = EffectShader("Hidden/SunShafts");
    shafts.shaftMaterial = Ref<VE::Material>();
    Ref<VE::RenderTexture> source = TestFrame();
    Ref<VE::RenderTexture> behind = Target();
    shafts.OnRenderImage(source, behind);
    for (int x : {3, 40, 48})
        ExpectUnchanged(source, behind, x, 16, 2.0f / 255, "no shafts from behind");
    // In front, at the middle of the view: the bright spot casts shafts outwards from it.
    shafts.sunObject = Ref<VE::Transform>();
    Ref<VE::RenderTexture> lit = Target();
    shafts.OnRenderImage(source, lit);
    EXPECT_TRUE(SavePicture(lit, "sunshafts"));
    // Light is found on the far side of the spot as seen from the middle, which is the direction
    // the shafts take.
    EXPECT_GT(Pixel(lit, 57, 16).r, Pixel(source, 57, 16).r + 0.05f) << "beyond the spot, away from the sun";
    ExpectUnchanged(source, lit, 60, 2, 3.0f / 255, "away from the spot");
}
TEST_F(SceneEffectTest, EdgeDetectionAsksForTheTexturesOfItsModeAndKeepsThem)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::EdgeDetection& edges = AddEffect<IE::EdgeDetection>();
    edges.edgeShader = EffectShader("Hidden/EdgeDetect");
    Ref<VE::Camera> camera = CameraComponent();
    // Cleared first, so the exact values compared below hold nothing but what this effect asks
    // for.
    camera->set_depthTextureMode(VE::DepthTextureMode::None);
    edges.Start();
    edges.OnEnable();
    EXPECT_EQ(int(camera->get_depthTextureMode()), 1) << "mode 3 reads depth";
    edges.detectMode = 0;
    // Called through the virtual slot, the way a render does it, so the effect's own override
    // reacts to the changed mode.
    EXPECT_TRUE(IE::PostEffectsBase::CallValidateResources(&edges));
    // Bit 2 joins the bit 1 that is already there, 1 | 2 = 3. Requests are added to the mask and
    // not taken back, as another effect may depend on them.
    EXPECT_EQ(int(camera->get_depthTextureMode()), 3) << "mode 0 adds depth and normals";
    edges.detectMode = 3;
    EXPECT_TRUE(IE::PostEffectsBase::CallValidateResources(&edges));
    EXPECT_EQ(int(camera->get_depthTextureMode()), 3) << "switching back keeps what was asked";
}

TEST_F(SceneEffectTest, EdgeDetectionMarksEdgesAndLeavesFlatAreas)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::EdgeDetection& edges = AddEffect<IE::EdgeDetection>();
    edges.edgeShader = EffectShader("Hidden/EdgeDetect");
    Ref<VE::RenderTexture> source = TestFrame();
    // The mode that finds edges in the colours, so no depth texture is needed yet.
    edges.detectMode = 4;
    edges.luminanceThreshold = 0.1f;
    Ref<VE::RenderTexture> colour = Target();
    edges.OnRenderImage(source, colour);
    EXPECT_TRUE(SavePicture(colour, "edgedetection-colour"));
    // The bars are 8 pixels wide. Both pixels beside a border are marked, hence the pairs 7 and 8,
    // 15 and 16, 23 and 24.
    for (int x : {7, 8, 15, 16, 23, 24})
        EXPECT_LT(Pixel(colour, x, 10).Luminance(), 0.02f) << "a bar edge at " << x;
    for (int x : {3, 11, 19, 28, 40})
        ExpectUnchanged(source, colour, x, 10, 2.0f / 255, "inside a bar or the field");

    // Depth: the near right half stands in front of the far left half.
    SetDepth([](int x, int) { return x < kWidth / 2 ? 0.9f : 0.3f; });
    // The same step goes into both textures, since modes 0 and 1 read depth and normals and modes
    // 2 and 3 read depth. One set of checks then serves all four.
    SetDepthNormals([](int x, int) { return x < kWidth / 2 ? 0.9f : 0.3f; });
    Ref<VE::RenderTexture> grey = Flat(0.7f);
    for (int mode : {0, 1, 2, 3})
    {
        edges.detectMode = mode;
        Ref<VE::RenderTexture> out = Target();
        edges.OnRenderImage(grey, out);
        EXPECT_TRUE(SavePicture(out, "edgedetection-" + std::to_string(mode)));
        // The first pixel of the near half, right at the step.
        EXPECT_LT(Pixel(out, 32, 10).r, 0.1f) << "the depth step, mode " << mode;
        EXPECT_NEAR(Pixel(out, 10, 10).r, 0.7f, 2.0f / 255) << "flat, mode " << mode;
        EXPECT_NEAR(Pixel(out, 50, 10).r, 0.7f, 2.0f / 255) << "flat, mode " << mode;
    }
    edges.backgroundFade = 1.0f;
    // Red differs from the grey frame in every channel. With a full fade a flat pixel must read as
    // pure background, with nothing left of the picture.
    edges.backgroundColor = VE::Color(1, 0, 0, 1);
    Ref<VE::RenderTexture> faded = Target();
    edges.OnRenderImage(grey, faded);
    EXPECT_NEAR(Pixel(faded, 10, 10).r, 1.0f, 2.0f / 255) << "edges over the background colour only";
    EXPECT_NEAR(Pixel(faded, 10, 10).g, 0.0f, 2.0f / 255);
}

TEST_F(SceneEffectTest, AntialiasingSoftensHardEdgesAndHangsOnItsFifthShader)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::Antialiasing& aa = AddEffect<IE::Antialiasing>();
    aa.aaShader0 = EffectShader("Hidden/Antialiasing/LumaEdge");
    aa.aaShader1 = EffectShader("Hidden/Antialiasing/EdgeThreshold");
    aa.aaShader2 = EffectShader("Hidden/Antialiasing/Anisotropic");
    aa.aaShader3 = EffectShader("Hidden/Antialiasing/Supersample");
    aa.aaShader4 = EffectShader("Hidden/Antialiasing/OffsetBlur");
    aa.aaShader5 = EffectShader("Hidden/Antialiasing/Preset");
    aa.aaShader6 = EffectShader("Hidden/Antialiasing/TwoPass");
    Ref<VE::RenderTexture> source = Frame([](int x, int) { return x < kWidth / 2 ? Rgba{0.1f, 0.1f, 0.1f, 1} : Rgba{0.9f, 0.9f, 0.9f, 1}; });
    // The contrast across the step at x = 32, 0.8 in the source, is the measure for all the modes.
    const float before = EdgeContrast(source, 10, 28, 36);
    ::RenderTexture* native = ScriptingObjectToNativeOrNull<::RenderTexture>(source.Get());
    ASSERT_NE(native, nullptr);
    for (int mode = 0; mode <= 6; ++mode)
    {
        aa.aaMode = mode;
        // The sharper variant is tried in the last mode alone.
        aa.sharpVariant = mode == 6;
        Ref<VE::RenderTexture> out = Target();
        aa.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, "antialiasing-" + std::to_string(mode)));
        EXPECT_LT(EdgeContrast(out, 10, 28, 36), before * 0.85f) << "the edge softens in mode " << mode;
        ExpectUnchanged(source, out, 5, 10, 2.0f / 255, "flat dark");
        ExpectUnchanged(source, out, 60, 10, 2.0f / 255, "flat bright");
        if (mode == 2)
        {
            // This mode changes the anisotropic level of the source for its own reading. The
            // source belongs to the caller, so the level has to be restored after the draw.
            EXPECT_EQ(native->GetSettings().m_Aniso, 0) << "the anisotropic level goes back to 0";
        }
    }
    EXPECT_EQ(aa.CurrentMaterial().Get(), aa.aaMaterial6.Get());
    // There is no mode 7, and the lookup answers with an empty material instead of a neighbouring
    // one.
    aa.aaMode = 7;
    EXPECT_FALSE(aa.CurrentMaterial().Get());

    aa.aaMode = 1;
    aa.aaShader5 = BrokenShader();
    // The capture starts before the render, because ReportUnsupported writes the warning while the
    // frame is being validated.
    TestConsoleCapture log;
    Ref<VE::RenderTexture> out = Target();
    aa.OnRenderImage(source, out);
    EXPECT_FALSE(aa.get_enabled()) << "the fifth shader decides, whatever the mode";
    EXPECT_TRUE(log.Contains("has been disabled as it's not supported")) << log.Text();
    // Pixel 31 lies beside the edge, where smoothing would show; matching the source proves a
    // plain copy.
    ExpectUnchanged(source, out, 31, 10, 1.0f / 255, "copied through");
}
TEST_F(SceneEffectTest, FisheyeBowsAStraightLineByTheWarp)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::Fisheye& fisheye = AddEffect<IE::Fisheye>();
    fisheye.warpShader = EffectShader("Hidden/Fisheye");
    // Drawn at 16:9 to read the parameters off. The y strength is 0.0078125, and the x strength is
    // 16/9 of that, 0.0138889, to make up for the wider side. The last two components repeat the
    // first two.
    fisheye.OnRenderImage(Target(1920, 1080), Target(1920, 1080));
    const VE::Color warp = fisheye.warpMaterial->GetColor(IE::Str("_WarpIntensity"));
    EXPECT_NEAR(warp.r, 0.0138889f, 1e-6f);
    EXPECT_NEAR(warp.g, 0.0078125f, 1e-7f);
    EXPECT_NEAR(warp.b, 0.0138889f, 1e-6f);
    EXPECT_NEAR(warp.a, 0.0078125f, 1e-7f);

    // A white column at x = 48 on black; the warp pushes it out by c.y^2 c.x I / 2 of the width.
    fisheye.warpX = 0.5f;
    Ref<VE::RenderTexture> line = Frame([](int x, int) { return x == 48 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; });
    Ref<VE::RenderTexture> out = Target();
    fisheye.OnRenderImage(line, out);
    EXPECT_TRUE(SavePicture(out, "fisheye"));
    // Finds the column of the white line in one row. On a tie the leftmost column wins.
    auto brightest = [&](int y) {
        int best = 0;
        for (int x = 1; x < kWidth; ++x)
            if (Pixel(out, x, y).r > Pixel(out, best, y).r)
                best = x;
        return best;
    };
    // Solves the warp for the output column that reads the source at x = 48. The aspect of 2 makes
    // the intensity 0.15625; the top row has cy = 0.96875, so k is about 0.0733 and u about
    // 0.8021. That is column 50.8, nearly three to the right of where the line began.
    const float intensity = 0.5f * 2.0f * 0.15625f, cy = (31.5f / 32.0f - 0.5f) * 2.0f;
    const float k = 0.5f * cy * cy * intensity, u = (48.5f / 64.0f - k) / (1.0f - 2.0f * k);
    EXPECT_EQ(brightest(16), 48) << "the middle row stays";
    EXPECT_NEAR(brightest(31), u * 64.0f - 0.5f, 1.0f) << "the top row bows outwards";
}

TEST_F(SceneEffectTest, TwirlAndVortexTurnInsideTheirRadiusAndFollowAnUpsideDownSource)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::Twirl& twirl = AddEffect<IE::Twirl>();
    twirl.shader = EffectShader("Hidden/Twirl");
    IE::Vortex& vortex = AddEffect<IE::Vortex>();
    vortex.shader = EffectShader("Hidden/Vortex");
    twirl.Start();
    vortex.Start();
    ASSERT_TRUE(twirl.get_enabled());
    ASSERT_TRUE(vortex.get_enabled());
    // The default radius, which the corner check below relies on: the corner must lie outside it.
    EXPECT_FLOAT_EQ(vortex.areaRadius.x, 0.4f);
    // Both effects get a quarter turn, strong enough that stripes near the centre land on others
    // of different brightness.
    twirl.swirlAngle = vortex.swirlAngle = 90.0f;
    Ref<VE::RenderTexture> source = Frame(Stripes);
    for (int which = 0; which < 2; ++which)
    {
        Ref<VE::RenderTexture> out = Target();
        if (which == 0)
            twirl.OnRenderImage(source, out);
        else
            vortex.OnRenderImage(source, out);
        EXPECT_TRUE(SavePicture(out, which == 0 ? "twirl" : "vortex"));
        bool changed = false;
        // Any one column that changes clearly is enough, because a turned stripe can fall on
        // another of the same shade.
        for (int x = 24; x < 40; ++x)
            changed = changed || std::fabs(Pixel(out, x, 19).r - Pixel(source, x, 19).r) > 0.2f;
        EXPECT_TRUE(changed) << "the stripes turn near the centre, " << which;
        ExpectUnchanged(source, out, 2, 1, 2.0f / 255, "the corner lies outside the radius");
    }

    ::RenderTexture* native = ScriptingObjectToNativeOrNull<::RenderTexture>(source.Get());
    // A negative texel height is how a source tells that it is stored upside down. The effect has
    // to mirror the centre, 1 - 0.25 = 0.75, and reverse the angle, or the swirl would sit and
    // turn the wrong way.
    native->SetTexelSize(native->GetTexelSizeX(), -std::fabs(native->GetTexelSizeY()));
    twirl.swirlCenter = VE::Vector2(0.5f, 0.25f);
    twirl.OnRenderImage(source, Target());
    const VE::Color centre = twirl.get_material()->GetColor(IE::Str("_CenterRadius"));
    EXPECT_NEAR(centre.g, 0.75f, 1e-6f) << "the centre's y mirrored";
    Velto::Material* material = ScriptingObjectToNativeOrNull<Velto::Material>(twirl.get_material().Get());
    EXPECT_NEAR(material->GetFloat(FastPropertyName("_Angle")), -90.0f * 0.017453292f, 1e-5f) << "turning the other way";
    // The sign is restored, as the frame is not the effect's to leave changed.
    native->SetTexelSize(native->GetTexelSizeX(), std::fabs(native->GetTexelSizeY()));
}

TEST_F(SceneEffectTest, VignettingDarkensTheCornersAndSkipsItsPrepassWhenItHasNone)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    IE::VignetteAndChromaticAberration& vignette = AddEffect<IE::VignetteAndChromaticAberration>();
    vignette.darkenShader = PassCounter(1);
    vignette.blurShader = EffectShader("Hidden/Vignette/Blur");
    vignette.aberrationShader = PassCounter(3);
    struct Case
    {
        float strength, blur;
        int sum;
    };
    // The darkening pass adds 1, the final simple pass 2; without a prepass the source is read.
    for (const Case& c : {Case{0, 0, 2}, Case{0.375f, 0, 3}, Case{0, 0.5f, 3}})
    {
        vignette.vignetteStrength = c.strength;
        vignette.cornerBlur = c.blur;
        Ref<VE::RenderTexture> out = Target();
        vignette.OnRenderImage(Flat(0.0f), out);
        EXPECT_EQ(std::lround(Pixel(out, 20, 10).r * 32), c.sum) << c.strength << "/" << c.blur;
    }
    vignette.lumaDependency = 0.0f;
    vignette.OnRenderImage(Flat(0.0f), Target());
    Velto::Material* material = ScriptingObjectToNativeOrNull<Velto::Material>(vignette.aberrationMaterial.Get());
    // A dependency of 0 is replaced by the smallest float before the division. Both sides form the
    // same quotient, so an exact comparison holds.
    EXPECT_EQ(material->GetFloat(FastPropertyName("_LumaFactor")), 1.0f / VE::Mathf::Epsilon);

    vignette.darkenShader = EffectShader("Hidden/Vignette/Darken");
    vignette.aberrationShader = EffectShader("Hidden/Vignette/Aberration");
    vignette.lumaDependency = 0.25f;
    Ref<VE::RenderTexture> grey = Flat(0.8f);
    // Mode 0 is run without corner blur and mode 1 with it, so the darkening is checked both with
    // and without the blurred corners.
    for (int mode : {0, 1})
    {
        vignette.aberrationMode = mode;
        vignette.vignetteStrength = 0.5f;
        vignette.cornerBlur = mode == 1 ? 0.5f : 0.0f;
        Ref<VE::RenderTexture> out = Target();
        vignette.OnRenderImage(grey, out);
        EXPECT_TRUE(SavePicture(out, "vignette-" + std::to_string(mode)));
        const float centre = Pixel(out, kWidth / 2, kHeight / 2).r;
        EXPECT_NEAR(centre, 0.8f, 3.0f / 255) << "mode " << mode;
        // All four corners are tested, so a vignette that is off centre or missing on one side
        // fails.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1}, std::pair{kWidth - 1, kHeight - 1}})
            EXPECT_LT(Pixel(out, x, y).r, centre - 0.2f) << "corner " << x << "," << y << " mode " << mode;
    }
}
} // namespace
} // namespace ImageEffectsTesting

namespace ImageEffectsTesting
{
namespace
{
// The effects on the camera's own depth and depth-and-normals passes: a far wall on the left half
// of the view and a near one on the right, drawn by the camera, then the effect on its frame.
class CameraDepthSceneTest : public SceneEffectTest
{
protected:
    // Builds an upright rectangle from x0 to x1 at distance z, tall enough to stand for a wall,
    // and hangs it into the scene with its own mesh and material.
    void AddWall(const char* name, float x0, float x1, float z)
    {
        ::GameObject& go = CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Track(go);
        Ref<VE::Mesh> mesh = ManagedNew<VE::Mesh>();
        auto vertices = System::Array<VE::Vector3>::New(4);
        vertices->Elements()[0] = VE::Vector3(x0, -20, z);
        vertices->Elements()[1] = VE::Vector3(x1, -20, z);
        vertices->Elements()[2] = VE::Vector3(x1, 20, z);
        vertices->Elements()[3] = VE::Vector3(x0, 20, z);
        // Both windings, so the wall shows whichever faces the sub-shaders cull.
        auto indices = System::Array<int32_t>::New(12);
        // The first six indices are the two triangles of the rectangle, the last six the same two
        // with their corners in reverse order.
        const int32_t order[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        std::copy(order, order + 12, indices->Elements());
        // The vertices go in before the triangles, because the indices refer to them.
        mesh->set_vertices(vertices);
        mesh->set_triangles(indices);
        mesh->RecalculateNormals();
        // Collected for TearDown, which has to destroy the meshes itself.
        m_Meshes.push_back(mesh);
        Ref<VE::MeshFilter> filter(static_cast<VE::MeshFilter*>(GetScriptingObject(go.QueryComponent<::MeshFilter>())));
        filter->set_sharedMesh(mesh);
        Ref<VE::Renderer> renderer(
            static_cast<VE::Renderer*>(GetScriptingObject(go.FindComponentDerivedFrom(::Renderer::kClassID))));
        auto materials = System::Array<Ref<VE::Material>>::New(1);
        materials->Elements()[0] = ManagedNew<VE::Material>(m_Opaque);
        m_Materials.push_back(materials->Elements()[0]);
        renderer->set_sharedMaterials(materials);
    }
    void BuildScene()
    {
        // The camera's depth temporaries take the current camera's size, through the player's hooks.
        m_Screen = std::make_unique<TestScreen>();
        // Installed once the test screen is in place, since the depth textures take their size
        // through these hooks.
        InstallCameraPlayerLoopServices();
        m_Opaque = BuiltinShader("Normal-Diffuse.shader");
        m_DepthNormals = ::Shader::CreateFromText(FindBuiltinShaderText("Camera-DepthNormalTexture.shader"));
        // Registered under the name by which the camera's depth-and-normals pass looks its shader
        // up.
        m_Mapper->AddShader(m_DepthNormals, "Hidden/Camera-DepthNormalTexture");
        // A short range from 1 to 20 keeps the walls at 12 and 4 well apart in depth.
        m_NativeCamera->SetNear(1);
        m_NativeCamera->SetFar(20);
        m_NativeCamera->SetClearFlags(::Camera::kSolidColor);
        m_NativeCamera->SetBackgroundColor(ColorRGBA(0.7f, 0.7f, 0.7f, 1));
        // The walls meet at x = 0, the middle of the view, so the step falls at about column 32.
        AddWall("Far", -40, 0, 12);
        AddWall("Near", 0, 40, 4);
    }
    Ref<VE::Shader> BuiltinShader(const char* file)
    {
        ::Shader*& shader = m_Shaders[file];
        // The reference is to the map's own entry, so the shader is built on first use and later
        // calls for the same file find it there.
        if (!shader)
            shader = ::Shader::CreateFromText(FindBuiltinShaderText(file));
        return Ref<VE::Shader>(static_cast<VE::Shader*>(GetScriptingObject(shader)));
    }
    // One frame of the camera: its depth passes, its scene and its effects, read from the screen.
    std::vector<Rgba> RenderRow(int y)
    {
        // The frame's renderer updates put the walls into the renderer scene.
        ::Renderer::ProcessPendingUpdates();
        // Culling comes first, as the render draws what the results list.
        CameraCullingResults results;
        m_NativeCamera->Cull(results);
        m_NativeCamera->Render(results, nullptr, ::Camera::kRenderFlagSetRenderTarget);
        // No active texture means the screen, where the effects' final picture went; the pixels
        // below are read from there.
        RenderTexture::SetActive(nullptr);
        std::vector<Rgba> row;
        for (int x = 0; x < kWidth; ++x)
            row.push_back(Unpack(m_GLES.ReadPixel(x, y)));
        return row;
    }
    void TearDown() override
    {
        // The meshes hold device buffers: gone before the device is.
        for (Ref<VE::Mesh>& mesh : m_Meshes)
            IE::DestroyIfAlive(mesh);
        for (Ref<VE::Material>& material : m_Materials)
            IE::DestroyIfAlive(material);
        m_Meshes.clear();
        m_Materials.clear();
        // The camera hooks are removed before the screen they were installed over is put back.
        SetRenderTextureCameraHooks(nullptr);
        m_Screen.reset();
        SceneEffectTest::TearDown();
        // This shader was handed to the mapper, so it is deleted after the base fixture has
        // finished with its own state.
        if (m_DepthNormals)
            DeleteObject(m_DepthNormals);
    }
    std::unique_ptr<TestScreen> m_Screen;
    Ref<VE::Shader> m_Opaque;
    ::Shader* m_DepthNormals = nullptr;
    std::vector<Ref<VE::Mesh>> m_Meshes;
    std::vector<Ref<VE::Material>> m_Materials;
};

TEST_F(CameraDepthSceneTest, EdgeDetectionFindsTheStepInTheCamerasDepthAndDepthNormals)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    if (!ImageFiltersAvailable() || !GetGfxCaps().supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "no render or depth textures";
    BuildScene();
    IE::EdgeDetection& edges = AddEffect<IE::EdgeDetection>();
    edges.edgeShader = EffectShader("Hidden/EdgeDetect");
    // Faded fully to grey, so the black walls read 0.7 wherever no edge is marked.
    edges.backgroundFade = 1.0f;
    edges.backgroundColor = VE::Color(0.7f, 0.7f, 0.7f, 1);
    for (int mode : {0, 2})
    {
        // Enabled in the mode: it asks the camera for that mode's texture.
        edges.detectMode = mode;
        // Called after the mode is chosen, as enabling is what makes the effect ask the camera for
        // a texture. The render that follows then draws that depth pass.
        edges.OnEnable();
        const std::vector<Rgba> row = RenderRow(16);
        // Modes 0 and 1 need bit 2, depth and normals; modes 2 and 3 need bit 1, plain depth.
        const int mask = int(m_NativeCamera->GetDepthTextureMode());
        EXPECT_NE(mask & (mode < 2 ? 2 : 1), 0) << "the pass the mode reads, mode " << mode;
        float darkest = 1.0f;
        // The darkest of six columns around the middle is taken, since the mark may fall a pixel
        // or two to either side of the step.
        for (int x = 29; x <= 34; ++x)
            darkest = std::min(darkest, row[size_t(x)].r);
        EXPECT_LT(darkest, 0.1f) << "the step between the walls, mode " << mode;
        for (int x : {8, 20, 44, 56})
            EXPECT_NEAR(row[size_t(x)].r, 0.7f, 3.0f / 255) << "flat wall at " << x << ", mode " << mode;
    }
}

TEST_F(CameraDepthSceneTest, GlobalFogIsThickerOnTheFarWallOfTheCamerasDepth)
{
    VELTO_REQUIRE_GL(m_GLES, "no headless EGL context");
    if (!ImageFiltersAvailable() || !GetGfxCaps().supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "no render or depth textures";
    BuildScene();
    RenderSettings& settings = SceneSettings();
    settings.m_FogMode = 1;
    // Linear fog from 0 to 20: the wall at 12 gets roughly 12/20 = 0.6 of white and the one at 4
    // about 0.2, far more apart than the 0.1 asked for.
    settings.m_LinearFogStart = 0;
    settings.m_LinearFogEnd = 20;
    // White fog over black walls; the walls' own shader stays unfogged (scene fog off).
    settings.m_FogColor = ColorRGBA(1, 1, 1, 1);
    settings.ApplyFog();
    IE::GlobalFog& fog = AddEffect<IE::GlobalFog>();
    fog.fogShader = EffectShader("Hidden/GlobalFog");
    // With height fog off, the brightness of a wall depends on its distance alone.
    fog.applyHeightFog = false;
    fog.OnEnable();
    fog.Start();
    const std::vector<Rgba> row = RenderRow(16);
    EXPECT_NE(int(m_NativeCamera->GetDepthTextureMode()) & 1, 0);
    // One column from each half, both well away from the step in the middle.
    const Rgba far = row[10], near = row[54];
    EXPECT_GT(std::fabs(far.r - near.r), 0.1f) << "the far wall lies deeper in the fog: " << far.r << " " << near.r;
}
} // namespace
} // namespace ImageEffectsTesting
