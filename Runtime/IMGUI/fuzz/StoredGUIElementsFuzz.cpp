// Fuzz target of the stored texture element and of user text. Byte 0 bit 3 clear: bits 0-1
// (modulo 3) pick the read (native stream, byte-swapped stream, converting read over the class's
// own type tree) and bit 2 whether a real texture is set after the read; the rest is the stored
// element. Negative borders and non-finite insets and colours must be refused at read; the
// element then measures, draws and is hit-tested. Bit 3 set: bytes 1-4 set a style (word wrap
// and image position, anchor, font size, width), the rest is UTF-16 text (lone surrogates and
// zeros included) that the style measures, queries a cursor in and draws.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Player/Input/GUIEvent.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/IMGUI/fuzz/GUIFuzzSetup.h"

namespace
{
Texture2D* g_Texture = nullptr;
GameObject* g_Holder = nullptr;

void FuzzStyleText(const uint8_t* data, size_t size)
{
    if (size < 5)
        return;
    GUIStyle style;
    style.m_WordWrap = (data[1] & 1) != 0;
    style.m_ImagePosition = (data[1] >> 1) & 3;
    style.m_Alignment = data[2] % 9;
    style.m_FontSize = data[3] % 64;
    style.m_Padding.m_Left = data[1] >> 4;
    const float width = float(data[4]) * 4.0f;
    GUIContent content;
    std::vector<uint16_t> units((size - 5) / 2);
    if (!units.empty())
        memcpy(units.data(), data + 5, units.size() * 2);
    content.m_Text = Utf16Text(units.data(), int32_t(units.size()));
    content.m_Image = (data[1] & 0x80) ? g_Texture->GetInstanceID() : 0;
    const Vector2f calc = style.CalcSize(content);
    VELTO_FUZZ_CHECK(std::isfinite(calc.x) && std::isfinite(calc.y), "the size is finite");
    const float height = style.CalcHeight(content, width);
    VELTO_FUZZ_CHECK(std::isfinite(height), "the height is finite");
    const Vector2f minMax = style.CalcMinMaxWidth(content);
    VELTO_FUZZ_CHECK(minMax.x <= minMax.y, "the minimum width is not above the maximum");
    style.GetCursorPixelPosition(Rectf(0, 0, width, height), content, int32_t(data[3]) * 97 - 300);
    GUIEvent& event = GetGUIState().GetCurrentEvent();
    event.type = kGUIRepaint;
    event.mousePosition = Vector2f(5, 5);
    GUIClip::BeginOnGUI(event);
    style.Draw(Rectf(0, 0, width, height), content, true, false, false, false);
    GUIClip::EndOnGUI(event);
    TextMeshGenerator::FlushAll();
}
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
    if (data[0] & 8)
    {
        FuzzStyleText(data, size);
        return 0;
    }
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
