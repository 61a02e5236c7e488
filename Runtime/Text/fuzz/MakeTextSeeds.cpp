// Writes the seed corpus of the stored text components with their own writer.
// Usage: fuzz_text_seeds <fuzz folder> (writes corpus/storedtext).
#include <string>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"

using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // StartFontFuzzEngine names only the font and texture classes itself, so the text components,
    // their GUIElement and the mesh are listed here.
    KeepRegistrationsLinked({&RegisterClass_TextMesh, &RegisterClass_GUIText, &RegisterClass_GUIElement,
                             &RegisterClass_Mesh});
    StartFontFuzzEngine();
    const std::string folder = std::string(argv[1]) + "/corpus/storedtext/";
    TextMesh* mesh = Object::Produce<TextMesh>();
    mesh->Reset();
    mesh->SetText("Par 3\n<b>hole</b> in one");
    mesh->SetAnchor(4);
    mesh->SetAlignment(1);
    mesh->SetCharacterSize(0.1f);
    GUIText* text = Object::Produce<GUIText>();
    text->Reset();
    text->SetText("Score: <color=#ffcc00>120</color>\tx2");
    text->SetAnchor(8);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(-4, 4));
    // Covers the native stream (0) and the converting read (2); no seed is written for the
    // byte-swapped read (1).
    for (uint8_t kind : {0, 2})
    {
        // Bit 0 picks the class and the read sits above it, so kind 2 gives 4 for the TextMesh and
        // 5 for the GUIText. The target gets the kind back as (5 >> 1) % 3 = 2.
        const uint8_t meshHead = uint8_t(kind << 1), textHead = uint8_t(kind << 1 | 1);
        FuzzWriteSeed(folder + "textmesh_" + std::to_string(kind), &meshHead, 1, *mesh);
        FuzzWriteSeed(folder + "guitext_" + std::to_string(kind), &textHead, 1, *text);
    }
    DeleteObject(mesh);
    DeleteObject(text);
    return 0;
}
