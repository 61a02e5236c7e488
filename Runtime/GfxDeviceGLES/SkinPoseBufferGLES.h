// GPU skinning's pose buffers on the OpenGL ES device: the bone matrices of one skinned mesh and
// the way they reach the skinning program (uniform array, uniform buffer or texture), chosen by
// the bone capacity and the device's limits. Each bone is 12 floats: the first three rows of its
// matrix (the fourth is always 0, 0, 0, 1).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GlLayerGLES;
class DataBufferGLES;
class Matrix4x4f;

class TFMethod
{
public:
    enum Kind { kUniformArray = 0, kUniformBuffer = 1, kTexture = 2 };
    TFMethod(GlLayerGLES& gl, Kind kind) : m_GL(gl), m_Kind(kind) {}
    virtual ~TFMethod() {}
    // Storage for count floats that the pose update fills.
    virtual float* GetWriteBuffer(uint32_t count) = 0;
    virtual void Upload() = 0;
    // Makes the matrices visible to the current program.
    virtual void Bind(int location) = 0;
    virtual void EndDraw() = 0;
    virtual bool Supports(uint32_t bones) const = 0;
    Kind GetKind() const { return m_Kind; }

protected:
    GlLayerGLES& m_GL;
    Kind m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GlLayerGLES& gl) : TFMethod(gl, kUniformArray) {}
    float* GetWriteBuffer(uint32_t count) override;
    void Upload() override {}
    void Bind(int location) override;
    void EndDraw() override {}
    bool Supports(uint32_t bones) const override;
    static bool Fits(const GlLayerGLES& gl, uint32_t bones);
    const std::vector<float>& GetValues() const { return m_Values; }

private:
    std::vector<float> m_Values;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GlLayerGLES& gl) : TFMethod(gl, kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* GetWriteBuffer(uint32_t count) override;
    void Upload() override;
    void Bind(int location) override;
    void EndDraw() override;
    bool Supports(uint32_t bones) const override;
    static bool Fits(const GlLayerGLES& gl, uint32_t bones);
    DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GlLayerGLES& gl);
    ~TextureTFMethod() override;
    float* GetWriteBuffer(uint32_t count) override;
    void Upload() override;
    void Bind(int location) override;
    void EndDraw() override;
    bool Supports(uint32_t bones) const override;
    uint32_t GetCurrentTexture() const { return m_Textures[m_Ring]; }
    int GetRing() const { return m_Ring; }

private:
    std::vector<float> m_Values;
    uint32_t m_Textures[3] = {};
    uint32_t m_TextureRows[3] = {};
    uint32_t m_Rows = 0;
    int m_Ring = 0;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override { delete m_Method; }
    uint32_t GetBoneCount() const override { return m_Capacity; }
    TFMethod* GetMethod() const { return m_Method; }
    // Chooses the method for the count's capacity and writes the matrices through it.
    void Update(GlLayerGLES& gl, const Matrix4x4f* bones, int count);

private:
    uint32_t m_Capacity = 0;
    TFMethod* m_Method = nullptr;
};

// The bone count rounded up to a multiple of 8.
inline uint32_t SkinPoseCapacity(int bones) { return bones <= 0 ? 0u : (uint32_t(bones) + 7u) & ~7u; }
