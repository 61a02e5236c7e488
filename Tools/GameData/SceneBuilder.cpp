/*
 * Builds the game objects, scripts and sprite assets of a scene in memory, then numbers them and
 * hands them to two writers, one for the scene and one for its shared assets. The making methods
 * append to lists, and the order of those lists decides the identifiers Write gives out, so Write
 * comes last. Objects made here also go into m_Made, whether they end up in the scene or among the
 * assets. Tags are numbered by their position in one table, which both the registration and the
 * lookup use.
 */
#include "Tools/GameData/SceneBuilder.h"

#include "Game/GameLiterals.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/BuiltinShaderResources.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace GameLiterals;

namespace
{
constexpr int kTextureSize = 32;

// A tag's position is its number: the third entry gets kFirstUserTag + 2. Reordering the table or
// inserting into it renumbers the tags behind that point.
const char* const kSceneTags[] = {kTagBall, kTagGround, kTagHole,  kTagOut,   kTagOutSecond, kTagWater,
                                  kTagZoneA, kTagZoneB, kTagBonus, kTagDebug, kTagWind};
constexpr int kSceneTagCount = int(sizeof(kSceneTags) / sizeof(kSceneTags[0]));
} // namespace

// Compares the text, not the pointers. A name that is not in the table gives 0 instead of an
// error.
int GameTagOf(const char* tag)
{
    for (int i = 0; i < kSceneTagCount; ++i)
        if (std::string(kSceneTags[i]) == tag)
            return kFirstUserTag + i;
    return 0;
}

void RegisterGameTags(TagManager& tags)
{
    tags.RegisterDefaultTagsAndLayers();
    for (int i = 0; i < kSceneTagCount; ++i)
        tags.RegisterTag(kFirstUserTag + i, kSceneTags[i]);
}

SceneBuilder::SceneBuilder(SerializedFileWriter& scene, int32_t spriteMaterialID, const std::vector<Object*>& managers,
                           std::vector<Object*>& made)
    : managers(managers), m_Scene(scene), m_Material(spriteMaterialID), m_Made(made)
{
}

// The position is relative to the parent if there is one. The Transform is attached here because
// Draw, and Make for a child, look it up on the object.
GameObject& SceneBuilder::Make(const char* name, float x, float y, GameObject* parent)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    go->SetName(name);
    go->SetSelfActiveFlag(true);
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AppendComponentNoMessages(transform);
    if (parent)
        transform->SetParent(parent->FindTransform(), SetParentMode::LocalPositionStays);
    transform->SetLocalPosition(Vector3f(x, y, 0));
    objects.push_back(go);
    m_Made.push_back(go);
    return *go;
}

// Creates one MonoScript per class on first use and shares it between later behaviours of that
// class.
MonoBehaviour& SceneBuilder::ScriptOfClass(GameObject& go, ManagedClass* klass)
{
    MonoScript*& script = m_Scripts[klass];
    if (!script)
    {
        script = CreateMonoScriptForClass(klass);
        scripts.push_back(script);
        m_Made.push_back(script);
    }
    MonoBehaviour& behaviour = Add<MonoBehaviour>(go);
    behaviour.SetScript(PPtr<MonoScript>(script));
    return behaviour;
}

// Reaches only scripts that ScriptOfClass has already made; for any other class the call does
// nothing. A script made by AssetScriptOfClass is not affected.
void SceneBuilder::SetExecutionOrderOfClass(ManagedClass* klass, int order)
{
    auto found = m_Scripts.find(klass);
    if (found != m_Scripts.end() && found->second)
        found->second->SetExecutionOrder(order);
}

// Makes a behaviour that is attached to no game object. A class used both here and in
// ScriptOfClass gets two MonoScripts, one for each file.
MonoBehaviour& SceneBuilder::AssetScriptOfClass(ManagedClass* klass)
{
    // The assets' file reaches no object of the scene's file, so the script goes with the assets.
    MonoScript*& script = m_AssetScripts[klass];
    if (!script)
    {
        script = CreateMonoScriptForClass(klass);
        AddAsset(*script);
    }
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(script));
    AddAsset(*behaviour);
    return *behaviour;
}

// Takes in a game object built elsewhere, so that Write stores it with its components. There is no
// check for duplicates, so adopt an object once.
void SceneBuilder::Adopt(GameObject& go)
{
    objects.push_back(&go);
    m_Made.push_back(&go);
}

void SceneBuilder::AddAsset(Object& asset)
{
    assets.push_back(&asset);
    m_Made.push_back(&asset);
}

// Only records the object in m_Made; Write does not store it.
void SceneBuilder::Remember(Object& object)
{
    m_Made.push_back(&object);
}

void SceneBuilder::MapReference(int32_t instanceID, int32_t fileIndex, int64_t local)
{
    m_Scene.MapReference(instanceID, fileIndex, local);
}

// Unlike MapReference, this keeps the pair so that Write can repeat it for the shared assets. For
// a repeated instance ID the first mapping stays.
void SceneBuilder::MapBuiltinReference(int32_t instanceID, int64_t local)
{
    for (const auto& mapped : m_BuiltinReferences)
        if (mapped.first == instanceID)
            return;
    m_Scene.MapReference(instanceID, 1, local);
    m_BuiltinReferences.emplace_back(instanceID, local);
}

Sprite& SceneBuilder::MakeSprite(const char* name, Colour8 colour, bool disc)
{
    const float radius = kTextureSize * 0.5f;
    return MakePictureSprite(name, kTextureSize, [&](int x, int y, uint8_t* p) {
        // Measures from the pixel's centre. With radius 16, pixel (0, 0) gives 15.5² + 15.5² =
        // 480.5, above 256, so it is transparent; pixel (16, 0) gives 240.5 and is opaque.
        const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = !disc || dx * dx + dy * dy <= radius * radius ? 255 : 0;
    });
}

Texture2D& SceneBuilder::MakePictureTexture(const char* name, int size, const std::function<void(int x, int y, uint8_t* rgba)>& pixel)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    texture->SetName(name);
    texture->InitTexture(size, size, kTexFormatRGBA32);
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Rows are packed with four bytes per pixel: in a 32-pixel texture, x = 1, y = 2 starts at
    // byte (64 + 1) * 4 = 260.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixel(x, y, pixels + (size_t(y) * size_t(size) + size_t(x)) * 4);
    AddAsset(*texture);
    return *texture;
}

Sprite& SceneBuilder::MakePictureSprite(const char* name, int size, const std::function<void(int x, int y, uint8_t* rgba)>& pixel)
{
    Texture2D* texture = &MakePictureTexture(name, size, pixel);
    Sprite* sprite = Object::Produce<Sprite>();
    sprite->SetName(name);
    const float side = float(size);
    sprite->SetRect(Rectf(0, 0, side, side));
    // As many pixels per unit as the picture is wide make the sprite one unit in size, matching
    // the quad from -0.5 to 0.5 below.
    sprite->SetPixelsToUnits(side);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
    rd.vertices = {SpriteVertex{Vector3f(-0.5f, -0.5f, 0), Vector2f(0, 0)},
                   SpriteVertex{Vector3f(0.5f, -0.5f, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-0.5f, 0.5f, 0), Vector2f(0, 1)},
                   SpriteVertex{Vector3f(0.5f, 0.5f, 0), Vector2f(1, 1)}};
    // Two triangles, both wound clockwise, that share the edge between vertices 1 and 2.
    rd.indices = {0, 2, 1, 2, 3, 1};
    rd.textureRect = Rectf(0, 0, side, side);
    rd.uvTransform = Vector4f(side, side * 0.5f, side, side * 0.5f);
    AddAsset(*sprite);
    return *sprite;
}

// The name alone is the key: a later call with the same name returns the first sprite and ignores
// its colour and disc arguments.
Sprite& SceneBuilder::SharedSprite(const char* name, Colour8 colour, bool disc)
{
    Sprite*& made = m_SharedSprites[name];
    if (!made)
        made = &MakeSprite(name, colour, disc);
    return *made;
}

SpriteRenderer& SceneBuilder::Draw(GameObject& go, Sprite& sprite, float width, float height, int order)
{
    // The sprites made here are one unit wide, so the scale is the drawn size. Children of this
    // object inherit it.
    go.FindTransform()->SetLocalScale(Vector3f(width, height, 1));
    SpriteRenderer& renderer = Add<SpriteRenderer>(go);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(m_Material, 0);
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
    renderer.SetSortingOrder(order);
    return renderer;
}

Velto::Material& SceneBuilder::SpriteMaterial(const char* name)
{
    Shader* shader = static_cast<Velto::Material*>(PPtrToObject(m_Material))->GetShader();
    // The new material is an asset that refers to this built-in shader, so the shared file needs
    // the mapping too.
    MapBuiltinReference(shader->GetInstanceID(), BuiltinResourceLocalIdentifier("Sprites-Default.shader", Shader::kClassID));
    Velto::Material& material = *Velto::Material::CreateMaterial(shader, 0);
    material.SetName(name);
    AddAsset(material);
    return material;
}

BoxCollider2D& SceneBuilder::Area(GameObject& go, const char* tag, float width, float height)
{
    go.SetTag(uint16_t(GameTagOf(tag)));
    BoxCollider2D& box = Add<BoxCollider2D>(go);
    box.SetSize(Vector2f(width, height));
    box.SetIsTrigger(true);
    return box;
}

void SceneBuilder::Write(SerializedFileWriter& shared, int64_t& local)
{
    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    // Identifier 1 is kept for the preload object, so three assets get 2, 3 and 4.
    int64_t assetLocal = 2;
    for (Object* asset : assets)
    {
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        // File index 2 must be the shared-assets file in the scene's list of externals, after the
        // built-in resources at 1. Write adds no externals to the scene, so they have to be set up
        // separately.
        m_Scene.MapReference(asset->GetInstanceID(), 2, assetLocal);
        shared.AddObject(assetLocal++, *asset);
    }
    m_Made.push_back(preload);
    shared.AddObject(1, *preload);
    // The shared-assets file names the built-in resource file as its first external file only
    // when an asset refers to it.
    if (!m_BuiltinReferences.empty())
        shared.AddExternalReference({"library/velto default resources", 0, VeltoGUID()});
    for (const auto& [instanceID, builtinLocal] : m_BuiltinReferences)
        shared.MapReference(instanceID, 1, builtinLocal);
    // Numbering continues from the caller's value, scripts first, then each game object directly
    // followed by its components. Starting at 10, one script and one object with two components
    // take 10 to 13 and leave local at 14, the next free identifier.
    for (Object* script : scripts)
        m_Scene.AddObject(local++, *script);
    for (GameObject* go : objects)
    {
        m_Scene.AddObject(local++, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            m_Scene.AddObject(local++, go->GetComponentAtIndex(i));
    }
}
