/*
 * Expands compressed texture data into 8-bit RGBA texels on the CPU. The public entry checks
 * format and arguments, then sends PVRTC to a whole-image decoder, because its texels blend four
 * neighbouring blocks. The other formats go to a loop that decodes one 4x4 block at a time into a
 * 16-texel scratch array and copies the part inside the clip area. The colour decoders write all
 * four channels, so a separate alpha decoder must run after them. Nothing is kept between calls.
 * The padding copy at the end moves blocks without decoding them.
 */
#include "Runtime/GfxDevice/TextureBlockDecoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// Colour plus modifier can leave the byte range: 255 + 183 = 438 becomes 255, and a negative sum
// becomes 0.
inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The first byte lands in bits 63 to 56, which is the bit numbering that the ETC and EAC decoders
// use for their fields.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// memcpy allows an unaligned source. The bytes keep the host's order, so the result is
// little-endian on a little-endian host.
inline uint64_t ReadLittleEndian64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// ---------------------------------------------------------------------------------------------
// PVRTC

struct PvrColor
{
    // Red, green and blue are held in 5 bits (0 to 31) and alpha in 4 bits (0 to 15), whatever
    // precision the block stored.
    int r, g, b, a;
};

struct PvrBlock
{
    uint32_t modulation;
    uint32_t color;
};

// Repeats the top bit at the bottom so that the full range is reached: 15 becomes 31, 8 becomes 17
// and 0 stays 0.
inline int Widen4(int v) { return (v << 1) | (v >> 3); }

// Colour B is the upper half of the word. With the top bit set it is opaque 5:5:5; otherwise it
// has 3 bits of alpha and 4:4:4 colour. The alpha is doubled, so 7 becomes 14 and this form never
// reaches the opaque 15.
PvrColor PvrColorB(uint32_t word)
{
    const uint32_t h = word >> 16;
    if (h & 0x8000)
        return {int((h >> 10) & 31), int((h >> 5) & 31), int(h & 31), 15};
    return {Widen4((h >> 8) & 15), Widen4((h >> 4) & 15), Widen4(h & 15), int(((h >> 12) & 7) << 1)};
}

// Colour A is the lower half and has one blue bit less than B, because bit 0 of the word is the
// modulation mode flag.
PvrColor PvrColorA(uint32_t word)
{
    const uint32_t h = word & 0xFFFF;
    if (h & 0x8000)
    {
        // The mask drops the mode flag, and the top blue bit is copied into its place: 30 becomes
        // 31, 16 becomes 17.
        int v = int(h & 0x1E);
        return {int((h >> 10) & 31), int((h >> 5) & 31), v | (v >> 4), 15};
    }
    // Three blue bits widen to five by repeating the upper two: 7 becomes 31, 4 becomes 18.
    int v = int((h >> 1) & 7);
    return {Widen4((h >> 8) & 15), Widen4((h >> 4) & 15), (v << 2) | (v >> 1), int(((h >> 12) & 7) << 1)};
}

// Maps a block position to its place in the stored Z-order. Row bits go to the even positions and
// column bits to the odd ones; what is left of the longer side goes above them. In a 4 x 2 grid,
// column 3 and row 1 give 3 from the interleaved pair plus 1 << 2, so index 7. Both sides must be
// powers of two, and not zero because __builtin_clz(0) is undefined.
uint32_t MortonIndex(uint32_t column, uint32_t row, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t smaller = std::min(blocksX, blocksY);
    const int pairs = 31 - __builtin_clz(smaller);
    uint32_t index = 0;
    for (int b = 0; b < pairs; ++b)
        index |= ((row >> b) & 1u) << (2 * b) | ((column >> b) & 1u) << (2 * b + 1);
    if (blocksX > blocksY)
        index |= (column >> pairs) << (2 * pairs);
    else if (blocksY > blocksX)
        index |= (row >> pairs) << (2 * pairs);
    return index;
}

// Per texel of one block: its modulation weight, and for 2-bpp mode 1 how it is interpolated
// (0 stored, 1 from four neighbours, 2 vertical, 3 horizontal). Punch-through texels get weight
// -1 until the colour is blended.
struct PvrModulation
{
    int8_t weight[4][8];
    uint8_t kind[4][8];
    bool punch[4][8];
};

// Turns the 32 modulation bits into weights, in eighths of the way from colour A to colour B. Bit
// 0 of the colour word picks the mode. At 4 bpp the block is 4 texels wide with 2 bits each; at 2
// bpp it is 8 wide, with either 1 bit for each texel or 2 bits for half of them.
void UnpackModulation(const PvrBlock& block, bool twoBit, PvrModulation& out)
{
    static const int8_t kStandard[4] = {0, 3, 5, 8};
    static const int8_t kPunch[4] = {0, 4, 4, 8};
    // Clearing first lets the branches below skip fields: kind 0 means a stored weight, and punch
    // stays false.
    memset(&out, 0, sizeof(out));
    const bool mode = (block.color & 1) != 0;
    uint32_t m = block.modulation;
    if (!twoBit)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                int v = int(m & 3);
                m >>= 2;
                out.weight[y][x] = mode ? kPunch[v] : kStandard[v];
                // In this mode values 1 and 2 both blend halfway, and value 2 also marks the texel
                // as transparent.
                out.punch[y][x] = mode && v == 2;
            }
        return;
    }
    if (!mode)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                out.weight[y][x] = (m & 1) ? 8 : 0;
                m >>= 1;
            }
        return;
    }
    // Sixteen 2-bit values fill the whole word, so the flags borrow the low bits of two of them.
    // Bit 0 set means interpolation along one axis, and bit 20 then chooses vertical or
    // horizontal.
    int interpolation = 1;
    if (m & 1)
        interpolation = (m & (1u << 20)) ? 2 : 3;
    // A borrowed low bit is replaced by a copy of its value's high bit, so that value can only be
    // 0 or 3, weight 0 or 8. Bit 20 was borrowed only if bit 0 was set; otherwise it is ordinary
    // data and must stay.
    m = (m & ~1u) | ((m >> 1) & 1u);
    if (interpolation != 1)
        m = (m & ~(1u << 20)) | (((m >> 21) & 1u) << 20);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Stored weights form a checkerboard. The direct neighbours of a texel with an odd x +
            // y have an even sum, also across block edges, so interpolation never reads an
            // unfilled weight.
            if (((x + y) & 1) == 0)
            {
                out.weight[y][x] = kStandard[m & 3];
                m >>= 2;
                out.kind[y][x] = 0;
            }
            else
                out.kind[y][x] = uint8_t(interpolation);
        }
}

// Decodes in two passes: unpack the whole block grid, then blend for each texel the colours of the
// four blocks around it. The checks that return false come before the first write to the
// destination.
bool DecodePvrtc(int format, int width, int height, const uint8_t* source, int rowPixels, uint8_t* destination,
                 int64_t sourceBytes)
{
    const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
    const int cw = twoBit ? 8 : 4;
    const uint32_t W = uint32_t(width), H = uint32_t(height);
    // The wrapping below uses masks such as H - 1, and the block order interleaves index bits;
    // both need powers of two.
    if (W == 0 || H == 0 || !IsPowerOfTwo(W) || !IsPowerOfTwo(H))
        return false;
    // The stored grid is at least 2 x 2 blocks. A 4 x 4 image at 4 bpp therefore needs 4 * 8 = 32
    // bytes, the same as CalculateImageSize gives for it.
    const uint32_t bx = std::max<uint32_t>(W / cw, 2), by = std::max<uint32_t>(H / 4, 2);
    // Every block of the grid must be present.
    const int64_t available = sourceBytes >= 0 ? sourceBytes : CalculateImageSize(width, height, format);
    if (int64_t(bx) * by * 8 > available)
        return false;
    // Each block's colours and modulation are unpacked once; every texel blends four of them.
    struct Unpacked
    {
        int colors[2][4];
        PvrModulation modulation;
    };
    std::vector<Unpacked> unpacked(size_t(bx) * by);
    for (uint32_t row = 0; row < by; ++row)
        for (uint32_t column = 0; column < bx; ++column)
        {
            const uint8_t* p = source + size_t(MortonIndex(column, row, bx, by)) * 8;
            PvrBlock block;
            memcpy(&block.modulation, p, 4);
            memcpy(&block.color, p + 4, 4);
            Unpacked& u = unpacked[size_t(row) * bx + column];
            const PvrColor a = PvrColorA(block.color), b = PvrColorB(block.color);
            const int ca[4] = {a.r, a.g, a.b, a.a}, cb[4] = {b.r, b.g, b.b, b.a};
            memcpy(u.colors[0], ca, sizeof(ca));
            memcpy(u.colors[1], cb, sizeof(cb));
            UnpackModulation(block, twoBit, u.modulation);
        }
    // Horizontal blend weights are counted in texels of the block width, vertical ones in
    // quarters.
    const int scale = twoBit ? 8 : 4;
    for (uint32_t y = 0; y < H; ++y)
    {
        // Block colours sit at block centres, so the position is moved back by half a block.
        // Unsigned wraparound and the mask make the image repeat: with H = 16, y = 0 gives 14, so
        // y0 = 3, y1 = 0 and b = 2.
        const uint32_t y0 = ((y - 2) & (H - 1)) / 4, y1 = (y0 + 1) & (by - 1);
        const int b = int((y - 2) & 3);
        for (uint32_t x = 0; x < W; ++x)
        {
            const uint32_t x0 = ((x - uint32_t(cw / 2)) & (W - 1)) / uint32_t(cw), x1 = (x0 + 1) & (bx - 1);
            const int a = int((x - uint32_t(cw / 2)) & uint32_t(cw - 1));
            const Unpacked* blocks[2][2] = {{&unpacked[size_t(y0) * bx + x0], &unpacked[size_t(y0) * bx + x1]},
                                            {&unpacked[size_t(y1) * bx + x0], &unpacked[size_t(y1) * bx + x1]}};
            // Bilinear colours A and B, widened to 8 bits.
            int colors[2][4];
            for (int which = 0; which < 2; ++which)
                for (int c = 0; c < 4; ++c)
                {
                    const int P = blocks[0][0]->colors[which][c], Q = blocks[0][1]->colors[which][c];
                    const int R = blocks[1][0]->colors[which][c], S = blocks[1][1]->colors[which][c];
                    // The division is put off to keep precision: after both axes the value is 16
                    // times the colour at 4 bpp and 32 times at 2 bpp.
                    const int top = scale * P + a * (Q - P);
                    const int bottom = scale * R + a * (S - R);
                    int v = 4 * top + b * (bottom - top);
                    if (c < 3)
                    {
                        // Leaves 8 times the 5-bit value, then adds the top bits back to fill the
                        // byte. At 4 bpp, 31 * 16 = 496 becomes 248, and 248 + 7 = 255.
                        v = twoBit ? v >> 2 : v >> 1;
                        v = v + (v >> 5);
                    }
                    else
                    {
                        // Alpha has 4 bits, so 16 times its value already fills the byte: 15 * 16
                        // = 240, and 240 + 15 = 255. The 2-bpp sum is twice as large and is halved
                        // first.
                        if (twoBit)
                            v >>= 1;
                        v = v + (v >> 4);
                    }
                    colors[which][c] = v;
                }
            // Modulation from the 2 x 2 block grid.
            const int px = a + cw / 2, py = b + 2;
            auto weightAt = [&](int gx, int gy) -> int {
                return blocks[gy / 4][gx / cw]->modulation.weight[gy % 4][gx % cw];
            };
            const PvrModulation& own = blocks[py / 4][px / cw]->modulation;
            const int lx = px % cw, ly = py % 4;
            int weight = own.weight[ly][lx];
            const bool punch = own.punch[ly][lx];
            switch (own.kind[ly][lx])
            {
            case 1:
                // The added 2, and the 1 in the two-neighbour cases, round the average instead of
                // cutting it off.
                weight = (weightAt(px - 1, py) + weightAt(px + 1, py) + weightAt(px, py - 1) + weightAt(px, py + 1) + 2) / 4;
                break;
            case 2:
                weight = (weightAt(px, py - 1) + weightAt(px, py + 1) + 1) / 2;
                break;
            case 3:
                weight = (weightAt(px - 1, py) + weightAt(px + 1, py) + 1) / 2;
                break;
            default:
                break;
            }
            uint8_t* out = destination + (size_t(y) * size_t(rowPixels) + x) * 4;
            // Blends in eighths: from 0 to 200 with weight 3 the result is 600 >> 3 = 75.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((colors[0][c] * 8 + (colors[1][c] - colors[0][c]) * weight) >> 3);
            // Only alpha is cleared; the colour keeps its halfway blend.
            if (punch)
                out[3] = 0;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// ETC1 / ETC2 / EAC

const int kEtcModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
const int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The Ext helpers widen 4, 5, 6 or 7 bits to 8 by repeating the top bits, so the largest value
// becomes 255. Ext5(16) is 128 | 4 = 132.
inline int Ext4(int v) { return v * 17; }
inline int Ext5(int v) { return (v << 3) | (v >> 2); }
inline int Ext6(int v) { return (v << 2) | (v >> 4); }
inline int Ext7(int v) { return (v << 1) | (v >> 6); }
// The field is named by its top bit: Bits(w, 63, 4) reads bits 63 to 60.
inline int Bits(uint64_t w, int high, int count) { return int((w >> (high - count + 1)) & ((1u << count) - 1)); }

// Decodes one 8-byte colour block into 16 RGBA texels (row order). punchThrough selects the
// ETC2 RGBA1 reading, in which the differential bit is the opaque flag.
void DecodeEtcColorBlock(const uint8_t* block, bool punchThrough, uint8_t out[16][4])
{
    const uint64_t w = ReadBigEndian64(block);
    const bool diff = (w >> 33) & 1;
    const bool flip = (w >> 32) & 1;
    const bool opaque = punchThrough ? diff : true;
    const bool differential = punchThrough ? true : diff;
    // Texels are numbered down the columns, and the two index bits lie 16 apart. For x = 1, y = 2
    // the number is 6, so the high bit is bit 22 and the low bit is bit 6.
    auto index = [w](int x, int y) {
        int i = x * 4 + y;
        return int(((w >> (16 + i)) & 1) << 1 | ((w >> i) & 1));
    };
    auto put = [&](int x, int y, int r, int g, int b, bool transparent) {
        uint8_t* p = out[y * 4 + x];
        // A transparent texel loses its colour as well, unlike in the PVRTC path.
        if (transparent)
        {
            p[0] = p[1] = p[2] = p[3] = 0;
            return;
        }
        p[0] = Clamp255(r);
        p[1] = Clamp255(g);
        p[2] = Clamp255(b);
        p[3] = 255;
    };
    int base[2][3];
    if (!differential)
    {
        // Two independent 4-bit colours, one for each half of the block.
        base[0][0] = Ext4(Bits(w, 63, 4));
        base[1][0] = Ext4(Bits(w, 59, 4));
        base[0][1] = Ext4(Bits(w, 55, 4));
        base[1][1] = Ext4(Bits(w, 51, 4));
        base[0][2] = Ext4(Bits(w, 47, 4));
        base[1][2] = Ext4(Bits(w, 43, 4));
    }
    else
    {
        const int r = Bits(w, 63, 5), g = Bits(w, 55, 5), b = Bits(w, 47, 5);
        auto signed3 = [](int v) { return v >= 4 ? v - 8 : v; };
        // The second colour is the first plus a signed difference of -4 to 3. A sum outside 0 to
        // 31 selects another mode, tested in the order red, green, blue: 30 + 3 = 33 in red means
        // T mode, whatever green and blue hold.
        const int r2 = r + signed3(Bits(w, 58, 3)), g2 = g + signed3(Bits(w, 50, 3)), b2 = b + signed3(Bits(w, 42, 3));
        // T and H modes: each pixel's index picks one of four paint colours; 2 is clear unless opaque.
        const auto paintBlock = [&](const int (&paint)[4][3]) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    int i = index(x, y);
                    put(x, y, paint[i][0], paint[i][1], paint[i][2], !opaque && i == 2);
                }
        };
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            const int c1[3] = {Ext4(Bits(w, 60, 2) << 2 | Bits(w, 57, 2)), Ext4(Bits(w, 55, 4)), Ext4(Bits(w, 51, 4))};
            const int c2[3] = {Ext4(Bits(w, 47, 4)), Ext4(Bits(w, 43, 4)), Ext4(Bits(w, 39, 4))};
            const int d = kEtcDistances[Bits(w, 35, 2) << 1 | Bits(w, 32, 1)];
            const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                                     {c2[0] + d, c2[1] + d, c2[2] + d},
                                     {c2[0], c2[1], c2[2]},
                                     {c2[0] - d, c2[1] - d, c2[2] - d}};
            paintBlock(paint);
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode.
            const int c1[3] = {Ext4(Bits(w, 62, 4)), Ext4(Bits(w, 58, 3) << 1 | Bits(w, 52, 1)),
                               Ext4(Bits(w, 51, 1) << 3 | Bits(w, 49, 3))};
            const int c2[3] = {Ext4(Bits(w, 46, 4)), Ext4(Bits(w, 42, 4)), Ext4(Bits(w, 38, 4))};
            // The order of the two colours supplies the lowest bit of the distance index, so only
            // two bits are stored. Widening multiplies each channel by 17 and does not change the
            // order.
            const int order = ((c1[0] << 16) | (c1[1] << 8) | c1[2]) >= ((c2[0] << 16) | (c2[1] << 8) | c2[2]) ? 1 : 0;
            const int d = kEtcDistances[Bits(w, 34, 1) << 2 | Bits(w, 32, 1) << 1 | order];
            const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                                     {c1[0] - d, c1[1] - d, c1[2] - d},
                                     {c2[0] + d, c2[1] + d, c2[2] + d},
                                     {c2[0] - d, c2[1] - d, c2[2] - d}};
            paintBlock(paint);
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode.
            const int ro = Ext6(Bits(w, 62, 6)), go = Ext7(Bits(w, 56, 1) << 6 | Bits(w, 54, 6));
            const int bo = Ext6(Bits(w, 48, 1) << 5 | Bits(w, 44, 2) << 3 | Bits(w, 41, 3));
            const int rh = Ext6(Bits(w, 38, 5) << 1 | Bits(w, 32, 1)), gh = Ext7(Bits(w, 31, 7)), bh = Ext6(Bits(w, 24, 6));
            const int rv = Ext6(Bits(w, 18, 6)), gv = Ext7(Bits(w, 12, 7)), bv = Ext6(Bits(w, 5, 6));
            // Each channel is a plane through the three colours, and the 2 rounds. With ro = 0, rh
            // = 255 and y = 0, texel x = 3 gets 767 >> 2 = 191. Far corners can leave the byte
            // range: ro = 255 with rh = rv = 0 gives -127 at (3, 3), which put clamps to 0.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    put(x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                        (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                        (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, false);
            return;
        }
        base[0][0] = Ext5(r);
        base[1][0] = Ext5(r2);
        base[0][1] = Ext5(g);
        base[1][1] = Ext5(g2);
        base[0][2] = Ext5(b);
        base[1][2] = Ext5(b2);
    }
    const int tables[2] = {Bits(w, 39, 3), Bits(w, 36, 3)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Flip splits the block into top and bottom halves, otherwise into left and right
            // ones.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int i = index(x, y);
            int modifier = kEtcModifiers[tables[sub]][i];
            // When the opaque flag is off, index 0 is the plain base colour and index 2 is cleared
            // by put; indices 1 and 3 keep their modifiers.
            if (!opaque && (i & 1) == 0)
                modifier = 0;
            put(x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, !opaque && i == 2);
        }
}

// Writes only the alpha channel, so the colour of the same texels must already be there. The 48
// index bits hold 3 for each texel, from the top down and column by column. Base 128, multiplier 2
// and modifier -15 give 98; multiplier 0 gives a flat block.
void DecodeEacAlpha(const uint8_t* block, uint8_t out[16][4])
{
    const uint64_t w = ReadBigEndian64(block);
    const int base = block[0], multiplier = block[1] >> 4, table = block[1] & 15;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            const int idx = int((w >> (45 - 3 * i)) & 7);
            out[y * 4 + x][3] = Clamp255(base + kEacModifiers[table][idx] * multiplier);
        }
}

// ---------------------------------------------------------------------------------------------
// DXT

void DecodeDxtColor(const uint8_t* block, bool alwaysFour, uint8_t out[16][4])
{
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    int colors[4][4];
    auto expand = [](uint16_t c, int* rgb) {
        rgb[0] = Ext5(c >> 11);
        rgb[1] = Ext6((c >> 5) & 63);
        rgb[2] = Ext5(c & 31);
        rgb[3] = 255;
    };
    expand(c0, colors[0]);
    expand(c1, colors[1]);
    // The order of the endpoints, compared as packed 5:6:5 values, is itself the mode switch. If
    // c0 is not greater, index 2 is the midpoint and index 3 is transparent black. DXT3 and DXT5
    // ignore the order, since their alpha is stored apart.
    const bool four = alwaysFour || c0 > c1;
    for (int c = 0; c < 3; ++c)
    {
        if (four)
        {
            // Endpoints 255 and 0 give 170 and 85.
            colors[2][c] = (2 * colors[0][c] + colors[1][c]) / 3;
            colors[3][c] = (colors[0][c] + 2 * colors[1][c]) / 3;
        }
        else
        {
            colors[2][c] = (colors[0][c] + colors[1][c]) / 2;
            colors[3][c] = 0;
        }
    }
    colors[2][3] = 255;
    colors[3][3] = four ? 255 : 0;
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i)
    {
        const int* c = colors[(indices >> (2 * i)) & 3];
        for (int k = 0; k < 4; ++k)
            out[i][k] = uint8_t(c[k]);
    }
}

// The endpoint order picks the palette. If a0 is greater, six steps lie between the two: 255 and 0
// give 1530 / 7 = 218 first. Otherwise, equal endpoints included, there are four steps plus fixed
// 0 and 255.
void DecodeDxt5Alpha(const uint8_t* block, uint8_t out[16][4])
{
    const int a0 = block[0], a1 = block[1];
    int alphas[8] = {a0, a1};
    if (a0 > a1)
        for (int i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (int i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The shift drops the two endpoint bytes and leaves 48 bits, 3 for each texel in row order.
    const uint64_t bits = ReadLittleEndian64(block) >> 16;
    for (int i = 0; i < 16; ++i)
        out[i][3] = uint8_t(alphas[(bits >> (3 * i)) & 7]);
}

bool DecodeBlocks(int format, int width, int height, const uint8_t* source, int rowPixels, int destHeight,
                  uint8_t* destination, int64_t sourceBytes)
{
    const int blockBytes = (format == kTexFormatETC2_RGBA8 || format == kTexFormatDXT3 || format == kTexFormatDXT5) ? 16 : 8;
    // Partial blocks count as whole ones: a width of 5 gives 2 blocks. The sum is made in 64 bits
    // because width + 3 could overflow an int.
    const int blocksX = int((int64_t(width) + 3) / 4), blocksY = int((int64_t(height) + 3) / 4);
    // Texels outside the image or the destination are decoded but not copied, so destination
    // pixels beyond the clip area keep their content.
    const int clipW = std::min(width, rowPixels), clipH = std::min(height, destHeight);
    // ETC sizes come from bits per pixel, so an image whose sides are not multiples of 4 holds
    // fewer bytes than its whole blocks; the missing block bytes read as zero.
    const int64_t imageBytes = CalculateImageSize(width, height, format);
    // A sourceBytes larger than the image size does not raise the limit. A 6 x 6 ETC_RGB4 image
    // has 18 bytes but 2 x 2 blocks of 8: the third block keeps 2 real bytes and the fourth is all
    // zero.
    const size_t available = size_t(sourceBytes >= 0 && sourceBytes < imageBytes ? sourceBytes : imageBytes);
    uint8_t texels[16][4];
    uint8_t partial[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const size_t offset = (size_t(by) * size_t(blocksX) + size_t(bx)) * size_t(blockBytes);
            const uint8_t* block = source + offset;
            if (offset + size_t(blockBytes) > available)
            {
                memset(partial, 0, sizeof(partial));
                // The remainder is shorter than one block, so it fits the 16-byte buffer.
                if (offset < available)
                    memcpy(partial, block, available - offset);
                block = partial;
            }
            switch (format)
            {
            case kTexFormatETC_RGB4:
            case kTexFormatETC2_RGB:
                DecodeEtcColorBlock(block, false, texels);
                break;
            case kTexFormatETC2_RGBA1:
                DecodeEtcColorBlock(block, true, texels);
                break;
            case kTexFormatETC2_RGBA8:
                // Alpha is the first half of the block and colour the second. Colour is decoded
                // first because it sets alpha to 255, which the alpha decoder then overwrites.
                DecodeEtcColorBlock(block + 8, false, texels);
                DecodeEacAlpha(block, texels);
                break;
            case kTexFormatDXT1:
                DecodeDxtColor(block, false, texels);
                break;
            case kTexFormatDXT3:
                DecodeDxtColor(block + 8, true, texels);
                for (int i = 0; i < 16; ++i)
                {
                    // Two texels share a byte, the low four bits first; 15 * 17 = 255.
                    int v = (block[i / 2] >> ((i & 1) * 4)) & 15;
                    texels[i][3] = uint8_t(v * 17);
                }
                break;
            // Only DXT5 gets here, because the public entry has already turned away unlisted
            // formats and sent PVRTC elsewhere.
            default:
                DecodeDxtColor(block + 8, true, texels);
                DecodeDxt5Alpha(block, texels);
                break;
            }
            for (int y = 0; y < 4; ++y)
            {
                const int py = by * 4 + y;
                if (py >= clipH)
                    break;
                for (int x = 0; x < 4; ++x)
                {
                    const int px = bx * 4 + x;
                    if (px >= clipW)
                        break;
                    memcpy(destination + (size_t(py) * size_t(rowPixels) + size_t(px)) * 4, texels[y * 4 + x], 4);
                }
            }
        }
    return true;
}
} // namespace

// Guards DecodeBlocks: a block format added here also needs its own case and block size there, or
// it would be read as DXT5.
bool CanDecompressTextureFormat(int format)
{
    switch (format)
    {
    case kTexFormatPVRTC_RGB2: case kTexFormatPVRTC_RGBA2: case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4:
    case kTexFormatETC_RGB4: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1: case kTexFormatETC2_RGBA8:
    case kTexFormatDXT1: case kTexFormatDXT3: case kTexFormatDXT5:
        return true;
    default:
        return false;
    }
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destRowPixels,
                                   int destHeight, uint8_t* destination, int64_t sourceBytes)
{
    if (!CanDecompressTextureFormat(format) || width <= 0 || height <= 0 || !source || !destination)
        return false;
    // Relies on the PVRTC values being contiguous. destHeight is not passed on, so the destination
    // must have room for the full height, with rows of at least width pixels.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return DecodePvrtc(format, width, height, source, destRowPixels, destination, sourceBytes);
    return DecodeBlocks(format, width, height, source, destRowPixels, destHeight, destination, sourceBytes);
}

void PadCompressedBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destWidth, int destHeight, bool zeroFill)
{
    // Formats not named here count as 16-byte blocks, and 4 x 4 texel blocks are assumed
    // throughout, so the caller must pass only formats that fit this.
    const int blockBytes = (format == kTexFormatDXT1 || format == 34 || format == 35 || format == 41 || format == 42 ||
                            format == 45 || format == 46) ? 8 : 16;
    const size_t destRow = size_t(blockBytes) * size_t((int64_t(destWidth) + 3) / 4);
    const size_t sourceRow = size_t(blockBytes) * size_t((int64_t(sourceWidth) + 3) / 4);
    // If the destination is smaller, the extra blocks at the right and bottom are dropped.
    const size_t copy = std::min(sourceRow, destRow);
    const int sourceRows = int((int64_t(sourceHeight) + 3) / 4), destRows = int((int64_t(destHeight) + 3) / 4);
    const int rows = std::min(sourceRows, destRows);
    // The source may hold fewer bytes than its whole blocks (ETC sides that are not multiples of 4).
    const size_t available = size_t(CalculateImageSize(sourceWidth, sourceHeight, format));
    for (int r = 0; r < rows; ++r)
    {
        const size_t at = size_t(r) * sourceRow;
        // Limits the last rows to bytes that exist. For a 6 x 6 ETC_RGB4 source of 18 bytes and
        // 16-byte rows, row 0 copies up to 16 bytes and row 1 only 2.
        const size_t n = at >= available ? 0 : std::min(copy, available - at);
        memcpy(destination + r * destRow, source + at, n);
        // Clears from the end of the copied bytes, which covers both the added columns and any
        // bytes the source lacked.
        if (zeroFill)
            memset(destination + r * destRow + n, 0, destRow - n);
    }
    if (zeroFill)
        for (int r = rows; r < destRows; ++r)
            memset(destination + r * destRow, 0, destRow);
}
