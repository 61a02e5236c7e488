// The first scene: the camera, the sprites with their generated textures and the meshes with
// their unlit colour materials, made through the engine's own classes and written by their
// transfer functions.
#include "Tools/DataFolder/FirstSceneWriter.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/FirstScene.h"
#include "Tools/DataFolder/SceneShaderText.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace FirstScene;

namespace
{
// The unlit colour stage for the Metal device: the vertex program's constants hold the matrix, the
// fragment program's the colour.
const char* const kUnlitColourMetalVertex =
    "Bind \"vertex\" Vertex ConstBuffer \"$Globals\" 64 Matrix 0 [glstate_matrix_mvp] BindCB \"$Globals\" 0 "
    "\"metal_vs\n#include <metal_stdlib>\nusing namespace metal;\n"
    "struct xlatMtlShaderInput { float4 _glesVertex [[attribute(0)]]; };\n"
    "struct xlatMtlShaderUniform { float4x4 glstate_matrix_mvp; };\n"
    "vertex float4 xlatMtlMain(xlatMtlShaderInput _mtl_i [[stage_in]], constant xlatMtlShaderUniform& _mtl_u "
    "[[buffer(0)]]) { return _mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex; }\n\"";
// The 16-byte constant buffer holds one float4 at offset 0. The size, offset and slot declared
// ahead of the source must agree with the struct and its buffer(0) binding, just as the vertex
// program's 64 bytes match one 4x4 matrix.
const char* const kUnlitColourMetalFragment =
    "ConstBuffer \"$Globals\" 16 Vector 0 [_Color] BindCB \"$Globals\" 0 "
    "\"metal_fs\n#include <metal_stdlib>\nusing namespace metal;\n"
    "struct xlatMtlShaderUniform { float4 _Color; };\n"
    "fragment half4 xlatMtlMain(constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]]) { return half4(_mtl_u._Color); }\n\"";

// Joins the three device variants into one shader text with a single pass. For the two GLES
// variants the whole source sits in the vertex program's entry, and the fragment program's entry
// holds the header alone.
std::string UnlitColourShaderText()
{
    // The defines let one stage source serve both GLSL dialects: version 300 es reads inputs with
    // "in" and writes to a declared output, while the older one below uses "attribute" and
    // gl_FragColor. The output is declared just where FRAGMENT is defined.
    const std::string es3 = std::string("!!GLES3\n#version 300 es\n#define IN in\n"
                                         "#define FRAGCOLOR velto_FragColor\n#ifdef FRAGMENT\n"
                                         "out mediump vec4 velto_FragColor;\n#endif\n") +
                            kUnlitColourStage;
    const std::string es2 = std::string("!!GLES\n#define IN attribute\n#define FRAGCOLOR gl_FragColor\n") +
                            kUnlitColourStage;
    // With culling off the meshes show from either side, and depth writing with the LEqual test
    // lets a nearer mesh hide a farther one whatever the draw order. _Color is the property each
    // mesh item's material sets.
    return "Shader \"Scene/Unlit Colour\" {\n"
           "Properties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
           "SubShader {\nTags { \"RenderType\"=\"Opaque\" }\n"
           "Pass {\nCull Off ZWrite On ZTest LEqual\n"
           "Program \"vp\" { SubProgram \"gles3 \" { \"" +
           es3 + "\" } SubProgram \"gles \" { \"" + es2 + "\" } SubProgram \"metal \" { " + kUnlitColourMetalVertex +
           " }\n}\n"
           "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } "
           "SubProgram \"metal \" { " + kUnlitColourMetalFragment + " } }\n"
           "}\n}\nFallback Off\n}\n";
}

// Scales 0..255 to 0..1 and makes the colour opaque: 51 becomes 0.2 and 255 becomes 1.
ColorRGBA ToColour(Colour8 c)
{
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}

// A square texture: the colour everywhere, or a disc of it on transparent.
Texture2D& MakeTexture(const char* name, Colour8 colour, bool disc, FirstSceneObjects& made)
{
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    // Listing the asset in made gives it an owner, and its place in that list later decides its
    // local identifier.
    made.assets.push_back(texture);
    texture->Reset();
    texture->SetName(name);
    texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32);
    uint8_t* pixels = texture->GetTextureData()->GetData();
    const float radius = kTextureSize * 0.5f;
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
        {
            // Distances are taken from pixel centres. Pixel (0, 0) is 31.5 from the middle on both
            // axes, and 1984.5 exceeds 32 squared (1024), so it is transparent; pixel (0, 31)
            // gives 992.5 and is inside. The disc thus reaches the texture's sides, one unit
            // across in the scene.
            const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
            const bool inside = !disc || dx * dx + dy * dy <= radius * radius;
            // Four bytes a pixel, row by row: pixel (1, 2) starts at byte (2 * 64 + 1) * 4 = 516.
            uint8_t* p = pixels + (size_t(y) * kTextureSize + size_t(x)) * 4;
            // Straight alpha with the colour kept outside the disc, so filtering at the edge
            // blends towards transparent colour rather than black.
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = inside ? 255 : 0;
        }
    return *texture;
}

// One unit a side, pivot in the middle.
Sprite& MakeSprite(const char* name, Texture2D& texture, FirstSceneObjects& made)
{
    Sprite* sprite = Object::Produce<Sprite>();
    made.assets.push_back(sprite);
    sprite->SetName(name);
    const float size = float(kTextureSize);
    sprite->SetRect(Rectf(0, 0, size, size));
    // 64 pixels at 64 pixels to the unit make one unit, which must agree with the corners at -0.5
    // and 0.5 below.
    sprite->SetPixelsToUnits(size);
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = PPtr<Texture2D>(texture.GetInstanceID());
    rd.vertices = {SpriteVertex{Vector3f(-0.5f, -0.5f, 0), Vector2f(0, 0)},
                   SpriteVertex{Vector3f(0.5f, -0.5f, 0), Vector2f(1, 0)},
                   SpriteVertex{Vector3f(-0.5f, 0.5f, 0), Vector2f(0, 1)},
                   SpriteVertex{Vector3f(0.5f, 0.5f, 0), Vector2f(1, 1)}};
    // Both triangles run clockwise as seen from the camera on the -z side, and share the edge
    // between corners 1 and 2.
    rd.indices = {0, 2, 1, 2, 3, 1};
    rd.textureRect = Rectf(0, 0, size, size);
    // Texture pixels from sprite units: x * size + size / 2.
    rd.uvTransform = Vector4f(size, size * 0.5f, size, size * 0.5f);
    return *sprite;
}

// Serves both shapes from one table: the triangle takes the first three corners and the first
// three indices (0, 2, 1), which name no other corner. Reordering either array would break that.
Mesh& MakeMesh(const char* name, bool triangle, FirstSceneObjects& made)
{
    Mesh* mesh = Object::Produce<Mesh>();
    made.assets.push_back(mesh);
    mesh->SetName(name);
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0),
                                 Vector3f(0.5f, 0.5f, 0)};
    const int32_t indices[6] = {0, 2, 1, 2, 3, 1};
    mesh->SetVertices(corners, triangle ? 3 : 4);
    mesh->SetTriangles(indices, triangle ? 3 : 6, 0, kPrimitiveTriangles);
    // The bounds come from the vertices, so this has to follow SetVertices.
    mesh->RecalculateBounds();
    return *mesh;
}

// The component names go into a list that ends at the first null, so a null first leaves just the
// Transform, as for the level root, and a null second leaves one component after it.
GameObject& MakeGameObject(const char* name, const char* first, const char* second, const Vector3f& position,
                           const Vector3f& scale, FirstSceneObjects& made)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", first, second, nullptr);
    made.gameObjects.push_back(&go);
    Transform& transform = *go.FindTransform();
    transform.SetLocalPosition(position);
    transform.SetLocalScale(scale);
    return go;
}
} // namespace

// Works in three stages: it makes all the objects, then gives each asset its identifier in shared
// and maps references to it, and writes the game objects last, when the assets they refer to have
// their places.
void AddFirstScene(SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t sharedFileIndex,
                   int32_t spriteMaterialID, FirstSceneObjects& made)
{
    // The level's empty root, which tells a loaded first level apart.
    const Vector3f one(1, 1, 1);
    MakeGameObject("Level Root", nullptr, nullptr, Vector3f(0, 0, 0), one, made);
    GameObject& cameraObject = MakeGameObject("Main Camera", "Camera", nullptr, Vector3f(0, 0, kCameraZ), one, made);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kOrthographicSize);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ToColour(kBackground));
    // From z = -10 the camera sees depths from -9.7 to 90, which takes in the items at -1 to 2.
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);

    Texture2D& white = MakeTexture("White", {255, 255, 255}, false, made);
    Texture2D& ballTexture = MakeTexture("Ball", {255, 255, 255}, true, made);
    Sprite& whiteSprite = MakeSprite("White", white, made);
    Sprite& ballSprite = MakeSprite("Ball", ballTexture, made);
    Mesh& quad = MakeMesh("Quad", false, made);
    Mesh& triangle = MakeMesh("Triangle", true, made);
    Shader* unlit = Shader::CreateFromText(UnlitColourShaderText().c_str());
    // If the shader cannot be made the scene is still written, but the mesh items keep an empty
    // material slot.
    if (unlit)
    {
        unlit->NamedObject::SetName("Scene-UnlitColour");
        made.assets.push_back(unlit);
    }

    for (const Item& item : kItems)
    {
        const Vector3f position(item.x, item.y, item.z), scale(item.width, item.height, 1.0f);
        if (item.kind == Kind::Sprite || item.kind == Kind::Ball)
        {
            // Tinted sprites share the white one. An untinted sprite such as "Red" gets a texture
            // and sprite of its own, and its renderer stays white so the colour is not applied
            // twice.
            Sprite* sprite = &whiteSprite;
            if (item.kind == Kind::Ball)
                sprite = &ballSprite;
            else if (!item.tinted)
                sprite = &MakeSprite(item.name, MakeTexture(item.name, item.colour, false, made), made);
            GameObject& go = MakeGameObject(item.name, "SpriteRenderer", nullptr, position, scale, made);
            SpriteRenderer& renderer = *go.QueryComponent<SpriteRenderer>();
            renderer.SetMaterialCount(1);
            // This material is not among made.assets, so it is neither in the preload list nor
            // mapped here; mapping it is the caller's part.
            renderer.SetMaterial(spriteMaterialID, 0);
            renderer.SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
            renderer.SetColor(item.tinted ? ToColour(item.colour) : ColorRGBA(1, 1, 1, 1));
            renderer.SetSortingOrder(item.sortingOrder);
            continue;
        }
        GameObject& go = MakeGameObject(item.name, "MeshFilter", "MeshRenderer", position, scale, made);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(
            PPtr<Mesh>((item.kind == Kind::Triangle ? triangle : quad).GetInstanceID()));
        // Each mesh item has a material of its own because the colour is stored in the material,
        // not in the renderer.
        Velto::Material* material = unlit ? Velto::Material::CreateMaterial(unlit, 0) : nullptr;
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        if (material)
        {
            made.assets.push_back(material);
            material->SetName(item.name);
            static const FastPropertyName colour("_Color");
            material->SetColor(colour, ToColour(item.colour));
            renderer.SetMaterial(material->GetInstanceID(), 0);
        }
    }

    PreloadData* preload = Object::Produce<PreloadData>();
    preload->SetName("");
    // Identifier 1 is kept for the preload list, so assets count from 2 in the order they were
    // made: the white texture is 2, the ball texture 3, their sprites 4 and 5, the quad 6, the
    // triangle 7.
    int64_t assetLocal = 2;
    for (Object* asset : made.assets)
    {
        preload->m_Assets.push_back(PPtr<Object>(asset->GetInstanceID()));
        scene.MapReference(asset->GetInstanceID(), sharedFileIndex, assetLocal);
        shared.AddObject(assetLocal++, *asset);
    }
    // The list joins the assets after the loop, so it is deleted with them but does not name
    // itself.
    made.assets.push_back(preload);
    shared.AddObject(1, *preload);
    for (GameObject* go : made.gameObjects)
    {
        // A game object is followed directly by its components: the level root takes two
        // identifiers and the camera object the next three.
        scene.AddObject(local++, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            scene.AddObject(local++, go->GetComponentAtIndex(i));
    }
}

// Game objects go first because their components refer to the assets. Assets are then deleted
// newest first, so materials go before their shader and sprites before their textures. Both lists
// end up empty, so a second call does nothing.
void DestroyFirstScene(FirstSceneObjects& made)
{
    // No object here is given a parent, so each is the root of its own hierarchy and is destroyed
    // once.
    for (GameObject* go : made.gameObjects)
        DestroyGameObjectHierarchy(*go);
    made.gameObjects.clear();
    for (auto it = made.assets.rbegin(); it != made.assets.rend(); ++it)
        DeleteObject(*it);
    made.assets.clear();
}
