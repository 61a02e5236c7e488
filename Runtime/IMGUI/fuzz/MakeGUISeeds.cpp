// Writes the seed corpus of the stored texture element with its own writer.
// Usage: fuzz_gui_seeds <fuzz folder> (writes corpus/storedguielements).
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/IMGUI/fuzz/GUIFuzzSetup.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    StartGUIFuzzEngine();
    const std::string folder = std::string(argv[1]) + "/corpus/storedguielements/";
    GUITexture* plain = Object::Produce<GUITexture>();
    plain->Reset();
    plain->SetPixelInset(Rectf(-32, -32, 64, 64));
    GUITexture* bordered = Object::Produce<GUITexture>();
    bordered->Reset();
    bordered->SetBorders(10, 12, 4, 6);
    bordered->SetColor(ColorRGBA(1, 0.25f, 0, 1));
    bordered->SetPixelInset(Rectf(5, 5, 100, 40));
    for (uint8_t kind : {0, 2})
    {
        // The head byte as the fuzz target reads it: the low two bits pick the read and bit 2 asks
        // for a texture. Kind 2 gives 2 for the plain element and 2 | 4 = 6 for the bordered one.
        const uint8_t plainHead = kind, borderedHead = uint8_t(kind | 4);
        FuzzWriteSeed(folder + "plain_" + std::to_string(kind), &plainHead, 1, *plain);
        FuzzWriteSeed(folder + "bordered_" + std::to_string(kind), &borderedHead, 1, *bordered);
    }
    // User text for a style: the head byte, four style bytes, then UTF-16 units.
    auto textSeed = [&](const std::string& name, const uint8_t style[4], const std::vector<uint16_t>& units) {
        // The 8 sets bit 3, which sends the input to the style text path instead of the stored
        // element.
        std::vector<uint8_t> bytes = {8, style[0], style[1], style[2], style[3]};
        for (uint16_t u : units)
        {
            // Low byte first, so 0xD83C is stored as 3C D8.
            bytes.push_back(uint8_t(u & 0xFF));
            bytes.push_back(uint8_t(u >> 8));
        }
        if (FILE* file = fopen((folder + name).c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    };
    // In 0x31 bit 0 turns word wrap on and the high four bits give a left padding of 3; the last
    // byte, 30, gives a width of 30 * 4 = 120.
    const uint8_t wrapped[4] = {0x31, 4, 20, 30}, imageLeft[4] = {0x80, 0, 0, 50}, above[4] = {0x82, 8, 12, 10};
    textSeed("text_wrapped", wrapped, {'G', 'o', 'l', 'f', ' ', 'c', 'l', 'u', 'b', '\n', 'P', 'a', 'r', ' ', '3'});
    // One valid surrogate pair, then a lone low surrogate, a zero unit and a lone high surrogate
    // at the end.
    textSeed("text_surrogates", imageLeft, {0xD83C, 0xDFCC, 'a', 0xDC00, 0, 'b', 0xD800});
    textSeed("text_markup", above, {'<', 'b', '>', 'H', 'i', '<', '/', 'b', '>', '\t', '!'});
    textSeed("text_long", wrapped, std::vector<uint16_t>(20000, 'W'));
    DeleteObject(plain);
    DeleteObject(bordered);
    return 0;
}
