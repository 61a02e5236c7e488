// One camera's frame over 10,000 sprites (sprite renderers on game objects, the built-in sprite
// shader): culling, render queue building and submission through the camera registry, on the
// headless OpenGL ES device (Mesa llvmpipe), in ms per frame against the 16.7 ms budget of 60
// frames a second. Beside it the same sprites drawn by a bare loop of GL calls: a frustum test per
// sprite, a back-to-front sort, vertices written into a streamed buffer and drawn in the same
// batch sizes with the same program state. The figure to read is the CPU time ratio. The /0 and
// /1 runs stop after culling and after queue building (the bare loop's sort), for the split.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/GfxDevice/GLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"

namespace
{
const int kSide = 100;
const int kSprites = kSide * kSide;
const int kPixels = 256;
const float kSpacing = 0.1f;
const float kHalfSprite = 0.04f;
const float kFrameBudgetMs = 1000.0f / 60.0f;
// The sprite renderer's batch limit: 341 quads of 6 indices.
const int kQuadsPerBatch = kSpriteBatchMaxIndices / 6;
const float kBackground[4] = {0.0f, 0.0f, 1.0f, 1.0f};

TextureID s_White = 0;
TextureID WhiteTexture(int) { return s_White; }

Vector3f SpritePosition(int i)
{
    return Vector3f((float(i % kSide) - kSide / 2 + 0.5f) * kSpacing, (float(i / kSide) - kSide / 2 + 0.5f) * kSpacing,
                    0.0f);
}

struct Scene
{
    GLESTestDevice gles{kPixels, kPixels};
    Camera* camera = nullptr;
    Sprite* sprite = nullptr;
    Velto::Material* material = nullptr;
    std::vector<GameObject*> objects;
    bool ok = false;
};

Scene& GetScene()
{
    static Scene* s_Scene = nullptr;
    if (s_Scene)
        return *s_Scene;
    StartClassSystem(&InitBuiltinShaderKeywords);
    s_Scene = new Scene();
    Scene& s = *s_Scene;
    if (!s.gles)
        return s;
    RegisterGLESDevice();
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    GfxDeviceGLES& device = s.gles.Device();
    const uint8_t white[4] = {255, 255, 255, 255};
    s_White = device.CreateTextureID();
    device.UploadTexture2D(s_White, kTexDim2D, white, 4, 1, 1, 4, 1, 0, 0, 0);
    SetDefaultTextureIDProvider(&WhiteTexture);
    SetDefaultTextureProvider(&WhiteTexture);

    CameraRegistry::Create();
    InstallCameraPlayerLoopServices();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, kPixels, kPixels));

    const char* text = FindBuiltinShaderText("Sprites-Default.shader");
    Shader* shader = text ? Shader::CreateFromText(text) : nullptr;
    if (!shader || !shader->IsSupported())
        return s;
    s.material = Velto::Material::CreateMaterial(shader, 0);
    SpriteRenderer::SetDefaultSpriteMaterial(s.material);

    s.sprite = Object::Produce<Sprite>();
    SpriteRenderData& rd = s.sprite->GetRenderData();
    const float h = kHalfSprite;
    rd.vertices = {SpriteVertex{Vector3f(-h, -h, 0), Vector2f(0, 0)}, SpriteVertex{Vector3f(h, -h, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-h, h, 0), Vector2f(0, 1)}, SpriteVertex{Vector3f(h, h, 0), Vector2f(1, 1)}};
    rd.indices = {0, 1, 2, 2, 1, 3};

    GameObject& cameraObject = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    s.objects.push_back(&cameraObject);
    cameraObject.GetTransform().SetPosition(Vector3f(0, 0, -10));
    s.camera = cameraObject.QueryComponent<Camera>();
    s.camera->SetOrthographic(true);
    s.camera->SetOrthographicSize(kSide * kSpacing * 0.5f);
    s.camera->SetClearFlags(Camera::kSolidColor);
    s.camera->SetBackgroundColor(ColorRGBA(kBackground[0], kBackground[1], kBackground[2], kBackground[3]));

    for (int i = 0; i < kSprites; ++i)
    {
        GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
        s.objects.push_back(&go);
        go.GetTransform().SetPosition(SpritePosition(i));
        SpriteRenderer* r = go.QueryComponent<SpriteRenderer>();
        r->SetSprite(s.sprite);
        r->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    }
    FlushRendererUpdates();
    s.ok = true;
    return s;
}

uint32_t MiddlePixel(const Scene& s) { return s.gles.ReadPixel(kPixels / 2 + 1, kPixels / 2 + 1); }
uint32_t BackgroundPixel() { return 0x0000FFFFu; }

void EngineFrame(Scene& s)
{
    GfxDeviceGLES& device = s.gles.Device();
    device.BeginFrame();
    GetCameraRegistry().RenderCameras();
    device.EndFrame();
}

void ReportFrame(benchmark::State& state)
{
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["sprites"] = kSprites;
}

void BM_RenderLoop10kSprites(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
    {
        state.SkipWithError(s.gles ? "the sprite scene could not be built" : "no headless EGL context");
        return;
    }
    EngineFrame(s);
    s.gles->FinishRendering();
    if (MiddlePixel(s) == BackgroundPixel())
    {
        state.SkipWithError("the camera drew no sprites");
        return;
    }
    const int drawsBefore = s.gles->GetFrameStats().drawCalls;
    EngineFrame(s);
    state.counters["draw_calls"] = s.gles->GetFrameStats().drawCalls - drawsBefore;
    for (auto _ : state)
    {
        EngineFrame(s);
        // Keeps the GPU queue from growing; a wait, so it adds wall time, not CPU time.
        s.gles->FinishRendering();
    }
    ReportFrame(state);
}
BENCHMARK(BM_RenderLoop10kSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The frame's first steps alone: 0 culling, 1 culling and render queue building.
void BM_RenderLoopStages10kSprites(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
    {
        state.SkipWithError(s.gles ? "the sprite scene could not be built" : "no headless EGL context");
        return;
    }
    const bool queues = state.range(0) == 1;
    RendererScene& scene = GetRendererScene();
    RenderLoop loop;
    size_t entries = 0;
    for (auto _ : state)
    {
        CameraCullingResults results;
        scene.BeginCameraRendering();
        s.camera->CullWithOwnSettings(results);
        if (queues)
        {
            PrepareRenderLoop(loop, *s.camera, false, nullptr, 0);
            BuildRenderQueues(loop, results);
            entries = loop.opaque.size() + loop.transparent.size();
        }
        scene.EndCameraRendering();
    }
    ReportFrame(state);
    if (queues)
        state.counters["queue_entries"] = double(entries);
}
// CPU time counts the main thread only: the culling jobs run on the job workers (which spin while
// they wait, so process time would overstate them) and llvmpipe rasterizes on threads of its own.
// No GL work here, so the wall time is the figure to read for these two.
BENCHMARK(BM_RenderLoopStages10kSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The sprite program of the bare loop: the built-in sprite shader's vertex and fragment work.
const char* kBareProgram = "#ifdef VERTEX\n"
                           "attribute highp vec4 _glesVertex;\n"
                           "attribute lowp vec4 _glesColor;\n"
                           "attribute highp vec4 _glesMultiTexCoord0;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "varying lowp vec4 v_Color;\n"
                           "varying highp vec2 v_TexCoord0;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_Color = _glesColor;\n"
                           "  v_TexCoord0 = _glesMultiTexCoord0.xy; }\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n"
                           "uniform sampler2D _MainTex;\n"
                           "varying lowp vec4 v_Color;\n"
                           "varying highp vec2 v_TexCoord0;\n"
                           "void main() { lowp vec4 c = texture2D(_MainTex, v_TexCoord0) * v_Color; c.rgb *= c.a;\n"
                           "  gl_FragColor = c; }\n"
                           "#endif\n";

struct BareVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(BareVertex) == 24, "the sprite renderer's vertex layout");

struct BareSprite
{
    Matrix4x4f world;
    AABB bounds;
    uint32_t color;
};

void BM_BareGL10kSprites(benchmark::State& state)
{
    Scene& s = GetScene();
    if (!s.ok)
    {
        state.SkipWithError(s.gles ? "the sprite scene could not be built" : "no headless EGL context");
        return;
    }
    GpuProgramCreationOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kBareProgram, output)));
    if (!program)
    {
        state.SkipWithError("the bare sprite program did not compile");
        return;
    }
    const GLuint glProgram = program->GetGLProgram();
    const GLint mvpLocation = glGetUniformLocation(glProgram, "glstate_matrix_mvp");
    const GLint texLocation = glGetUniformLocation(glProgram, "_MainTex");
    const GLint vertexAttr = glGetAttribLocation(glProgram, "_glesVertex");
    const GLint colorAttr = glGetAttribLocation(glProgram, "_glesColor");
    const GLint uvAttr = glGetAttribLocation(glProgram, "_glesMultiTexCoord0");
    GLuint whiteTexture = 0;
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    // The same sprites, as plain data: placement, bounds and device colour.
    std::vector<BareSprite> sprites(kSprites);
    const SpriteRenderData& rd = s.sprite->GetRenderData();
    for (int i = 0; i < kSprites; ++i)
    {
        sprites[size_t(i)].world.SetTranslate(SpritePosition(i));
        sprites[size_t(i)].bounds = AABB(SpritePosition(i), Vector3f(kHalfSprite, kHalfSprite, 0));
        sprites[size_t(i)].color = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f).ToColorRGBA32().GetUInt32();
    }
    const Matrix4x4f view = s.camera->GetWorldToCameraMatrix();
    const Matrix4x4f viewProjection = s.camera->GetProjectionMatrix() * view;
    Plane planes[6];
    ExtractFrustumPlanes(viewProjection, planes);

    GLuint buffers[2];
    glGenBuffers(2, buffers);
    std::vector<BareVertex> vertices(size_t(kQuadsPerBatch) * 4);
    std::vector<uint16_t> indices(size_t(kQuadsPerBatch) * 6);
    std::vector<int> visible;
    std::vector<float> depth(kSprites);
    visible.reserve(kSprites);
    const GLint viewportSize = kPixels;

    const int stages = int(state.range(0));
    auto frame = [&]() {
        // Culling: each sprite's box against the six planes.
        visible.clear();
        for (int i = 0; i < kSprites; ++i)
        {
            const AABB& b = sprites[size_t(i)].bounds;
            bool inside = true;
            for (const Plane& p : planes)
            {
                const Vector3f n = p.GetNormal();
                const float r = b.m_Extent.x * std::abs(n.x) + b.m_Extent.y * std::abs(n.y) + b.m_Extent.z * std::abs(n.z);
                if (p.GetDistanceToPoint(b.m_Center) + r < 0.0f)
                {
                    inside = false;
                    break;
                }
            }
            if (inside)
            {
                visible.push_back(i);
                depth[size_t(i)] = view.MultiplyPoint3(b.m_Center).z;
            }
        }
        if (stages == 0)
            return;
        // Transparent: back to front.
        std::stable_sort(visible.begin(), visible.end(), [&](int a, int b) { return depth[size_t(a)] < depth[size_t(b)]; });
        if (stages == 1)
            return;

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, viewportSize, viewportSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(glProgram);
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, viewProjection.GetPtr());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glUniform1i(texLocation, 0);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glVertexAttribPointer(GLuint(vertexAttr), 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(GLuint(colorAttr), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        glVertexAttribPointer(GLuint(uvAttr), 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
        glEnableVertexAttribArray(GLuint(vertexAttr));
        glEnableVertexAttribArray(GLuint(colorAttr));
        glEnableVertexAttribArray(GLuint(uvAttr));
        // Submission: vertices moved to world space on the CPU, drawn in batches.
        for (size_t start = 0; start < visible.size(); start += size_t(kQuadsPerBatch))
        {
            const size_t count = std::min(visible.size() - start, size_t(kQuadsPerBatch));
            for (size_t q = 0; q < count; ++q)
            {
                const BareSprite& sprite = sprites[size_t(visible[start + q])];
                for (int v = 0; v < 4; ++v)
                {
                    const Vector3f p = sprite.world.MultiplyPoint3(rd.vertices[size_t(v)].pos);
                    vertices[q * 4 + size_t(v)] = {p.x, p.y, p.z, sprite.color, rd.vertices[size_t(v)].uv.x,
                                                   rd.vertices[size_t(v)].uv.y};
                }
                for (int k = 0; k < 6; ++k)
                    indices[q * 6 + size_t(k)] = uint16_t(q * 4 + rd.indices[size_t(k)]);
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * 4 * sizeof(BareVertex)), vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * 6 * sizeof(uint16_t)), indices.data(),
                         GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
        }
    };

    if (stages == 2)
    {
        frame();
        glFinish();
        if (MiddlePixel(s) == BackgroundPixel())
            state.SkipWithError("the bare loop drew no sprites");
    }
    for (auto _ : state)
    {
        frame();
        glFinish();
    }
    glDisableVertexAttribArray(GLuint(colorAttr));
    glDisableVertexAttribArray(GLuint(uvAttr));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &whiteTexture);
    s.gles->InvalidateState();
    ReportFrame(state);
    if (stages == 2)
        state.counters["draw_calls"] = double((visible.size() + size_t(kQuadsPerBatch) - 1) / size_t(kQuadsPerBatch));
}
// 2: the whole frame, beside BM_RenderLoop10kSprites; 0 and 1 beside the engine's stages.
BENCHMARK(BM_BareGL10kSprites)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareGL10kSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
