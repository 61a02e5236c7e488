/*
 * Copies, converts and scales pixels between two surfaces. Blit drops empty or unknown surfaces,
 * copies rows directly when layouts match and no scaling is due, and otherwise goes to the integer
 * or the float path. The integer path chooses one row function for the whole blit, fills in shifts
 * and masks if formats differ, and lets RunRows step through the rows in 16.16 fixed point. The
 * float path works per channel element and goes through temporary surfaces when one side is
 * integer or a format cannot be handled directly. The layouts from MakePixelLayout drive all of
 * this, so a mask changed there must agree with the compile-time table used for common pairs.
 */
#include "Runtime/Graphics/Image/ImageBlitter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/Graphics/Image/Image.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Half tables, built before any thread runs.

struct HalfTables
{
    // Indexed by a float's top 9 bits, sign and exponent. An entry is the half's sign and
    // exponent, so 1.0 (exponent 127) maps to 15 << 10 = 0x3C00. Zero means the exponent needs the
    // slow path of FloatToHalfRounding.
    uint16_t fromFloat[512];

    HalfTables()
    {
        for (uint32_t i = 0; i < 512; ++i)
        {
            uint32_t e = i & 0xFF;
            uint16_t sign = (i & 0x100) ? 0x8000 : 0;
            // 113 to 141 become half exponents 1 to 29. Exponent 142 is left out although it fits,
            // because rounding up there can overflow to infinity; below it a carry out of the
            // mantissa just moves to the next valid exponent.
            fromFloat[i] = (e >= 113 && e <= 141) ? uint16_t(((e - 112) << 10) | sign) : 0;
        }
    }
};
const HalfTables s_HalfTables;

// ---------------------------------------------------------------------------------------------
// Pixel words of 1-4 bytes, little-endian.

template<int N>
inline uint32_t LoadPixel(const uint8_t* p)
{
    // Exactly N bytes are read, so the last pixel of a buffer can be loaded without touching what
    // follows. For N below 4 the upper bits of the word are zero.
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
}

// Writes exactly N bytes and drops the higher bits of v, so a 3-byte pixel never spills into its
// neighbour.
template<int N>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    if constexpr (N == 1)
        p[0] = uint8_t(v);
    else if constexpr (N == 2)
    {
        uint16_t w = uint16_t(v);
        memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        memcpy(p, &v, 4);
}

// How one channel moves from source word to destination word: shift so that the top bits meet,
// keep the bits both fields share, then repeat the value lower down to fill a wider field. At most
// one of left and right is non-zero. A plan of zeros contributes nothing, which is how a channel
// missing on either side is expressed.
struct ChannelPlan
{
    uint32_t left = 0;
    uint32_t right = 0;
    // The bit count of the source channel. Repeating at that distance maps full to full: 5-bit 31
    // placed in a byte is 0xF8, and 0xF8 | (0xF8 >> 5) is 0xFF. In a narrower field the repeated
    // bits fall below it and are masked away.
    uint32_t repeat = 0;
    uint32_t combined = 0;
    uint32_t destMask = 0;
};

struct BlitConverter;
// One output row. xStart and xStep are 16.16 source positions and yFraction is the weight of src2
// against src; functions that do not scale or filter ignore them. sourceWidth limits the columns
// read and must be at least 1.
typedef void (*RowFunction)(const BlitConverter& plan, uint8_t* dst, const uint8_t* src, const uint8_t* src2,
                            uint32_t width, uint32_t xStart, uint32_t xStep, uint32_t yFraction, uint32_t sourceWidth);

struct BlitConverter
{
    ChannelPlan channels[4]; // red, green, blue, alpha
    // Bits set in every output pixel: the whole alpha field when the destination has alpha and the
    // source has none, so such pixels come out opaque.
    uint32_t fill = 0;
    PixelLayout destLayout;
    PixelLayout sourceLayout;
    // Bit 1 scales, bit 2 converts between layouts, bit 4 filters bilinearly.
    int op = 0;
    bool singleChannelDest = false;
    bool repeatAlphaWhenScaling = false;
    RowFunction row = nullptr;
};

inline uint32_t MaskOf(const PixelLayout& l, int c)
{
    switch (c)
    {
    case 0: return l.redMask;
    case 1: return l.greenMask;
    case 2: return l.blueMask;
    default: return l.alphaMask;
    }
}
// channelBits and channelTopBit are stored blue, green, red, alpha.
inline int StatIndex(int c) { return c == 0 ? 2 : c == 2 ? 0 : c; }

// The plan is copied into locals: stores through the byte pointers could otherwise alias it and
// force a reload of every shift and mask per pixel.
struct LocalPlan
{
    uint32_t left[4], right[4], repeat[4], combined[4], destMask[4];
    uint32_t fill;
    explicit LocalPlan(const BlitConverter& plan) : fill(plan.fill)
    {
        for (int c = 0; c < 4; ++c)
        {
            left[c] = plan.channels[c].left;
            right[c] = plan.channels[c].right;
            repeat[c] = plan.channels[c].repeat;
            combined[c] = plan.channels[c].combined;
            destMask[c] = plan.channels[c].destMask;
        }
    }
    // One of the two shifts is zero, so a single expression covers both directions. The mask
    // removes neighbouring channels and the bits that the destination field cannot hold.
    uint32_t Value(uint32_t p, int c) const { return ((p >> right[c]) << left[c]) & combined[c]; }
};

// Converts without scaling. SB and DB are the source and destination pixel sizes in bytes;
// everything else comes from the plan.
template<int SB, int DB>
void ConvertRow(const BlitConverter& plan, uint8_t* dst, const uint8_t* src, const uint8_t*, uint32_t width, uint32_t,
                uint32_t, uint32_t, uint32_t)
{
    const LocalPlan l(plan);
    // A single-channel destination takes only alpha, so the three colour channels need not be
    // evaluated.
    if (plan.singleChannelDest)
    {
        for (uint32_t i = 0; i < width; ++i)
            StorePixel<DB>(dst + i * DB, l.fill | l.Value(LoadPixel<SB>(src + i * SB), 3));
        return;
    }
    for (uint32_t i = 0; i < width; ++i)
    {
        const uint32_t p = LoadPixel<SB>(src + i * SB);
        uint32_t out = l.fill;
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t v = l.Value(p, c);
            out |= l.destMask[c] & (v | (v >> l.repeat[c]));
        }
        StorePixel<DB>(dst + i * DB, out);
    }
}

// Converts while picking the nearest source column. Unlike ConvertRow it does not repeat colour
// bits: a 5-bit 31 becomes 248 in a byte here, against 255 there. Alpha is repeated only where the
// plan asks for it.
template<int SB, int DB>
void ConvertScaleRow(const BlitConverter& plan, uint8_t* dst, const uint8_t* src, const uint8_t*, uint32_t width,
                     uint32_t xStart, uint32_t xStep, uint32_t, uint32_t sourceWidth)
{
    const LocalPlan l(plan);
    const bool single = plan.singleChannelDest, repeatAlpha = plan.repeatAlphaWhenScaling;
    uint32_t x = xStart;
    for (uint32_t i = 0; i < width; ++i, x += xStep)
    {
        // The integer part of the 16.16 position is the column. The limit guards the right edge,
        // where accumulated steps could otherwise pass the last pixel.
        const uint32_t sx = std::min(x >> 16, sourceWidth - 1);
        const uint32_t p = LoadPixel<SB>(src + sx * SB);
        uint32_t out = l.fill;
        if (single)
            out |= l.Value(p, 3);
        else
        {
            for (int c = 0; c < 3; ++c)
                out |= l.Value(p, c);
            uint32_t a = l.Value(p, 3);
            if (repeatAlpha)
                a = l.destMask[3] & (a | (a >> l.repeat[3]));
            out |= a;
        }
        StorePixel<DB>(dst + i * DB, out);
    }
}

// Nearest scaling between equal layouts: pixels move as opaque groups of B bytes, so no masks are
// needed.
template<int B>
void ScaleCopyRow(const BlitConverter&, uint8_t* dst, const uint8_t* src, const uint8_t*, uint32_t width,
                  uint32_t xStart, uint32_t xStep, uint32_t, uint32_t sourceWidth)
{
    uint32_t x = xStart;
    for (uint32_t i = 0; i < width; ++i, x += xStep)
    {
        uint32_t sx = std::min(x >> 16, sourceWidth - 1);
        memcpy(dst + i * B, src + sx * B, B);
    }
}

// Bilinear filter for any integer layout of B bytes. Each present channel is brought to an 8-bit
// window ending at its top bit, blended across the two columns and then the two rows, and shifted
// back. Source and destination must share the layout, because only the source's masks are used.
template<int B>
void GenericBilinearRow(const BlitConverter& plan, uint8_t* dst, const uint8_t* src, const uint8_t* src2,
                        uint32_t width, uint32_t xStart, uint32_t xStep, uint32_t yFraction, uint32_t sourceWidth)
{
    const PixelLayout& l = plan.sourceLayout;
    uint32_t masks[4];
    int tops[4];
    int count = 0;
    for (int c = 0; c < 4; ++c)
    {
        uint32_t m = MaskOf(l, c);
        if (m == 0)
            continue;
        masks[count] = m;
        tops[count] = l.channelTopBit[StatIndex(c)];
        ++count;
    }
    const uint64_t fy = yFraction & 0xFFFF;
    uint32_t x = xStart;
    for (uint32_t i = 0; i < width; ++i, x += xStep)
    {
        uint32_t s0 = std::min(x >> 16, sourceWidth - 1);
        uint32_t s1 = std::min(s0 + 1, sourceWidth - 1);
        const uint64_t fx = x & 0xFFFF;
        uint32_t a0 = LoadPixel<B>(src + s0 * B), b0 = LoadPixel<B>(src + s1 * B);
        uint32_t a1 = LoadPixel<B>(src2 + s0 * B), b1 = LoadPixel<B>(src2 + s1 * B);
        uint32_t out = 0;
        for (int c = 0; c < count; ++c)
        {
            // Negative for channels whose top bit lies below 7: alpha of RGBA4444 has top bit 3,
            // so it is shifted left by 4 for the blend and right by 4 afterwards.
            int shift = tops[c] - 7;
            auto take = [shift](uint32_t p) -> uint64_t {
                return (shift >= 0 ? (p >> shift) : (p << -shift)) & 0xFF;
            };
            // The two weights add up to 65536, so equal neighbours come through unchanged.
            uint64_t h0 = (take(a0) * (65536 - fx) + take(b0) * fx) >> 16;
            uint64_t h1 = (take(a1) * (65536 - fx) + take(b1) * fx) >> 16;
            uint32_t v = uint32_t((h0 * (65536 - fy) + h1 * fy) >> 16);
            v = shift >= 0 ? (v << shift) : (v >> -shift);
            // Bits below the channel that came along in the 8-bit window are cut off here.
            out |= v & masks[c];
        }
        StorePixel<B>(dst + i * B, out);
    }
}

// Dedicated bilinear filters with their own weights: 8-bit for byte channels, 5-bit for RGB565,
// 4-bit for ARGB4444.
template<int B>
void ByteBilinearRow(const BlitConverter&, uint8_t* dst, const uint8_t* src, const uint8_t* src2, uint32_t width,
                     uint32_t xStart, uint32_t xStep, uint32_t yFraction, uint32_t sourceWidth)
{
    // Weights keep the upper 8 bits of the fraction and run from 0 to 255 out of 256, so the
    // second sample never gets full weight. Results round down: 0 and 255 at weight 128 give 127.
    const uint32_t wy = (yFraction & 0xFFFF) >> 8;
    uint32_t x = xStart;
    for (uint32_t i = 0; i < width; ++i, x += xStep)
    {
        uint32_t s0 = std::min(x >> 16, sourceWidth - 1);
        uint32_t s1 = std::min(s0 + 1, sourceWidth - 1);
        uint32_t wx = (x >> 8) & 0xFF;
        for (int c = 0; c < B; ++c)
        {
            uint32_t h0 = (src[s0 * B + c] * (256 - wx) + src[s1 * B + c] * wx) >> 8;
            uint32_t h1 = (src2[s0 * B + c] * (256 - wx) + src2[s1 * B + c] * wx) >> 8;
            dst[i * B + c] = uint8_t((h0 * (256 - wy) + h1 * wy) >> 8);
        }
    }
}

// 16-bit pixels of packed channels, each weighted with W-bit fractions.
template<int W, int N>
void PackedBilinearRow(const int (&shifts)[N], const uint32_t (&masks)[N], uint8_t* dst, const uint8_t* src,
                       const uint8_t* src2, uint32_t width, uint32_t xStart, uint32_t xStep, uint32_t yFraction,
                       uint32_t sourceWidth)
{
    // Weights are counted in units of 1 / kOne: with W = 5, a half-way position is 16 of 32.
    constexpr uint32_t kOne = 1u << W;
    const uint32_t wy = (yFraction & 0xFFFF) >> (16 - W);
    uint32_t x = xStart;
    for (uint32_t i = 0; i < width; ++i, x += xStep)
    {
        uint32_t s0 = std::min(x >> 16, sourceWidth - 1);
        uint32_t s1 = std::min(s0 + 1, sourceWidth - 1);
        uint32_t wx = (x >> (16 - W)) & (kOne - 1);
        uint32_t a0 = LoadPixel<2>(src + s0 * 2), b0 = LoadPixel<2>(src + s1 * 2);
        uint32_t a1 = LoadPixel<2>(src2 + s0 * 2), b1 = LoadPixel<2>(src2 + s1 * 2);
        uint32_t out = 0;
        for (int c = 0; c < N; ++c)
        {
            const int shift = shifts[c];
            const uint32_t mask = masks[c];
            // The channel is moved down to bit 0 before the blend, so products cannot carry into
            // the next channel.
            uint32_t h0 = (((a0 >> shift) & mask) * (kOne - wx) + ((b0 >> shift) & mask) * wx) >> W;
            uint32_t h1 = (((a1 >> shift) & mask) * (kOne - wx) + ((b1 >> shift) & mask) * wx) >> W;
            out |= (((h0 * (kOne - wy) + h1 * wy) >> W) & mask) << shift;
        }
        StorePixel<2>(dst + i * 2, out);
    }
}

void RGB565BilinearRow(const BlitConverter&, uint8_t* dst, const uint8_t* src, const uint8_t* src2, uint32_t width,
                       uint32_t xStart, uint32_t xStep, uint32_t yFraction, uint32_t sourceWidth)
{
    static const int kShift[3] = {11, 5, 0};
    static const uint32_t kMask[3] = {0x1F, 0x3F, 0x1F};
    PackedBilinearRow<5>(kShift, kMask, dst, src, src2, width, xStart, xStep, yFraction, sourceWidth);
}

void ARGB4444BilinearRow(const BlitConverter&, uint8_t* dst, const uint8_t* src, const uint8_t* src2, uint32_t width,
                         uint32_t xStart, uint32_t xStep, uint32_t yFraction, uint32_t sourceWidth)
{
    static const int kShift[4] = {0, 4, 8, 12};
    static const uint32_t kMask[4] = {0xF, 0xF, 0xF, 0xF};
    PackedBilinearRow<4>(kShift, kMask, dst, src, src2, width, xStart, xStep, yFraction, sourceWidth);
}

// Builds a lookup from pixel sizes to the matching template instance, source size first. Both
// sizes must be 1 to 4, since they index the table without a check; IntegerBlit makes sure of that
// before it asks.
#define VELTO_ROW_TABLE(Name)                                                                     \
    RowFunction Pick##Name(int sb, int db)                                                        \
    {                                                                                             \
        static const RowFunction kTable[4][4] = {                                                 \
            {Name<1, 1>, Name<1, 2>, Name<1, 3>, Name<1, 4>}, {Name<2, 1>, Name<2, 2>, Name<2, 3>, Name<2, 4>}, \
            {Name<3, 1>, Name<3, 2>, Name<3, 3>, Name<3, 4>}, {Name<4, 1>, Name<4, 2>, Name<4, 3>, Name<4, 4>}}; \
        return kTable[sb - 1][db - 1];                                                            \
    }
VELTO_ROW_TABLE(ConvertRow)
VELTO_ROW_TABLE(ConvertScaleRow)
#undef VELTO_ROW_TABLE

// Conversions between common pairs with the plan known at compile time: constant shifts and masks,
// the same result as the generic rule.
struct ConstLayout
{
    uint32_t bytes, mask[4]; // red, green, blue, alpha
    bool single;
};

// Must give the same masks as MakePixelLayout for each format used in kFixedPairs: a pair is
// recognised by the run-time layout but converted with these constants. Unlisted formats return 0
// bytes.
constexpr ConstLayout ConstLayoutOf(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {1, {0, 0, 0, 0xFF}, true};
    case kTexFormatARGB4444: return {2, {0x0F00, 0x00F0, 0x000F, 0xF000}, false};
    case kTexFormatRGB24: return {3, {0xFF, 0xFF00, 0xFF0000, 0}, false};
    case kTexFormatRGBA32: return {4, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, false};
    case kTexFormatARGB32: return {4, {0xFF00, 0xFF0000, 0xFF000000u, 0xFF}, false};
    case kTexFormatRGB565: return {2, {0xF800, 0x07E0, 0x001F, 0}, false};
    case kTexFormatBGR24: return {3, {0xFF0000, 0xFF00, 0xFF, 0}, false};
    case kTexFormatRGBA4444: return {2, {0xF000, 0x0F00, 0x00F0, 0x000F}, false};
    case kTexFormatBGRA32: return {4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, false};
    default: return {0, {0, 0, 0, 0}, false};
    }
}

// Index of the highest set bit, or -1 for an empty mask; MakeConstPlan skips empty masks before it
// asks.
constexpr int ConstTop(uint32_t m)
{
    int top = -1;
    for (int i = 0; i < 32; ++i)
        if (m & (1u << i))
            top = i;
    return top;
}

constexpr int ConstBits(uint32_t m)
{
    int n = 0;
    for (int i = 0; i < 32; ++i)
        n += (m >> i) & 1;
    return n;
}

struct ConstPlan
{
    uint32_t left[4] = {}, right[4] = {}, repeat[4] = {}, combined[4] = {}, destMask[4] = {};
    uint32_t fill = 0;
    bool single = false;
};

// The compile-time counterpart of PlanChannels. Both must follow the same rule, or a pair would
// convert differently depending on which row function is picked.
constexpr ConstPlan MakeConstPlan(int source, int dest)
{
    const ConstLayout s = ConstLayoutOf(source), d = ConstLayoutOf(dest);
    ConstPlan plan;
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t sm = (s.single && c < 3) ? 0 : s.mask[c], dm = d.mask[c];
        if (sm == 0 || dm == 0)
            continue;
        // Aligning the top bits keeps the most significant part of a value. Red from RGB565 (top
        // bit 15) to BGRA32 (top bit 23) moves left by 8, and combined becomes 0xF80000.
        const int shift = ConstTop(dm) - ConstTop(sm);
        if (shift > 0)
            plan.left[c] = uint32_t(shift);
        else
            plan.right[c] = uint32_t(-shift);
        const uint32_t shifted = shift > 0 ? (sm << shift) : (sm >> -shift);
        plan.combined[c] = dm & shifted;
        plan.repeat[c] = uint32_t(ConstBits(sm));
        plan.destMask[c] = dm;
    }
    plan.fill = (s.mask[3] == 0 && d.mask[3] != 0) ? d.mask[3] : 0;
    plan.single = d.single;
    return plan;
}

// ConvertRow with the formats as template arguments. The plan argument is ignored, so this may run
// only for the exact pair it was instantiated for, which FindFixedConvertRow checks.
template<int S, int D>
void FixedConvertRow(const BlitConverter&, uint8_t* dst, const uint8_t* src, const uint8_t*, uint32_t width, uint32_t,
                     uint32_t, uint32_t, uint32_t)
{
    constexpr ConstPlan p = MakeConstPlan(S, D);
    constexpr int SB = int(ConstLayoutOf(S).bytes), DB = int(ConstLayoutOf(D).bytes);
    for (uint32_t i = 0; i < width; ++i)
    {
        const uint32_t v = LoadPixel<SB>(src + i * SB);
        uint32_t out = p.fill;
        if constexpr (p.single)
            out |= ((v >> p.right[3]) << p.left[3]) & p.combined[3];
        else
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t x = ((v >> p.right[c]) << p.left[c]) & p.combined[c];
                out |= p.destMask[c] & (x | (x >> p.repeat[c]));
            }
        StorePixel<DB>(dst + i * DB, out);
    }
}

struct FixedPair
{
    int source, dest;
    RowFunction row;
};

#define VELTO_FIXED(S, D) {S, D, FixedConvertRow<S, D>}
// Source comes first, then destination. The direction matters: a pair listed one way only uses the
// generic row the other way round.
const FixedPair kFixedPairs[] = {
    VELTO_FIXED(kTexFormatRGB565, kTexFormatBGR24),     VELTO_FIXED(kTexFormatRGB565, kTexFormatARGB4444),
    VELTO_FIXED(kTexFormatRGB565, kTexFormatBGRA32),    VELTO_FIXED(kTexFormatRGB565, kTexFormatRGB24),
    VELTO_FIXED(kTexFormatRGB565, kTexFormatRGBA32),    VELTO_FIXED(kTexFormatBGR24, kTexFormatRGB565),
    VELTO_FIXED(kTexFormatBGR24, kTexFormatARGB4444),   VELTO_FIXED(kTexFormatBGR24, kTexFormatBGRA32),
    VELTO_FIXED(kTexFormatARGB4444, kTexFormatRGB565),  VELTO_FIXED(kTexFormatARGB4444, kTexFormatBGR24),
    VELTO_FIXED(kTexFormatARGB4444, kTexFormatBGRA32),  VELTO_FIXED(kTexFormatARGB4444, kTexFormatRGBA32),
    VELTO_FIXED(kTexFormatBGRA32, kTexFormatRGB565),    VELTO_FIXED(kTexFormatBGRA32, kTexFormatBGR24),
    VELTO_FIXED(kTexFormatBGRA32, kTexFormatARGB4444),  VELTO_FIXED(kTexFormatRGBA4444, kTexFormatBGRA32),
    VELTO_FIXED(kTexFormatRGBA4444, kTexFormatRGBA32),  VELTO_FIXED(kTexFormatRGBA32, kTexFormatRGB565),
    VELTO_FIXED(kTexFormatRGBA32, kTexFormatBGRA32),    VELTO_FIXED(kTexFormatBGRA32, kTexFormatRGBA32),
    VELTO_FIXED(kTexFormatRGBA32, kTexFormatARGB32),    VELTO_FIXED(kTexFormatARGB32, kTexFormatRGBA32),
    VELTO_FIXED(kTexFormatRGB24, kTexFormatRGBA32),     VELTO_FIXED(kTexFormatRGBA32, kTexFormatRGB24),
    VELTO_FIXED(kTexFormatRGBA32, kTexFormatAlpha8),    VELTO_FIXED(kTexFormatAlpha8, kTexFormatRGBA32),
};
#undef VELTO_FIXED

// A linear search, made once per blit and not per row. Layouts rather than format numbers are
// compared, as a surface carries no format; null sends the caller to the generic row.
RowFunction FindFixedConvertRow(const PixelLayout& s, const PixelLayout& d)
{
    for (const FixedPair& pair : kFixedPairs)
        if (s == MakePixelLayout(pair.source) && d == MakePixelLayout(pair.dest))
            return pair.row;
    return nullptr;
}

// Turns off only the fixed rows of unscaled conversions; the dedicated bilinear rows are still
// used.
bool s_ForceGenericRows = false;

RowFunction PickBySize(int b, RowFunction f1, RowFunction f2, RowFunction f3, RowFunction f4)
{
    switch (b)
    {
    case 1: return f1;
    case 2: return f2;
    case 3: return f3;
    default: return f4;
    }
}

// Derives the per-channel shifts and masks from two run-time layouts. Channels absent from either
// side keep the zero plan, so a missing colour is written as 0, while missing alpha is covered by
// fill.
void PlanChannels(BlitConverter& plan, const PixelLayout& d, const PixelLayout& s)
{
    for (int c = 0; c < 4; ++c)
    {
        ChannelPlan& ch = plan.channels[c];
        ch = ChannelPlan();
        uint32_t sm = MaskOf(s, c), dm = MaskOf(d, c);
        // A single-channel source supplies alpha only.
        if ((s.flags & PixelLayout::kSingleChannel) && c < 3)
            sm = 0;
        if (sm == 0 || dm == 0)
            continue;
        int shift = int(d.channelTopBit[StatIndex(c)]) - int(s.channelTopBit[StatIndex(c)]);
        if (shift > 0)
            ch.left = uint32_t(shift);
        else
            ch.right = uint32_t(-shift);
        uint32_t shifted = shift > 0 ? uint32_t(uint64_t(sm) << shift) : (sm >> -shift);
        ch.combined = dm & shifted;
        ch.repeat = s.channelBits[StatIndex(c)];
        ch.destMask = dm;
    }
    plan.fill = (s.alphaMask == 0 && d.alphaMask != 0) ? d.alphaMask : 0;
    plan.singleChannelDest = (d.flags & PixelLayout::kSingleChannel) != 0;
}

struct StepSetup
{
    uint32_t start;
    uint32_t step;
};

// Starting half a step in samples the middle of each output pixel: 8 to 4 gives step 2.0 and start
// 1.0, so columns 1, 3, 5 and 7, and 2 to 4 gives columns 0, 0, 1 and 1. dest must not be 0.
StepSetup NearestSteps(uint64_t source, uint64_t dest)
{
    uint32_t step = uint32_t((source << 16) / dest);
    return {step >> 1, step};
}

StepSetup BilinearSteps(uint64_t source, uint64_t dest)
{
    if (dest < source)
    {
        uint32_t step = uint32_t((source << 16) / dest);
        // Shrinking samples between pixel centres, hence the half pixel taken off: 4 to 2 gives
        // positions 0.5 and 2.5, so each output is the average of one source pair. The step is at
        // least 1.0 here, so the start cannot go below zero.
        return {(step >> 1) - 0x8000u, step};
    }
    // Otherwise the ends of both rows are matched: 2 to 3 gives step 0.5 and positions 0, 0.5 and
    // 1. The division rounds down, so the last position never passes the last source pixel. A
    // single output pixel would make the divisor 0, which the 1 prevents.
    uint64_t divisor = dest > 1 ? dest - 1 : 1;
    return {0, uint32_t(((source << 16) - 0x10000) / divisor)};
}

// Calls the chosen row function for each output row. Without scaling, only the area common to both
// surfaces is processed and the rest of the destination stays as it is; with scaling, the whole
// destination is written.
void RunRows(const BlitConverter& plan, const BlitSurface& d, const BlitSurface& s)
{
    const bool scale = (plan.op & 1) != 0;
    if (!scale)
    {
        uint64_t rows = std::min(d.height, s.height);
        uint32_t width = uint32_t(std::min(d.width, s.width));
        for (uint64_t r = 0; r < rows; ++r)
        {
            const uint8_t* srow = s.data + int64_t(r) * s.rowBytes;
            // The same row is passed twice and the step is exactly one pixel, as there is nothing
            // to blend.
            plan.row(plan, d.data + int64_t(r) * d.rowBytes, srow, srow, width, 0, 0x10000, 0, uint32_t(s.width));
        }
        return;
    }
    const bool bilinear = (plan.op & 4) != 0;
    StepSetup xs = bilinear ? BilinearSteps(s.width, d.width) : NearestSteps(s.width, d.width);
    StepSetup ys = bilinear ? BilinearSteps(s.height, d.height) : NearestSteps(s.height, d.height);
    uint32_t y = ys.start;
    for (uint64_t r = 0; r < d.height; ++r, y += ys.step)
    {
        uint64_t row0 = std::min<uint64_t>(y >> 16, s.height - 1);
        // On the last source row the second row is the same one again, so the filter repeats the
        // edge and does not read past the image.
        uint64_t row1 = row0 + 1 < s.height ? row0 + 1 : row0;
        plan.row(plan, d.data + int64_t(r) * d.rowBytes, s.data + int64_t(row0) * s.rowBytes,
                 s.data + int64_t(row1) * s.rowBytes, uint32_t(d.width), xs.start, xs.step, y & 0xFFFF,
                 uint32_t(s.width));
    }
}

// ---------------------------------------------------------------------------------------------
// Float and half pixels.

struct TempSurface
{
    // Points into buffer, so it must not be used after this object is gone.
    BlitSurface surface;
    std::unique_ptr<uint8_t[]> buffer;

    TempSurface(uint64_t width, uint64_t height, const PixelLayout& layout)
    {
        int b = layout.GetBytesPerPixel();
        // Rows are packed without padding. The extra pixel at the end is slack behind the last
        // row.
        buffer.reset(new uint8_t[size_t(b) + size_t(width) * b * size_t(height)]);
        surface.width = width;
        surface.height = height;
        surface.rowBytes = int64_t(width) * b;
        surface.layout = layout;
        surface.data = buffer.get();
    }
};

// Element index of a channel (red, green, blue, alpha) in a float or half pixel, -1 when absent.
int ElementOf(const PixelLayout& l, int c)
{
    // Float and half layouts use one mask bit per element, so the bit's index is the element's
    // index: blue of RGBAFloat has mask 4 and is element 2.
    uint32_t m = MaskOf(l, c);
    return m ? __builtin_ctz(m) : -1;
}

float ReadElement(const PixelLayout& l, const uint8_t* pixel, int element)
{
    if (l.IsHalf())
    {
        uint16_t h;
        // Copied through memcpy, since a byte pointer says nothing about alignment.
        memcpy(&h, pixel + element * 2, 2);
        return HalfToFloat(h);
    }
    float f;
    memcpy(&f, pixel + element * 4, 4);
    return f;
}

void WriteElement(const PixelLayout& l, uint8_t* pixel, int element, float value)
{
    if (l.IsHalf())
    {
        uint16_t h = FloatToHalfRounding(value);
        memcpy(pixel + element * 2, &h, 2);
    }
    else
        memcpy(pixel + element * 4, &value, 4);
}

// The layouts whose channels the float path addresses as whole bytes. Others, RGBA32 among them,
// first go through a BGRA32 temporary.
bool IsDirectByteLayout(const PixelLayout& l)
{
    return l == MakePixelLayout(kTexFormatBGRA32) || l == MakePixelLayout(kTexFormatARGB32) ||
           l == MakePixelLayout(kTexFormatBGR24) || l == MakePixelLayout(kTexFormatRGB24);
}

// Declared ahead because both conversions below call it for layouts they cannot address directly.
void IntegerBlit(const BlitSurface& d, const BlitSurface& s, int op);

// Writes bytes as floats from 0 to 1 over the area common to both surfaces.
void IntegerToFloat(const BlitSurface& d, const BlitSurface& s)
{
    if (!IsDirectByteLayout(s.layout))
    {
        TempSurface temp(s.width, s.height, MakePixelLayout(kTexFormatBGRA32));
        IntegerBlit(temp.surface, s, 2);
        // The temporary is BGRA32, a direct layout, so this recursion goes one level deep.
        IntegerToFloat(d, temp.surface);
        return;
    }
    const int sb = s.layout.GetBytesPerPixel(), db = d.layout.GetBytesPerPixel();
    int sourceByte[4], destElement[4];
    for (int c = 0; c < 4; ++c)
    {
        uint32_t m = MaskOf(s.layout, c);
        // Each channel is a full byte here, so its top bit divided by 8 is the byte offset: red of
        // ARGB32 has top bit 15 and is byte 1.
        sourceByte[c] = m ? s.layout.channelTopBit[StatIndex(c)] / 8 : -1;
        destElement[c] = ElementOf(d.layout, c);
    }
    uint64_t rows = std::min(d.height, s.height), width = std::min(d.width, s.width);
    for (uint64_t y = 0; y < rows; ++y)
    {
        const uint8_t* srow = s.data + int64_t(y) * s.rowBytes;
        uint8_t* drow = d.data + int64_t(y) * d.rowBytes;
        for (uint64_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                if (destElement[c] >= 0)
                {
                    // A channel the source lacks counts as 255, so BGR24 gets an alpha of one.
                    int byte = sourceByte[c] >= 0 ? srow[x * sb + sourceByte[c]] : 255;
                    WriteElement(d.layout, drow + x * db, destElement[c], float(byte) * 0.003921569f);
                }
    }
}

// The reverse of IntegerToFloat. A channel the float source lacks is written as 255, colour as
// well as alpha: RFloat into RGB24 sets green and blue to 255.
void FloatToInteger(const BlitSurface& d, const BlitSurface& s)
{
    if (!IsDirectByteLayout(d.layout))
    {
        TempSurface temp(d.width, d.height, MakePixelLayout(kTexFormatBGRA32));
        FloatToInteger(temp.surface, s);
        IntegerBlit(d, temp.surface, temp.surface.layout == d.layout ? 0 : 2);
        return;
    }
    const int sb = s.layout.GetBytesPerPixel(), db = d.layout.GetBytesPerPixel();
    int sourceElement[4], destByte[4];
    for (int c = 0; c < 4; ++c)
    {
        sourceElement[c] = ElementOf(s.layout, c);
        destByte[c] = MaskOf(d.layout, c) ? d.layout.channelTopBit[StatIndex(c)] / 8 : -1;
    }
    uint64_t rows = std::min(d.height, s.height), width = std::min(d.width, s.width);
    for (uint64_t y = 0; y < rows; ++y)
    {
        const uint8_t* srow = s.data + int64_t(y) * s.rowBytes;
        uint8_t* drow = d.data + int64_t(y) * d.rowBytes;
        for (uint64_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                if (destByte[c] >= 0)
                    drow[x * db + destByte[c]] =
                        sourceElement[c] >= 0 ? FloatToByte(ReadElement(s.layout, srow + x * sb, sourceElement[c])) : 255;
    }
}

// Moves channels between float and half layouts by meaning, not by position, so RGBAFloat to
// ARGBFloat reorders them. Channels missing in the source become 1, extra ones are dropped.
void CopyChannels(const BlitSurface& d, const BlitSurface& s)
{
    const int sb = s.layout.GetBytesPerPixel(), db = d.layout.GetBytesPerPixel();
    int se[4], de[4];
    for (int c = 0; c < 4; ++c)
    {
        se[c] = ElementOf(s.layout, c);
        de[c] = ElementOf(d.layout, c);
    }
    const bool sameKind = s.layout.IsHalf() == d.layout.IsHalf();
    uint64_t rows = std::min(d.height, s.height), width = std::min(d.width, s.width);
    for (uint64_t y = 0; y < rows; ++y)
    {
        const uint8_t* srow = s.data + int64_t(y) * s.rowBytes;
        uint8_t* drow = d.data + int64_t(y) * d.rowBytes;
        for (uint64_t x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                if (de[c] < 0)
                    continue;
                uint8_t* out = drow + x * db;
                if (se[c] < 0)
                    WriteElement(d.layout, out, de[c], 1.0f);
                else if (sameKind)
                {
                    int size = d.layout.IsHalf() ? 2 : 4;
                    // Elements of the same kind are copied as bits, which keeps NaN patterns and
                    // spares a round trip through float.
                    memcpy(out + de[c] * size, srow + x * sb + se[c] * size, size);
                }
                else
                    WriteElement(d.layout, out, de[c], ReadElement(s.layout, srow + x * sb, se[c]));
            }
    }
}

// Bilinear scaling in float for two surfaces of one four-float layout; anything else reports an
// error, returns false and leaves the destination untouched. All four elements are blended alike,
// so their channel order does not matter. Rows are read as float arrays, so data and row bytes
// must be multiples of 4.
bool FloatFilter(const BlitSurface& d, const BlitSurface& s)
{
    if (d.layout != s.layout)
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return false;
    }
    if ((d.layout.flags & PixelLayout::kBitsMask) != 128 || !d.layout.IsFloat())
    {
        ErrorString("Bilinear floating-point blitter is only supported for RGBA float formats");
        return false;
    }
    StepSetup xs = BilinearSteps(s.width, d.width);
    StepSetup ys = BilinearSteps(s.height, d.height);
    uint32_t y = ys.start;
    for (uint64_t r = 0; r < d.height; ++r, y += ys.step)
    {
        uint64_t row0 = std::min<uint64_t>(y >> 16, s.height - 1);
        uint64_t row1 = row0 + 1 < s.height ? row0 + 1 : row0;
        const float* a = reinterpret_cast<const float*>(s.data + int64_t(row0) * s.rowBytes);
        const float* b = reinterpret_cast<const float*>(s.data + int64_t(row1) * s.rowBytes);
        float* out = reinterpret_cast<float*>(d.data + int64_t(r) * d.rowBytes);
        const float t = float(y & 0xFFFF) * (1.0f / 65536.0f);
        uint32_t x = xs.start;
        for (uint64_t i = 0; i < d.width; ++i, x += xs.step)
        {
            uint64_t s0 = std::min<uint64_t>(x >> 16, s.width - 1);
            uint64_t s1 = std::min<uint64_t>(s0 + 1, s.width - 1);
            const float f = float(x & 0xFFFF) * (1.0f / 65536.0f);
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] = (1.0f - t) * (a[s0 * 4 + c] * (1.0f - f) + a[s1 * 4 + c] * f) +
                                 t * (b[s0 * 4 + c] * (1.0f - f) + b[s1 * 4 + c] * f);
        }
    }
    return true;
}

// Both scaling modes filter bilinearly here; there is no nearest version for floats. Filtering
// needs equal layouts, so with one integer side it runs on a temporary in the float side's layout.
void FloatBlit(const BlitSurface& d, const BlitSurface& s, int mode)
{
    const bool scale = (d.width != s.width || d.height != s.height) &&
                       (mode == kImageBlitScale || mode == kImageBlitBilinearScale);
    const bool sourceInteger = s.layout.IsInteger(), destInteger = d.layout.IsInteger();
    if (sourceInteger && !destInteger)
    {
        if (!scale)
            return IntegerToFloat(d, s);
        // Converted at the source's size first, so that the blend happens in float.
        TempSurface temp(s.width, s.height, d.layout);
        IntegerToFloat(temp.surface, s);
        FloatFilter(d, temp.surface);
        return;
    }
    if (!sourceInteger && destInteger)
    {
        if (!scale)
            return FloatToInteger(d, s);
        // Here the order is reversed: filter in float to the final size, then quantise once. If
        // the filter refuses the format, its buffer holds nothing usable and must not be
        // converted.
        TempSurface temp(d.width, d.height, s.layout);
        if (FloatFilter(temp.surface, s))
            FloatToInteger(d, temp.surface);
        return;
    }
    if (!scale)
        return CopyChannels(d, s);
    FloatFilter(d, s);
}

// ---------------------------------------------------------------------------------------------
// Integer pixels.

struct DedicatedPair
{
    int source;
    int dest;
};

// Compares by layout, so an entry also matches any other format with the same description.
bool IsListed(const PixelLayout& s, const PixelLayout& d, const DedicatedPair* pairs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (s == MakePixelLayout(pairs[i].source) && d == MakePixelLayout(pairs[i].dest))
            return true;
    return false;
}

void IntegerBlit(const BlitSurface& d, const BlitSurface& s, int op)
{
    // Converting rows have no filter, so a bilinear request between different layouts falls back
    // to nearest: op 7 becomes 3. This leaves 0, 1, 2, 3 and 5 as possible values.
    if ((op & 2) != 0)
        op &= ~4;
    BlitConverter plan;
    plan.destLayout = d.layout;
    plan.sourceLayout = s.layout;
    plan.op = op;
    const int sb = s.layout.GetBytesPerPixel(), db = d.layout.GetBytesPerPixel();
    // The row templates exist for 1 to 4 bytes only, and the tables are indexed with these sizes.
    if (sb < 1 || sb > 4 || db < 1 || db > 4)
        return;
    if (op == 0)
    {
        uint64_t rows = std::min(d.height, s.height);
        size_t bytes = size_t(std::min(d.width, s.width)) * sb;
        for (uint64_t r = 0; r < rows; ++r)
            memmove(d.data + int64_t(r) * d.rowBytes, s.data + int64_t(r) * s.rowBytes, bytes);
        return;
    }
    if (op == 1)
        plan.row = PickBySize(sb, ScaleCopyRow<1>, ScaleCopyRow<2>, ScaleCopyRow<3>, ScaleCopyRow<4>);
    else if (op == 5)
    {
        // Bilinear without conversion means both layouts are equal, so checking the source is
        // enough.
        const PixelLayout& l = s.layout;
        if (l == MakePixelLayout(kTexFormatRGB565))
            plan.row = RGB565BilinearRow;
        else if (l == MakePixelLayout(kTexFormatARGB4444))
            plan.row = ARGB4444BilinearRow;
        else if (l == MakePixelLayout(kTexFormatBGR24))
            plan.row = ByteBilinearRow<3>;
        else if (l == MakePixelLayout(kTexFormatBGRA32))
            plan.row = ByteBilinearRow<4>;
        else
            plan.row = PickBySize(sb, GenericBilinearRow<1>, GenericBilinearRow<2>, GenericBilinearRow<3>,
                                  GenericBilinearRow<4>);
    }
    else
    {
        // Only converting rows read the channel plans, so they are filled in just for ops 2 and 3.
        PlanChannels(plan, d.layout, s.layout);
        if (op == 2)
        {
            plan.row = s_ForceGenericRows ? nullptr : FindFixedConvertRow(s.layout, d.layout);
            if (!plan.row)
                plan.row = PickConvertRow(sb, db);
        }
        else
        {
            // The dedicated routine of this pair repeats alpha while scaling.
            static const DedicatedPair kRepeatAlpha[] = {{kTexFormatARGB4444, kTexFormatBGRA32}};
            plan.repeatAlphaWhenScaling = IsListed(s.layout, d.layout, kRepeatAlpha, 1);
            plan.row = PickConvertScaleRow(sb, db);
        }
    }
    RunRows(plan, d, s);
}

// Derives each channel's width and top bit from its mask. Masks must be one unbroken run of bits,
// because the width is taken as top - low + 1: 0x07E0 has top 10 and low 5, so 6 bits.
PixelLayout BuildLayout(uint32_t bits, uint32_t kind, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    PixelLayout l;
    l.flags = bits | kind | PixelLayout::kColor;
    l.redMask = r;
    l.greenMask = g;
    l.blueMask = b;
    l.alphaMask = a;
    // Stored blue first, the order StatIndex translates to, while the parameters arrive red first.
    const uint32_t masks[4] = {b, g, r, a};
    for (int i = 0; i < 4; ++i)
    {
        // The bit-scan builtins are undefined for 0, so an absent channel is skipped.
        if (masks[i] == 0)
            continue;
        int top = 31 - __builtin_clz(masks[i]);
        int low = __builtin_ctz(masks[i]);
        l.channelBits[i] = uint8_t(top - low + 1);
        l.channelTopBit[i] = uint8_t(top);
    }
    return l;
}
} // namespace

// Describes a format by the position of its channels. Integer masks apply to the pixel loaded as a
// little-endian word, so 0xFF is the first byte in memory; float and half masks name elements, one
// bit each. A new integer format works through the generic rows once it is listed here.
PixelLayout MakePixelLayout(int format)
{
    const uint32_t I = PixelLayout::kInteger, F = PixelLayout::kFloat, H = PixelLayout::kHalf;
    switch (format)
    {
    case kTexFormatAlpha8:
    {
        PixelLayout l;
        l.flags = 0x88000008u;
        l.alphaMask = 0xFF;
        l.channelBits[3] = 8;
        l.channelTopBit[3] = 7;
        return l;
    }
    case kTexFormatARGB4444: return BuildLayout(16, I, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case kTexFormatRGB24: return BuildLayout(24, I, 0xFF, 0xFF00, 0xFF0000, 0);
    case kTexFormatRGBA32: return BuildLayout(32, I, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    case kTexFormatARGB32: return BuildLayout(32, I, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF);
    case kTexFormatARGBFloat: return BuildLayout(128, F, 1 << 1, 1 << 2, 1 << 3, 1 << 0);
    case kTexFormatRGB565: return BuildLayout(16, I, 0xF800, 0x07E0, 0x001F, 0);
    case kTexFormatBGR24: return BuildLayout(24, I, 0xFF0000, 0xFF00, 0xFF, 0);
    case kTexFormatRGBA4444: return BuildLayout(16, I, 0xF000, 0x0F00, 0x00F0, 0x000F);
    case kTexFormatBGRA32: return BuildLayout(32, I, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    case kTexFormatRHalf: return BuildLayout(16, H, 1, 0, 0, 0);
    case kTexFormatRGHalf: return BuildLayout(32, H, 1, 2, 0, 0);
    case kTexFormatRGBAHalf: return BuildLayout(64, H, 1, 2, 4, 8);
    case kTexFormatRFloat: return BuildLayout(32, F, 1, 0, 0, 0);
    case kTexFormatRGFloat: return BuildLayout(64, F, 1, 2, 0, 0);
    case kTexFormatRGBAFloat: return BuildLayout(128, F, 1, 2, 4, 8);
    case kTexFormatRG16: return BuildLayout(16, I, 0xFF00, 0xFF, 0, 0);
    case kTexFormatABGR32: return BuildLayout(32, I, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF);
    default: return PixelLayout();
    }
}

// With mode copy, surfaces of different sizes are not scaled: the common top-left area is copied.
// The surfaces must describe memory that covers their sizes, as only empty ones and those without
// layout flags are turned away.
void Blit(const BlitSurface& d, const BlitSurface& s, int mode)
{
    if (d.width == 0 || d.height == 0 || d.data == nullptr || s.width == 0 || s.height == 0 || s.data == nullptr)
        return;
    if (d.layout.flags == 0 || s.layout.flags == 0)
        return;
    const bool sameLayout = d.layout == s.layout;
    const bool sizeDiffers = d.width != s.width || d.height != s.height;
    // Scaling counts only when the sizes really differ. BGRA32 100x100 to BGRA32 50x50 in bilinear
    // mode gives 1 | 4 = 5; to RGB565 it gives 7.
    int op = (sameLayout ? 0 : 2) | (mode == kImageBlitScale && sizeDiffers ? 1 : 0) |
             (mode == kImageBlitBilinearScale && sizeDiffers ? 1 | 4 : 0);
    // Equal layouts need no knowledge of the channels, so this also serves pixels wider than 4
    // bytes. memmove allows source and destination bytes of a row to overlap.
    if (op == 0)
    {
        uint64_t rows = std::min(d.height, s.height);
        size_t bytes = size_t(std::min(d.width, s.width)) * size_t(s.layout.GetBytesPerPixel());
        for (uint64_t r = 0; r < rows; ++r)
            memmove(d.data + int64_t(r) * d.rowBytes, s.data + int64_t(r) * s.rowBytes, bytes);
        return;
    }
    if (d.layout.IsInteger() && s.layout.IsInteger())
        IntegerBlit(d, s, op);
    else
        FloatBlit(d, s, mode);
}

// Rounds to the nearest half, with ties going away from zero. Both zeros and magnitudes below
// 2^-25 return positive 0.
uint16_t FloatToHalfRounding(float value)
{
    if (value == 0.0f)
        return 0;
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t mantissa = bits & 0x7FFFFF;
    // Ordinary values end here. A mantissa that rounds up to 0x400 carries into the exponent by
    // the addition, which is the right next value.
    if (uint16_t entry = s_HalfTables.fromFloat[bits >> 23])
        return uint16_t(entry + ((mantissa + 0x1000) >> 13));
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int E = int((bits >> 23) & 0xFF);
    int e = E - 112;
    if (e <= 0)
    {
        if (e < -10)
            return 0;
        // Too small for a normal half: the implicit leading one is made explicit and shifted into
        // place. For 2^-24, e is -9 and 0x800000 >> 10 is 0x2000, which ends as 1, the smallest
        // half.
        uint32_t m = (mantissa | 0x800000) >> (1 - e);
        if (m & 0x1000)
            m += 0x2000;
        return uint16_t(sign | (m >> 13));
    }
    if (E == 255)
        return uint16_t(sign | 0x7C00 | (mantissa >> 13));
    uint32_t m = mantissa;
    if (m & 0x1000)
    {
        m += 0x2000;
        if (m & 0x800000)
        {
            // Rounding overflowed the mantissa, so the exponent goes up by one: 65504 still gives
            // 0x7BFF, while 65520 reaches e = 31 and becomes infinity.
            m = 0;
            e += 1;
        }
    }
    if (e >= 31)
    {
        // Raise the overflow condition as a float conversion would.
        volatile float big = 1e10f;
        // The second squaring already passes the float range. volatile keeps the compiler from
        // dropping or precomputing the products, which would lose the floating-point flag.
        for (int i = 0; i < 10; ++i)
            big = big * big;
        return uint16_t(sign | 0x7C00);
    }
    return uint16_t(sign | (uint32_t(e) << 10) | (m >> 13));
}

// Writes a plain global without synchronisation, so it must not be called while another thread
// blits.
void SetBlitterGenericRowsForTests(bool generic)
{
    s_ForceGenericRows = generic;
}
