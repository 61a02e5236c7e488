// Clip curve sampling: the streamed (cubic segments in a time-ordered key stream), dense (uniform
// frames) and constant curves of a clip, sampled at a time into one float per curve, with the
// per-clip memory that caches each streamed curve's current segment between samples.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Assets/ClipMuscleConstant.h"

namespace movarin
{
struct ClipSegment
{
    float time;
    float c[4];
};

struct ClipMemory
{
    ClipSegment* m_Segments;
    uint32_t m_StreamedCount;
    float m_LastTime;
    uint32_t m_Cursor; // byte position of the next frame
    uint32_t m_ConstantCount;
};

struct ClipOutput
{
    float* m_Values;
    uint32_t m_Count;
};

// totalCurveCount: streamed, dense and constant curves together (ClipCurveCount).
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t curveCount, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Every streamed curve, then every dense curve, then the constants, into consecutive floats (as
// many as the output holds).
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// One curve by its index among the clip's values; 0 for an index past them.
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index);
} // namespace movarin
