// The bare GL loop that draws sprites as a renderer without the engine would: a frustum test per
// sprite, a back-to-front sort, vertices moved to world space on the CPU into a streamed buffer
// and drawn in the sprite renderer's batch sizes with the built-in sprite shader's program state
// and a white texture. The render benchmarks use it as the peer of the engine's drawing.
#pragma once

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Graphics/Sprite/Sprite.h"

struct BareSprite
{
    Matrix4x4f world;
    AABB bounds; // world space
    uint32_t color;
    const SpriteRenderData* mesh;
};

class BareSpriteLoop
{
public:
    struct Frame
    {
        Matrix4x4f view;
        Matrix4x4f viewProjection;
        int width, height;
        const float* background; // RGBA
    };

    // False when the program does not compile.
    bool Create()
    {
        GpuProgramCreationOutput output;
        m_Program.reset(static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(kProgram, output)));
        if (!m_Program)
            return false;
        const GLuint program = m_Program->GetGLProgram();
        m_MvpLocation = glGetUniformLocation(program, "glstate_matrix_mvp");
        m_TexLocation = glGetUniformLocation(program, "_MainTex");
        m_VertexAttr = glGetAttribLocation(program, "_glesVertex");
        m_ColorAttr = glGetAttribLocation(program, "_glesColor");
        m_UvAttr = glGetAttribLocation(program, "_glesMultiTexCoord0");
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glGenBuffers(2, m_Buffers);
        return true;
    }

    // Leaves the GL state as the engine's device expects to find it (the caller invalidates its cache).
    void Destroy()
    {
        glDisableVertexAttribArray(GLuint(m_ColorAttr));
        glDisableVertexAttribArray(GLuint(m_UvAttr));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(2, m_Buffers);
        glDeleteTextures(1, &m_White);
        m_Program.reset();
    }

    // stages: 0 culling only, 1 culling and the sort, 2 the whole frame. Returns the draw calls.
    int Draw(const std::vector<BareSprite>& sprites, const Frame& frame, int stages)
    {
        Plane planes[6];
        ExtractFrustumPlanes(frame.viewProjection, planes);
        // Culling: each sprite's box against the six planes.
        m_Visible.clear();
        m_Depth.resize(sprites.size());
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            const AABB& b = sprites[i].bounds;
            if (BoxInside(b, planes))
            {
                m_Visible.push_back(int(i));
                m_Depth[i] = frame.view.MultiplyPoint3(b.m_Center).z;
            }
        }
        if (stages == 0)
            return 0;
        // Transparent: back to front.
        std::stable_sort(m_Visible.begin(), m_Visible.end(), [&](int a, int b) { return m_Depth[size_t(a)] < m_Depth[size_t(b)]; });
        if (stages == 1)
            return 0;

        BeginDrawing(frame);
        int draws = 0;
        for (int index : m_Visible)
            draws += AddSprite(*sprites[size_t(index)].mesh, sprites[size_t(index)].world, sprites[size_t(index)].color);
        return draws + Flush();
    }

protected:
    static bool BoxInside(const AABB& b, const Plane* planes, int count = 6)
    {
        for (int k = 0; k < count; ++k)
        {
            const Vector3f n = planes[k].GetNormal();
            const float r = b.m_Extent.x * std::abs(n.x) + b.m_Extent.y * std::abs(n.y) + b.m_Extent.z * std::abs(n.z);
            if (planes[k].GetDistanceToPoint(b.m_Center) + r < 0.0f)
                return false;
        }
        return true;
    }

    // Clears the target and sets the sprite program's state once for the frame.
    void BeginDrawing(const Frame& frame)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.width, frame.height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(frame.background[0], frame.background[1], frame.background[2], frame.background[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(m_Program->GetGLProgram());
        glUniformMatrix4fv(m_MvpLocation, 1, GL_FALSE, frame.viewProjection.GetPtr());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_White);
        glUniform1i(m_TexLocation, 0);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        glVertexAttribPointer(GLuint(m_VertexAttr), 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(GLuint(m_ColorAttr), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        glVertexAttribPointer(GLuint(m_UvAttr), 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
        glEnableVertexAttribArray(GLuint(m_VertexAttr));
        glEnableVertexAttribArray(GLuint(m_ColorAttr));
        glEnableVertexAttribArray(GLuint(m_UvAttr));
        m_Vertices.clear();
        m_Indices.clear();
    }

    // Submission: vertices moved to world space on the CPU, drawn in batches of at most the sprite
    // renderer's index count. Returns the draws a full batch took.
    int AddSprite(const SpriteRenderData& rd, const Matrix4x4f& world, uint32_t color)
    {
        int draws = 0;
        if (m_Indices.size() + rd.indices.size() > size_t(kSpriteBatchMaxIndices))
            draws = Flush();
        const uint16_t base = uint16_t(m_Vertices.size());
        for (const SpriteVertex& v : rd.vertices)
        {
            const Vector3f p = world.MultiplyPoint3(v.pos);
            m_Vertices.push_back({p.x, p.y, p.z, color, v.uv.x, v.uv.y});
        }
        for (uint16_t k : rd.indices)
            m_Indices.push_back(uint16_t(base + k));
        return draws;
    }

    struct Vertex
    {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "the sprite renderer's vertex layout");

    int Flush()
    {
        if (m_Indices.empty())
            return 0;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_Vertices.size() * sizeof(Vertex)), m_Vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_Indices.size() * sizeof(uint16_t)), m_Indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(m_Indices.size()), GL_UNSIGNED_SHORT, nullptr);
        m_Vertices.clear();
        m_Indices.clear();
        return 1;
    }

    // The built-in sprite shader's vertex and fragment work.
    static constexpr const char* kProgram = "#ifdef VERTEX\n"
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

    std::unique_ptr<GlslGpuProgramGLES> m_Program;
    GLint m_MvpLocation = -1, m_TexLocation = -1, m_VertexAttr = -1, m_ColorAttr = -1, m_UvAttr = -1;
    GLuint m_White = 0;
    GLuint m_Buffers[2] = {0, 0};
    std::vector<int> m_Visible;
    std::vector<float> m_Depth;
    std::vector<Vertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
};
