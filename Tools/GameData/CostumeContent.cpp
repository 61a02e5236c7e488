/*
 * Supplies the costume, condition and gift rows as text literals and fills in the costume
 * manager's fields while the scene is built. The tables refer to each other by number: a costume
 * names its condition rows, and its colour set and effect index pick slots in the arrays that
 * AddCostumeWearing sizes. AddCostumeWearing only assigns references and makes objects, so the
 * particle manager's own effects must be set before it runs. The costume textures come from
 * sprites passed in id order, the order in which AddCostumeImages makes them from the same costume
 * table.
 */
#include "Tools/GameData/CostumeContent.h"

#include <string>

#include "Game/Screens/CostumeRules.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/ParticleLooks.h"

// Rows must stay in id order without gaps, because AddCostumeImages numbers its sprites by row
// position. Condition may list several rows: Dusk's "1,12" means the prize machine or the score
// condition in row 12. The rows that list condition 1 are the ones with a weight, and those
// weights add up to 1 (0.3 + 0.25 + 0.2 + 0.25), so a new prize costume means sharing them out
// again. The first line names the columns; AddCostumeImages looks up ColourSet by that name.
const char* CostumeTableText()
{
    return
        "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\tCapsuleRank\tWeight\n"
        "0\tPlain\t0\t0\t0\t0\t1\t0\n"
        "1\tMeadow\t1\t1\t1\t1\t1\t0.3\n"
        "2\tSky\t1\t2\t2\t2\t2\t0.25\n"
        "3\tEarth\t3\t3\t3\t3\t1\t0\n"
        "4\tSunny\t4\t4\t5\t4\t2\t0\n"
        "5\tBlossom\t1\t5\t7\t5\t2\t0.2\n"
        "6\tAmber\t5\t6\t8\t6\t1\t0\n"
        "7\tOak\t7\t7\t9\t7\t3\t0\n"
        "8\tEmber\t9\t8\t10\t8\t2\t0\n"
        "9\tFrost\t10\t9\t11\t9\t3\t0\n"
        "10\tMist\t11\t10\t12\t10\t3\t0\n"
        "11\tDusk\t1,12\t11\t14\t11\t3\t0.25";
}

// Here -1 means no value or no single costume. The last column mirrors the costume table's
// Condition and must be changed together with it: row 9 asks for 50 holes and names costume 8, and
// Ember, id 8, lists condition 9. Row 1 keeps -1 because several costumes share the prize machine.
// The rows whose text has {0} carry their number in Value1.
const char* ConditionTableText()
{
    return
        "Condition\tValue1\tValue2\tValue3\tFormat\tCostumeId\n"
        "0\t-1\t-1\t-1\t\t-1\n"
        "1\t-1\t-1\t-1\tFrom the prize machine\t-1\n"
        "2\t-1\t-1\t-1\t\t-1\n"
        "3\t3\t-1\t-1\tSink {0} holes in a row\t3\n"
        "4\t5\t-1\t-1\tSink {0} holes in a row\t4\n"
        "5\t1\t-1\t-1\tLand past the far edge with {0} life lost\t6\n"
        "6\t-1\t-1\t-1\tFind the hidden spot\t-1\n"
        "7\t3\t-1\t-1\tSplash into water {0} times\t7\n"
        "8\t-1\t-1\t-1\t\t-1\n"
        "9\t50\t-1\t-1\tSink {0} holes in all\t8\n"
        "10\t200\t-1\t-1\tSink {0} holes in all\t9\n"
        "11\t20\t-1\t-1\tScore {0} in one round\t10\n"
        "12\t40\t-1\t-1\tScore {0} in one round\t11\n"
        "13\t60\t-1\t-1\tScore {0} in one round\t-1\n"
        "14\t-1\t-1\t-1\t\t-1";
}

// The wait grows by ten minutes a row, 600 * (Gift + 1) seconds: row 0 gives 600 and row 20 gives
// 12600, three and a half hours.
const char* GiftTableText()
{
    return
        "Gift\tWait\n"
        "0\t600\n"
        "1\t1200\n"
        "2\t1800\n"
        "3\t2400\n"
        "4\t3000\n"
        "5\t3600\n"
        "6\t4200\n"
        "7\t4800\n"
        "8\t5400\n"
        "9\t6000\n"
        "10\t6600\n"
        "11\t7200\n"
        "12\t7800\n"
        "13\t8400\n"
        "14\t9000\n"
        "15\t9600\n"
        "16\t10200\n"
        "17\t10800\n"
        "18\t11400\n"
        "19\t12000\n"
        "20\t12600";
}

namespace
{
using CostumeRules::Rgba;

// One more than the highest ColourSet in the costume table (11); a row with a higher set needs
// this raised, or its slot does not exist.
constexpr int kColourSets = 12;
// One more than the highest Effect in the costume table (14). It sizes the effect texture arrays
// and is separate from the number of ball trails below.
constexpr int kEffectIndexes = 15;
constexpr int kBallEffects = 9;

// Turns 0-255 bytes into 0-1 channels; the alpha comes from the argument and c.a is ignored.
VeltoEngine::Color ColourOf(Rgba c, float alpha) { return VeltoEngine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha); }

// Of the sprites' shader, so a sprite drawn with one shows its colour.
Ref<VeltoEngine::Material> NamedMaterial(SceneBuilder& b, const char* name) { return SceneBuilder::Wrap<VeltoEngine::Material>(b.SpriteMaterial(name)); }
Ref<Golf::CostumeManager::Textures> NoTextures(int count) { return Golf::CostumeManager::Textures::New(count); }
} // namespace

// The particle manager, the ball, the figure's material and each sprite's texture are dereferenced
// without a check, so they must all exist by now.
void AddCostumeWearing(SceneBuilder& b, const Ref<Golf::CostumeManager>& costumes, const CostumeWearingParts& parts)
{
    costumes->particleManager = parts.particles;
    costumes->ballManager = parts.ball;
    costumes->ballEffectParent = parts.ball->get_transform();
    auto effects = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(kBallEffects);
    // The native object behind the manager's script object, needed because the builder parents
    // native objects.
    GameObject& owner = *static_cast<GameObject*>(costumes->get_gameObject()->m_CachedPtr);
    // Trails of their own colours left where the ball flew; their rate is a multiplier of 12 a
    // second, which the ball gives them while it flies.
    constexpr Colour8 kEffectColours[kBallEffects] = {{255, 120, 200}, {90, 140, 255}, {255, 215, 60}, {150, 230, 80}, {240, 70, 50},
                                                      {160, 80, 220},  {225, 240, 255}, {60, 220, 230}, {255, 150, 40}};
    // The index is the trail's place in ballEffects and also picks its colour, so reordering the
    // colours changes which trail each index gives.
    for (int i = 0; i < kBallEffects; ++i)
    {
        GameObject& go = b.Make(("BallEffect" + std::to_string(i)).c_str(), 0, 0, &owner);
        ParticleLook look = BallTrailLook();
        look.r = kEffectColours[i].r;
        look.g = kEffectColours[i].g;
        look.b = kEffectColours[i].b;
        look.rate = 12.0f;
        look.rateIsMultiplier = true;
        look.size = 0.45f;
        look.order = kCostumeTrailOrder;
        // Trail 6, the pale blue-white one, leaves flakes; the others leave dots.
        look.texture = i == 6 ? ParticleLook::Texture::Flake : ParticleLook::Texture::Dot;
        ParticleSystem& system = AddDrawnParticles(b, go, look);
        // Kept inactive so that no trail shows before a costume uses it.
        go.SetSelfActiveFlag(false);
        (*effects)[i] = SceneBuilder::Wrap<VeltoEngine::ParticleSystem>(system);
    }
    costumes->ballEffects = effects;

    costumes->costumeMaterial = SceneBuilder::Wrap<VeltoEngine::Material>(*parts.figureMaterial);
    auto textures = Golf::CostumeManager::Textures::New((int32_t)parts.costumeSprites.size());
    // The position in the list becomes the costume id, so a missing or swapped sprite would give
    // later costumes the wrong texture.
    for (size_t id = 0; id < parts.costumeSprites.size(); ++id)
        (*textures)[(int32_t)id] = SceneBuilder::Wrap<VeltoEngine::Texture>(*parts.costumeSprites[id]->GetRenderData().texture.Get());
    costumes->costumeTextures = textures;

    // The colour sets' materials and colours: the sets' own two colours and a light third.
    costumes->setColourMaterialA = NamedMaterial(b, "CostumeSetA");
    costumes->setColourMaterialB = NamedMaterial(b, "CostumeSetB");
    costumes->setColourMaterialC = NamedMaterial(b, "CostumeSetC");
    costumes->setColoursA = Golf::CostumeManager::Colours::New(kColourSets);
    costumes->setColoursB = Golf::CostumeManager::Colours::New(kColourSets);
    costumes->setColoursC = Golf::CostumeManager::Colours::New(kColourSets);
    // The third colour is halfway from the second to white: a channel of 0.4 becomes 0.7.
    for (int s = 0; s < kColourSets; ++s)
    {
        (*costumes->setColoursA)[s] = ColourOf(CostumeRules::FirstColour(s), 1.0f);
        (*costumes->setColoursB)[s] = ColourOf(CostumeRules::SecondColour(s), 1.0f);
        (*costumes->setColoursC)[s] = VeltoEngine::Color::Lerp(ColourOf(CostumeRules::SecondColour(s), 1.0f), VeltoEngine::Color(1, 1, 1, 1), 0.5f);
    }
    // The bundle's sets and effects have no textures of their own: the slots stay empty.
    costumes->setTextureMaterial1 = NamedMaterial(b, "CostumeSetTexture1");
    costumes->setTextureMaterial2 = NamedMaterial(b, "CostumeSetTexture2");
    costumes->setTextureMaterial3 = NamedMaterial(b, "CostumeSetTexture3");
    costumes->setTextureMaterial4 = NamedMaterial(b, "CostumeSetTexture4");
    costumes->setTextures1 = NoTextures(kColourSets);
    costumes->setTextures2 = NoTextures(kColourSets);
    costumes->setTextures3 = NoTextures(kColourSets);
    costumes->setTextures4 = NoTextures(kColourSets);
    costumes->effectTextureMaterial1 = NamedMaterial(b, "CostumeEffectTexture1");
    costumes->effectTextureMaterial2 = NamedMaterial(b, "CostumeEffectTexture2");
    costumes->effectTextures1 = NoTextures(kEffectIndexes);
    costumes->effectTextures2 = NoTextures(kEffectIndexes);

    // The background effects take the set's first colour, the hit particles its second.
    Ref<Golf::ParticleManager> particles = parts.particles;
    // The references are read from the particle manager here, so a rain, snow or hit effect
    // assigned to it later would not reach the costume manager.
    auto tinted = System::Array<Ref<VeltoEngine::ParticleSystem>>::New(2);
    (*tinted)[0] = particles->rainEffect;
    (*tinted)[1] = particles->snowEffect;
    costumes->tintParticles = tinted;
    costumes->tintParticle = particles->hitEffect;
    // An array of length zero, not null: there are no further materials to tint.
    costumes->tintMaterials = System::Array<Ref<VeltoEngine::Material>>::New(0);
}
