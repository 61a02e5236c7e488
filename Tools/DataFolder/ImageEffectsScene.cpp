/*
 * Builds two variants of a level that shows coloured panels through a camera with image effects,
 * and wraps each as data-folder options. The options hold a scene writer that puts the awake
 * scripting manager back, runs the chosen build function and passes the result to AddLevel. Both
 * build functions start with BuildPanels, which packs the effect shaders and returns the camera,
 * and then add their effects one by one in the order they must run. A build that fails returns
 * false with the reason in error.
 */
#include "Tools/DataFolder/ImageEffectsScene.h"

#include <vector>

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/ColorCorrectionEffects.h"
#include "ImageEffects/EdgeEffects.h"
#include "ImageEffects/ImageEffectShaders.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ImageEffects/LensEffects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace ImageEffectsScene;
namespace IE = VeltoStandardAssets::ImageEffects;

namespace
{
// Answers the scripting-side object of an engine object. The cast is unchecked, so T must be the
// class that matches the object passed.
template<typename T>
Ref<T> Managed(Object* object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(object)));
}

// Every effect shader, stored under the name its text declares (as the built-in ones are stored
// under theirs); answers them by that name.
bool PackEffectShaders(LevelContent& made, std::vector<std::pair<std::string, Shader*>>& shaders, std::string& error)
{
    // The first shader that cannot be made ends the loop; those before it are already in made.
    for (const ImageEffectShaderText& t : GetImageEffectShaderTexts())
    {
        Shader* shader = Shader::CreateFromText(t.text.c_str());
        if (!shader)
        {
            error = "the effect shader '" + t.name + "' could not be made";
            return false;
        }
        shader->NamedObject::SetName(t.name.c_str());
        // made owns the shader; the shaders list merely borrows the pointer for lookups by name
        // while the level is built.
        made.assets.push_back(shader);
        shaders.emplace_back(t.name, shader);
    }
    return true;
}

// Finds a shader by its exact name, the "Hidden/" prefix included. An unknown name gives null, so
// a misspelt one shows up when the level is built, not when it is compiled.
Shader* Packed(const std::vector<std::pair<std::string, Shader*>>& shaders, const char* name)
{
    for (const auto& entry : shaders)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

// The grey ramp Grayscale looks the luminance up in: the identity.
Texture2D& MakeGreyRamp(LevelContent& made)
{
    Texture2D* ramp = Object::Produce<Texture2D>(MemoryLabel::Texture);
    made.assets.push_back(ramp);
    ramp->Reset();
    ramp->SetName("Grey Ramp");
    ramp->SetStoredColorSpaceNoApply(0);
    // One texel for each of the 256 levels an 8-bit channel can hold.
    ramp->InitTexture(256, 1, kTexFormatRGBA32);
    ramp->SetWrapMode(1);
    uint8_t* pixels = ramp->GetTextureData()->GetData();
    for (int x = 0; x < 256; ++x)
    {
        // Texel x stores grey level x, so level 128 holds 128, 128, 128 with full alpha and a
        // lookup returns the luminance it was given.
        pixels[x * 4 + 0] = pixels[x * 4 + 1] = pixels[x * 4 + 2] = uint8_t(x);
        pixels[x * 4 + 3] = 255;
    }
    return *ramp;
}

// The unit quad in x, y facing -z.
Mesh& MakeQuadMesh(LevelContent& made)
{
    Mesh* mesh = Object::Produce<Mesh>();
    made.assets.push_back(mesh);
    mesh->SetName("Quad");
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0),
                                 Vector3f(0.5f, 0.5f, 0)};
    // The corners run bottom left, top left, bottom right, top right, so both triangles are
    // clockwise as seen from -z. The first scene's quad lists its corners in another order, so the
    // two index tables cannot be swapped.
    const int32_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(corners, 4);
    mesh->SetTriangles(indices, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

// Places one flat rectangle centred on (x, y) at depth 0. The quad is one unit a side, so the
// scale is the size itself: width 2 at x = 3 would cover 2 to 4. The mesh and shader are shared
// between panels, while each has its own material to hold its colour.
void MakePanel(const char* name, Mesh& quad, Shader& flat, const ColorRGBA& colour, float x, float y, float width,
               float height, LevelContent& made)
{
    Velto::Material* material = Velto::Material::CreateMaterial(&flat, 0);
    made.assets.push_back(material);
    material->SetName(name);
    static const FastPropertyName kColor("_Color");
    material->SetColor(kColor, colour);
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    made.gameObjects.push_back(&go);
    go.FindTransform()->SetLocalPosition(Vector3f(x, y, 0));
    go.FindTransform()->SetLocalScale(Vector3f(width, height, 1));
    go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
}

// A component of the effect class on go; null when the class is not registered.
template<typename T>
T* AddEffect(GameObject& go, const char* className, LevelContent& made, std::string& error)
{
    ScriptingClassPtr klass = FindScriptingClass(kImageEffectsImageName, kImageEffectsNamespace, className);
    // A missing class skips the script's creation, so both failures end in the same message.
    MonoScript* script = klass ? CreateMonoScriptForClass(klass) : nullptr;
    if (!script)
    {
        error = std::string("the effect class ") + className + " is not registered in " + kImageEffectsImageName;
        return nullptr;
    }
    // The script is kept with the scene's objects rather than its assets. Each call makes one, so
    // every effect has its own.
    made.sceneObjects.push_back(script);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    go.AppendComponentNoMessages(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    // The instance is read after SetScript has tied the behaviour to its class. The cast is
    // unchecked: T and className must name the same class.
    T* effect = static_cast<T*>(behaviour->GetInstance());
    // By now the behaviour is already a component of go, so it needs no cleaning up here.
    if (!effect)
        error = std::string("the effect ") + className + " has no instance";
    return effect;
}

// The bars, the spot and the picture camera, which is returned.
GameObject* BuildPanels(LevelContent& made, std::vector<std::pair<std::string, Shader*>>& shaders, std::string& error)
{
    // A null return means failure with error set; whatever was made until then stays in made. The
    // shaders list is filled for the caller, which picks its effects' shaders from it.
    if (!PackEffectShaders(made, shaders, error))
        return nullptr;
    const char* flatText = FindBuiltinShaderText("Internal-Colored.shader");
    Shader* flat = flatText ? Shader::CreateFromText(flatText) : nullptr;
    if (!flat)
    {
        error = "the built-in flat colour shader could not be made";
        return nullptr;
    }
    // The name it is stored under differs from the key its text was looked up by.
    flat->NamedObject::SetName("Hidden/Internal-Colored");
    made.assets.push_back(flat);
    Mesh& quad = MakeQuadMesh(made);
    const ColorRGBA bars[3] = {ColorRGBA(kBarStrength, 0, 0, 1), ColorRGBA(0, kBarStrength, 0, 1),
                               ColorRGBA(0, 0, kBarStrength, 1)};
    const char* barNames[3] = {"Red Bar", "Green Bar", "Blue Bar"};
    // The bars share one height and size and differ in place and colour, each lighting a single
    // channel at kBarStrength; the spot below has all three at full strength.
    for (int i = 0; i < 3; ++i)
        MakePanel(barNames[i], quad, *flat, bars[i], kBarX[i], kBarY, kBarWidth, kBarHeight, made);
    MakePanel("Spot", quad, *flat, ColorRGBA(1, 1, 1, 1), kSpotX, kSpotY, kSpotSize, kSpotSize, made);
    GameObject& cameraObject = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    made.gameObjects.push_back(&cameraObject);
    SetUpPictureCamera(cameraObject, kCameraZ, kOrthographicSize);
    return &cameraObject;
}

// Each effect is added, checked and set up before the next, so an unregistered class ends the
// build with its own name in error.
bool BuildLensLevel(LevelContent& made, std::string& error)
{
    std::vector<std::pair<std::string, Shader*>> shaders;
    GameObject* camera = BuildPanels(made, shaders, error);
    if (!camera)
        return false;
    // In component order: outlines, then the bend, then the darker corners.
    IE::EdgeDetection* edges = AddEffect<IE::EdgeDetection>(*camera, "EdgeDetection", made, error);
    if (!edges)
        return false;
    edges->detectMode = IE::EdgeDetection::ColourPass4;
    edges->appliedMode = IE::EdgeDetection::ColourPass4;
    edges->luminanceThreshold = kEdgeThreshold;
    edges->edgeShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/EdgeDetect"));
    IE::Fisheye* fisheye = AddEffect<IE::Fisheye>(*camera, "Fisheye", made, error);
    if (!fisheye)
        return false;
    // The same warp goes to both axes.
    fisheye->warpX = fisheye->warpY = kFisheyeWarp;
    fisheye->warpShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/Fisheye"));
    IE::VignetteAndChromaticAberration* vignette =
        AddEffect<IE::VignetteAndChromaticAberration>(*camera, "VignetteAndChromaticAberration", made, error);
    if (!vignette)
        return false;
    vignette->vignetteStrength = kVignetteStrength;
    vignette->darkenShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/Vignette/Darken"));
    vignette->blurShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/Vignette/Blur"));
    vignette->aberrationShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/Vignette/Aberration"));
    // The five shader fields are tested together here instead of after each lookup, so this one
    // message does not say which is missing.
    if (!edges->edgeShader || !fisheye->warpShader || !vignette->darkenShader || !vignette->blurShader ||
        !vignette->aberrationShader)
    {
        error = "an effect shader is missing from the packed ones";
        return false;
    }
    return true;
}

// Follows the same steps as BuildLensLevel with the glow and the grey filter in place of the lens
// effects.
bool BuildLevel(LevelContent& made, std::string& error)
{
    std::vector<std::pair<std::string, Shader*>> shaders;
    GameObject* camera = BuildPanels(made, shaders, error);
    if (!camera)
        return false;
    GameObject& cameraObject = *camera;

    // The image filters run in component order: the glow first, then the grey.
    IE::BloomOptimized* bloom = AddEffect<IE::BloomOptimized>(cameraObject, "BloomOptimized", made, error);
    if (!bloom)
        return false;
    bloom->threshold = kBloomThreshold;
    bloom->intensity = kBloomIntensity;
    bloom->blurWidth = kBloomBlurWidth;
    bloom->blurPasses = kBloomBlurPasses;
    bloom->workResolution = IE::BloomOptimized::Half;
    bloom->bloomShader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/FastBloom"));
    IE::Grayscale* grey = AddEffect<IE::Grayscale>(cameraObject, "Grayscale", made, error);
    if (!grey)
        return false;
    // The grey filter needs two inputs: its shader, looked up by name, and the ramp, made on the
    // spot. The ramp comes back as a reference, so the test below covers just the two shaders.
    grey->shader = Managed<VeltoEngine::Shader>(Packed(shaders, "Hidden/Grayscale Effect"));
    grey->rampTexture = Managed<VeltoEngine::Texture>(&MakeGreyRamp(made));
    if (!bloom->bloomShader || !grey->shader)
    {
        error = "an effect shader is missing from the packed ones";
        return false;
    }
    return true;
}

// Must be called with the scripting manager awake, since the manager is fetched now and used
// later. The lambda copies that pointer and the function pointer, so it stays usable after this
// function returns.
DataFolderOptions EffectsLevelOptions(bool (*build)(LevelContent&, std::string&))
{
    DataFolderOptions options;
    options.bundleIdentifier = "com.velto.imageeffects";
    options.scriptImages = {kImageEffectsImageName};
    options.scenes = {"Levels/ImageEffects.scene"};
    // Producing the managers to write makes a new scripting manager the current one; the effects
    // are made over the awake one.
    GameManager* scripting = GetManagerByIndexPtr(kMonoManagerSlot);
    options.sceneWriter = [scripting, build](SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared,
                                             int32_t, const std::vector<Object*>&, std::vector<Object*>& owned,
                                             std::string& error) {
        // This comes before the build because the build looks classes up and makes script
        // instances. The manager stays current afterwards; nothing here puts the newer one back.
        SetManagerPtrByIndex(kMonoManagerSlot, scripting);
        LevelContent made;
        const bool built = build(made, error);
        // AddLevel runs even when the build failed: it is the one step given owned, the list the
        // caller deletes from. The result of the build is what gets returned.
        AddLevel(scene, local, shared, made, owned);
        return built;
    };
    return options;
}
} // namespace

// The glow and grey variant.
DataFolderOptions ImageEffectsDataFolderOptions() { return EffectsLevelOptions(&BuildLevel); }

// The outline, bend and dark corner variant. It has the same bundle identifier and scene path as
// the other; just the build function differs.
DataFolderOptions ImageEffectsLensDataFolderOptions() { return EffectsLevelOptions(&BuildLensLevel); }
