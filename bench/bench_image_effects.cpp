// Camera image effects at 1280 x 720 on the headless device, each beside its peer doing the same
// work with plain GL: one program per pass compiled from the same shader texts, the same
// full-screen quad, the same target sizes and formats, the same passes in the same order, drawn
// with raw GL calls through the device's context. Graphics.Blit of one texture beside a plain GL
// blit; one frame of BlurOptimized and of Bloom (high quality, 2 blur passes, stretched flares)
// beside their passes, and of adaptive Tonemapping (256 luminance texture); one frame of
// CameraMotionBlur (tile reconstruction), of ScreenSpaceAmbientOcclusion and of DepthOfFieldDeprecated
// with bokeh beside their passes and sprites, and the bokeh grid's meshes (320 x 180 quads) beside a bare loop writing the same vertices and indices.
// Headless (Mesa llvmpipe): only the ratios are worth reading.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"
#include "BenchScripting.h"

#include <GLES3/gl32.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"
#include "ImageEffects/AmbientOcclusionEffects.h"
#include "ImageEffects/ContrastEffects.h"
#include "ImageEffects/ImageEffectHelpers.h"
#include "ImageEffects/MotionBlurEffects.h"
#include "ImageEffects/ImageEffectShaders.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ImageEffects/LegacyDepthOfField.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "ScriptApi/GameObject/GameObject.h"

// Their addresses go to KeepRegistrationsLinked in SetUp. Naming them there gives the linker a
// reference to each registration function, so none is dropped as unreferenced.
void RegisterClass_Camera();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterClass_RenderTexture();
void RegisterClass_Texture2D();
void RegisterBindings_Animation();

namespace
{
namespace VE = VeltoEngine;
namespace IE = VeltoStandardAssets::ImageEffects;
// Both sizes divide evenly by 2, 4 and 8, so the peer's integer divisions lose nothing: 640 x 360,
// 320 x 180 and 160 x 90. Another size has to keep this, or match the engine's rounding.
constexpr int kWidth = 1280, kHeight = 720;

// The GLES 3 program of each pass of a shader text, as the device would be handed it.
std::vector<std::string> PassPrograms(const std::string& text)
{
    // The programs are collected in the order they stand in the text, and callers index them as
    // pass numbers: passes[2] is the third program kept.
    std::vector<std::string> programs;
    const std::string marker = "SubProgram \"gles3 \" { \"";
    // The search resumes one character past the last match, so it ends when no further marker is
    // found. A text without the marker gives an empty list.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
    {
        const size_t begin = at + marker.size(), end = text.find("\" }", begin);
        const std::string body = text.substr(begin, end - begin);
        // A body holding nothing but the header is skipped and takes up no pass index. From the
        // others the header line is cut, so the text starts with what follows the first newline.
        // With no newline, find gives npos, npos + 1 wraps to 0, and the whole body is kept.
        if (body != "!!GLES3")
            programs.push_back(body.substr(body.find('\n') + 1));
    }
    return programs;
}

// Both stages are compiled from one text, and the define picks which half of it is active. A
// compile error aborts the process, so a returned name is a compiled shader.
GLuint CompileStage(GLenum kind, const std::string& program, const char* define)
{
    // The version line stays first; the stage's define follows it.
    const size_t line = program.find('\n') + 1;
    // GLSL accepts a version directive only ahead of other code, so the define is spliced in after
    // the first newline: "#version 300 es", then "#define VERTEX 1", then the rest.
    const std::string source = program.substr(0, line) + "#define " + define + " 1\n" + program.substr(line);
    const GLuint shader = glCreateShader(kind);
    // The pointer borrows from source, which dies at the end of this function. That is enough,
    // because glShaderSource copies the string.
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        abort();
    return shader;
}

// A pass of the peer: its program with the locations the blits set.
struct PeerPass
{
    GLuint program = 0;
    // Minus one is GL's answer for a name the program doesn't use. Writing a uniform at -1 is
    // silently ignored, but an attribute index has no such rule, which is why uv is tested before
    // use.
    GLint mvp = -1, mainTex = -1, texelSize = -1;
    GLint vertex = -1, uv = -1;
    // Filled on first use by Uniform. Absent names are stored too, as -1, so a missing uniform
    // costs one driver query and not one per frame.
    std::map<std::string, GLint> uniforms;

    GLint Uniform(const char* name)
    {
        auto found = uniforms.find(name);
        if (found != uniforms.end())
            return found->second;
        return uniforms[name] = glGetUniformLocation(program, name);
    }
};

// Locations exist only once the program is linked, so every query comes after glLinkProgram. The
// extra uniforms are left to PeerPass::Uniform, which asks for them when a blit first sets them.
PeerPass MakePeerPass(const std::string& programText)
{
    PeerPass p;
    p.program = glCreateProgram();
    glAttachShader(p.program, CompileStage(GL_VERTEX_SHADER, programText, "VERTEX"));
    glAttachShader(p.program, CompileStage(GL_FRAGMENT_SHADER, programText, "FRAGMENT"));
    glLinkProgram(p.program);
    p.mvp = glGetUniformLocation(p.program, "glstate_matrix_mvp");
    p.mainTex = glGetUniformLocation(p.program, "_MainTex");
    p.texelSize = glGetUniformLocation(p.program, "_MainTex_TexelSize");
    p.vertex = glGetAttribLocation(p.program, "_glesVertex");
    p.uv = glGetAttribLocation(p.program, "_glesMultiTexCoord0");
    return p;
}

// A target of the peer: an RGBA8 texture with a framebuffer, bilinear and clamped as the pool's.
struct PeerTarget
{
    // These are plain GL names with no destructor. Copying a PeerTarget copies the names, so a
    // copy held by value in a benchmark draws into the same texture as the one in Setup.
    GLuint texture = 0, framebuffer = 0;
    int width = 0, height = 0;
};
// Only GL_RG16F and GL_RGBA16F are honoured; every other format value falls through to RGBA8. The
// new texture and framebuffer are left bound on return, so callers can't count on their earlier
// bindings.
PeerTarget MakePeerTarget(int width, int height, GLenum internalFormat = GL_RGBA8)
{
    PeerTarget t;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    if (internalFormat == GL_RG16F)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, width, height, 0, GL_RG, GL_HALF_FLOAT, nullptr);
    else if (internalFormat == GL_RGBA16F)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter expects mipmaps. With the single level allocated here the
    // texture would be incomplete and not sample properly, so the filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return t;
}

// The full-screen quad over the unit square with its texture coordinates, as the engine's blit.
const float kQuad[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
// Column-major, mapping the unit square to clip space: x becomes 2x - 1 and y becomes 2y - 1, so
// (0, 0) lands on (-1, -1) and (1, 1) on (1, 1). The quad supplies no z, so z is 0 and comes out
// as -0.98, just inside the near side of the clip range.
const float kOrtho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.0198f, 0, -1, -1, -0.98f, 1};

// One blit of the peer: source texture to target through the pass; extra uniforms set before.
template<typename Extra>
void PeerBlit(PeerPass& pass, const PeerTarget& source, const PeerTarget& target, Extra extra)
{
    // A blit sets framebuffer, viewport, program, texture unit 0 and vertex arrays itself, so
    // blits can follow one another in any order. It leaves blending and the colour mask alone:
    // callers that change those must put them back, or the following passes inherit them.
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(pass.program);
    glUniformMatrix4fv(pass.mvp, 1, GL_FALSE, kOrtho);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.texture);
    glUniform1i(pass.mainTex, 0);
    // For a 1280 x 720 source this is (1/1280, 1/720, 1280, 720). The sizes are divisors, so a
    // placeholder source needs a width and height of at least 1.
    if (pass.texelSize >= 0)
        glUniform4f(pass.texelSize, 1.0f / source.width, 1.0f / source.height, float(source.width), float(source.height));
    // Called once the program is current, because glUniform writes to the current program. It also
    // runs after the main texture is bound, so extra textures belong on units 1 and up.
    extra(pass);
    // kQuad lies in client memory. With a buffer still bound to GL_ARRAY_BUFFER, the pointer below
    // would be taken as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLuint(pass.vertex), 2, GL_FLOAT, GL_FALSE, 16, kQuad);
    glEnableVertexAttribArray(GLuint(pass.vertex));
    if (pass.uv >= 0)
    {
        // Each vertex is x, y, u, v, four floats or 16 bytes, so the texture coordinates start two
        // floats in and share the stride.
        glVertexAttribPointer(GLuint(pass.uv), 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2);
        glEnableVertexAttribArray(GLuint(pass.uv));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
void PeerBlit(PeerPass& pass, const PeerTarget& source, const PeerTarget& target)
{
    PeerBlit(pass, source, target, [](PeerPass&) {});
}

struct Setup
{
    // Declared first, so it is constructed before the other members. It converts to false when no
    // context could be made, and nothing else here may be used in that case.
    GLESTestDevice gles{kWidth, kHeight};
    Ref<VE::GameObject> camera;
    Ref<VE::RenderTexture> source, destination;
    // Native shaders by name, created on first request and shared by the benchmarks that ask for
    // the same name.
    std::map<std::string, ::Shader*> shaders;
    // The peer's programs by shader name, its copy, and its targets by size.
    std::map<std::string, std::vector<PeerPass>> peerPasses;
    PeerPass peerCopy;
    PeerTarget peerSource, peerDestination;
    // Shared by all benchmarks: a request for the same size, format and index gets the same
    // texture, still holding what the last user drew. Within one frame, two targets that must
    // differ need different indices.
    std::map<std::tuple<int, int, GLenum>, std::deque<PeerTarget>> peerTargets;

    Ref<VE::Shader> EffectShader(const char* name)
    {
        ::Shader*& shader = shaders[name];
        if (!shader)
            shader = ::Shader::CreateFromText(FindImageEffectShader(name)->text.c_str());
        // The name must be one that FindImageEffectShader knows, since its result is dereferenced
        // directly. The reference into the map is what stores the new shader, so a second call
        // with the same name skips creation.
        return static_cast<VE::Shader*>(GetScriptingObject(shader));
    }
    std::vector<PeerPass>& Peer(const char* name)
    {
        // Programs are compiled on the first request and kept. The returned reference survives
        // later requests for other shaders because std::map nodes don't move; the Bloom benchmark
        // holds three of them at once.
        std::vector<PeerPass>& passes = peerPasses[name];
        if (passes.empty())
            for (const std::string& program : PassPrograms(FindImageEffectShader(name)->text))
                passes.push_back(MakePeerPass(program));
        return passes;
    }
    // The n-th target of a size and format, made once: the peer's stand-in for the pool. A deque,
    // so that making the next one leaves the earlier ones where callers hold them.
    const PeerTarget& Target(int width, int height, int n, GLenum format = GL_RGBA8)
    {
        std::deque<PeerTarget>& targets = peerTargets[{width, height, format}];
        // Fills up to index n, so asking for n = 3 first makes targets 0 to 3 and a later request
        // for 1 finds it ready. Making one changes the bound texture and framebuffer, which
        // PeerBlit binds again for itself.
        while (int(targets.size()) <= n)
            targets.push_back(MakePeerTarget(width, height, format));
        return targets[size_t(n)];
    }
    template<typename T>
    T& Add()
    {
        // Every call adds another component to the one shared camera object. The benchmarks then
        // call Start, OnRenderImage and the like by hand, so an effect runs only when its own
        // benchmark calls it.
        return *camera->AddComponent<T>().Get();
    }
};

Setup& SetUp()
{
    // Built once, on first use, and kept for the life of the process. The pointer is set before
    // the context is tested, so a failed attempt is remembered and not repeated by the next
    // benchmark.
    static Setup* s_Setup = nullptr;
    if (s_Setup)
        return *s_Setup;
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Material, &RegisterClass_Shader,
                             &RegisterClass_RenderTexture, &RegisterClass_Texture2D, &RegisterBindings_Animation});
    RegisterImageEffectsLibrary();
    static char folder[] = "/tmp/velto-bench-image-effects-XXXXXX";
    StartBenchScripting(folder, {kManagedEngineImageName, kImageEffectsImageName});
    s_Setup = new Setup();
    Setup& s = *s_Setup;
    // Without a context the camera, textures and peer programs stay empty. Each benchmark
    // therefore has to test s.gles before it touches anything else in the setup.
    if (!s.gles)
        return s;
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    CameraRegistry::Create();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
    ScriptMapper* mapper = ::Object::Produce<ScriptMapper>();
    // The mapper is put in its manager slot and given the copy shader under the name
    // Hidden/BlitCopy before the first clear or blit runs.
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    mapper->AddShader(::Shader::CreateFromText(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    s.gles->BeginFrame();
    ::GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    s.camera = static_cast<VE::GameObject*>(GetScriptingObject(&go));
    // The returned handle is dropped and so never freed, which keeps the object reachable by the
    // collector for the rest of the process. The two render textures below get the same treatment.
    ManagedGCHandleNew(s.camera.Get(), false);
    s.source = ManagedNew<VE::RenderTexture>(kWidth, kHeight, 0);
    s.destination = ManagedNew<VE::RenderTexture>(kWidth, kHeight, 0);
    ManagedGCHandleNew(s.source.Get(), false);
    ManagedGCHandleNew(s.destination.Get(), false);
    IE::ClearToBlack(s.source);
    // This call names no target: it fills the one left active by the ClearToBlack line above, the
    // source. The peer's source is cleared to the same colour below, so both sides read the same
    // picture.
    VE::GL::Clear(false, true, VE::Color(0.8f, 0.6f, 0.3f, 1));
    const std::vector<std::string> copy = PassPrograms(FindBuiltinShaderText("Internal-BlitCopy.shader"));
    // at(0) throws if the copy shader yields no program, instead of handing out a reference to
    // nothing.
    s.peerCopy = MakePeerPass(copy.at(0));
    s.peerSource = MakePeerTarget(kWidth, kHeight);
    s.peerDestination = MakePeerTarget(kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, s.peerSource.framebuffer);
    glClearColor(0.8f, 0.6f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The raw GL calls above changed bindings and the clear colour without going through the
    // device. Each stretch of peer code ends with this call, so that the device doesn't skip a
    // state change it believes already made.
    s.gles->InvalidateState();
    return s;
}

// Both sides end with a finish, so the time is the frame's and not its submission's.
void Finish()
{
    glFinish();
}

void BM_GraphicsBlitBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    RunPaired(
        state, "engine/peer",
        [&] {
            VE::Graphics::Blit(IE::Tex(s.source), s.destination);
            Finish();
        },
        [&] {
            // The plain copy is also a building block of the longer benchmarks, so its ratio helps
            // in reading theirs.
            PeerBlit(s.peerCopy, s.peerSource, s.peerDestination);
            Finish();
            s.gles->InvalidateState();
        });
}
// With manual time the library reports the durations handed to the state and not its own clock, so
// the figures come from what RunPaired records. This holds for each benchmark here.
BENCHMARK(BM_GraphicsBlitBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BlurOptimizedBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    // The settings not assigned here keep the component's defaults. The peer reads blurWidth and
    // blurPasses from the component itself, so changing those defaults changes both sides
    // together.
    IE::BlurOptimized& blur = s.Add<IE::BlurOptimized>();
    blur.blurShader = s.EffectShader("Hidden/FastBlur");
    std::vector<PeerPass>& passes = s.Peer("Hidden/FastBlur");
    RunPaired(
        state, "engine/peer",
        [&] {
            blur.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            // The same passes: downsample, then per iteration vertical and horizontal, then a copy.
            const int w = kWidth >> 1, h = kHeight >> 1;
            // The blur width is scaled by the half-size target: 1 / 2 for a shift of one. It has
            // to change together with the shift in w and h.
            const float widthMod = 0.5f;
            auto parameter = [&](float x) {
                // Captures x by value, because the lambda is called inside PeerBlit after
                // parameter has returned.
                return [x](PeerPass& p) { glUniform4f(p.Uniform("_Parameter"), x, -x, 0, 0); };
            };
            const PeerTarget* r = &s.Target(w, h, 0);
            PeerBlit(passes[0], s.peerSource, *r, parameter(blur.blurWidth * widthMod));
            for (int i = 0; i < blur.blurPasses; ++i)
            {
                // Each iteration widens the blur by one. A blurWidth of 3 gives 1.5 for the
                // downsample, then 1.5, 2.5 and so on for the iterations.
                const float x = blur.blurWidth * widthMod + float(i);
                // Picks whichever of the two half-size targets r is not. The second blit below
                // writes back into r, so the result of every iteration sits in r, and with
                // blurPasses at 0 the downsampled picture is copied out as it is.
                const PeerTarget* r2 = &s.Target(w, h, r == &s.Target(w, h, 0) ? 1 : 0);
                PeerBlit(passes[1], *r, *r2, parameter(x));
                PeerBlit(passes[2], *r2, *r, parameter(x));
            }
            PeerBlit(s.peerCopy, *r, s.peerDestination);
            Finish();
            s.gles->InvalidateState();
        });
    blur.OnDisable();
}
BENCHMARK(BM_BlurOptimizedBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BloomBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    IE::Bloom& bloom = s.Add<IE::Bloom>();
    bloom.blendShader = s.EffectShader("Hidden/BlendForBloom");
    bloom.ghostShader = s.EffectShader("Hidden/LensFlareCreate");
    bloom.blurFlareShader = s.EffectShader("Hidden/BlurAndFlares");
    bloom.brightPassShader = s.EffectShader("Hidden/BrightPassFilter2");
    // These settings decide which passes the engine runs, and the peer's list below is written out
    // for exactly this choice. Its main loop has a fixed count of 2, which must match blurPasses.
    bloom.quality = IE::Bloom::Fine;
    bloom.blurPasses = 2;
    bloom.flareStyle = IE::Bloom::StretchedFlares;
    bloom.flareIntensity = 0.5f;
    std::vector<PeerPass>& sb = s.Peer("Hidden/BlendForBloom");
    std::vector<PeerPass>& bf = s.Peer("Hidden/BlurAndFlares");
    std::vector<PeerPass>& bp = s.Peer("Hidden/BrightPassFilter2");
    const int qw = kWidth / 4, qh = kHeight / 4, hw = kWidth / 2, hh = kHeight / 2;
    // Horizontal offsets are divided by the aspect so that a blur spans as many pixels across as
    // down. At 320 x 180, an offset of 1/512 is 180/512 = 0.35 pixels vertically, and (1/512) /
    // 1.7778 is the same 0.35 of 320 horizontally.
    const float base = 1.0f / 512.0f, aspect = float(kWidth) / kHeight;
    auto vec = [](const char* name, float x, float y, float z, float w) {
        return [=](PeerPass& p) { glUniform4f(p.Uniform(name), x, y, z, w); };
    };
    // glClear ignores the viewport, so the whole target is cleared whatever the last blit set.
    auto clear = [](const PeerTarget& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    RunPaired(
        state, "engine/peer",
        [&] {
            bloom.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            // The engine's passes in its order, over targets of the same sizes.
            const PeerTarget& half = s.Target(hw, hh, 0);
            const PeerTarget& q = s.Target(qw, qh, 0);
            // a and b are pointers because the blur swaps their roles; q and flares keep theirs.
            const PeerTarget* a = &s.Target(qw, qh, 1);
            const PeerTarget* b = &s.Target(qw, qh, 2);
            const PeerTarget& flares = s.Target(qw, qh, 3);
            PeerBlit(sb[2], s.peerSource, half);
            PeerBlit(sb[2], half, *a);
            PeerBlit(sb[6], *a, q);
            // The threshold is written out as 0.5 and doesn't follow the component's fields,
            // unlike the spread and flare values below.
            PeerBlit(bp[1], q, *b, vec("_Threshhold", 0.5f, 0.5f, 0.5f, 0.5f));
            for (int i = 0; i < 2; ++i)
            {
                // The first pass uses spreadWidth as it is, the second 1.25 times that.
                const float spread = (1.0f + 0.25f * i) * bloom.spreadWidth;
                PeerBlit(bf[4], *b, *a, vec("_Offsets", 0, spread * base, 0, 0));
                // After each blit the swap makes b the newest picture again. Two swaps per
                // iteration leave both pointers where they began.
                std::swap(a, b);
                PeerBlit(bf[4], *b, *a, vec("_Offsets", spread / aspect * base, 0, 0, 0));
                std::swap(a, b);
                // The first blurred picture replaces q; the later one is blended over it, so q
                // gathers the bloom of both passes.
                if (i == 0)
                {
                    clear(q);
                    PeerBlit(s.peerCopy, *b, q);
                }
                else
                {
                    glEnable(GL_BLEND);
                    // Screen blending: source plus destination times (1 - source). Two values of
                    // 0.5 give 0.5 + 0.25 = 0.75, so the sum approaches 1 without passing it.
                    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
                    PeerBlit(sb[10], *b, q);
                    glDisable(GL_BLEND);
                }
            }
            clear(*b);
            // Moves the gathered bloom out of q into b. This has to come before the flare passes,
            // which use q as scratch and would overwrite it.
            PeerBlit(sb[6], q, *b);
            const float x = std::cos(bloom.flareAngle), y = std::sin(bloom.flareAngle);
            const float w = bloom.flareStretchWidth / aspect * base;
            clear(flares);
            PeerBlit(bf[2], flares, q, [&](PeerPass& p) {
                glUniform4f(p.Uniform("_Threshhold"), bloom.flareThreshold, 1, 0, 0);
                // The last factor, 0.5, equals the flareIntensity set above, so the two must be
                // changed together. Red and green come to 0.4 x 0.75 x 0.5 = 0.15, blue to 0.3.
                glUniform4f(p.Uniform("_TintColor"), 0.4f * 0.75f * 0.5f, 0.4f * 0.75f * 0.5f, 0.8f * 0.75f * 0.5f, 0.75f);
                glUniform1f(p.Uniform("_Saturation"), bloom.flareSaturation);
            });
            PeerBlit(bf[3], q, flares);
            // Three stretches, each reading the last one's output: flares to q, q to flares,
            // flares to q. The odd count leaves the result in q, where the passes below expect it.
            // The comparison with 2.0f is exact, since k comes from these literals.
            for (float k : {1.0f, 2.0f, 4.0f})
            {
                const PeerTarget& from = k == 2.0f ? q : flares;
                const PeerTarget& to = k == 2.0f ? flares : q;
                PeerBlit(bf[1], from, to, [&](PeerPass& p) {
                    glUniform4f(p.Uniform("_Offsets"), x * w, y * w, 0, 0);
                    glUniform1f(p.Uniform("_StretchWidth"), bloom.flareStretchWidth * k);
                });
            }
            // Each round goes from q to flares and back, so the flares end in q for any number of
            // rounds, including none.
            for (int i = 0; i < bloom.flarePasses; ++i)
            {
                const float w2 = bloom.flareStretchWidth * 2.0f / aspect * base;
                PeerBlit(bf[4], q, flares, vec("_Offsets", x * w2, y * w2, 0, 0));
                PeerBlit(bf[4], flares, q, vec("_Offsets", x * w2, y * w2, 0, 0));
            }
            glEnable(GL_BLEND);
            // Adds the flares to the bloom held in b. Blending is switched off straight after,
            // because the upsampling copy and the final pass must replace their targets.
            glBlendFunc(GL_ONE, GL_ONE);
            PeerBlit(sb[9], q, *b, [](PeerPass& p) { glUniform1f(p.Uniform("_Intensity"), 1.0f); });
            glDisable(GL_BLEND);
            // Index 1 keeps the upsampled bloom apart from the first downsample, which used the
            // half-size target 0.
            const PeerTarget& up = s.Target(hw, hh, 1);
            PeerBlit(s.peerCopy, *b, up);
            // The main texture is the upsampled bloom, and the untouched source comes in on unit
            // 1.
            PeerBlit(sb[1], up, s.peerDestination, [&](PeerPass& p) {
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, s.peerSource.texture);
                glUniform1i(p.Uniform("_ColorBuffer"), 1);
                glUniform1f(p.Uniform("_Intensity"), bloom.intensity);
                glActiveTexture(GL_TEXTURE0);
            });
            Finish();
            s.gles->InvalidateState();
        });
}
BENCHMARK(BM_BloomBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_AdaptiveTonemappingBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    IE::Tonemapping& tone = s.Add<IE::Tonemapping>();
    tone.toneShader = s.EffectShader("Hidden/Tonemapper");
    tone.operatorType = IE::Tonemapping::AdaptiveExposure;
    // The peer's first two sizes, 256 and 128, are written out to match this value.
    tone.lumTextureSize = 256;
    // The first frame makes the adaptation state; the measured ones blend into it.
    tone.OnRenderImage(s.source, s.destination);
    // Tested only after a frame has been run, and before stateFormat is read to choose the peer's
    // format.
    if (!tone.effectSupported)
    {
        state.SkipWithError("no half-float render textures");
        return;
    }
    const GLenum format = tone.stateFormat == IE::kFormatHalfRG ? GL_RG16F : GL_RGBA8;
    std::vector<PeerPass>& passes = s.Peer("Hidden/Tonemapper");
    const PeerTarget& adapt = s.Target(1, 1, 0, format);
    RunPaired(
        state, "engine/peer",
        [&] {
            tone.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            const PeerTarget& square = s.Target(256, 256, 0, format);
            PeerBlit(s.peerCopy, s.peerSource, square);
            const PeerTarget* previous = &s.Target(128, 128, 0, format);
            PeerBlit(passes[1], square, *previous);
            // Seven copies, at 64, 32, 16, 8, 4, 2 and 1. Integer halving of 1 gives 0, which ends
            // the loop.
            for (int side = 64; side >= 1; side /= 2)
            {
                const PeerTarget& next = s.Target(side, side, 0, format);
                PeerBlit(s.peerCopy, *previous, next);
                // Points into the deque held by Setup, so the pointer stays good when the next
                // round makes another target.
                previous = &next;
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            PeerBlit(passes[2], *previous, adapt, [&](PeerPass& p) { glUniform1f(p.Uniform("_AdaptionSpeed"), tone.adaptRate); });
            glDisable(GL_BLEND);
            PeerBlit(passes[0], s.peerSource, s.peerDestination, [&](PeerPass& p) {
                // The white point goes in squared: a whitePoint of 2 is passed as 4.
                glUniform4f(p.Uniform("_HdrParams"), tone.keyValue, tone.keyValue, tone.keyValue, tone.whitePoint * tone.whitePoint);
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, adapt.texture);
                glUniform1i(p.Uniform("_SmallTex"), 1);
                glActiveTexture(GL_TEXTURE0);
            });
            Finish();
            s.gles->InvalidateState();
        });
    tone.OnDisable();
}
BENCHMARK(BM_AdaptiveTonemappingBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);
// Binds a peer texture to a unit for a sampler uniform.
void BindPeer(PeerPass& p, const char* name, GLuint texture, int unit)
{
    // The pass's program must be current, as it is inside a PeerBlit callback, because glUniform1i
    // writes to the current program. Use units from 1 up, since unit 0 carries the main texture,
    // and unit 0 is made active again on return.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(p.Uniform(name), unit);
    glActiveTexture(GL_TEXTURE0);
}

// The source stands in for the camera's depth texture and its depth-and-normals texture.
void SetCameraTextures(Setup& s)
{
    // These are global shader properties, and nothing here takes them back, so they stay set for
    // benchmarks that run later.
    Prismor::PropertySheet* globals = GetGlobalShaderState().globalProperties;
    ::RenderTexture* native = ScriptingObjectToNativeOrNull<::RenderTexture>(s.source.Get());
    globals->SetTexture(FastPropertyName("_CameraDepthTexture"), native);
    globals->SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), native);
    // The same four numbers are written out for the peer in the motion blur and depth of field
    // benchmarks. Change them in all three places, or the two sides will work from different
    // depths.
    const float zParams[4] = {9, 1, 0.9f, 0.1f};
    globals->SetVector(FastPropertyName("_ZBufferParams"), zParams);
}

void BM_CameraMotionBlurBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    SetCameraTextures(s);
    IE::CameraMotionBlur& blur = s.Add<IE::CameraMotionBlur>();
    blur.motionShader = s.EffectShader("Hidden/CameraMotionBlur");
    blur.blurFilter = IE::CameraMotionBlur::TileReconstruction;
    blur.Start();
    // One frame is run before measuring, so that work done only on the first frame stays out of
    // the times.
    blur.OnRenderImage(s.source, s.destination);
    // The peer takes two half-float channels where the device can render to them, and RGBA8
    // otherwise.
    const GLenum format = VE::SystemInfo::SupportsRenderTextureFormat(int32_t(IE::kFormatHalfRG)) ? GL_RG16F : GL_RGBA8;
    std::vector<PeerPass>& passes = s.Peer("Hidden/CameraMotionBlur");
    // 1280 x 720 velocities in tiles of 8: 160 x 90.
    const PeerTarget v = s.Target(kWidth, kHeight, 0, format);
    const PeerTarget tm = s.Target(160, 90, 0, format);
    const PeerTarget nm = s.Target(160, 90, 1, format);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // One set of uniforms serves all four passes. A name that a pass doesn't use resolves to -1,
    // and GL ignores the write.
    auto common = [&](PeerPass& p) {
        glUniformMatrix4fv(p.Uniform("_ToPrevious"), 1, GL_FALSE, identity);
        glUniform1f(p.Uniform("_MaxVelocity"), 8.0f);
        glUniform1f(p.Uniform("_MaxRadius"), 8.0f);
        glUniform1f(p.Uniform("_MinVelocity"), blur.velocityFloor);
        glUniform1f(p.Uniform("_VelocityScale"), blur.velocityGain);
        glUniform1f(p.Uniform("_Jitter"), blur.jitterAmount);
        // The lower bound keeps the softness above zero: a setting of 0 reaches the shader as
        // 0.00025.
        glUniform1f(p.Uniform("_SoftDepth"), std::max(0.00025f, blur.depthSoftness));
        glUniform4f(p.Uniform("_ZBufferParams"), 9, 1, 0.9f, 0.1f);
    };
    RunPaired(
        state, "engine/peer",
        [&] {
            blur.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            PeerBlit(passes[0], s.peerSource, v, [&](PeerPass& p) {
                common(p);
                BindPeer(p, "_CameraDepthTexture", s.peerSource.texture, 1);
            });
            // Each pass depends on the one before: v is reduced to tm, tm gives nm, and the last
            // pass reads the source with nm on unit 1 and v on unit 2.
            PeerBlit(passes[2], v, tm, common);
            PeerBlit(passes[3], tm, nm, common);
            PeerBlit(passes[4], s.peerSource, s.peerDestination, [&](PeerPass& p) {
                common(p);
                BindPeer(p, "_NeighbourMaxTex", nm.texture, 1);
                BindPeer(p, "_VelocityTex", v.texture, 2);
            });
            Finish();
            s.gles->InvalidateState();
        });
    blur.OnDisable();
}
BENCHMARK(BM_CameraMotionBlurBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AmbientOcclusionBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    SetCameraTextures(s);
    IE::ScreenSpaceAmbientOcclusion& ssao = s.Add<IE::ScreenSpaceAmbientOcclusion>();
    ssao.occlusionShader = s.EffectShader("Hidden/AmbientOcclusion");
    ssao.Start();
    // Readiness is settled by Start, so it can only be tested after that call. The check comes
    // before the peer's programs are compiled.
    if (!ssao.isReady)
    {
        state.SkipWithError("the occlusion effect is not ready");
        return;
    }
    std::vector<PeerPass>& passes = s.Peer("Hidden/AmbientOcclusion");
    // The defaults: divider 2, two blur steps, medium samples (pass 1).
    const PeerTarget ao = s.Target(kWidth / 2, kHeight / 2, 0);
    const PeerTarget bx = s.Target(kWidth, kHeight, 0);
    const PeerTarget by = s.Target(kWidth, kHeight, 1);
    // For passes that take their input from other samplers than _MainTex. The texture name is 0,
    // and the size of 1 x 1 keeps the texel size division in PeerBlit finite.
    PeerTarget none;
    none.width = none.height = 1;
    auto params = [&](PeerPass& p) {
        // 577.35 is 1000 x tan 30 degrees, the half height at distance 1000 of a view 60 degrees
        // tall. Times the aspect of 1.7778 it gives a half width of about 1026.4.
        glUniform4f(p.Uniform("_FarCorner"), 577.35f * 1.7778f, 577.35f, 1000.0f, 0);
        glUniform4f(p.Uniform("_NoiseTiling"), kWidth / 2.0f, kHeight / 2.0f, 0, 0);
        glUniform4f(p.Uniform("_OcclusionParams"), ssao.radius, ssao.depthBias, 1.0f / ssao.attenuation, ssao.occlusionStrength);
        // Takes unit 1, so the passes that call params bind the occlusion texture on unit 2.
        BindPeer(p, "_CameraDepthNormalsTexture", s.peerSource.texture, 1);
    };
    RunPaired(
        state, "engine/peer",
        [&] {
            ssao.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            PeerBlit(passes[1], none, ao, params);
            PeerBlit(passes[3], none, bx, [&](PeerPass& p) {
                params(p);
                // Two texels of the full-size target per step: 2 / 1280 = 0.0015625 across, and 2
                // / 720 down in the next pass. The same program does both directions, and only
                // this vector differs.
                glUniform4f(p.Uniform("_BlurStep"), 2.0f / kWidth, 0, 0, 0);
                BindPeer(p, "_Occlusion", ao.texture, 2);
            });
            PeerBlit(passes[3], s.peerSource, by, [&](PeerPass& p) {
                params(p);
                glUniform4f(p.Uniform("_BlurStep"), 0, 2.0f / kHeight, 0, 0);
                BindPeer(p, "_Occlusion", bx.texture, 2);
            });
            PeerBlit(passes[4], s.peerSource, s.peerDestination, [&](PeerPass& p) { BindPeer(p, "_Occlusion", by.texture, 2); });
            Finish();
            s.gles->InvalidateState();
        });
    ssao.OnDisable();
}
BENCHMARK(BM_AmbientOcclusionBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// Work resolution 4 (low): medium at half size, low and the bokeh spawn at a quarter, 320 x 180 =
// 57,600 sprites drawn into the background. The peer draws the same sprites from buffers it
// filled once with the grid's vertex data, as the engine keeps its grid meshes between frames.
void BM_DepthOfFieldDeprecatedBokehBesideGL(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    SetCameraTextures(s);
    IE::DepthOfFieldDeprecated& dof = s.Add<IE::DepthOfFieldDeprecated>();
    dof.defocusShader = s.EffectShader("Hidden/LegacyDof/Main");
    dof.defocusBlurShader = s.EffectShader("Hidden/LegacyDof/Blur");
    dof.bokehShader = s.EffectShader("Hidden/LegacyDof/Bokeh");
    dof.workResolution = IE::DepthOfFieldDeprecated::Low;
    dof.bokehEnabled = true;
    dof.bokehTargets = IE::DepthOfFieldDeprecated::BokehForeground;
    // OnEnable, Start and one frame run in that order before anything is read back. The curve and
    // focus values the peer uses are fields of the effect, read while it draws, so the effect must
    // have run first.
    dof.OnEnable();
    dof.Start();
    dof.OnRenderImage(s.source, s.destination);
    // Set to true above and tested again here, so false means that the effect itself turned bokeh
    // off.
    if (!dof.bokehEnabled)
    {
        state.SkipWithError("bokeh is not supported");
        return;
    }
    const int mw = kWidth / 2, mh = kHeight / 2, lw = kWidth / 4, lh = kHeight / 4;
    std::vector<PeerPass>& main = s.Peer("Hidden/LegacyDof/Main");
    std::vector<PeerPass>& blur = s.Peer("Hidden/LegacyDof/Blur");
    PeerPass& sprite = s.Peer("Hidden/LegacyDof/Bokeh").at(0);
    // Copies of the names, so the lambdas below can use them without another lookup. The index,
    // and for spawn and sprites the format, keeps targets of one size distinct.
    const PeerTarget medium = s.Target(mw, mh, 0);
    const PeerTarget defocus = s.Target(mw, mh, 1);
    const PeerTarget mediumTemp = s.Target(mw, mh, 2);
    const PeerTarget low = s.Target(lw, lh, 0);
    const PeerTarget lowTemp = s.Target(lw, lh, 1);
    const PeerTarget spawn = s.Target(lw, lh, 0, GL_RGBA16F);
    const PeerTarget sprites = s.Target(lw, lh, 1, GL_RGBA16F);
    PeerTarget none;
    none.width = none.height = 1;

    // The grid's vertices as the engine's meshes hold them: position, corner, cell.
    struct GridBuffer
    {
        GLuint vertices = 0, indices = 0;
        GLsizei indexCount = 0;
    };
    std::vector<GridBuffer> grid;
    // Indices are 16 bits and each sprite has four vertices, so a mesh can hold at most 65,536 / 4
    // = 16,384 sprites. A larger kElementsPerMesh would make the casts below wrap.
    const int total = lw * lh, perMesh = IE::Quads::kElementsPerMesh;
    for (int first = 0; first < total; first += perMesh)
    {
        // The last mesh takes what is left over when the total isn't a multiple of perMesh.
        const int count = std::min(perMesh, total - first);
        // Seven floats per vertex, 28 bytes: position at byte 0, corner at 12, cell at 20. The
        // attribute pointers in the drawing loop rely on this layout.
        std::vector<float> v(size_t(count) * 4 * 7);
        std::vector<uint16_t> ix(size_t(count) * 6);
        const float corner[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        for (int k = 0; k < count; ++k)
        {
            const int n = first + k;
            // The remainder is the column and the integer quotient the row. Sprite 321 is column
            // 1, row 1: x = 1/320 = 0.003125 and y = 1/180 = 0.0056.
            const float x = float(n % lw) / float(lw), y = float(n / lw) / float(lh);
            for (int c = 0; c < 4; ++c)
            {
                float* o = &v[(size_t(k) * 4 + c) * 7];
                // The four vertices of a sprite share position and cell and differ only in the
                // corner pair, so it is left to the shader to spread them into a quad.
                const float values[7] = {2 * x - 1, 2 * y - 1, 1, corner[c * 2], corner[c * 2 + 1], x, y};
                std::copy(values, values + 7, o);
            }
            // Counted from the start of this mesh and not of the whole grid, since each mesh has
            // its own vertex buffer.
            const uint16_t b = uint16_t(k * 4);
            const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
            std::copy(quad, quad + 6, &ix[size_t(k) * 6]);
        }
        GridBuffer g;
        glGenBuffers(1, &g.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &g.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ix.size() * sizeof(uint16_t)), ix.data(), GL_STATIC_DRAW);
        g.indexCount = GLsizei(ix.size());
        grid.push_back(g);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    s.gles->InvalidateState();

    const float base = 1.0f / 512.0f, aspect = float(kWidth) / float(kHeight);
    auto curve = [&](PeerPass& p) {
        glUniform4f(p.Uniform("_CurveParams"), 1.0f / dof.nearCurveInUse, 1.0f / dof.farCurveInUse, 0, dof.focusDepth01);
        glUniform4f(p.Uniform("_ZBufferParams"), 9, 1, 0.9f, 0.1f);
        glUniform1f(p.Uniform("_Extrude"), dof.foregroundExtrude);
        BindPeer(p, "_CameraDepthTexture", s.peerSource.texture, 1);
    };
    auto step = [&](const PeerTarget& to) {
        // The target is captured by value and the rest by reference, so the returned lambda
        // doesn't depend on the parameter of step. The step is that of the target written: 1/640
        // and 1/360 for medium.
        return [&, to](PeerPass& p) {
            curve(p);
            glUniform4f(p.Uniform("_TexelStep"), 1.0f / float(to.width), 1.0f / float(to.height), 0, 0);
        };
    };
    auto offsets = [](float x, float y) { return [x, y](PeerPass& p) { glUniform4f(p.Uniform("_Offsets"), x, y, 0, 0); }; };
    const float spread = dof.blurSpreadLimit * base, boosted = dof.blurSpreadLimit * IE::DepthOfFieldDeprecated::bokehBlurBoost * base;
    // Sets the viewport as well as clearing, because the sprites are drawn straight after it
    // without a PeerBlit to set one.
    auto clearTo = [](const PeerTarget& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glViewport(0, 0, t.width, t.height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    RunPaired(
        state, "engine/peer",
        [&] {
            dof.OnRenderImage(s.source, s.destination);
            Finish();
        },
        [&] {
            clearTo(spawn);
            // The circle of confusion into the source's alpha.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
            PeerBlit(main[3], s.peerSource, s.peerSource, step(s.peerSource));
            // PeerBlit doesn't touch the colour mask, so the colour channels have to be opened
            // again before the next pass.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            PeerBlit(main[6], s.peerSource, medium, step(medium));
            // Down the target, then across, ending back in medium. The spawn pass, the
            // quarter-size copy and the last composite all read this blurred picture.
            PeerBlit(blur[4], medium, mediumTemp, offsets(0, spread));
            PeerBlit(blur[4], mediumTemp, medium, offsets(spread / aspect, 0));
            PeerBlit(main[11], medium, spawn, [&](PeerPass& p) {
                curve(p);
                glUniform4f(p.Uniform("_Threshhold"), dof.bokehContrastThreshold, dof.bokehLuminanceThreshold, 0.95f, 0);
            });
            PeerBlit(s.peerCopy, medium, low);
            // Four blurs back and forth between low and lowTemp: down, across, then along the two
            // diagonals. The even count leaves the result in low, which the merge below reads.
            PeerBlit(blur[0], low, lowTemp, offsets(0, boosted));
            PeerBlit(blur[0], lowTemp, low, offsets(boosted / aspect, 0));
            PeerBlit(blur[0], low, lowTemp, offsets(boosted / aspect, boosted));
            PeerBlit(blur[0], lowTemp, low, offsets(boosted / aspect, -boosted));
            PeerBlit(blur[3], none, defocus, [&](PeerPass& p) {
                BindPeer(p, "_LowTap", low.texture, 1);
                BindPeer(p, "_MediumTap", medium.texture, 2);
            });
            // The sprites, added into their own target and then onto the background.
            clearTo(sprites);
            // Drawn by hand because PeerBlit only knows the quad. Framebuffer and viewport are
            // those clearTo has just set, 320 x 180.
            glUseProgram(sprite.program);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, s.peerSource.texture);
            glUniform1i(sprite.mainTex, 0);
            // The spawn texture is read by point, as the engine sets it for the sprites.
            BindPeer(sprite, "_Source", spawn.texture, 1);
            // BindPeer leaves unit 0 active. Without going back to unit 1, the filter settings
            // would land on the source texture and not on spawn.
            glActiveTexture(GL_TEXTURE1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glActiveTexture(GL_TEXTURE0);
            // One cell is 2 / 320 = 0.00625 wide in clip space, which spans 2 units. The bokeh
            // scale times the boosted blur is added to that, so sprites are at least a cell wide
            // when that product isn't negative.
            const float sc = 2.0f / float(lw) + dof.bokehScale * boosted;
            glUniform4f(sprite.Uniform("_AspectScale"), sc, sc * aspect, 0.5f, 0.5f * aspect);
            glUniform1f(sprite.Uniform("_Intensity"), dof.bokehIntensity);
            glUniformMatrix4fv(sprite.mvp, 1, GL_FALSE, kOrtho);
            const GLint cell = glGetAttribLocation(sprite.program, "_glesMultiTexCoord1");
            glEnable(GL_BLEND);
            // Overlapping sprites add up, so the order in which the meshes are drawn makes no
            // difference beyond rounding and clamping.
            glBlendFunc(GL_ONE, GL_ONE);
            for (const GridBuffer& g : grid)
            {
                glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
                // The shader may have no active position attribute, since corner and cell also
                // tell it where a vertex goes. A location of -1 cast to GLuint would be an invalid
                // index.
                if (sprite.vertex >= 0)
                {
                    glVertexAttribPointer(GLuint(sprite.vertex), 3, GL_FLOAT, GL_FALSE, 28, nullptr);
                    glEnableVertexAttribArray(GLuint(sprite.vertex));
                }
                glVertexAttribPointer(GLuint(sprite.uv), 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(12));
                glEnableVertexAttribArray(GLuint(sprite.uv));
                glVertexAttribPointer(GLuint(cell), 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(20));
                glEnableVertexAttribArray(GLuint(cell));
                glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_SHORT, nullptr);
            }
            // PeerBlit sets up only the position and texture coordinate arrays. The cell array, if
            // left on, would still read from a grid buffer during the quads that follow.
            glDisableVertexAttribArray(GLuint(cell));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            // Blending is still on, so the sprites are added to the merged background and don't
            // replace it.
            PeerBlit(main[8], sprites, defocus);
            glDisable(GL_BLEND);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, spawn.texture);
            // Filters belong to the texture and not to the unit, so linear is put back on spawn
            // for whoever asks Setup for that target next.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glActiveTexture(GL_TEXTURE0);
            PeerBlit(main[0], s.peerSource, s.peerDestination, [&](PeerPass& p) {
                curve(p);
                BindPeer(p, "_BackgroundTap", defocus.texture, 2);
                BindPeer(p, "_MediumTap", medium.texture, 3);
            });
            Finish();
            s.gles->InvalidateState();
        });
    dof.OnDisable();
    // The grid buffers belong to this function and not to Setup, so they are deleted once the
    // measuring is done.
    for (GridBuffer& g : grid)
    {
        glDeleteBuffers(1, &g.vertices);
        glDeleteBuffers(1, &g.indices);
    }
    s.gles->InvalidateState();
}
BENCHMARK(BM_DepthOfFieldDeprecatedBokehBesideGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bokeh sprites' grid at a quarter of 1280 x 720: its meshes built afresh each time, beside a
// loop writing the same positions, corner and cell coordinates and indices into plain arrays.
void BM_BokehQuadMeshesBesideBareLoop(benchmark::State& state)
{
    Setup& s = SetUp();
    if (!s.gles)
    {
        state.SkipWithError("no headless EGL context");
        return;
    }
    const int w = kWidth / 4, h = kHeight / 4;
    std::vector<float> positions, corners, cells;
    std::vector<int32_t> indices;
    RunPaired(
        state, "engine/peer",
        [&] {
            // Releasing first forces a rebuild in every run; otherwise the meshes kept from the
            // last run could be handed back and nothing would be built.
            IE::Quads::ReleaseMeshes();
            benchmark::DoNotOptimize(IE::Quads::MeshesForGrid(w, h).Get());
        },
        [&] {
            const int total = w * h;
            // The vectors live outside the lambda, so after the first run assign reuses their
            // memory, though it still zeroes it. Twelve floats are four vertices of three: 57,600
            // sprites make 691,200.
            positions.assign(size_t(total) * 12, 0);
            corners.assign(size_t(total) * 8, 0);
            cells.assign(size_t(total) * 8, 0);
            indices.assign(size_t(total) * 6, 0);
            const float cornerUv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
            for (int i = 0; i < total; ++i)
            {
                const float x = float(i % w) / float(w), y = float(i / w) / float(h);
                for (int c = 0; c < 4; ++c)
                {
                    float* p = &positions[(size_t(i) * 4 + c) * 3];
                    p[0] = 2 * x - 1;
                    p[1] = 2 * y - 1;
                    p[2] = 1;
                    corners[(size_t(i) * 4 + c) * 2] = cornerUv[c * 2];
                    corners[(size_t(i) * 4 + c) * 2 + 1] = cornerUv[c * 2 + 1];
                    cells[(size_t(i) * 4 + c) * 2] = x;
                    cells[(size_t(i) * 4 + c) * 2 + 1] = y;
                }
                // Restarts at every mesh boundary, so the indices are those of separate meshes
                // even though everything lies in one array.
                const int32_t v = (i % IE::Quads::kElementsPerMesh) * 4;
                const int32_t quad[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
                for (int k = 0; k < 6; ++k)
                    indices[size_t(i) * 6 + k] = quad[k];
            }
            // Makes the index array's address escape, so the compiler can't drop the writes as
            // unused.
            benchmark::DoNotOptimize(indices.data());
        });
    // Drops the meshes of the last run, so they don't outlive the benchmark.
    IE::Quads::ReleaseMeshes();
}
BENCHMARK(BM_BokehQuadMeshesBesideBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

