// Writes the seed corpus of the stored texture element with its own writer.
// Usage: fuzz_gui_seeds <fuzz folder> (writes corpus/storedguielements).
#include <string>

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
        const uint8_t plainHead = kind, borderedHead = uint8_t(kind | 4);
        FuzzWriteSeed(folder + "plain_" + std::to_string(kind), &plainHead, 1, *plain);
        FuzzWriteSeed(folder + "bordered_" + std::to_string(kind), &borderedHead, 1, *bordered);
    }
    DeleteObject(plain);
    DeleteObject(bordered);
    return 0;
}
