// ThreadedDisplayList: a recorded block of device commands played again with the current values
// of the shader properties it used. A threaded play writes the call and fresh values into the
// stream; the worker patches them into the list's copy and runs it. A direct play patches in place
// and runs the list at once.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

// Bytes and the places in them that receive property values.
struct DisplayListPatchedBlock
{
    std::vector<uint8_t> bytes;
    GfxPatchInfo patches;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    ThreadedDisplayList(const void* recorded, uint32_t size, const ClientRecordingState& state);

    // Plays the list once on the global device, which is the client.
    void Play(const ShaderValueSheet* globalSheet) override;
    // Worker side of a call: reads one value per patch point and writes it into the commands.
    void ApplyPatchesFromStream(SharedStreamBuffer& stream);

    const uint8_t* GetCommandBytes() const { return m_Commands.bytes.data(); }
    uint32_t GetCommandSize() const { return (uint32_t)m_Commands.bytes.size(); }
    const uint8_t* GetClientStateBytes() const { return m_ClientState.bytes.data(); }
    int32_t GetFogPosition() const { return m_FogPosition; }
    bool GetShadersSet() const { return m_ShadersSet; }
    bool GetStageActive(int stage) const { return m_StageActive[stage]; }
    int32_t GetStoredStencilRef() const { return m_StoredStencilRef; }
    const GfxPatchInfo& GetPatches() const { return m_Commands.patches; }

private:
    void PatchInPlace(DisplayListPatchedBlock& block, const ShaderValueSheet* globalSheet);
    void WritePatchValues(SharedStreamBuffer& stream, const ShaderValueSheet* globalSheet);

    DisplayListPatchedBlock m_Commands;
    DisplayListPatchedBlock m_ClientState;
    bool m_ShadersSet;
    bool m_StageActive[kShaderStageCount];
    int32_t m_FogPosition;
    int32_t m_StoredStencilRef;
};
