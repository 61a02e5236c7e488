// Fuzz target of the stored texture element: byte 0 picks the read (bits 0-1 modulo 3: native
// stream, byte-swapped stream, converting read over the class's own type tree) and whether a
// real texture is set after the read (bit 2); the rest is the stored data. Negative borders and
// non-finite insets and colours must be refused at read; the element then measures and draws.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/IMGUI/fuzz/GUIFuzzSetup.h"

namespace
{
Texture2D* g_Texture = nullptr;
GameObject* g_Holder = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartGUIFuzzEngine();
    QuietFuzzLog();
    g_Texture = Object::Produce<Texture2D>();
    g_Texture->InitTexture(30, 20, kTexFormatRGBA32, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (!g_Holder)
        g_Holder = &CreateGameObjectWithComponents("Holder", "Transform", nullptr);
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    GUITexture* element = Object::Produce<GUITexture>();
    VELTO_FUZZ_CHECK(element != nullptr, "the texture element is produced");
    element->Reset();
    FuzzReadInto(*element, (data[0] & 3) % 3, stored.Data(), stored.Size());
    VELTO_FUZZ_CHECK(element->GetLeftBorder() >= 0 && element->GetRightBorder() >= 0 &&
                         element->GetTopBorder() >= 0 && element->GetBottomBorder() >= 0,
                     "borders are not negative");
    const Rectf& inset = element->GetPixelInset();
    VELTO_FUZZ_CHECK(std::isfinite(inset.x) && std::isfinite(inset.y) && std::isfinite(inset.width) &&
                         std::isfinite(inset.height),
                     "the inset is finite");
    for (int c = 0; c < 4; ++c)
        VELTO_FUZZ_CHECK(std::isfinite(element->GetColor()[c]), "the colour is finite");
    g_Holder->AddComponentInternal(element);
    element->Awake(0);
    if (data[0] & 4)
        element->SetTexture(g_Texture);
    element->GetScreenRect(Rectf(0, 0, 320, 480));
    element->RenderGUIElement(Rectf(0, 0, 320, 480));
    element->HitTest(160, 240, Rectf(0, 0, 320, 480));
    g_Holder->RemoveComponentAtIndex(g_Holder->GetComponentCount() - 1);
    DeleteObject(element);
    return 0;
}
