/*
 * Draws the GUI skin's small images from a table of shapes and colours, then makes a script object
 * whose styles use them as backgrounds. Textures come first, because styles refer to them by
 * instance ID and SkinBuilder finds each one by its position in kImages. The script follows, then
 * the behaviour that needs it to create its instance, and the behaviour reaches the writer last,
 * with its style slots filled. Scripting must already be running with the engine's classes loaded;
 * when the skin class is not found, nothing is added and the call still succeeds.
 */
#include "Tools/DataFolder/BuiltinSkinResources.h"

#include <cstring>

#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/IMGUIStyles/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/IMGUI/IMGUINames.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char* const kSkinName = "GameSkin/GameSkin.guiskin";

// One texel, in the byte order MakeImage writes to the texture.
struct RGBA
{
    uint8_t r, g, b, a;
};
const RGBA kClear = {0, 0, 0, 0};

// How TexelOf spreads an image's two colours. The check boxes have a fixed size of 13 texels; the
// frame and the tracks follow the image's width and height.
enum Shape
{
    kFrame,      // a filled frame with a one-texel border and cut corners
    kCheckBox,   // a 13 x 13 frame at the top left of 14 x 14, clear beyond it
    kCheckedBox, // the same with a mark inside
    // The tracks are a line two texels thick through the middle, clear on both sides.
    kHorizontalTrack,
    kVerticalTrack,
};

struct SkinImage
{
    // Also the key SkinBuilder::Image compares exactly, so a spelling changed here must change in
    // Fill and in the resource table too. It has a folder and ends in ".png", which MakeImage cuts
    // off.
    const char* name; // the table's file name
    int width, height;
    Shape shape;
    // The checked box draws its mark in the edge colour; the tracks do not use edge.
    RGBA fill, edge;
};

// In the built-in resource table's order.
const SkinImage kImages[] = {
    {"GameSkin/box.png", 12, 12, kFrame, {38, 38, 38, 210}, {92, 92, 92, 255}},
    {"GameSkin/button active.png", 12, 12, kFrame, {46, 46, 46, 255}, {120, 120, 120, 255}},
    {"GameSkin/button hover.png", 12, 12, kFrame, {88, 88, 88, 255}, {140, 140, 140, 255}},
    {"GameSkin/button on hover.png", 12, 12, kFrame, {74, 108, 140, 255}, {140, 170, 200, 255}},
    {"GameSkin/button on.png", 12, 12, kFrame, {60, 90, 120, 255}, {120, 150, 180, 255}},
    {"GameSkin/button.png", 12, 12, kFrame, {70, 70, 70, 255}, {112, 112, 112, 255}},
    {"GameSkin/horizontal scrollbar thumb.png", 12, 12, kFrame, {112, 112, 112, 255}, {82, 82, 82, 255}},
    {"GameSkin/horizontal scrollbar.png", 12, 12, kFrame, {34, 34, 34, 230}, {60, 60, 60, 255}},
    {"GameSkin/horizontalslider.png", 12, 12, kHorizontalTrack, {104, 104, 104, 255}, kClear},
    {"GameSkin/slider thumb active.png", 10, 12, kFrame, {232, 232, 232, 255}, {92, 92, 92, 255}},
    {"GameSkin/slider thumb.png", 10, 12, kFrame, {172, 172, 172, 255}, {92, 92, 92, 255}},
    {"GameSkin/slidert humb hover.png", 10, 12, kFrame, {204, 204, 204, 255}, {92, 92, 92, 255}},
    {"GameSkin/toggle active.png", 14, 14, kCheckBox, {44, 44, 44, 255}, {150, 150, 150, 255}},
    {"GameSkin/toggle hover.png", 14, 14, kCheckBox, {76, 76, 76, 255}, {150, 150, 150, 255}},
    {"GameSkin/toggle on hover.png", 14, 14, kCheckedBox, {76, 76, 76, 255}, {170, 200, 230, 255}},
    {"GameSkin/toggle on.png", 14, 14, kCheckedBox, {60, 60, 60, 255}, {150, 180, 210, 255}},
    {"GameSkin/toggle on active.png", 14, 14, kCheckedBox, {44, 44, 44, 255}, {150, 180, 210, 255}},
    {"GameSkin/toggle.png", 14, 14, kCheckBox, {60, 60, 60, 255}, {130, 130, 130, 255}},
    {"GameSkin/vertical scrollbar thumb.png", 12, 12, kFrame, {112, 112, 112, 255}, {82, 82, 82, 255}},
    {"GameSkin/vertical scrollbar.png", 12, 12, kFrame, {34, 34, 34, 230}, {60, 60, 60, 255}},
    {"GameSkin/verticalslider.png", 12, 12, kVerticalTrack, {104, 104, 104, 255}, kClear},
    {"GameSkin/window on.png", 16, 24, kFrame, {30, 30, 30, 240}, {150, 150, 150, 255}},
    {"GameSkin/window.png", 16, 24, kFrame, {30, 30, 30, 235}, {100, 100, 100, 255}},
    {"GameSkin/textfield.png", 12, 12, kFrame, {22, 22, 22, 255}, {82, 82, 82, 255}},
    {"GameSkin/textfield on.png", 12, 12, kFrame, {22, 22, 22, 255}, {140, 170, 200, 255}},
    {"GameSkin/textfield hover.png", 12, 12, kFrame, {22, 22, 22, 255}, {112, 112, 112, 255}},
};

// Here (0, 0) is the top left texel and y grows downwards; MakeImage turns the rows over for the
// texture.
RGBA TexelOf(const SkinImage& image, int x, int y)
{
    const int w = image.width, h = image.height;
    switch (image.shape)
    {
    case kFrame:
    {
        // Only the four extreme texels are cut: in a 12 x 12 image (0, 0) and (11, 11) are clear,
        // while (1, 0) is already edge.
        const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
        if (corner)
            return kClear;
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        return edge ? image.edge : image.fill;
    }
    case kCheckBox:
    case kCheckedBox:
    {
        // In a 14 x 14 image this leaves column 13 and row 13 clear, which the toggle style relies
        // on when it is stretched.
        if (x >= 13 || y >= 13)
            return kClear;
        const bool edge = x == 0 || y == 0 || x == 12 || y == 12;
        if (edge)
            return image.edge;
        // A 7 x 7 mark, centred: texels 3 to 9 leave three on each side of the 13, the border
        // included.
        if (image.shape == kCheckedBox && x >= 3 && x <= 9 && y >= 3 && y <= 9)
            return image.edge;
        return image.fill;
    }
    case kHorizontalTrack:
        // For a height of 12 these are rows 5 and 6, which turning the rows over merely swaps.
        return y == h / 2 - 1 || y == h / 2 ? image.fill : kClear;
    case kVerticalTrack:
        return x == w / 2 - 1 || x == w / 2 ? image.fill : kClear;
    }
    // Each shape returns above; this answers only a value outside the enum.
    return kClear;
}

// The caller takes over the new texture and puts it in made.
Texture2D* MakeImage(const SkinImage& image)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    // The name after the folder, without the extension.
    const std::string path(image.name);
    // For "GameSkin/box.png" the slash is at 8, so folder is 9 and the length is 16 - 9 - 4 = 3,
    // giving "box".
    const size_t folder = path.find('/') + 1;
    texture->SetName(path.substr(folder, path.size() - folder - std::strlen(".png")).c_str());
    texture->InitTexture(image.width, image.height, kTexFormatRGBA32);
    texture->SetWrapMode(1);
    // Taken after InitTexture, which sets the size and format the offsets below are computed from.
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Rows go bottom up in the texture; the shapes are drawn top down.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            // With a height of 12, texture row 0 takes drawn row 11, the bottom one.
            const RGBA texel = TexelOf(image, x, image.height - 1 - y);
            // Rows follow each other without padding, four bytes a texel: in a 12 wide image x =
            // 2, y = 1 lies at (12 + 2) * 4 = 56.
            uint8_t* at = pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
            at[0] = texel.r;
            at[1] = texel.g;
            at[2] = texel.b;
            at[3] = texel.a;
        }
    return texture;
}

// The order is left, right, top, bottom, so Offset(13, 0, 13, 0) sets the left and the top.
RectOffset Offset(int left, int right, int top, int bottom)
{
    RectOffset offset;
    offset.m_Left = left;
    offset.m_Right = right;
    offset.m_Top = top;
    offset.m_Bottom = bottom;
    return offset;
}

// The text colour each state starts with; the button alone brightens it, for hover and active.
const ColorRGBA kText(0.90f, 0.90f, 0.90f, 1.0f);
const ColorRGBA kBrightText(1.0f, 1.0f, 1.0f, 1.0f);

// Fills native styles with backgrounds from the textures already made. The list passed in must
// hold one texture per kImages row, in the same order.
class SkinBuilder
{
public:
    explicit SkinBuilder(const std::vector<Texture2D*>& images) : m_Images(images) {}

    // The index found in kImages is used directly in m_Images. An unknown name gives a null
    // pointer and no error, so a misspelt name shows only as a missing background.
    PPtr<Texture2D> Image(const char* name) const
    {
        for (size_t i = 0; i < sizeof(kImages) / sizeof(kImages[0]); ++i)
            if (std::strcmp(kImages[i].name, name) == 0)
                return PPtr<Texture2D>(m_Images[i]->GetInstanceID());
        return PPtr<Texture2D>();
    }

    // The style of the table's slot index.
    void Fill(int index, ::GUIStyle& style) const
    {
        // The index also selects the style's name, so the cases below must keep the order of
        // kBuiltinStyleKeys.
        style.m_Name = VeltoEngine::GUINames::kBuiltinStyleKeys[index];
        // Done before the switch, so that a case can still override the colour of single states.
        for (GUIStyleState* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused, &style.m_OnNormal,
                                     &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused})
            state->m_TextColor = kText;
        // A case sets only what its style needs; the other fields keep the values the new style
        // came with.
        switch (index)
        {
        case 0: // box
            style.m_Normal.m_Background = Image("GameSkin/box.png");
            style.m_Border = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(4, 4, 4, 4);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Alignment = 1; // upper centre
            break;
        case 1: // button
            style.m_Normal.m_Background = Image("GameSkin/button.png");
            style.m_Hover.m_Background = Image("GameSkin/button hover.png");
            style.m_Active.m_Background = Image("GameSkin/button active.png");
            style.m_OnNormal.m_Background = Image("GameSkin/button on.png");
            style.m_OnHover.m_Background = Image("GameSkin/button on hover.png");
            // A pressed button looks the same whether it is on or off, so both share one image.
            style.m_OnActive.m_Background = Image("GameSkin/button active.png");
            style.m_Hover.m_TextColor = style.m_Active.m_TextColor = kBrightText;
            style.m_Border = Offset(4, 4, 4, 4);
            style.m_Padding = Offset(6, 6, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Alignment = 4; // middle centre
            break;
        case 2: // toggle: the box at the left, the text after it
            style.m_Normal.m_Background = Image("GameSkin/toggle.png");
            style.m_Hover.m_Background = Image("GameSkin/toggle hover.png");
            style.m_Active.m_Background = Image("GameSkin/toggle active.png");
            style.m_OnNormal.m_Background = Image("GameSkin/toggle on.png");
            style.m_OnHover.m_Background = Image("GameSkin/toggle on hover.png");
            style.m_OnActive.m_Background = Image("GameSkin/toggle on active.png");
            // The image is 14 x 14, so a border of 13 at the left and top keeps the box at its own
            // size and leaves only the clear last column and row to stretch.
            style.m_Border = Offset(13, 0, 13, 0);
            // The 13 texels of the box and a gap of 4 before the text.
            style.m_Padding = Offset(17, 0, 0, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_Alignment = 3; // middle left
            break;
        case 3: // label
            style.m_Padding = Offset(2, 2, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_WordWrap = true;
            break;
        case 4: // text field
        case 5: // text area
            style.m_Normal.m_Background = Image("GameSkin/textfield.png");
            style.m_Hover.m_Background = Image("GameSkin/textfield hover.png");
            style.m_Focused.m_Background = Image("GameSkin/textfield on.png");
            style.m_Border = Offset(3, 3, 3, 3);
            style.m_Padding = Offset(3, 3, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_TextClipping = 1;
            // The two styles differ only here: the text area wraps, the text field stays on one
            // line.
            style.m_WordWrap = index == 5;
            break;
        case 6: // window: the title in the top band
            style.m_Normal.m_Background = Image("GameSkin/window.png");
            style.m_OnNormal.m_Background = Image("GameSkin/window on.png");
            style.m_Border = Offset(8, 8, 18, 8);
            style.m_Padding = Offset(8, 8, 20, 8);
            style.m_Margin = Offset(0, 0, 0, 0);
            style.m_Alignment = 1;
            // The padding starts the contents 20 below the top edge; the offset lifts the title by
            // 18, to 2, inside the 18 high top border.
            style.m_ContentOffset = Vector2f(0, -18);
            break;
        case 7: // horizontal slider
            style.m_Normal.m_Background = Image("GameSkin/horizontalslider.png");
            style.m_Border = Offset(3, 3, 0, 0);
            style.m_Margin = Offset(4, 4, 4, 4);
            // The height of the track image, so its two texel line is not stretched in thickness;
            // only the width grows.
            style.m_FixedHeight = 12;
            style.m_ImagePosition = kImageOnly;
            break;
        case 8: // its thumb
        case 10:
            style.m_Normal.m_Background = Image("GameSkin/slider thumb.png");
            style.m_Hover.m_Background = Image("GameSkin/slidert humb hover.png");
            style.m_Active.m_Background = Image("GameSkin/slider thumb active.png");
            style.m_Border = Offset(3, 3, 3, 3);
            // Slot 10 is the vertical slider's thumb. It uses the same images with the sides
            // swapped: 10 x 12 becomes 12 x 10.
            style.m_FixedWidth = index == 8 ? 10 : 12;
            style.m_FixedHeight = index == 8 ? 12 : 10;
            style.m_ImagePosition = kImageOnly;
            break;
        case 9: // vertical slider
            style.m_Normal.m_Background = Image("GameSkin/verticalslider.png");
            style.m_Border = Offset(0, 0, 3, 3);
            style.m_Margin = Offset(4, 4, 4, 4);
            style.m_FixedWidth = 12;
            // A vertical control grows along its height and keeps its fixed width, so both stretch
            // flags are set.
            style.m_StretchHeight = true;
            style.m_StretchWidth = false;
            style.m_ImagePosition = kImageOnly;
            break;
        case 11: // horizontal scrollbar
        case 12:
            style.m_Normal.m_Background =
                Image(index == 11 ? "GameSkin/horizontal scrollbar.png" : "GameSkin/horizontal scrollbar thumb.png");
            style.m_Border = Offset(3, 3, 3, 3);
            // The bar is 15 high with a padding of 1 above and below, which leaves 15 - 1 - 1 =
            // 13, the height of the thumb.
            style.m_FixedHeight = index == 11 ? 15 : 13;
            style.m_Margin = index == 11 ? Offset(4, 4, 1, 4) : Offset(0, 0, 0, 0);
            style.m_Padding = index == 11 ? Offset(1, 1, 1, 1) : Offset(0, 0, 0, 0);
            style.m_ImagePosition = kImageOnly;
            break;
        case 15: // vertical scrollbar
        case 16:
            style.m_Normal.m_Background =
                Image(index == 15 ? "GameSkin/vertical scrollbar.png" : "GameSkin/vertical scrollbar thumb.png");
            style.m_Border = Offset(3, 3, 3, 3);
            // The horizontal sizes turned on their side: 15 less a padding of 1 left and right
            // gives the thumb's 13.
            style.m_FixedWidth = index == 15 ? 15 : 13;
            style.m_Margin = index == 15 ? Offset(1, 4, 4, 4) : Offset(0, 0, 0, 0);
            style.m_Padding = index == 15 ? Offset(1, 1, 1, 1) : Offset(0, 0, 0, 0);
            style.m_StretchWidth = false;
            style.m_StretchHeight = true;
            style.m_ImagePosition = kImageOnly;
            break;
        default: // the scrollbars' end buttons take no room; the scroll view has no frame
            break;
        }
    }

private:
    // A reference, not a copy: the list must outlive the builder.
    const std::vector<Texture2D*>& m_Images;
};
} // namespace

// On failure made, and perhaps the writer, already hold some of the objects, so the caller still
// has to delete what made contains.
bool AddBuiltinSkinResources(SerializedFileWriter& writer, std::vector<Object*>& made, std::string& error)
{
    const int64_t skinLocal = BuiltinResourceLocalIdentifier(kSkinName, MonoBehaviour::kClassID);
    const int64_t scriptLocal = BuiltinResourceLocalIdentifier("GUISkin", MonoScript::kClassID);
    if (skinLocal == 0 || scriptLocal == 0)
        return true;
    // Found only while scripting runs with the engine image loaded; otherwise the skin is left out
    // without an error.
    ScriptingClassPtr skinClass = FindScriptingClass(kManagedEngineImageName, "VeltoEngine", "GUISkin");
    if (!skinClass)
        return true;

    // The skin's textures alone, in kImages order. Made cannot serve for this, as it may hold
    // other objects before them.
    std::vector<Texture2D*> images;
    for (const SkinImage& image : kImages)
    {
        const int64_t local = BuiltinResourceLocalIdentifier(image.name, Texture2D::kClassID);
        // Unlike the skin and script lookups above, this is an error: a style would otherwise be
        // stored with a background missing from the file.
        if (local == 0)
        {
            error = std::string("the built-in resource table has no place for ") + image.name;
            return false;
        }
        Texture2D* texture = MakeImage(image);
        made.push_back(texture);
        images.push_back(texture);
        writer.AddObject(local, *texture);
    }

    MonoScript* script = CreateMonoScriptForClass(skinClass);
    if (!script)
    {
        error = "cannot make the script of the built-in GUI skin";
        return false;
    }
    made.push_back(script);
    writer.AddObject(scriptLocal, *script);

    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    // Must precede GetInstance: the instance is of the script's class, which is what makes the
    // cast to GUISkin below valid.
    behaviour->SetScript(PPtr<MonoScript>(script));
    behaviour->SetName("GameSkin");
    // Handed over before GetInstance can fail, so the behaviour is deleted with the rest in that
    // case too.
    made.push_back(behaviour);
    VeltoEngine::GUISkin* skin = static_cast<VeltoEngine::GUISkin*>(behaviour->GetInstance());
    if (!skin)
    {
        error = "cannot make the built-in GUI skin";
        return false;
    }
    const SkinBuilder builder(images);
    for (int i = 0; i < VeltoEngine::GUINames::kBuiltinStyleCount; ++i)
    {
        // Each slot gets a style object of its own, and Fill writes to the native style behind it,
        // so one shared object would leave every slot with the last style.
        Ref<VeltoEngine::GUIStyle> style = ManagedNew<VeltoEngine::GUIStyle>();
        ::GUIStyle* native = style ? static_cast<::GUIStyle*>(style->m_Ptr) : nullptr;
        if (!native)
        {
            error = "cannot make the built-in GUI skin's styles";
            return false;
        }
        builder.Fill(i, *native);
        *skin->Slot(i) = style;
    }
    // Comes after the loop, so the writer is given a skin whose slots are all filled.
    writer.AddObject(skinLocal, *behaviour);
    return true;
}
