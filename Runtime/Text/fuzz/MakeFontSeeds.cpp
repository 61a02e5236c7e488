// Writes the seed corpora of the font fuzz targets with our own font files and the font's own
// writer. Usage: fuzz_fonts_seeds <fuzz folder> (writes corpus/fontdata and corpus/storedfonts).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"
#include "Runtime/Text/fuzz/MiniFontFiles.h"

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

namespace
{
// A rerun replaces the file, since "wb" cuts an old one to nothing. fopen makes no folders, so the
// corpus folders have to exist before the run; a path that cannot be opened is skipped.
void Put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Rendering mode and style, size, the text as UTF-16 with its count, then the font file.
void FontDataSeed(const std::string& path, int mode, int style, int size, const std::string& text,
                  const std::vector<uint8_t>& file)
{
    // The mode takes the low two bits and the style starts at bit 2, so mode 1 with style 2 gives
    // 9. The size is stored less one (24 becomes 23), which lets one byte hold 1 to 256, and the
    // count goes low byte first.
    std::vector<uint8_t> bytes = {uint8_t(mode | style << 2), uint8_t(size - 1), uint8_t(text.size()),
                                  uint8_t(text.size() >> 8)};
    // The zero high byte is right for ASCII text only. The count above is in UTF-16 units, so the
    // text takes twice that many bytes.
    for (char c : text)
    {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), file.begin(), file.end());
    Put(path, bytes);
}

// Writes one object as three seeds, one for each way of reading it. The leading byte is the kind
// that the stored font target takes modulo 3 to pick its read.
void StoredSeeds(const std::string& folder, Font& font, const char* name)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(font, tree, 0);
    const std::vector<uint8_t> written = FuzzWriteObject(font);
    Bytes native(MemoryLabel::TempAlloc);
    native.assign(written.data(), written.data() + written.size());
    const Bytes swapped = SwappedCopy(tree, native);
    for (int kind = 0; kind < 3; ++kind)
    {
        // Kinds 0 and 2 carry the same native bytes and differ in the leading byte alone; kind 1
        // needs the swapped body.
        const Bytes& body = kind == 1 ? swapped : native;
        std::vector<uint8_t> bytes = {uint8_t(kind)};
        bytes.insert(bytes.end(), body.begin(), body.end());
        static const char* const kNames[3] = {"-stream", "-swapped", "-converting"};
        Put(folder + "/" + name + kNames[kind], bytes);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // The font class has to be registered before the first Object::Produce below.
    StartFontFuzzEngine();
    const std::string root = argv[1];
    const std::string data = root + "/corpus/fontdata", stored = root + "/corpus/storedfonts";

    const std::vector<uint8_t> regular = MiniFontFiles::TrueType(false), bold = MiniFontFiles::TrueType(true);
    const std::string bdf = MiniFontFiles::Bdf();
    FontDataSeed(data + "/truetype-markup", 0, 0, 16, "ABC<b>A</b> BA", regular);
    FontDataSeed(data + "/truetype-bold-sizes", 1, 2, 24, "<size=20>B</size>C<i>A</i>", bold);
    FontDataSeed(data + "/truetype-mono", 2, 3, 12, "A\tB\nC", regular);
    FontDataSeed(data + "/bitmap", 0, 0, 8, "AAA", std::vector<uint8_t>(bdf.begin(), bdf.end()));
    const std::string notAFont = "not a font file";
    FontDataSeed(data + "/not-a-font", 0, 0, 20,
                 "<quad material=1 size=12 x=0.5 width='0.5'>x<color=#ff000080>y</color><color=red>z</color>",
                 std::vector<uint8_t>(notAFont.begin(), notAFont.end()));
    FontDataSeed(data + "/unclosed-markup", 3, 1, 10, "<b><i>ab</b>", regular);
    // Without text or font file the seed is just the four head bytes 0, 15, 0, 0.
    FontDataSeed(data + "/empty", 0, 0, 16, "", {});

    Font* fixed = Object::Produce<Font>(MemoryLabel::Font);
    fixed->Reset();
    fixed->SetName("Fixed");
    fixed->SetConvertCase(1);
    fixed->SetAsciiStartOffset(32);
    for (uint32_t i = 0; i < 4; ++i)
    {
        CharacterInfo c;
        // Gives the characters 33, 34, 35 and then 300, so the last one leaves a gap and does not
        // fit a byte.
        c.index = i == 3 ? 300 : i + 33;
        c.uv = Rectf(0.1f * float(i), 0.5f, 0.1f, -0.2f);
        c.vert = Rectf(0, 0, 8, -10);
        c.width = 9;
        c.flipped = i == 2;
        fixed->GetCharacterRects().push_back(c);
    }
    fixed->GetKerningValues().push_back({{'A', 'V'}, -1.0f});
    fixed->GetFontNames() = {"Fixed"};
    StoredSeeds(stored, *fixed, "static");

    Font* dynamic = Object::Produce<Font>(MemoryLabel::Font);
    dynamic->Reset();
    dynamic->SetName("Dynamic");
    dynamic->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    dynamic->SetFontSize(16);
    dynamic->SetCharacterPadding(1);
    dynamic->SetFontData(regular.data(), regular.size());
    dynamic->GetFontNames() = {"Velto Mini", "Arial"};
    // The fallback is held by instance ID, so the fixed font stays alive until the dynamic one has
    // been written and is deleted last.
    dynamic->GetFallbackFonts() = {PPtr<Font>(fixed->GetInstanceID())};
    StoredSeeds(stored, *dynamic, "dynamic");
    DeleteObject(dynamic);
    DeleteObject(fixed);
    return 0;
}
