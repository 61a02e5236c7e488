// Colour gradient: up to 8 colour and 8 alpha keys over time 0..1, evaluated in integer arithmetic.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"

// A gradient flattened onto its merged key times, for per-particle evaluation.
struct PackedGradientTable
{
    uint32_t colors[16];       // packed Color32 at each merged time
    uint32_t times[16];        // 0..65535, ascending, distinct over the first count entries
    uint32_t inverseSpans[16]; // [i] = 0x1000000 / (times[i] - times[i-1]) + 1; [0] unused
    uint32_t count;
};

// Evaluates a packed table at time t (0..1) the way its users do.
Color32 EvaluatePackedGradientTable(const PackedGradientTable& table, float t);

class Gradient
{
public:
    static const int kMaxKeys = 8;

    // Two colour and two alpha keys, opaque white at both ends.
    Gradient();

    Color32 EvaluateColor32(float t) const;
    void BuildPackedTable(PackedGradientTable& table) const;

    // After a read: fewer than two colour or alpha keys become two equal ones; more than 8 become 8.
    void RepairKeyCounts();

    // Colour key i uses the r, g, b bytes of key i; alpha key i uses its a byte.
    const Color32& GetKey(int i) const { return m_Keys[i]; }
    void SetKey(int i, const Color32& key) { m_Keys[i] = key; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    void SetColorTime(int i, uint16_t time) { m_ColorTimes[i] = time; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    void SetAlphaTime(int i, uint16_t time) { m_AlphaTimes[i] = time; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    void SetNumColorKeys(int count) { m_NumColorKeys = ClampKeyCount(count); }
    void SetNumAlphaKeys(int count) { m_NumAlphaKeys = ClampKeyCount(count); }

    // Time 0..1 quantised to the 16-bit key scale.
    static uint32_t QuantiseTime(float t);

private:
    static uint8_t ClampKeyCount(int count) { return uint8_t(count < 0 ? 0 : count > kMaxKeys ? kMaxKeys : count); }

    // Fields in stored order.
    Color32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};
