// Small font files written by our own code for the fuzz seeds: a TrueType font of three outline
// glyphs ('A' a square, 'B' a bar wider than tall, 'C' a triangle) in either style, and a BDF
// bitmap font of one glyph. Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace MiniFontFiles
{
// Appends numbers high byte first, the byte order of TrueType files. Values are cut to their
// width, so a negative one goes in as two's complement: uint16_t(-200) is written as FF 38.
struct Writer
{
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    // Counts from the start of this writer, so the result is aligned in the finished file only if
    // the writer's bytes begin at a multiple of four there.
    void Pad4()
    {
        while (bytes.size() % 4)
            U8(0);
    }
};

// Adds the table up as big-endian 32-bit words, wrapping at 32 bits. Bytes missing from the last
// word count as zero, so the sum is the same before and after padding: 01 02 03 04 05 gives
// 0x01020304 + 0x05000000 = 0x06020304.
inline uint32_t Checksum(const std::vector<uint8_t>& table)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4)
    {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j)
            word = word << 8 | (i + j < table.size() ? table[i + j] : 0);
        sum += word;
    }
    return sum;
}

// A simple glyph of one closed contour of on-curve points.
inline std::vector<uint8_t> Glyph(const std::vector<std::pair<int, int>>& points)
{
    Writer w;
    // Each bound starts at the opposite extreme, so the first point sets all four.
    int xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    for (auto p : points)
    {
        xMin = std::min(xMin, p.first);
        yMin = std::min(yMin, p.second);
        xMax = std::max(xMax, p.first);
        yMax = std::max(yMax, p.second);
    }
    w.U16(1);
    w.U16(uint16_t(xMin));
    w.U16(uint16_t(yMin));
    w.U16(uint16_t(xMax));
    w.U16(uint16_t(yMax));
    // The format stores the index of the contour's last point, 3 for a square. The list must hold
    // at least one point, or the subtraction wraps.
    w.U16(uint32_t(points.size() - 1));
    w.U16(0); // no instructions
    for (size_t i = 0; i < points.size(); ++i)
        w.U8(0x01); // on curve, both deltas as 16-bit values
    // Coordinates are stored as steps from the previous point, starting at 0: the x values 100,
    // 500, 500, 100 of 'A' become 100, 400, 0, -400. All x steps come before the y steps, hence
    // two passes with the start value reset between them.
    int last = 0;
    for (auto p : points)
    {
        w.U16(uint16_t(p.first - last));
        last = p.first;
    }
    last = 0;
    for (auto p : points)
    {
        w.U16(uint16_t(p.second - last));
        last = p.second;
    }
    // The offsets in loca are halved, so a glyph must have an even length. The triangle's 29 bytes
    // become 32 here.
    w.Pad4();
    return w.bytes;
}

// Name strings on the Windows platform are big-endian UTF-16. The zero high byte suits ASCII only,
// and the result is twice as long as the text: "Bold" takes 8 bytes.
inline std::vector<uint8_t> NameRecordText(const std::string& text)
{
    std::vector<uint8_t> utf16;
    for (char c : text)
    {
        utf16.push_back(0);
        utf16.push_back(uint8_t(c));
    }
    return utf16;
}

// family "Velto Mini"; bold sets the head's style bit and names the face "Bold".
inline std::vector<uint8_t> TrueType(bool bold = false)
{
    // The place in this list is the glyph number. Glyph 0, shown for characters the font lacks,
    // has no outline, and the cmap below counts on 'A', 'B' and 'C' being 1, 2 and 3.
    const std::vector<std::vector<uint8_t>> glyphs = {
        {},
        Glyph({{100, 0}, {500, 0}, {500, 600}, {100, 600}}),
        Glyph({{50, 200}, {750, 200}, {750, 400}, {50, 400}}),
        Glyph({{100, 0}, {600, 0}, {350, 700}}),
    };
    const uint16_t glyphCount = uint16_t(glyphs.size());
    struct Table
    {
        const char* tag;
        std::vector<uint8_t> data;
    };
    // The table directory has to be sorted by tag, and the tables are written in the order they
    // are added here, so a new one must go in at its alphabetical place.
    std::vector<Table> tables;

    Writer cmap;
    cmap.U16(0);
    cmap.U16(1);
    cmap.U16(3);
    cmap.U16(1);
    cmap.U32(12);
    // Format 4: 'A'-'C' to glyphs 1-3, then the closing segment.
    cmap.U16(4);
    // Length of the subtable in bytes: 14 of head, 8 for each of the two segments and 2 of padding
    // between the end and start codes. It changes with the segment count.
    cmap.U16(32);
    cmap.U16(0);
    cmap.U16(4); // two segments
    cmap.U16(4);
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16('C');
    cmap.U16(0xFFFF);
    cmap.U16(0);
    cmap.U16('A');
    cmap.U16(0xFFFF);
    // The delta is added to the character code modulo 65536. Here it is -64, so 'A' (65) gives
    // glyph 1 and 'C' (67) gives 3; the closing segment's delta of 1 turns 0xFFFF into glyph 0.
    cmap.U16(uint16_t(1 - 'A'));
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16(0);
    tables.push_back({"cmap", cmap.bytes});

    Writer glyf, loca;
    for (const std::vector<uint8_t>& g : glyphs)
    {
        // Short offsets count in units of two bytes, as the head table declares. The entries come
        // out as 0, 0, 18, 36 and, after the loop, 52.
        loca.U16(uint32_t(glyf.bytes.size() / 2));
        glyf.bytes.insert(glyf.bytes.end(), g.begin(), g.end());
    }
    // A glyph's length is the distance to the next entry, so the last glyph needs this extra one.
    // Glyph 0 is empty because its two entries are equal.
    loca.U16(uint32_t(glyf.bytes.size() / 2));
    tables.push_back({"glyf", glyf.bytes});

    Writer head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(1000);
    for (int i = 0; i < 4; ++i)
        head.U32(0); // created, modified
    // The font's bounding box, 0, 0 to 800, 700, has to enclose every outline; the glyphs reach x
    // 750 and y 700.
    head.U16(0);
    head.U16(0);
    head.U16(800);
    head.U16(700);
    head.U16(bold ? 1 : 0);
    head.U16(8);
    head.U16(2);
    head.U16(0); // short offsets
    head.U16(0);
    tables.push_back({"head", head.bytes});

    Writer hhea;
    hhea.U32(0x00010000);
    hhea.U16(800);
    hhea.U16(uint16_t(-200));
    hhea.U16(0);
    hhea.U16(800);
    hhea.U16(0);
    hhea.U16(0);
    hhea.U16(750);
    hhea.U16(1);
    hhea.U16(0);
    hhea.U16(0);
    for (int i = 0; i < 4; ++i)
        hhea.U16(0);
    hhea.U16(0);
    // With as many metrics as glyphs, hmtx holds a full pair of advance and left bearing for each
    // glyph.
    hhea.U16(glyphCount);
    tables.push_back({"hhea", hhea.bytes});

    Writer hmtx;
    for (uint16_t i = 0; i < glyphCount; ++i)
    {
        // The bar of 'B' ends at x 750, past the common advance of 600, so it gets 800.
        hmtx.U16(i == 2 ? 800 : 600);
        hmtx.U16(i == 0 ? 0 : 50);
    }
    tables.push_back({"hmtx", hmtx.bytes});
    tables.push_back({"loca", loca.bytes});

    Writer maxp;
    maxp.U32(0x00010000);
    maxp.U16(glyphCount);
    // The largest point count of a glyph, then the largest contour count. A glyph with more than
    // four points or a second contour needs these raised.
    maxp.U16(4);
    maxp.U16(1);
    maxp.U16(0);
    maxp.U16(0);
    maxp.U16(2);
    for (int i = 0; i < 8; ++i)
        maxp.U16(0);
    tables.push_back({"maxp", maxp.bytes});

    const std::vector<uint8_t> family = NameRecordText("Velto Mini"), style = NameRecordText(bold ? "Bold" : "Regular");
    Writer name;
    name.U16(0);
    name.U16(2);
    // The strings start after the 6-byte head and two 12-byte records, at byte 30. String offsets
    // count from there, so the family is at 0 and the style follows at 20; lengths are in bytes,
    // not characters.
    name.U16(6 + 2 * 12);
    name.U16(3);
    name.U16(1);
    name.U16(0x409);
    name.U16(1);
    name.U16(uint32_t(family.size()));
    name.U16(0);
    name.U16(3);
    name.U16(1);
    name.U16(0x409);
    name.U16(2);
    name.U16(uint32_t(style.size()));
    name.U16(uint32_t(family.size()));
    name.bytes.insert(name.bytes.end(), family.begin(), family.end());
    name.bytes.insert(name.bytes.end(), style.begin(), style.end());
    tables.push_back({"name", name.bytes});

    Writer post;
    post.U32(0x00030000);
    post.U32(0);
    post.U16(uint16_t(-100));
    post.U16(50);
    for (int i = 0; i < 5; ++i)
        post.U32(0);
    tables.push_back({"post", post.bytes});

    Writer font;
    const uint16_t count = uint16_t(tables.size());
    // Finds the largest power of two within the table count for the directory's search fields.
    // Nine tables give power 8 and selector 3, so the range is 128 and the shift 144 - 128 = 16.
    uint16_t power = 1, selector = 0;
    while (power * 2 <= count)
    {
        power *= 2;
        ++selector;
    }
    font.U32(0x00010000);
    font.U16(count);
    font.U16(power * 16);
    font.U16(selector);
    font.U16(count * 16 - power * 16);
    // Table data begins right after the 12-byte head and one 16-byte entry per table: 156 for nine
    // tables, already a multiple of four.
    uint32_t offset = 12 + 16 * uint32_t(count);
    for (const Table& t : tables)
    {
        for (int i = 0; i < 4; ++i)
            font.U8(uint8_t(t.tag[i]));
        font.U32(Checksum(t.data));
        font.U32(offset);
        font.U32(uint32_t(t.data.size()));
        // The entry keeps the true length while the offset moves on by the padded one: the 54
        // bytes of head take up 56. This must match the Pad4 calls of the loop below, or later
        // offsets point into the wrong table.
        offset += (uint32_t(t.data.size()) + 3) & ~3u;
    }
    for (const Table& t : tables)
    {
        font.bytes.insert(font.bytes.end(), t.data.begin(), t.data.end());
        font.Pad4();
    }
    return font.bytes;
}

// A bitmap font: one 8 x 8 'A'.
inline std::string Bdf()
{
    // The counts must follow the content: three properties, one character, and as many bitmap rows
    // as the BBX line gives for the height.
    return "STARTFONT 2.1\n"
           "FONT -Velto-Mini-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
           "SIZE 8 75 75\n"
           "FONTBOUNDINGBOX 8 8 0 0\n"
           "STARTPROPERTIES 3\n"
           "FAMILY_NAME \"Velto Mini Bitmap\"\n"
           "FONT_ASCENT 8\n"
           "FONT_DESCENT 0\n"
           "ENDPROPERTIES\n"
           "CHARS 1\n"
           "STARTCHAR A\n"
           "ENCODING 65\n"
           "SWIDTH 500 0\n"
           "DWIDTH 8 0\n"
           "BBX 8 8 0 0\n"
           "BITMAP\n"
           "18\n24\n42\n42\n7E\n42\n42\n00\n"
           "ENDCHAR\n"
           "ENDFONT\n";
}
} // namespace MiniFontFiles
