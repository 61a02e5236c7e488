// The procedural level of ProceduralScene.h, made through the engine's own classes and written by
// their transfer functions: the package, the material and its output texture are level assets.
#include "Tools/DataFolder/ProceduralScene.h"

#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/DataFolder/SceneShaderText.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace ProceduralScene;

namespace
{
// OUT and VARY are macros from the define blocks that TexturedShaderText passes along, so one body
// serves both dialects of GLSL. The fragment stage writes alpha 1.0 whatever the texture holds, so
// the picture depends on its rgb alone.
const char* const kTexturedStage = R"(#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 v_TexCoord0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = vec4(texture2D(_MainTex, v_TexCoord0).rgb, 1.0); }
#endif
)";

// The scenes' one-pass shader text with a texture in place of the colour property.
std::string TexturedShaderText()
{
    // The first define block suits the in/out dialect, where texture() replaces texture2D; the
    // second maps both OUT and VARY to varying. A new macro in the stage body needs a definition
    // for both.
    std::string text = ForwardBaseShaderText("Scene/Procedural Unlit", kTexturedStage,
                                             "#define OUT out\n#define VARY in\n#define texture2D texture\n",
                                             "#define OUT varying\n#define VARY varying\n");
    // This must match the property in the generated text character for character: if find came
    // back with npos, replace would throw std::out_of_range.
    const std::string colour = "_Color (\"Color\", Color) = (1,1,1,1)";
    text.replace(text.find(colour), colour.size(), "_MainTex (\"Texture\", 2D) = \"white\" {}");
    return text;
}

std::vector<uint8_t> TilesPackage()
{
    using namespace ProceduralKit;
    // The numbers and names here are repeated by hand in BuildLevel: output 10 in the texture's
    // UID, inputs 20 and 21 in the material's inputs, and "tiles" as its prototype name. Change
    // them together. The counts 1 and 2 passed to the graph must likewise follow the lengths of
    // these arrays.
    static const PackageOutputSpec outputs[] = {{10, kChannelColor, kPatternChecker}};
    static const PackageInputSpec inputs[] = {
        {20, "scale", kInputFloat1, 1, 64, {8, 0, 0, 0}},
        {21, "tint", kInputFloat4, 0, 1, {1, 1, 1, 1}},
    };
    const PackageGraphSpec graph{"tiles", outputs, 1, inputs, 2};
    return WritePackage(&graph, 1);
}

SubstanceInput MakeInput(const char* name, int internalType, uint32_t identifier, const float value[4])
{
    SubstanceInput input;
    input.name = name;
    input.internalType = internalType;
    input.internalIdentifier = identifier;
    // All four components are copied even for a one-float input, so the caller's array must hold
    // four values; "scale" passes zeros in the last three.
    for (int k = 0; k < 4; ++k)
        input.value.scalar[k] = value[k];
    return input;
}

GameObject& MakeGameObject(const char* name, const char* a, const char* b, LevelContent& made)
{
    // The component names form a list closed by a null. The camera passes null for b, which ends
    // its list after "Camera".
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", a, b, nullptr);
    made.gameObjects.push_back(&go);
    return go;
}

// The only failure is the shader, which is made first, so a false return leaves the level content
// empty and the reason in error.
bool BuildLevel(LevelContent& made, std::string& error)
{
    Shader* shader = Shader::CreateFromText(TexturedShaderText().c_str());
    if (!shader)
    {
        error = "the procedural level's shader could not be made";
        return false;
    }
    shader->NamedObject::SetName("Scene-ProceduralUnlit");
    made.assets.push_back(shader);

    SubstanceArchive* package = Object::Produce<SubstanceArchive>();
    package->Reset();
    package->SetName("Tiles Package");
    package->SetPackageData(TilesPackage());
    made.assets.push_back(package);

    // Material and texture refer to each other, so both are produced before either link is set.
    ProceduralMaterial* material = Object::Produce<ProceduralMaterial>();
    material->Reset();
    material->SetName("Tiles");
    material->SetShader(shader);
    ProceduralTexture* texture = Object::Produce<ProceduralTexture>(MemoryLabel::Texture);
    texture->Reset();
    texture->SetName("Tiles Diffuse");
    texture->m_SubstanceMaterial = material;
    // The package's output identifier sits in the upper 32 bits with the lower half zero: 10
    // becomes 42949672960. The widening cast has to come before the shift, which would not fit a
    // 32-bit int.
    texture->m_SubstanceTextureUID = uint64_t(10) << 32;
    texture->m_Format = 1;
    texture->m_Mipmaps = 1;
    texture->GetSettings().m_FilterMode = 0;
    made.assets.push_back(texture);

    material->m_SubstancePackage = package;
    material->m_PrototypeName = "tiles";
    material->m_Width = material->m_Height = kLogSize;
    material->m_GenerateMipmaps = false;
    material->m_Textures = {texture};
    const float scale[4] = {float(kCells), 0, 0, 0}, tint[4] = {1, 1, 1, 1};
    // Each entry repeats the name, type and identifier of its input in TilesPackage, while the
    // value is this material's own: kCells for "scale", all ones for "tint".
    material->m_Inputs = {MakeInput("scale", ProceduralKit::kInputFloat1, 20, scale),
                          MakeInput("tint", ProceduralKit::kInputFloat4, 21, tint)};
    material->m_LoadingBehavior = 1;
    material->m_Flags = kProceduralReadable;
    static const FastPropertyName kMainTex("_MainTex");
    // _MainTex is the property TexturedShaderText puts in place of _Color; without this binding
    // the shader would fall back to its "white" default.
    material->SetTexture(kMainTex, texture->GetInstanceID());
    made.assets.push_back(material);

    const std::vector<Vector3f> corners = {Vector3f(-kHalfSize, -kHalfSize, 0), Vector3f(kHalfSize, -kHalfSize, 0),
                                           Vector3f(kHalfSize, kHalfSize, 0), Vector3f(-kHalfSize, kHalfSize, 0)};
    Mesh* mesh = MakeTriangleMesh("Procedural Square", corners, {0, 1, 2, 0, 2, 3});
    // One u, v pair per corner, in the order of corners: (0,0), (1,0), (1,1), (0,1). The texture
    // therefore covers the square exactly once, and reordering the corners means reordering these.
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUv(0, uvs, 2, 4);
    made.assets.push_back(mesh);

    GameObject& square = MakeGameObject("Procedural Square", "MeshFilter", "MeshRenderer", made);
    square.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    MeshRenderer& renderer = *square.QueryComponent<MeshRenderer>();
    // The slot has to exist before material 0 is put into it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);

    GameObject& cameraObject = MakeGameObject("Main Camera", "Camera", nullptr, made);
    SetUpPictureCamera(cameraObject, kCameraZ, kOrthographicSize).SetRenderingPath(1);
    return true;
}
} // namespace

DataFolderOptions ProceduralDataFolderOptions()
{
    DataFolderOptions options;
    options.bundleIdentifier = "com.velto.procedural";
    options.scenes = {"Levels/Procedural.scene"};
    options.sceneWriter = [](SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                             const std::vector<Object*>&, std::vector<Object*>& owned, std::string& error) {
        LevelContent made;
        const bool built = BuildLevel(made, error);
        // This runs whether or not the build succeeded; after a shader failure it gets empty
        // content, and the false result still reaches the caller.
        AddLevel(scene, local, shared, made, owned);
        return built;
    };
    return options;
}
