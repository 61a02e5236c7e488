// Test support: a GfxDevice that records the calls it receives and keeps simple buffers in
// memory, so the base class can be driven without a graphics API. Header only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Stands in for a graphics API in tests: buffers live in byte vectors, and chosen calls leave
// their name in a list that tests can inspect. Draws go to a separate list and to m_Stats, while
// many other overrides only store a value or do nothing. RecordingGfxDevice creates the buffers
// and the RecordingDynamicVBO, and the base class reaches them through the virtual interface.
// Public fail flags let a test make creation, growth, mapping or chunk requests fail.
struct RecordingBuffer
{
    std::vector<uint8_t> bytes;
};
// The device casts VertexBuffer and IndexBuffer pointers back to these types without a check, so
// it must be given only buffers that it created itself.
struct RecordingVertexBuffer : VertexBuffer { RecordingBuffer data; };
struct RecordingIndexBuffer : IndexBuffer { RecordingBuffer data; };

// One entry stands for one range, not for one DrawBuffers call; the range is a copy, so it
// outlives the caller's array.
struct RecordedDraw
{
    bool indexed;
    DrawBuffersRange range;
    uint32_t sourceMask;
};

class RecordingGfxDevice;

// A dynamic vertex buffer in memory that records its chunks.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    // Hands out zeroed memory, for example 64 bytes for stride 16 and 4 vertices. The next
    // successful call reuses the same vectors, so earlier pointers must no longer be used. On
    // failure the outputs are left untouched.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override
    {
        if (vertexCount == 0 || failChunks)
            return false;
        vertices.assign((size_t)stride * vertexCount, 0);
        indices.assign(indexCount, 0);
        chunkTopology = topology;
        *outVertices = vertices.data();
        // A caller without indices may pass null here. With indexCount 0 the output is set to null
        // explicitly, as data() of an empty vector need not be null.
        if (outIndices)
            *outIndices = indexCount ? indices.data() : nullptr;
        ++chunksTaken;
        return true;
    }
    // The two lists grow together, so the same position in both describes one release. The chunk's
    // contents stay readable afterwards.
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        releasedVertices.push_back(verticesWritten);
        releasedIndices.push_back(indicesWritten);
    }
    void DrawChunk(const ShaderChannelBindings&, VertexDeclaration*) override { ++chunksDrawn; }

    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> releasedVertices, releasedIndices;
    int chunkTopology = -1;
    int chunksTaken = 0;
    int chunksDrawn = 0;
    bool failChunks = false;
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    explicit RecordingGfxDevice(int renderer = kGfxRendererOpenGLES3x, int level = 2) : m_Level(level)
    {
        SetDeviceProperties(renderer, renderer != kGfxRendererMetal, false, 0, 0, 0);
        m_PreparedParameters = true;
        InvalidateState();
    }
    // The base clean-up is called here, while the object is still a RecordingGfxDevice, so virtual
    // calls made by it reach the overrides below. From a base destructor they would not, and the
    // members would already be gone.
    ~RecordingGfxDevice() override
    {
        ReleaseGfxDeviceBaseResources();
        DeleteDynamicVBO(*this);
        // The device owns the state objects. FindOrAdd may have given one pointer to several
        // callers, so none of them may delete it.
        for (auto* s : m_BlendStates) delete s;
        for (auto* s : m_DepthStates) delete s;
        for (auto* s : m_StencilStates) delete s;
        for (auto* s : m_RasterStates) delete s;
    }

    int GetDeviceLevel() const override { return m_Level; }
    void Record(const std::string& call) { calls.push_back(call); }
    // Compares whole names: after Clear, SetTexture, Clear, the count for "Clear" is 2 and for
    // "Set" it is 0.
    int CountCalls(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

    void Clear(int, const float[4], float, int) override { Record("Clear"); }
    // Returns the existing state for a descriptor that was seen before, so equal descriptors share
    // one pointer. The comparison covers raw bytes, padding included, so descriptors should be
    // filled the same way to match. The vector holds pointers, which keeps returned states in
    // place when it grows.
    template <class State, class Desc>
    static State* FindOrAdd(std::vector<State*>& states, const Desc& desc)
    {
        for (State* s : states)
            if (memcmp(&s->sourceState, &desc, sizeof(Desc)) == 0)
                return s;
        states.push_back(new State{desc});
        return states.back();
    }
    DeviceBlendState* CreateBlendState(const BlendStateDesc& d) override { return FindOrAdd(m_BlendStates, d); }
    DeviceDepthState* CreateDepthState(const DepthStateDesc& d) override { return FindOrAdd(m_DepthStates, d); }
    DeviceStencilState* CreateStencilState(const StencilStateDesc& d) override { return FindOrAdd(m_StencilStates, d); }
    DeviceRasterState* CreateRasterState(const RasterStateDesc& d) override { return FindOrAdd(m_RasterStates, d); }
    void SetBlendState(const DeviceBlendState*, float) override { Record("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { Record("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { Record("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int) override { Record("SetStencilState"); }
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override { m_UserBackfaceMode = enable; }
    void SetForceCullMode(int mode) override { m_ForcedCullMode = mode; }
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }

    void SetWorldMatrix(const float m[16]) override { m_World = Matrix4x4f(m); Record("SetWorldMatrix"); }
    void SetViewMatrix(const float m[16]) override { m_View = Matrix4x4f(m); }
    // Keeps the matrix as given for GetProjectionMatrix and converts a copy for the device. The
    // conversion uses the depth range and invert flags as they are now; if they change later, the
    // projection must be set again.
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        m_Proj = m;
        m_DeviceProj = m;
        CalculateDeviceProjectionMatrix(m_DeviceProj, m_UsesOpenGLDepthRange, m_InvertProjectionMatrix);
    }
    void GetWorldViewMatrix(Matrix4x4f& m) const override { m = m_View * m_World; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Proj; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProj; }
    void SetOddNegativeScale(bool odd) override { oddNegativeScale = odd; }

    void SetViewport(const RectInt& r) override { m_Viewport = r; }
    RectInt GetViewport() const override { return m_Viewport; }
    // Setting a rectangle also switches the scissor on. DisableScissor keeps the rectangle, so
    // GetScissorRect still returns it.
    void SetScissorRect(const RectInt& r) override { m_Scissor = r; m_ScissorOn = true; }
    void DisableScissor() override { m_ScissorOn = false; }
    bool IsScissorEnabled() const override { return m_ScissorOn; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    TextureCombinersHandle* CreateTextureCombiners(int, const Prismor::ParserTextureStage*, const Prismor::PropertySheet*, bool,
                                                   bool) override
    {
        return nullptr;
    }
    void DeleteTextureCombiners(TextureCombinersHandle*& c) override { c = nullptr; }
    void SetTexture(int, int, int, TextureID, int, float) override { Record("SetTexture"); }
    void SetTextureParams(TextureID, int, const GLTextureSettings&, uint32_t) override {}
    void SetShaderProperties(const ShaderPropertyBlock&) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroySubProgram(void*) override {}
    void DisableLights(int) override {}
    void SetLight(int light, const GfxVertexLight& data) override { ComputeVertexLightParams(*this, light, data); }
    void SetAmbient(const float a[4]) override
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(a));
    }

    // Linking here is paired with the unlinking in DeleteIndexBuffer. Unlike CreateVertexBuffer,
    // this leaves no entry in calls.
    IndexBuffer* CreateIndexBuffer() override
    {
        if (failBufferCreation) return nullptr;
        RecordingIndexBuffer* b = new RecordingIndexBuffer();
        LinkIndexBuffer(b);
        return b;
    }
    // Replaces the whole contents: old bytes are dropped, and null data leaves size zero bytes
    // ready for mapping. With failBufferGrowth the call is still recorded, but contents, size and
    // usage stay as they were, which lets a test tell an attempt from a success.
    void UpdateIndexBuffer(IndexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t) override
    {
        Record("UpdateIndexBuffer");
        if (failBufferGrowth) return;
        RecordingBuffer& r = static_cast<RecordingIndexBuffer*>(b)->data;
        r.bytes.assign(size, 0);
        if (data) memcpy(r.bytes.data(), data, size);
        b->size = size;
        b->usage = usage;
    }
    // Points straight into the vector, so the pointer lasts until the next update or deletion, and
    // offset must lie within the size last set.
    void* BeginWriteIndices(IndexBuffer* b, uint32_t offset, uint32_t) override
    {
        if (failMapping) return nullptr;
        return static_cast<RecordingIndexBuffer*>(b)->data.bytes.data() + offset;
    }
    void EndWriteIndices(IndexBuffer*, uint32_t) override { Record("EndWriteIndices"); }
    void DeleteIndexBuffer(IndexBuffer* b) override
    {
        // Unlink first, while the buffer still exists.
        UnlinkIndexBuffer(b);
        delete b;
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        if (failBufferCreation) return nullptr;
        RecordingVertexBuffer* b = new RecordingVertexBuffer();
        LinkVertexBuffer(b);
        Record("CreateVertexBuffer");
        return b;
    }
    void UpdateVertexBuffer(VertexBuffer* b, int usage, int, uint32_t size, const void* data, uint32_t) override
    {
        Record("UpdateVertexBuffer");
        RecordingBuffer& r = static_cast<RecordingVertexBuffer*>(b)->data;
        r.bytes.assign(size, 0);
        if (data) memcpy(r.bytes.data(), data, size);
        b->size = size;
        b->usage = usage;
    }
    void* BeginWriteVertices(VertexBuffer* b, uint32_t offset, uint32_t) override
    {
        // Tested before recording, so a failed mapping leaves no BeginWriteVertices entry.
        if (failMapping) return nullptr;
        Record("BeginWriteVertices");
        return static_cast<RecordingVertexBuffer*>(b)->data.bytes.data() + offset;
    }
    void EndWriteVertices(VertexBuffer*, uint32_t bytes) override
    {
        Record("EndWriteVertices");
        endWriteVertexBytes.push_back(bytes);
    }
    void DeleteVertexBuffer(VertexBuffer* b) override
    {
        UnlinkVertexBuffer(b);
        delete b;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) override { return nullptr; }
    // Three ranges add 1 to drawCalls, 3 to drawRanges and 3 entries to draws. Nothing goes into
    // calls, so the order between draws and state changes cannot be read from the lists.
    void DrawBuffers(IndexBuffer* ib, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*, const ShaderChannelBindings& bindings) override
    {
        m_Stats.AddDrawCall(ranges, rangeCount);
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({ib != nullptr, ranges[i], bindings.sourceMask});
    }

    RenderSurfaceBase* CreateRenderColorSurface(TextureID, int w, int h, int, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* s = new RenderSurfaceBase();
        s->width = w; s->height = h;
        return s;
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID, int w, int h, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* s = new RenderSurfaceBase();
        s->width = w; s->height = h; s->colorSurface = false;
        return s;
    }
    // Clears the caller's pointer, so a repeated call deletes null and does nothing.
    void DestroyRenderSurface(RenderSurfaceBase*& s) override { delete s; s = nullptr; }
    // Only the count in m_Stats shows this call. The targets are not remembered, and the getters
    // below give fixed answers whatever was set.
    void SetRenderTargets(const RenderTargetDesc&) override { ++m_Stats.renderTargetChanges; }
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int) const override { return nullptr; }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return nullptr; }
    int GetActiveRenderTargetCount() const override { return 1; }
    void SetRenderSurfaceOption(RenderSurfaceBase*, int, int) override {}

    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}

    bool IsPresentHandledExternally() const override { return true; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrameImpl() override { Record("PresentFrameImpl"); }
    bool IsValidState() override { return true; }
    void FinishRendering() override {}

    bool CaptureScreenshot(int, int, int, int, uint8_t*) override { return false; }
    bool ReadbackImage(const ImageView&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    void ReloadResources() override {}
    DynamicVBO* CreateDynamicVBO() override
    {
        ++dynamicVBOsCreated;
        return new RecordingDynamicVBO();
    }
    // The cast relies on CreateDynamicVBO returning a RecordingDynamicVBO; a subclass that
    // overrides it must keep to that.
    RecordingDynamicVBO* GetRecordingVBO() { return static_cast<RecordingDynamicVBO*>(GetDynamicVBO(*this)); }

    void SetTextureCombinersThreadable(TextureCombinersHandle*, const TextureCombinerTexture*, const Vector4f*) override {}
    void SetShadersThreadable(GpuProgram* const[kShaderStageCount], const GpuProgramParameters* const[kShaderStageCount],
                              const uint8_t* const[kShaderStageCount]) override {}

    std::vector<std::string> calls;
    std::vector<RecordedDraw> draws;
    // Byte counts in the order of the EndWriteVertices calls; the index counterpart keeps no such
    // list.
    std::vector<uint32_t> endWriteVertexBytes;
    int dynamicVBOsCreated = 0;
    bool oddNegativeScale = false;
    // The fail flags are read at each call and stay in force until the test clears them.
    bool failBufferCreation = false;
    // Read by UpdateIndexBuffer only; vertex buffer updates go ahead regardless.
    bool failBufferGrowth = false;
    bool failMapping = false;

private:
    int m_Level;
    Matrix4x4f m_World, m_View, m_Proj, m_DeviceProj;
    RectInt m_Viewport, m_Scissor;
    bool m_ScissorOn = false;
    std::vector<DeviceBlendState*> m_BlendStates;
    std::vector<DeviceDepthState*> m_DepthStates;
    std::vector<DeviceStencilState*> m_StencilStates;
    std::vector<DeviceRasterState*> m_RasterStates;
};
