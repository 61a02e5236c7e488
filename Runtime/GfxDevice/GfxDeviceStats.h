// GfxDeviceStats: what a device counts and times per frame; the device keeps a live and a saved set.
#pragma once

#include <cstdint>

struct DrawBuffersRange;

struct GfxBatchCounters
{
    int32_t batches, objects, primitives, vertices;
};

class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}
    // Each of a, b, d and samples replaces the stored value only when not negative.
    virtual void SetScreenParams(int width, int height, int b, int a, int d, int samples);
    virtual void Reserved() {}

    void ResetFrame();
    void CopyCountersFrom(const GfxDeviceStats& other);
    // One DrawBuffers call with its ranges.
    void AddDrawCall(const DrawBuffersRange* ranges, int rangeCount);

    // First counters.
    int32_t renderTargetChanges;
    int32_t firstCountersOther[4];
    // Draw counters.
    int32_t drawCalls;
    int32_t drawRanges;
    int32_t primitives;
    int32_t triangles;
    int32_t vertices;
    GfxBatchCounters batches;        // first batch group (AddBatchStats)
    GfxBatchCounters dynamicBatches; // second batch group (AddDynamicBatchStats)
    int32_t setPassCalls;
    int64_t drawValue64;
    int64_t dynamicBatchTicks;
    int64_t drawValue64b;
    // Further counters.
    int32_t furtherCount;
    int64_t furtherValues[2];
    // Screen parameters (not reset).
    int32_t screenWidth, screenHeight;
    int32_t bytesA, bytesB, bytesD;
    int32_t antiAliasing;
    int32_t screenBytes;
    int64_t screenValue64;
    // Block counters.
    uint8_t blockCounters[64];
    // Frame timing.
    double startTime;
    float accumulatedTime;
    float extraTime;
    bool running;
};

// Seconds since start-up, monotonic.
double GetTimeSinceStartup();
