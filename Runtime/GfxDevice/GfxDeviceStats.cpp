// Device frame statistics.
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Supplies the start-up clock and keeps a device's per-frame counters. AddDrawCall adds to the
// counters during a frame, ResetFrame zeroes them, and CopyCountersFrom carries them from one set
// to another. Screen parameters live beside the counters but change only through SetScreenParams,
// which also derives the screen's byte size.
double GetTimeSinceStartup()
{
    // The first call fixes the zero point, so times count from that call; it is read before the
    // subtraction, which keeps the first result from going negative.
    static const uint64_t s_Start = GetPlatformTicks();
    return (double)TicksToNanoseconds(GetPlatformTicks() - s_Start) * 1e-9;
}

GfxDeviceStats::GfxDeviceStats()
{
    // Counters cleared here; the device resets them again after construction.
    ResetFrame();
    screenWidth = 64;
    screenHeight = 64;
    bytesA = bytesB = bytesD = 4;
    antiAliasing = 0;
    // Matches the values above: 64 * 64 pixels * (4 + 1 * (4 + 4)) bytes = 49152.
    screenBytes = 49152;
    screenValue64 = 0;
    startTime = 0.0;
    accumulatedTime = 0.0f;
    extraTime = 0.0f;
    running = false;
}

// Note that b comes before a. Only b and d are multiplied by the sample count: 1920 x 1080 with 4
// bytes each and 4 samples gives 4 + 4 * 8 = 36 bytes per pixel, 74649600 in all.
void GfxDeviceStats::SetScreenParams(int width, int height, int b, int a, int d, int samples)
{
    screenWidth = width;
    screenHeight = height;
    if (a >= 0)
        bytesA = a;
    if (b >= 0)
        bytesB = b;
    if (d >= 0)
        bytesD = d;
    if (samples >= 0)
        antiAliasing = samples;
    // A statistic: a screen whose bytes pass the int32 range reads as its largest value.
    const int64_t perPixel = int64_t(bytesA) + int64_t(antiAliasing > 1 ? antiAliasing : 1) * (int64_t(bytesB) + bytesD);
    int64_t bytes = 0;
    if (__builtin_mul_overflow(int64_t(width) * height, perPixel, &bytes))
        bytes = INT64_MAX;
    screenBytes = int32_t(std::clamp<int64_t>(bytes, INT32_MIN, INT32_MAX));
}

void GfxDeviceStats::ResetFrame()
{
    renderTargetChanges = 0;
    memset(firstCountersOther, 0, sizeof(firstCountersOther));
    drawCalls = drawRanges = primitives = triangles = vertices = 0;
    batches = GfxBatchCounters{};
    dynamicBatches = GfxBatchCounters{};
    setPassCalls = 0;
    drawValue64 = dynamicBatchTicks = drawValue64b = 0;
    furtherCount = 0;
    furtherValues[0] = furtherValues[1] = 0;
    memset(blockCounters, 0, sizeof(blockCounters));
}

// Copies field by field so that the target keeps its own screen parameters, startTime and running
// flag. A new counter must be added both here and in ResetFrame.
void GfxDeviceStats::CopyCountersFrom(const GfxDeviceStats& o)
{
    renderTargetChanges = o.renderTargetChanges;
    memcpy(firstCountersOther, o.firstCountersOther, sizeof(firstCountersOther));
    drawCalls = o.drawCalls;
    drawRanges = o.drawRanges;
    primitives = o.primitives;
    triangles = o.triangles;
    vertices = o.vertices;
    batches = o.batches;
    dynamicBatches = o.dynamicBatches;
    setPassCalls = o.setPassCalls;
    drawValue64 = o.drawValue64;
    dynamicBatchTicks = o.dynamicBatchTicks;
    drawValue64b = o.drawValue64b;
    furtherCount = o.furtherCount;
    furtherValues[0] = o.furtherValues[0];
    furtherValues[1] = o.furtherValues[1];
    memcpy(blockCounters, o.blockCounters, sizeof(blockCounters));
    accumulatedTime = o.accumulatedTime;
    extraTime = o.extraTime;
}

namespace
{
int32_t SaturatedAdd(int32_t total, int64_t n)
{
    // Adding in 64 bits lets the range check see the true sum: 2147483640 + 100 gives 2147483647.
    const int64_t sum = (int64_t)total + n;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : (int32_t)sum;
}
} // namespace

void GfxDeviceStats::AddDrawCall(const DrawBuffersRange* ranges, int rangeCount)
{
    ++drawCalls;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        // A range without indices is counted by its vertices.
        int count = r.indexCount ? (int)r.indexCount : (int)r.vertexCount;
        int prims = CountPrimitives(r.topology, count);
        ++drawRanges;
        // A procedural draw may have left a total at its ceiling: the totals saturate, never wrap.
        primitives = SaturatedAdd(primitives, prims);
        triangles = SaturatedAdd(triangles, prims);
        vertices = SaturatedAdd(vertices, (int64_t)r.vertexCount);
    }
}
