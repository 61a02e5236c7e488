// Colour gradient: key repair, integer evaluation and the packed evaluation table.
#include "Runtime/Foundation/Math/Gradient.h"

namespace
{
// Evaluates a gradient whose colour and alpha keys share one array of packed colours but have
// separate times and counts. A position is quantised to 16 bits, LocateKey finds the segment and
// its fraction, and LerpPacked blends in integers. BuildPackedTable merges both sets of times and
// samples the gradient at each, so EvaluatePackedGradientTable needs one search for all four
// channels. Opaque white stands in when there is nothing to blend.
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// c0 + floor((c1 - c0)·f/256) for each byte, f in 0..256; two channels at a time, the borrows of
// the wrapped differences land in the masked-off bytes.
uint32_t LerpPacked(uint32_t from, uint32_t to, uint32_t f)
{
    const uint32_t rbFrom = from & 0x00FF00FFu;
    const uint32_t rbTo = to & 0x00FF00FFu;
    // From 200 to 100 at f = 128 this gives 200 - 50 = 150. A channel's product is at most
    // 255·256, which fits the 16 bits it has.
    const uint32_t rb = (rbFrom + (((rbTo - rbFrom) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t gaFrom = (from >> 8) & 0x00FF00FFu;
    const uint32_t gaTo = (to >> 8) & 0x00FF00FFu;
    const uint32_t ga = ((gaFrom + (((gaTo - gaFrom) * f) >> 8)) << 8) & 0xFF00FF00u;
    return rb | ga;
}

// Interpolation fraction 0..256 of T between the keys around it, over n ascending 16-bit times.
// Returns the index of the left key.
int LocateKey(const uint16_t* times, int n, uint32_t T, int& f)
{
    if (T < times[0])
        T = times[0];
    if (T > times[n - 1])
        T = times[n - 1];
    int i = 0;
    // Needs n >= 2. Stopping at n - 2 keeps i + 1 a valid index, and a T equal to an inner key's
    // time stays in the segment that ends there, with f = 256.
    while (i < n - 2 && times[i + 1] < T)
        ++i;
    int span = int(times[i + 1]) - int(times[i]);
    if (span <= 0)
        span = 1;
    int offset = int(T) - int(times[i]);
    if (offset < 0)
        offset = 0; // keys out of order in stored data
    // The largest offset, 65535, times 65536 still fits in 32 unsigned bits.
    f = int((uint32_t(offset) * 65536u / uint32_t(span)) / 256u);
    if (f > 256)
        f = 256;
    return i;
}
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = Color32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = Color32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::RepairKeyCounts()
{
    m_NumColorKeys = ClampKeyCount(m_NumColorKeys);
    m_NumAlphaKeys = ClampKeyCount(m_NumAlphaKeys);
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        // Alpha is left alone, since slot 1 may hold a separate alpha key.
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

uint32_t Gradient::QuantiseTime(float t)
{
    if (!(t >= 0.0f)) // NaN quantises to 0 as well
        return 0;
    if (t > 1.0f)
        return 65535;
    return uint32_t(t * 65535.0f + 0.5f);
}

Color32 Gradient::EvaluateColor32(float t) const
{
    const uint32_t T = QuantiseTime(t);
    const int n = ClampKeyCount(m_NumColorKeys);
    const int m = ClampKeyCount(m_NumAlphaKeys);

    uint32_t result = kOpaqueWhite;
    if (n >= 2)
    {
        int f;
        const int i = LocateKey(m_ColorTimes, n, T, f);
        result = LerpPacked(m_Keys[i].GetUInt32(), m_Keys[i + 1].GetUInt32(), uint32_t(f));
    }
    // The blend above also mixed alpha, but by the colour keys' times; this replaces it with alpha
    // found by its own times.
    if (m >= 2)
    {
        int f;
        const int j = LocateKey(m_AlphaTimes, m, T, f);
        const int a0 = m_Keys[j].a;
        const int a1 = m_Keys[j + 1].a;
        const int alpha = a0 + (((a1 - a0) * f) >> 8);
        result = (result & 0x00FFFFFFu) | (uint32_t(alpha & 0xFF) << 24);
    }
    return Color32::FromUInt32(result);
}

void Gradient::BuildPackedTable(PackedGradientTable& table) const
{
    const int n = ClampKeyCount(m_NumColorKeys);
    const int m = ClampKeyCount(m_NumAlphaKeys);

    uint32_t times[2 * kMaxKeys];
    int count = 0;
    for (int i = 0; i < n; ++i)
        times[count++] = m_ColorTimes[i];
    for (int i = 0; i < m; ++i)
        times[count++] = m_AlphaTimes[i];

    // Drop duplicates by moving the last entry into their place.
    for (int k = 0; k < count; ++k)
    {
        int j = k + 1;
        while (j < count)
        {
            // j stays put after a move, because the entry brought in may be a duplicate too.
            if (times[j] == times[k])
                times[j] = times[--count];
            else
                ++j;
        }
    }

    for (int i = 1; i < count;)
    {
        if (i > 0 && times[i - 1] > times[i])
        {
            const uint32_t swap = times[i - 1];
            times[i - 1] = times[i];
            times[i] = swap;
            // Stepping back lets a small time sink to its place; at i = 0 nothing lies before it
            // and the loop moves forward again.
            --i;
        }
        else
            ++i;
    }

    for (int i = 0; i < 16; ++i)
    {
        table.colors[i] = 0;
        table.times[i] = 0;
        table.inverseSpans[i] = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        table.times[i] = times[i];
        // QuantiseTime rounds this quotient back to the same 16-bit time.
        table.colors[i] = EvaluateColor32(float(times[i]) / 65535.0f).GetUInt32();
        // The + 1 makes up for the truncated division: for a span of 3, 5592406·3 >> 16 is 256,
        // where 5592405 would give 255. Duplicates are gone by now, so the span is not zero.
        if (i > 0)
            table.inverseSpans[i] = 0x1000000u / (times[i] - times[i - 1]) + 1;
    }
    table.count = uint32_t(count);
}

Color32 EvaluatePackedGradientTable(const PackedGradientTable& table, float t)
{
    const uint32_t count = table.count > 16 ? 16 : table.count;
    if (count == 0)
        return Color32::FromUInt32(kOpaqueWhite);
    if (count == 1)
        return Color32::FromUInt32(table.colors[0]);

    uint32_t T = Gradient::QuantiseTime(t);
    if (T < table.times[0])
        T = table.times[0];
    if (T > table.times[count - 1])
        T = table.times[count - 1];
    // i is the right key here, unlike in LocateKey, because inverseSpans[i] belongs to the segment
    // that ends at i.
    uint32_t i = 1;
    while (i < count - 1 && table.times[i] < T)
        ++i;
    const int f = int((table.inverseSpans[i] * (T - table.times[i - 1])) >> 16);
    return Color32::FromUInt32(LerpPacked(table.colors[i - 1], table.colors[i], uint32_t(f > 256 ? 256 : f)));
}
