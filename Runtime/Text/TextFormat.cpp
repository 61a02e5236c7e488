/*
 * Turns markup in a UTF-16 text into records ordered by position and replays them on a stack of
 * formats. ParseFormatTags looks for each '<', lets MatchTagName identify the tag and has the
 * value readers move a shared index on towards the '>'. ValidateTagNesting then accepts the whole
 * list or has it cleared, so the stack is normally fed balanced records. TextFormatStack pushes a
 * format for an opening record and pops it for a closing one.
 */
#include "Runtime/Text/TextFormat.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace
{
// The names, their lengths and the enum below are parallel and must keep the same order. The first
// six indices also give the kind bits as 1 << k: "size" is index 3 and 1 << 3 is kFormatSize, 8.
// The search loops have the count of 10 written out, so a new name means changing them too.
const char* const kTagNames[10] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int32_t kTagNameLengths[10] = {1, 1, 5, 4, 8, 4, 1, 1, 5, 6};
enum { kTagBold, kTagItalic, kTagColor, kTagSize, kTagMaterial, kTagQuad, kTagX, kTagY, kTagWidth, kTagHeight };

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};
// Searched from the top without regard to case. Two pairs are synonyms with equal values: cyan and
// aqua, fuchsia and magenta.
const NamedColor kColorNames[] = {
    {"red", {0xff, 0x00, 0x00, 0xff}},       {"cyan", {0x00, 0xff, 0xff, 0xff}},
    {"blue", {0x00, 0x00, 0xff, 0xff}},      {"darkblue", {0x00, 0x00, 0xa0, 0xff}},
    {"lightblue", {0xad, 0xd8, 0xe6, 0xff}}, {"purple", {0x80, 0x00, 0x80, 0xff}},
    {"yellow", {0xff, 0xff, 0x00, 0xff}},    {"lime", {0x00, 0xff, 0x00, 0xff}},
    {"fuchsia", {0xff, 0x00, 0xff, 0xff}},   {"white", {0xff, 0xff, 0xff, 0xff}},
    {"silver", {0xc0, 0xc0, 0xc0, 0xff}},    {"grey", {0x80, 0x80, 0x80, 0xff}},
    {"black", {0x00, 0x00, 0x00, 0xff}},     {"orange", {0xff, 0xa5, 0x00, 0xff}},
    {"brown", {0xa5, 0x2a, 0x2a, 0xff}},     {"maroon", {0x80, 0x00, 0x00, 0xff}},
    {"green", {0x00, 0x80, 0x00, 0xff}},     {"olive", {0x80, 0x80, 0x00, 0xff}},
    {"navy", {0x00, 0x00, 0x80, 0xff}},      {"teal", {0x00, 0x80, 0x80, 0xff}},
    {"aqua", {0x00, 0xff, 0xff, 0xff}},      {"magenta", {0xff, 0x00, 0xff, 0xff}},
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

// Each unit's low 8 bits, A-Z folded to a-z.
char FoldedByte(uint16_t unit)
{
    char c = char(unit & 0xFF);
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The length of the table name k when it stands at start, else 0.
int32_t MatchName(const uint16_t* text, int32_t length, int32_t start, int k)
{
    const int32_t n = kTagNameLengths[k];
    // Compares with what is left of the text before any unit is read. For "</" the start equals
    // the length, nothing is left and no name matches.
    if (n > length - start)
        return 0;
    for (int32_t j = 0; j < n; ++j)
        if (FoldedByte(text[start + j]) != kTagNames[k][j])
            return 0;
    return n;
}

int32_t DecimalValue(const std::string& value)
{
    return int32_t(StringToInt(value.c_str()));
}
} // namespace

// On success the index stands on the unit right after the name, such as the '=' of "<size=20>"; on
// -1 it is unchanged, though closing may have been written.
int MatchTagName(const uint16_t* text, int32_t length, int32_t& index, bool& closing)
{
    // Requiring one more unit after the '<' makes the look at text[index + 1] valid.
    if (index < 0 || index + 1 >= length || text[index] != '<')
        return -1;
    closing = text[index + 1] == '/';
    const int32_t start = closing ? index + 2 : index + 1;
    for (int k = 0; k < 10; ++k)
    {
        const int32_t n = MatchName(text, length, start, k);
        // A name at the very end of the text has no delimiter after it, so "<b" is plain text.
        if (n == 0 || start + n >= length)
            continue;
        const uint16_t next = text[start + n];
        // The delimiter is what tells "<b>" from "<bold>", so the order of the table does not
        // matter. Only "quad" may be followed by a space, as its attributes come after it, and a
        // closing tag takes no '='.
        const bool accepted = closing ? next == '>' || (k == kTagQuad && next == ' ')
                                      : next == '=' || next == '>' || (k == kTagQuad && next == ' ');
        if (accepted)
        {
            index = start + n;
            return k;
        }
    }
    return -1;
}

// Looks only at the given position and leaves the index on the '=', where ReadTagValue expects it.
// On -1 the index stays and the caller has to step on.
int MatchTagAttribute(const uint16_t* text, int32_t length, int32_t& index)
{
    for (int k = 0; k < 10; ++k)
    {
        const int32_t n = MatchName(text, length, index, k);
        if (n != 0 && index + n < length && text[index + n] == '=')
        {
            index += n;
            return k;
        }
    }
    return -1;
}

std::string ReadTagValue(const uint16_t* text, int32_t length, int32_t& index, bool stopAtSpace)
{
    std::string value;
    // A tag without a value, such as "<color>", gives an empty string and the index does not move.
    if (index >= length || text[index] != '=')
        return value;
    for (++index; index < length; ++index)
    {
        const uint16_t unit = text[index];
        // The terminator is not consumed: the index is left on the '>' or space, or at length when
        // the text runs out. The callers rely on this to find the end of the tag.
        if (unit == '>' || (stopAtSpace && unit == ' '))
            break;
        value.push_back(char(unit & 0xFF));
    }
    // Only a matching pair around at least one character is removed: a quoted lime goes from 6
    // characters to 4.
    if (value.size() > 2 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

ColorRGBA32 ParseColorValue(const std::string& value)
{
    if (value.empty() || value[0] != '#')
    {
        for (const NamedColor& named : kColorNames)
            if (StrICmp(value.c_str(), named.name) == 0)
                return named.color;
        return kWhite;
    }
    std::string digits = value;
    // The short forms double each digit: "#f00" becomes "#ff0000" and "#ff00" becomes "#ffff0000",
    // the fourth digit being alpha.
    if (digits.size() == 4 || digits.size() == 5)
    {
        digits = "#";
        for (size_t i = 1; i < value.size(); ++i)
            digits.append(2, value[i]);
    }
    if (digits.size() != 7 && digits.size() != 9)
        return kWhite;
    // Alpha starts at 255 because six digits fill only three bytes, (7 - 1) / 2 = 3; with eight
    // digits the fourth byte is overwritten.
    uint8_t bytes[4] = {0, 0, 0, 255};
    HexStringToBytes(digits.c_str() + 1, (digits.size() - 1) / 2, bytes);
    return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Starts on the unit after "quad" and stops on the '>' or at the end of the text. Each round moves
// the index, by one unit when no attribute matches and otherwise by at least the attribute's name,
// so the loop ends. An attribute with a kind bit adds it to the tag, which shows later that the
// value was given.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& index, TextFormatTag& tag)
{
    while (index < length && text[index] != '>')
    {
        const int k = MatchTagAttribute(text, length, index);
        switch (k)
        {
        case -1:
            ++index;
            break;
        case kTagColor:
            tag.kind |= kFormatColor;
            tag.format.color = ParseColorValue(ReadTagValue(text, length, index, true));
            break;
        case kTagSize:
            tag.kind |= kFormatSize;
            tag.format.size = DecimalValue(ReadTagValue(text, length, index, true));
            break;
        case kTagMaterial:
            tag.kind |= kFormatMaterial;
            tag.format.material = DecimalValue(ReadTagValue(text, length, index, true));
            break;
        case kTagX:
        case kTagY:
        case kTagWidth:
        case kTagHeight:
        {
            float* field = k == kTagX ? &tag.format.quadX
                           : k == kTagY ? &tag.format.quadY
                           : k == kTagWidth ? &tag.format.quadWidth
                                            : &tag.format.quadHeight;
            const std::string value = ReadTagValue(text, length, index, true);
            // When the value is no number, sscanf writes nothing and the field keeps its default:
            // 0 for the position, 1 for the width and height.
            sscanf(value.c_str(), "%f", field);
            break;
        }
        default:
            // "b", "i" and "quad" carry nothing; their '=' is stepped over next time round.
            break;
        }
    }
}

// The kinds of the open tags form a stack, and a closing record must equal the top one in all bits
// but kFormatClosing. For a quad this includes its attribute bits.
bool ValidateTagNesting(const TextFormatTags& tags)
{
    dynamic_array<int32_t> open(MemoryLabel::TempAlloc);
    for (const TextFormatTag& tag : tags)
    {
        if ((tag.kind & kFormatClosing) == 0)
        {
            open.push_back(tag.kind);
            continue;
        }
        if (open.empty() || open.back() != (tag.kind & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void ParseFormatTags(const uint16_t* text, int32_t length, TextFormatTags& tags)
{
    tags.clear();
    for (int32_t at = 0; at < length;)
    {
        // Only a '<' can start a tag.
        while (at < length && text[at] != '<')
            ++at;
        if (at >= length)
            break;
        int32_t index = at;
        bool closing = false;
        const int k = MatchTagName(text, length, index, closing);
        // If no tag is recognised, end stays on the '<' and the scan goes on with the unit after
        // it.
        int32_t end = at;
        if (k != -1)
        {
            TextFormatTag tag;
            tag.start = at;
            // The names from "x" on are attributes and have no kind bit. Used as tags they become
            // closing records of kind 0, which no opening record can match, so "<width=2>" makes
            // the validation fail.
            const int32_t bit = k <= kTagQuad ? 1 << k : 0;
            tag.kind = closing || bit == 0 ? bit | kFormatClosing : bit;
            if (!closing)
            {
                if (k == kTagColor)
                    tag.format.color = ParseColorValue(ReadTagValue(text, length, index, false));
                else if (k == kTagSize)
                    tag.format.size = DecimalValue(ReadTagValue(text, length, index, false));
                else if (k == kTagMaterial)
                    tag.format.material = DecimalValue(ReadTagValue(text, length, index, false));
                else if (k == kTagQuad)
                    ParseQuadAttributes(text, length, index, tag);
            }
            end = index;
            // For a complete tag the index stands on its '>', so "<b>" starting at 1 ends at 3 and
            // has length 3.
            tag.length = end - at + 1;
            tags.push_back(tag);
            if (k == kTagQuad && !closing)
            {
                // A quad has no content, so a closing copy follows at the same start. Copying the
                // full kind lets it pass the nesting check, and length 0 keeps the markup
                // characters from being counted twice.
                TextFormatTag close = tag;
                close.kind |= kFormatClosing;
                close.length = 0;
                tags.push_back(close);
            }
        }
        at = end + 1;
    }
    // Nesting is known only once the whole text has been read, so one tag left open at the end
    // also removes the valid records before it.
    if (!ValidateTagNesting(tags))
        tags.clear();
}

TextFormatStack::TextFormatStack(const TextFormat& base) : m_Formats(MemoryLabel::TempAlloc)
{
    m_Formats.push_back(base);
}

// An opening record copies the format in effect and changes only the fields whose bits are set, so
// a single pop brings all of them back. Bold inside italic gives style 2 | 1 = 3. The closing bit
// is tested first, since a closing record also carries its tag's own bits. A quad's rectangle is
// not put on the stack and has to be read from the record.
void TextFormatStack::Apply(const TextFormatTag& tag)
{
    if (tag.kind & kFormatClosing)
    {
        // Validated records never close the run's own format; a stray one is ignored.
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    TextFormat next = m_Formats.back();
    if (tag.kind & kFormatBold)
        next.style |= 1;
    if (tag.kind & kFormatItalic)
        next.style |= 2;
    if (tag.kind & kFormatColor)
        next.color = tag.format.color;
    if (tag.kind & kFormatSize)
        next.size = tag.format.size;
    if (tag.kind & kFormatMaterial)
        next.material = tag.format.material;
    m_Formats.push_back(next);
}
