// Utilities: the engine CRC, eight bytes per step over tables derived from the byte table, and on
// processors with GFNI, VBMI and 512-bit carry-less multiplication a bit-plane folding path for long
// inputs.
#include "Runtime/Foundation/Utilities/Crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
typedef std::array<std::array<uint32_t, 256>, 8> CrcTables;

constexpr CrcTables MakeCrcTables()
{
    CrcTables tables {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t remainder = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
        tables[0][i] = remainder;
    }
    // tables[k][i] is byte i followed by k zero bytes, so eight lookups replace eight steps.
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t previous = tables[k - 1][i];
            tables[k][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
        }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();
static_assert(kCrcTables[0][1] == 0x04C11DB7u && kCrcTables[0][2] == 0x09823B6Eu);

// Long inputs run as four lanes side by side, so their table lookups overlap, and the lane
// results are joined by advancing a CRC over a lane's length of zero bytes. That advance is
// linear in the CRC, so it is four byte-indexed tables.
constexpr size_t kLaneBytes = 2048;
constexpr int kLanes = 4;
typedef std::array<std::array<uint32_t, 256>, 4> CrcShiftTables;

constexpr CrcShiftTables MakeShiftTables()
{
    uint32_t columns[32] {};
    for (int bit = 0; bit < 32; ++bit)
    {
        uint32_t crc = 1u << bit;
        for (size_t i = 0; i < kLaneBytes; ++i)
            crc = kCrcTables[0][crc & 0xFF] ^ (crc >> 8);
        columns[bit] = crc;
    }
    CrcShiftTables tables {};
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t shifted = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1u << bit))
                    shifted ^= columns[8 * k + bit];
            tables[k][i] = shifted;
        }
    return tables;
}

constexpr CrcShiftTables kShiftTables = MakeShiftTables();

inline uint32_t ShiftOverLane(uint32_t crc)
{
    return kShiftTables[0][crc & 0xFF] ^ kShiftTables[1][(crc >> 8) & 0xFF] ^
           kShiftTables[2][(crc >> 16) & 0xFF] ^ kShiftTables[3][crc >> 24];
}

inline uint32_t LoadLittle32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
    return value;
}

// Eight bytes in one step: equal to eight steps of the byte update.
inline uint32_t CrcStep8(uint32_t crc, const uint8_t* p)
{
    const auto& t = kCrcTables;
    uint32_t low = LoadLittle32(p) ^ crc;
    uint32_t high = LoadLittle32(p + 4);
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

// The update with a zero byte, s -> T[s & 0xFF] ^ (s >> 8), is linear, and a byte b adds T[b]. The
// table is not that of a polynomial in the bit order the update uses, so the usual carry-less folding
// does not apply to the bytes as they are. It applies to bit planes: in the basis
// v_k = Z^k(T[1]) (Z the zero-byte step) the state is a polynomial mod the characteristic polynomial
// c of Z, Z is multiplication by y, and bit j of every byte contributes l_j = coordinates of T[1 << j].
// So for bytes b_0..b_{n-1} and start state s:
//   coordinates(end state) = coordinates(s)·y^n + sum_j l_j·D_j  (mod c),
// where D_j = sum_i bit_j(b_i)·y^(n-1-i) is plane j of the data read as a polynomial, which is folded
// 128 bits at a time like any CRC.
struct CrcPlaneConstants
{
    uint32_t toState[4][256];       // coordinates -> state, by byte of the coordinates
    uint32_t toCoordinates[4][256]; // state -> coordinates, by byte of the state
    uint64_t modulus;               // c, degree 32
    uint64_t barrett;               // floor(y^64 / c)
    uint32_t planeWeight[8];        // l_j
    uint32_t y64, y128, y192;       // y^k mod c
};

constexpr uint32_t ZeroByteStep(uint32_t s)
{
    return kCrcTables[0][s & 0xFF] ^ (s >> 8);
}

constexpr uint64_t MultiplyByYMod(uint64_t p, uint64_t modulus)
{
    p <<= 1;
    return (p >> 32) & 1 ? p ^ modulus : p;
}

constexpr CrcPlaneConstants MakePlaneConstants()
{
    CrcPlaneConstants k {};
    uint32_t basis[32] {};
    basis[0] = kCrcTables[0][1];
    for (int i = 1; i < 32; ++i)
        basis[i] = ZeroByteStep(basis[i - 1]);
    for (int b = 0; b < 4; ++b)
        for (uint32_t x = 0; x < 256; ++x)
        {
            uint32_t state = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (x & (1u << bit))
                    state ^= basis[8 * b + bit];
            k.toState[b][x] = state;
        }

    // Inverse of the basis by elimination: rows[i] is a combination (of basis vectors, in combo[i])
    // whose highest set bit, pivot[i], no other row has.
    uint32_t rows[32] {}, combo[32] {};
    int pivot[32] {};
    for (int i = 0; i < 32; ++i)
    {
        uint32_t row = basis[i], mix = 1u << i;
        for (int r = 0; r < i; ++r)
            if ((row >> pivot[r]) & 1)
            {
                row ^= rows[r];
                mix ^= combo[r];
            }
        int top = 31;
        while (top >= 0 && !((row >> top) & 1))
            --top;
        if (top < 0)
            throw "the zero-byte step has no cyclic basis";
        for (int r = 0; r < i; ++r)
            if ((rows[r] >> top) & 1)
            {
                rows[r] ^= row;
                combo[r] ^= mix;
            }
        rows[i] = row;
        combo[i] = mix;
        pivot[i] = top;
    }
    auto coordinates = [&](uint32_t state)
    {
        uint32_t c = 0;
        for (int r = 0; r < 32; ++r)
            if ((state >> pivot[r]) & 1)
            {
                state ^= rows[r];
                c ^= combo[r];
            }
        return c;
    };
    for (int b = 0; b < 4; ++b)
        for (uint32_t x = 0; x < 256; ++x)
            k.toCoordinates[b][x] = coordinates(x << (8 * b));

    k.modulus = (uint64_t(1) << 32) | coordinates(ZeroByteStep(basis[31]));
    for (int j = 0; j < 8; ++j)
        k.planeWeight[j] = coordinates(kCrcTables[0][1u << j]);

    uint64_t power = 1;
    for (int e = 1; e <= 192; ++e)
    {
        power = MultiplyByYMod(power, k.modulus);
        if (e == 64)
            k.y64 = uint32_t(power);
        if (e == 128)
            k.y128 = uint32_t(power);
        if (e == 192)
            k.y192 = uint32_t(power);
    }
    // floor(y^64 / c) by long division.
    unsigned __int128 remainder = (unsigned __int128)1 << 64;
    uint64_t quotient = 0;
    for (int bit = 32; bit >= 0; --bit)
        if ((remainder >> (32 + bit)) & 1)
        {
            remainder ^= (unsigned __int128)k.modulus << bit;
            quotient |= uint64_t(1) << bit;
        }
    k.barrett = quotient;
    return k;
}

constexpr CrcPlaneConstants kPlanes = MakePlaneConstants();
static_assert(kPlanes.planeWeight[0] == 1, "plane 0 weighs the first basis vector");

inline uint32_t ByteTableMap(const uint32_t (&table)[4][256], uint32_t x)
{
    return table[0][x & 0xFF] ^ table[1][(x >> 8) & 0xFF] ^ table[2][(x >> 16) & 0xFF] ^ table[3][x >> 24];
}

#if defined(__x86_64__)
#define CRC_PLANE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni,vpclmulqdq,pclmul")))

constexpr size_t kPlaneBlockBytes = 128;
// Below this the setup and the final reduction cost more than the table path saves.
constexpr size_t kPlaneMinimumBytes = 1024;

// Byte indices for vpermi2b over (earlier 64 bytes, later 64 bytes) after the bit transpose: lane L
// of the first register is plane L, of the second plane 4 + L, as a 128-bit polynomial whose low
// quadword is the later half's plane and whose high one the earlier half's, each with its first data
// quadword in the top byte.
typedef std::array<uint8_t, 64> PlaneGather;

constexpr std::array<PlaneGather, 2> MakePlaneGather()
{
    std::array<PlaneGather, 2> gather {};
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 64; ++i)
        {
            const int plane = i / 16 + 4 * half, fromLater = (i / 8) % 2 == 0, r = i % 8;
            gather[half][i] = uint8_t((fromLater ? 0x40 : 0) | (8 * (7 - r) + plane));
        }
    return gather;
}

alignas(64) constexpr std::array<PlaneGather, 2> kPlaneGather = MakePlaneGather();

// Carry-less multiplication alone, so both plane paths inline them.
__attribute__((target("pclmul"))) inline uint64_t CarrylessMultiply(uint64_t a, uint64_t b)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(a)), _mm_cvtsi64_si128(int64_t(b)), 0);
    return uint64_t(_mm_cvtsi128_si64(product));
}

// p mod c for p of degree below 64 (Barrett).
__attribute__((target("pclmul"))) inline uint32_t ReduceModulus(uint64_t p)
{
    const uint64_t quotient = CarrylessMultiply(p >> 32, kPlanes.barrett) >> 32;
    return uint32_t(p ^ CarrylessMultiply(quotient, kPlanes.modulus));
}

// Folds whole 128-byte blocks; returns the state after them.
CRC_PLANE_TARGET uint32_t CrcUpdatePlanes(uint32_t crc, const uint8_t* p, size_t blocks)
{
    // gf2p8affine with the data as the matrix and byte m of this operand = 1 << m gives, in each
    // quadword, byte m = bit m of its eight bytes, the first byte in bit 7: an 8x8 bit transpose.
    const __m512i planeSelect = _mm512_set1_epi64(int64_t(0x8040201008040201ull));
    const __m512i gatherLow = _mm512_load_si512(kPlaneGather[0].data());
    const __m512i gatherHigh = _mm512_load_si512(kPlaneGather[1].data());
    const __m512i fold = _mm512_set4_epi64(int64_t(kPlanes.y192), int64_t(kPlanes.y128), int64_t(kPlanes.y192),
                                           int64_t(kPlanes.y128));

    // The start state enters plane 0, whose weight is 1, so the folding multiplies it by y^n too.
    __m512i accLow = _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(ByteTableMap(kPlanes.toCoordinates, crc))));
    __m512i accHigh = _mm512_setzero_si512();
    for (size_t b = 0; b < blocks; ++b, p += kPlaneBlockBytes)
    {
        const __m512i earlier = _mm512_gf2p8affine_epi64_epi8(planeSelect, _mm512_loadu_si512(p), 0);
        const __m512i later = _mm512_gf2p8affine_epi64_epi8(planeSelect, _mm512_loadu_si512(p + 64), 0);
        const __m512i low = _mm512_permutex2var_epi8(earlier, gatherLow, later);
        const __m512i high = _mm512_permutex2var_epi8(earlier, gatherHigh, later);
        accLow = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(accLow, fold, 0x00),
                                           _mm512_clmulepi64_epi128(accLow, fold, 0x11), low, 0x96);
        accHigh = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(accHigh, fold, 0x00),
                                            _mm512_clmulepi64_epi128(accHigh, fold, 0x11), high, 0x96);
    }

    alignas(64) uint64_t planes[16];
    _mm512_store_si512(planes, accLow);
    _mm512_store_si512(planes + 8, accHigh);
    uint64_t sum = 0;
    for (int j = 0; j < 8; ++j)
    {
        const uint64_t lo = planes[2 * j], hi = planes[2 * j + 1];
        const uint32_t plane = ReduceModulus(CarrylessMultiply(ReduceModulus(hi), kPlanes.y64) ^ lo);
        sum ^= CarrylessMultiply(plane, kPlanes.planeWeight[j]);
    }
    return ByteTableMap(kPlanes.toState, ReduceModulus(sum));
}

// The same folding on processors with AVX2 and carry-less multiplication but without GFNI: plane j
// of 32 bytes is one byte-sign mask after shifting bit j to the top of every byte. With the bytes
// reversed first, mask bit k is byte 31 - k, so the masks of a block's four chunks are the plane's
// 128-bit polynomial from its top 32 bits down, with the first byte at bit 127.
#define CRC_PLANE_AVX2_TARGET __attribute__((target("avx2,pclmul")))

template<int Plane>
CRC_PLANE_AVX2_TARGET inline uint32_t PlaneMask(__m256i reversed)
{
    return uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(reversed, 7 - Plane)));
}

CRC_PLANE_AVX2_TARGET uint32_t CrcUpdatePlanesAvx2(uint32_t crc, const uint8_t* p, size_t blocks)
{
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                                             11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i fold = _mm_set_epi64x(int64_t(kPlanes.y192), int64_t(kPlanes.y128));
    __m128i acc[8];
    // The start state enters plane 0, as in the GFNI path.
    acc[0] = _mm_cvtsi32_si128(int(ByteTableMap(kPlanes.toCoordinates, crc)));
    for (int j = 1; j < 8; ++j)
        acc[j] = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, p += kPlaneBlockBytes)
    {
        uint32_t masks[8][4];
        for (int q = 0; q < 4; ++q)
        {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * q));
            v = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse), 0x4E);
            masks[0][q] = PlaneMask<0>(v);
            masks[1][q] = PlaneMask<1>(v);
            masks[2][q] = PlaneMask<2>(v);
            masks[3][q] = PlaneMask<3>(v);
            masks[4][q] = PlaneMask<4>(v);
            masks[5][q] = PlaneMask<5>(v);
            masks[6][q] = PlaneMask<6>(v);
            masks[7][q] = PlaneMask<7>(v);
        }
        for (int j = 0; j < 8; ++j)
        {
            const uint64_t high = (uint64_t(masks[j][0]) << 32) | masks[j][1];
            const uint64_t low = (uint64_t(masks[j][2]) << 32) | masks[j][3];
            const __m128i folded =
                _mm_xor_si128(_mm_clmulepi64_si128(acc[j], fold, 0x00), _mm_clmulepi64_si128(acc[j], fold, 0x11));
            acc[j] = _mm_xor_si128(folded, _mm_set_epi64x(int64_t(high), int64_t(low)));
        }
    }
    uint64_t sum = 0;
    for (int j = 0; j < 8; ++j)
    {
        const uint64_t lo = uint64_t(_mm_cvtsi128_si64(acc[j]));
        const uint64_t hi = uint64_t(_mm_extract_epi64(acc[j], 1));
        const uint32_t plane = ReduceModulus(CarrylessMultiply(ReduceModulus(hi), kPlanes.y64) ^ lo);
        sum ^= CarrylessMultiply(plane, kPlanes.planeWeight[j]);
    }
    return ByteTableMap(kPlanes.toState, ReduceModulus(sum));
}

bool HasCrcPlaneAvx2Instructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
}

bool HasCrcPlaneInstructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni") &&
           __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
}
#endif
}

const uint32_t* GetCrcTable()
{
    return kCrcTables[0].data();
}

uint32_t CrcUpdate(uint32_t crc, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    static const bool s_Planes = HasCrcPlaneInstructions();
    static const bool s_PlanesAvx2 = !s_Planes && HasCrcPlaneAvx2Instructions();
    if ((s_Planes || s_PlanesAvx2) && length >= kPlaneMinimumBytes)
    {
        const size_t blocks = length / kPlaneBlockBytes;
        crc = s_Planes ? CrcUpdatePlanes(crc, p, blocks) : CrcUpdatePlanesAvx2(crc, p, blocks);
        p += blocks * kPlaneBlockBytes;
        length -= blocks * kPlaneBlockBytes;
    }
#endif
    while (length >= kLanes * kLaneBytes)
    {
        uint32_t lane0 = crc, lane1 = 0, lane2 = 0, lane3 = 0;
        for (size_t i = 0; i < kLaneBytes; i += 8)
        {
            lane0 = CrcStep8(lane0, p + i);
            lane1 = CrcStep8(lane1, p + kLaneBytes + i);
            lane2 = CrcStep8(lane2, p + 2 * kLaneBytes + i);
            lane3 = CrcStep8(lane3, p + 3 * kLaneBytes + i);
        }
        crc = ShiftOverLane(ShiftOverLane(ShiftOverLane(lane0) ^ lane1) ^ lane2) ^ lane3;
        p += kLanes * kLaneBytes;
        length -= kLanes * kLaneBytes;
    }
    for (; length >= 8; length -= 8, p += 8)
        crc = CrcStep8(crc, p);
    while (length-- != 0)
        crc = kCrcTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}
