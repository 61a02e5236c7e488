/*
 * Draws the costume pictures and the store's lock graphics pixel by pixel from simple shapes, so
 * no image files are needed. AddCostumeImages parses the costume table, takes two colours from
 * each row's colour set and makes a bare figure and a framed card for it. Both go to the image
 * container, and the bare figures are also returned in row order for use as costume textures.
 * MakeStoreLockLook separately makes the dark tint material, the padlock and the score badge. The
 * shapes work in 0..1 units, so the picture size changes only the sharpness.
 */
#include "Tools/GameData/CostumeImagesContent.h"

#include <cmath>
#include <cstdio>

#include "Game/GameLiterals.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Screens/TitleScene.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/GameData/CostumeContent.h"

namespace
{
using CostumeRules::Rgba;

constexpr int kSpriteSize = 64;
constexpr int kCardSize = 64;
// How dark a costume not yet owned is drawn: the tint multiplies the picture's colour.
const ColorRGBA kLockedTint(0.22f, 0.24f, 0.3f, 1.0f);
constexpr Rgba kOutline = {40, 44, 56, 255};
constexpr Rgba kSkin = {250, 220, 188, 255};

// Writes one pixel as four bytes in the order red, green, blue, alpha.
void Put(uint8_t* p, Rgba c)
{
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}
Rgba Opaque(Rgba c) { return {c.r, c.g, c.b, 255}; }
// Two thirds of the way to white: a channel of 0 becomes 170, 255 stays 255.
Rgba Lighter(Rgba c) { return {uint8_t((c.r + 255 * 2) / 3), uint8_t((c.g + 255 * 2) / 3), uint8_t((c.b + 255 * 2) / 3), 255}; }

// Signed distances (negative inside) of the figure's parts, in units of the picture's side.
float Disc(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// A round of 0 gives square corners, as for the padlock's keyhole slot.
float Box(float x, float y, float x0, float y0, float x1, float y1, float round)
{
    const float dx = std::fmax(std::fmax(x0 + round - x, x - (x1 - round)), 0.0f);
    const float dy = std::fmax(std::fmax(y0 + round - y, y - (y1 - round)), 0.0f);
    const float inside = std::fmin(std::fmax(std::fmax(x0 - x, x - x1), std::fmax(y0 - y, y - y1)), 0.0f);
    return std::hypot(dx, dy) - round + inside;
}

// The figure at (u, v) in 0..1 (v up): a body in the first colour with a belt and a cap in the
// second, a head in skin colour, all outlined. False where the figure is not.
bool Figure(float u, float v, Rgba first, Rgba second, Rgba& out)
{
    // The outline lies outside the shape, 0.035 of the side, about 2 pixels of 64.
    constexpr float line = 0.035f;
    const float body = Box(u, v, 0.3f, 0.08f, 0.7f, 0.56f, 0.12f);
    const float head = Disc(u, v, 0.5f, 0.72f, 0.17f);
    // The smaller distance joins the two parts into one shape, so no outline is drawn where the
    // head meets the body.
    const float shape = std::fmin(body, head);
    if (shape > line)
        return false;
    // The head is tested before the body, so it lies in front where they overlap. The cap is the
    // part of the head above 0.76 and the belt runs from 0.25 to 0.35.
    if (shape > 0.0f)
        out = kOutline;
    else if (head <= 0.0f)
        out = v > 0.76f ? Opaque(second) : kSkin;
    else
        out = std::fabs(v - 0.3f) < 0.05f ? Opaque(second) : Opaque(first);
    // The eyes.
    if (head <= 0.0f && v <= 0.76f && (Disc(u, v, 0.44f, 0.7f, 0.025f) <= 0.0f || Disc(u, v, 0.56f, 0.7f, 0.025f) <= 0.0f))
        out = kOutline;
    // A false return leaves out untouched, and CostumeSprite relies on that to keep its background
    // transparent.
    return true;
}

Sprite& CostumeSprite(SceneBuilder& b, const char* name, Rgba first, Rgba second)
{
    return b.MakePictureSprite(name, kSpriteSize, [&](int x, int y, uint8_t* p) {
        Rgba c{0, 0, 0, 0};
        // Adding 0.5 samples the pixel's centre, so x runs from 0.5/64 to 63.5/64 and the picture
        // stays symmetric.
        Figure((x + 0.5f) / kSpriteSize, (y + 0.5f) / kSpriteSize, first, second, c);
        Put(p, c);
    });
}

// The picture card: the figure on a rounded card in a light shade of its second colour, framed.
Sprite& CostumeCard(SceneBuilder& b, const char* name, Rgba first, Rgba second)
{
    return b.MakePictureSprite(name, kCardSize, [&](int x, int y, uint8_t* p) {
        const float u = (x + 0.5f) / kCardSize, v = (y + 0.5f) / kCardSize;
        const float card = Box(u, v, 0.02f, 0.02f, 0.98f, 0.98f, 0.12f);
        Rgba c{0, 0, 0, 0};
        if (card <= 0.0f)
            c = card > -0.05f ? kOutline : Lighter(second);
        // The figure a little smaller, inside the frame.
        Rgba figure;
        // Dividing by 0.8 about the centre shrinks the figure to 80 percent: card position 0.9
        // reads figure position 1.0. The colour is set only when Figure returns true, so it must
        // not be read otherwise.
        if (card <= -0.05f && Figure((u - 0.5f) / 0.8f + 0.5f, (v - 0.5f) / 0.8f + 0.5f, first, second, figure))
            c = figure;
        Put(p, c);
    });
}

// Two digits at least: id 7 gives "Costume_07". Names longer than 31 characters would be cut.
std::string Numbered(const char* format, int id)
{
    char name[32];
    std::snprintf(name, sizeof(name), format, id);
    return name;
}

// Keeps the order, so the index in the managed array is still the costume id. No pointer may be
// null.
Ref<System::Array<Ref<VeltoEngine::Sprite>>> SpriteArray(const std::vector<Sprite*>& sprites)
{
    auto array = System::Array<Ref<VeltoEngine::Sprite>>::New((int32_t)sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i)
        (*array)[(int32_t)i] = SceneBuilder::Wrap<VeltoEngine::Sprite>(*sprites[i]);
    return array;
}
} // namespace

std::vector<Sprite*> AddCostumeImages(SceneBuilder& b, GameObject& root, const Ref<Golf::DontDestroyManager>& manager)
{
    Table costumes;
    GameTables::ParseTable(CostumeTableText(), costumes, GameLiterals::kCostumeIdColumn);
    std::vector<Sprite*> sprites, cards;
    for (size_t id = 0; id < costumes.size(); ++id)
    {
        const std::string* set = costumes[id].Find("ColourSet");
        // A row whose ColourSet is missing or not a number asks the colour rules for set -1
        // instead of stopping the build.
        const int32_t s = set ? GameTables::ParseInt(*set).value_or(-1) : -1;
        const Rgba first = CostumeRules::FirstColour(s), second = CostumeRules::SecondColour(s);
        sprites.push_back(&CostumeSprite(b, Numbered("Costume_%02d", int(id)).c_str(), first, second));
        cards.push_back(&CostumeCard(b, Numbered("%02d_Card", int(id)).c_str(), first, second));
    }
    Ref<Golf::ImageContainerManager> images = b.Script<Golf::ImageContainerManager>(root);
    images->costumeSprites = SpriteArray(sprites);
    images->costumePictures = SpriteArray(cards);
    manager->imageContainer = images;
    return sprites;
}

StoreLockLook MakeStoreLockLook(SceneBuilder& b)
{
    // The material refers to the built-in UI shader of the built-in resource file; the shader made
    // here only lets the material take the shader's properties and is not stored.
    Shader* shader = Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    b.Remember(*shader);
    // Ties the temporary shader's instance ID to the built-in resource's identifier, so the
    // material's shader reference can be stored as a reference to the built-in one.
    b.MapBuiltinReference(shader->GetInstanceID(), BuiltinResourceLocalIdentifier("UI/UI-Default.shader", Shader::kClassID));
    Velto::Material* locked = Velto::Material::CreateMaterial(shader, 0);
    locked->SetName("CostumeLocked");
    // A white pixel drawn with this tint comes out at about (56, 61, 77).
    locked->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = kLockedTint;
    locked->SetColor(FastPropertyName("_Color"), kLockedTint);
    b.AddAsset(*locked);

    constexpr Rgba gold = {240, 190, 60, 255};
    Sprite& padlock = b.MakePictureSprite("Padlock", 48, [&](int x, int y, uint8_t* p) {
        const float u = (x + 0.5f) / 48, v = (y + 0.5f) / 48;
        Rgba c{0, 0, 0, 0};
        // The shackle is a ring with radii 0.14 to 0.26, cut to its upper part. The body is
        // painted after it and reaches up to 0.56, which hides the cut ends at 0.5.
        const float ring = std::fabs(Disc(u, v, 0.5f, 0.62f, 0.2f)) - 0.06f;
        if (ring <= 0.0f && v > 0.5f)
            c = kOutline;
        const float body = Box(u, v, 0.18f, 0.08f, 0.82f, 0.56f, 0.08f);
        if (body <= 0.0f)
            c = body > -0.05f ? kOutline : gold;
        // The keyhole, a disc with a slot below it, comes last because the body would paint over
        // it.
        if (Disc(u, v, 0.5f, 0.36f, 0.07f) <= 0.0f || Box(u, v, 0.47f, 0.16f, 0.53f, 0.34f, 0.0f) <= 0.0f)
            c = kOutline;
        Put(p, c);
    });
    Sprite& badge = b.MakePictureSprite("ScoreBadge", 48, [&](int x, int y, uint8_t* p) {
        const float u = (x + 0.5f) / 48, v = (y + 0.5f) / 48;
        Rgba c{0, 0, 0, 0};
        const float disc = Disc(u, v, 0.5f, 0.5f, 0.46f);
        if (disc <= 0.0f)
            c = disc > -0.06f ? kOutline : gold;
        // A five-pointed star in the middle.
        const float angle = std::atan2(v - 0.5f, u - 0.5f) + 3.14159265f / 2.0f;
        // Folds the angle into one of five equal sectors, giving 0 at a star point and 36 degrees
        // in size midway between two: 72 degrees folds to 0, 36 to -36.
        const float sector = std::fmod(std::fabs(angle) + 3.14159265f / 5.0f, 2.0f * 3.14159265f / 5.0f) - 3.14159265f / 5.0f;
        // The star's edge goes from 0.30 at a point down to 0.16 between points, so it stays clear
        // of the rim, which starts at 0.40.
        const float reach = 0.16f + 0.14f * std::fmax(0.0f, 1.0f - std::fabs(sector) * 5.0f / 3.14159265f);
        if (std::hypot(u - 0.5f, v - 0.5f) <= reach)
            c = {255, 250, 230, 255};
        Put(p, c);
    });
    return {locked, &padlock, &badge};
}
