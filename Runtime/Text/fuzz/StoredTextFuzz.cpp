// Fuzz target of the stored text components: byte 0 picks the class (bit 0: 0 TextMesh, 1 GUIText)
// and the read (the rest modulo 3: native stream, byte-swapped stream, converting read over the
// class's own type tree); the rest is the stored data. Anchors, alignments and sizes that cannot
// be laid out must be refused at read, and the component then lays its text out over a font of
// boxes (its own font reference, whatever it names, resolves to nothing).
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextTestSupport.h"
#include "Runtime/Text/fuzz/FuzzFontSetup.h"

using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_TextMesh, &RegisterClass_GUIText, &RegisterClass_GUIElement,
                             &RegisterClass_Mesh});
    StartFontFuzzEngine();
    QuietFuzzLog();
    TextRenderingPrivate::SetDefaultFont(TextTest::MakeBoxFont());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    const int kind = (data[0] >> 1) % 3;
    if (data[0] & 1)
    {
        GUIText* text = Object::Produce<GUIText>();
        VELTO_FUZZ_CHECK(text != nullptr, "the GUI text is produced");
        text->Reset();
        FuzzReadInto(*text, kind, stored.Data(), stored.Size());
        VELTO_FUZZ_CHECK(text->GetAnchor() >= 0 && text->GetAnchor() <= 8, "the anchor is in range");
        VELTO_FUZZ_CHECK(text->GetAlignment() >= 0 && text->GetAlignment() <= 2, "the alignment is in range");
        VELTO_FUZZ_CHECK(text->GetFontSize() >= 0, "the size is not negative");
        text->GetScreenRect(Rectf(0, 0, 320, 480));
        text->RenderGUIElement(Rectf(0, 0, 320, 480));
        DeleteObject(text);
    }
    else
    {
        TextMesh* mesh = Object::Produce<TextMesh>();
        VELTO_FUZZ_CHECK(mesh != nullptr, "the text mesh is produced");
        mesh->Reset();
        FuzzReadInto(*mesh, kind, stored.Data(), stored.Size());
        VELTO_FUZZ_CHECK(mesh->GetAnchor() >= 0 && mesh->GetAnchor() <= 8, "the anchor is in range");
        VELTO_FUZZ_CHECK(mesh->GetAlignment() >= 0 && mesh->GetAlignment() <= 2, "the alignment is in range");
        VELTO_FUZZ_CHECK(mesh->GetFontSize() >= 0 && mesh->GetTabSize() >= 0.0f, "sizes are not negative");
        mesh->ApplyToMesh();
        DeleteObject(mesh);
    }
    TextMeshGenerator::FlushAll();
    ForgetFontDeviceCalls();
    return 0;
}
