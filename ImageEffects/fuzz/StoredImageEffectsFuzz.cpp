// Fuzz target of the image effects' stored fields. Byte 0 picks the effect (the table below); the
// rest is read as its stored script fields in the stream form, on a component of a camera's game
// object. The effect then renders one frame on the recording device: every temporary it takes
// goes back to the pool, the counts it clamps are in range afterwards, and nothing escapes.
//
// VELTO_STOREDIMAGEEFFECTS_SEEDS=<folder> writes the seed corpus there and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ImageEffects/BloomEffects.h"
#include "ImageEffects/BlurEffects.h"
#include "ImageEffects/ColorCorrectionEffects.h"
#include "ImageEffects/ContrastEffects.h"
#include "ImageEffects/AmbientOcclusionEffects.h"
#include "ImageEffects/DepthOfFieldEffects.h"
#include "ImageEffects/EdgeEffects.h"
#include "ImageEffects/FogEffects.h"
#include "ImageEffects/ImageEffectShaders.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ImageEffects/LegacyDepthOfField.h"
#include "ImageEffects/LensEffects.h"
#include "ImageEffects/MotionBlurEffects.h"
#include "ImageEffects/NoiseEffects.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "ScriptApi/GameObject/GameObject.h"

// These functions are defined in other units. They are declared here so that LLVMFuzzerInitialize
// can call the two Link functions and take the addresses of the rest.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Camera();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterClass_RenderTexture();
void RegisterClass_Texture2D();
void RegisterClass_Texture3D();
void RegisterBindings_Animation();

namespace
{
namespace VE = VeltoEngine;
namespace IE = VeltoStandardAssets::ImageEffects;

// Set once in LLVMFuzzerInitialize and installed both as the real and as the current device. The
// concrete type is kept because ReadEffect empties its list of recorded calls after every input.
RecordingGfxDevice* s_Device = nullptr;

// The recording device runs no programs; this factory takes every GLSL text as built, so the
// effects' shaders count as supported and their passes are set.
class AcceptedProgram : public GpuProgram
{
public:
    AcceptedProgram()
    {
        m_ProgramType = 6;
        m_ShaderApiKind = 6;
    }
    // Does nothing, so a pass can be set with this program although there is no code behind it and
    // no parameter is uploaded.
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
// Ignores the source text and never fails: each call returns a new program from the heap. The
// channel bindings are initialised first and then get a single binding, so the output is filled in
// for any shader.
GpuProgram* CreateAcceptedProgram(const char*, GpuProgramCreationOutput& output)
{
    output.GetChannelBindings().Init();
    output.GetChannelBindings().Bind(0, 0);
    return new AcceptedProgram();
}
Ref<VE::GameObject> s_Camera;
// The two images of every frame, taken from the temporary pool once at startup and never given
// back. They are the 2 that ReadEffect expects in the taken count, and KeepPresentObjects keeps
// DropMadeObjects from deleting them.
Ref<VE::RenderTexture> s_Source;
Ref<VE::RenderTexture> s_Destination;

// Builds a shader on the first request for its name and returns the same one afterwards, so a long
// run parses each text once. The list holds native pointers and the managed wrapper is looked up
// again on each call. The pointers stay usable between inputs because shaders are not among
// kMadeClasses. A name without a text fails the check.
Ref<VE::Shader> EffectShader(const char* name)
{
    static std::vector<std::pair<std::string, ::Shader*>> s_Shaders;
    for (auto& entry : s_Shaders)
        if (entry.first == name)
            return static_cast<VE::Shader*>(GetScriptingObject(entry.second));
    const ImageEffectShaderText* text = FindImageEffectShader(name);
    VELTO_FUZZ_CHECK(text, "the effect shader exists");
    ::Shader* shader = ::Shader::CreateFromText(text->text.c_str());
    s_Shaders.push_back({name, shader});
    return static_cast<VE::Shader*>(GetScriptingObject(shader));
}

// What the effects make (materials, curve and lookup textures, state textures) outlives a
// destroyed component, as in a scene until its assets are unloaded; each input's are dropped so a
// long run does not only grow.
const int kMadeClasses[] = {Velto::Material::kClassID, Texture2D::kClassID, Texture3D::kClassID, RenderTexture::kClassID};
// Filled once at the end of startup and used only to compare addresses. An object missing from
// this set is deleted after the first input that runs.
std::set<::Object*> s_Kept;
// Must run after every shared material and texture has been made. Anything of these classes that
// is made later counts as belonging to one input and goes with it.
void KeepPresentObjects()
{
    for (int classID : kMadeClasses)
    {
        std::vector<::Object*> objects;
        ::Object::FindObjectsOfType(classID, &objects, false);
        s_Kept.insert(objects.begin(), objects.end());
    }
}
// Deletes the objects of the listed classes that were not there at startup. Each class is listed
// just before its own deletions, so an object that went away together with one of an earlier class
// is not met again through an old list.
void DropMadeObjects()
{
    for (int classID : kMadeClasses)
    {
        std::vector<::Object*> objects;
        ::Object::FindObjectsOfType(classID, &objects, false);
        for (::Object* object : objects)
            if (!s_Kept.count(object))
                DeleteObject(object);
    }
}

// The effects the target reads: how to add one with its shaders, and what must hold after a frame.
struct Kind
{
    // Key for KindIndex and start of the default seed's file name. ReadEffect also compares it
    // with "lookup" to choose the strip conversion, so renaming that entry would silently turn the
    // conversion off.
    const char* name;
    std::function<Ref<VE::Component>(Ref<VE::GameObject>)> add;
    // Runs after the stored fields have been read, so what it assigns replaces whatever the input
    // held in those fields.
    std::function<void(VE::Component*)> shaders;
    // Runs after both frames and may be null for an effect with no range to check. Most bounds are
    // asked for only when the effect reports itself supported; the others hold in any case.
    std::function<void(VE::Component*)> check;
};

// Gives every effect type the same signature, so that the address of an instance fits Kind::add.
template<typename T>
Ref<VE::Component> Add(Ref<VE::GameObject> go)
{
    return go->AddComponent<T>();
}
// The cast is not checked at run time. It is right only as long as a table entry uses the same
// effect type in Add and in each As of its functions.
template<typename T>
T* As(VE::Component* c)
{
    return static_cast<T*>(c);
}

// The order of this table is part of the input format, since byte 0 modulo its size is the index.
// With 32 entries, byte 34 gives 34 % 32 = 2, which is bloomoptimized. Inserting, removing or
// moving an entry makes existing corpus files run a different effect, so new entries belong at the
// end and the seeds must be written again after a change.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> s_Kinds = {
        {"bloom", &Add<IE::Bloom>,
         [](VE::Component* c) {
             auto* b = As<IE::Bloom>(c);
             b->blendShader = EffectShader("Hidden/BlendForBloom");
             b->ghostShader = EffectShader("Hidden/LensFlareCreate");
             b->blurFlareShader = EffectShader("Hidden/BlurAndFlares");
             b->brightPassShader = EffectShader("Hidden/BrightPassFilter2");
         },
         [](VE::Component* c) {
             const int32_t n = As<IE::Bloom>(c)->blurPasses;
             VELTO_FUZZ_CHECK(!As<IE::Bloom>(c)->effectSupported || (n >= 1 && n <= 10), "the blur passes are clamped");
         }},
        {"bloomandflares", &Add<IE::BloomAndFlares>,
         [](VE::Component* c) {
             auto* b = As<IE::BloomAndFlares>(c);
             b->blendShader = EffectShader("Hidden/BlendForBloom");
             b->ghostShader = EffectShader("Hidden/LensFlareCreate");
             b->edgeFadeShader = EffectShader("Hidden/EdgeFade");
             b->blurShader = EffectShader("Hidden/SeparableBlurPlus");
             b->addShader = EffectShader("Hidden/BlendOneOne");
             b->stretchShader = EffectShader("Hidden/BlurAndFlares");
             b->brightPassShader = EffectShader("Hidden/BrightPassFilter");
         },
         [](VE::Component* c) {
             auto* b = As<IE::BloomAndFlares>(c);
             // Only the lower bound is checked here, so a large stored count such as the seed's 1
             // << 28 passes whether or not the effect reduces it.
             VELTO_FUZZ_CHECK(!b->effectSupported || b->blurPasses >= 1, "the blur passes are at least one");
         }},
        {"bloomoptimized", &Add<IE::BloomOptimized>,
         [](VE::Component* c) { As<IE::BloomOptimized>(c)->bloomShader = EffectShader("Hidden/FastBloom"); }, nullptr},
        {"blur", &Add<IE::Blur>,
         [](VE::Component* c) { As<IE::Blur>(c)->coneShader = EffectShader("Hidden/BlurEffectConeTap"); }, nullptr},
        {"bluroptimized", &Add<IE::BlurOptimized>,
         [](VE::Component* c) { As<IE::BlurOptimized>(c)->blurShader = EffectShader("Hidden/FastBlur"); }, nullptr},
        {"curves", &Add<IE::ColorCorrectionCurves>,
         [](VE::Component* c) {
             auto* e = As<IE::ColorCorrectionCurves>(c);
             e->simpleCurvesShader = EffectShader("Hidden/ColorCorrectionCurvesSimple");
             e->curvesShader = EffectShader("Hidden/ColorCorrectionCurves");
             e->selectiveShader = EffectShader("Hidden/ColorCorrectionSelective");
         },
         nullptr},
        {"lookup", &Add<IE::ColorCorrectionLookup>,
         [](VE::Component* c) { As<IE::ColorCorrectionLookup>(c)->lutShader = EffectShader("Hidden/ColorCorrection3DLut"); },
         [](VE::Component* c) {
             auto* e = As<IE::ColorCorrectionLookup>(c);
             // Without a volume there is nothing to check. This runs before ReadEffect converts
             // its own strip, so it sees only what the two frames left.
             if (IE::Alive(e->lookupVolume))
             {
                 const int32_t side = e->lookupVolume->get_width();
                 VELTO_FUZZ_CHECK(side >= 1 && side <= 256, "the lookup volume has a strip's side");
             }
         }},
        {"ramp", &Add<IE::ColorCorrectionRamp>,
         [](VE::Component* c) { As<IE::ColorCorrectionRamp>(c)->shader = EffectShader("Hidden/ColorCorrectionRamp"); }, nullptr},
        {"grayscale", &Add<IE::Grayscale>,
         [](VE::Component* c) { As<IE::Grayscale>(c)->shader = EffectShader("Hidden/Grayscale Effect"); }, nullptr},
        {"sepia", &Add<IE::SepiaTone>,
         [](VE::Component* c) { As<IE::SepiaTone>(c)->shader = EffectShader("Hidden/Sepiatone Effect"); }, nullptr},
        {"contrastenhance", &Add<IE::ContrastEnhance>,
         [](VE::Component* c) {
             auto* e = As<IE::ContrastEnhance>(c);
             e->blurShader = EffectShader("Hidden/SeparableBlurPlus");
             e->compositeShader = EffectShader("Hidden/ContrastComposite");
         },
         nullptr},
        {"contraststretch", &Add<IE::ContrastStretch>,
         [](VE::Component* c) {
             auto* e = As<IE::ContrastStretch>(c);
             e->lumShader = EffectShader("Hidden/Contrast Stretch Luminance");
             e->reduceShader = EffectShader("Hidden/Contrast Stretch Reduction");
             e->adaptShader = EffectShader("Hidden/Contrast Stretch Adaptation");
             e->applyShader = EffectShader("Hidden/Contrast Stretch Apply");
         },
         [](VE::Component* c) {
             auto* e = As<IE::ContrastStretch>(c);
             // Asked for whether or not the effect is supported. The contraststretch_odd seed
             // stores 77, which has to be 0 or 1 by the time the frames are over.
             VELTO_FUZZ_CHECK(e->currentSlot == 0 || e->currentSlot == 1, "the state slot is one of the two");
         }},
        {"tonemapping", &Add<IE::Tonemapping>,
         [](VE::Component* c) { As<IE::Tonemapping>(c)->toneShader = EffectShader("Hidden/Tonemapper"); },
         [](VE::Component* c) {
             auto* e = As<IE::Tonemapping>(c);
             if (e->effectSupported)
                 VELTO_FUZZ_CHECK(e->exposure >= 0.001f, "the exposure is raised");
         }},
        {"depthoffield", &Add<IE::DepthOfField>,
         [](VE::Component* c) { As<IE::DepthOfField>(c)->defocusShader = EffectShader("Hidden/Dof/DepthOfFieldHdr"); },
         [](VE::Component* c) {
             auto* e = As<IE::DepthOfField>(c);
             if (!e->effectSupported)
                 return;
             VELTO_FUZZ_CHECK(e->focusWidth >= 0 && e->focusWidth <= 2, "the focus width is clamped");
             // The depthoffield_odd seed stores an aperture of -1 and a NaN blur limit. NaN >=
             // 0.1f is false, so the effect has to replace the NaN with a number and not just
             // leave it alone.
             VELTO_FUZZ_CHECK(e->aperture >= 0 && e->blurLimit >= 0.1f, "the aperture and blur limit are raised");
             VELTO_FUZZ_CHECK(!e->argsBuffer.Get() && !e->pointsBuffer.Get(), "no compute buffers without compute");
         }},
        {"tiltshift", &Add<IE::TiltShift>,
         [](VE::Component* c) { As<IE::TiltShift>(c)->tiltShiftShader = EffectShader("Hidden/Dof/TiltShiftHdrLensBlur"); },
         nullptr},
        {"depthoffielddeprecated", &Add<IE::DepthOfFieldDeprecated>,
         [](VE::Component* c) {
             auto* e = As<IE::DepthOfFieldDeprecated>(c);
             e->defocusShader = EffectShader("Hidden/LegacyDof/Main");
             e->defocusBlurShader = EffectShader("Hidden/LegacyDof/Blur");
             e->bokehShader = EffectShader("Hidden/LegacyDof/Bokeh");
         },
         [](VE::Component* c) {
             auto* e = As<IE::DepthOfFieldDeprecated>(c);
             VELTO_FUZZ_CHECK(!e->effectSupported || e->smoothness >= 0.1f, "the smoothness is raised");
         }},
        {"ssao", &Add<IE::ScreenSpaceAmbientOcclusion>,
         [](VE::Component* c) {
             auto* e = As<IE::ScreenSpaceAmbientOcclusion>(c);
             e->occlusionShader = EffectShader("Hidden/AmbientOcclusion");
             // Start is called by hand, once the shader is in place and before the first frame,
             // because this target has no player loop that would send it.
             e->Start();
         },
         [](VE::Component* c) {
             auto* e = As<IE::ScreenSpaceAmbientOcclusion>(c);
             if (!e->isReady)
                 return;
             VELTO_FUZZ_CHECK(e->divider >= 1 && e->divider <= 6, "the divider is clamped");
             VELTO_FUZZ_CHECK(e->blurSteps >= 0 && e->blurSteps <= 4, "the blur steps are clamped");
         }},
        {"obscurance", &Add<IE::ScreenSpaceAmbientObscurance>,
         [](VE::Component* c) { As<IE::ScreenSpaceAmbientObscurance>(c)->obscuranceShader = EffectShader("Hidden/AmbientObscurance"); },
         nullptr},
        {"crease", &Add<IE::CreaseShading>,
         [](VE::Component* c) {
             auto* e = As<IE::CreaseShading>(c);
             e->blurShader = EffectShader("Hidden/Crease/Blur");
             e->depthCopyShader = EffectShader("Hidden/Crease/DepthCopy");
             e->creaseShader = EffectShader("Hidden/Crease/Apply");
         },
         nullptr},
        {"cameramotionblur", &Add<IE::CameraMotionBlur>,
         [](VE::Component* c) {
             auto* e = As<IE::CameraMotionBlur>(c);
             e->motionShader = EffectShader("Hidden/CameraMotionBlur");
             e->velocityClearShader = EffectShader("Hidden/CameraMotionBlur/VelocityClear");
         },
         [](VE::Component* c) {
             auto* e = As<IE::CameraMotionBlur>(c);
             if (!e->effectSupported)
                 return;
             VELTO_FUZZ_CHECK(e->velocityLimit >= 2.0f, "the velocity limit is raised");
             // The upper bound applies to these three filters only. With any other filter an
             // infinite limit, as in the cameramotionblur_filter9 seed, satisfies the check above
             // and is not tested further.
             if (e->blurFilter == 2 || e->blurFilter == 3 || e->blurFilter == 4)
                 VELTO_FUZZ_CHECK(e->velocityLimit <= IE::CameraMotionBlur::tileSizeLimit, "the tiles are bounded");
         }},
        {"motionblur", &Add<IE::MotionBlur>,
         [](VE::Component* c) { As<IE::MotionBlur>(c)->shader = EffectShader("Hidden/AccumulationBlur"); },
         [](VE::Component* c) {
             const float t = As<IE::MotionBlur>(c)->trailStrength;
             // Holds without regard to support. A NaN trail, as in the motionblur_odd seed, fails
             // both comparisons, so the effect has to turn it into a number between 0 and 0.92.
             VELTO_FUZZ_CHECK(t >= 0.0f && t <= 0.92f, "the trail is clamped");
         }},
        {"noiseandgrain", &Add<IE::NoiseAndGrain>,
         [](VE::Component* c) {
             auto* e = As<IE::NoiseAndGrain>(c);
             e->grainShader = EffectShader("Hidden/NoiseAndGrain");
             // The noise image is not a shader but is supplied here for the same reason. A new one
             // is made for each input, and as a Texture2D it is among the classes that
             // DropMadeObjects clears.
             e->noiseTexture = ManagedNew<VE::Texture2D>(8, 8, VE::TextureFormat::ARGB32, false, true);
         },
         [](VE::Component* c) {
             const float s = As<IE::NoiseAndGrain>(c)->softness;
             VELTO_FUZZ_CHECK(!As<IE::NoiseAndGrain>(c)->effectSupported || (s >= 0.0f && s <= 0.99f), "the softness is clamped");
         }},
        {"noiseandscratches", &Add<IE::NoiseAndScratches>,
         [](VE::Component* c) {
             auto* e = As<IE::NoiseAndScratches>(c);
             e->rgbShader = EffectShader("Hidden/NoiseAndScratches/RGB");
             e->yuvShader = EffectShader("Hidden/NoiseAndScratches/YUV");
         },
         [](VE::Component* c) {
             const float fps = As<IE::NoiseAndScratches>(c)->scratchFPS;
             VELTO_FUZZ_CHECK(fps >= 1.0f && fps <= 30.0f, "the scratch rate is clamped");
         }},
        {"screenoverlay", &Add<IE::ScreenOverlay>,
         [](VE::Component* c) { As<IE::ScreenOverlay>(c)->overlayShader = EffectShader("Hidden/BlendModesOverlay"); }, nullptr},
        {"globalfog", &Add<IE::GlobalFog>,
         [](VE::Component* c) { As<IE::GlobalFog>(c)->fogShader = EffectShader("Hidden/GlobalFog"); }, nullptr},
        {"sunshafts", &Add<IE::SunShafts>,
         [](VE::Component* c) {
             auto* e = As<IE::SunShafts>(c);
             e->shaftShader = EffectShader("Hidden/SunShafts");
             e->borderClearShader = EffectShader("Hidden/SimpleClear");
         },
         [](VE::Component* c) {
             auto* e = As<IE::SunShafts>(c);
             VELTO_FUZZ_CHECK(!e->effectSupported || (e->radialPasses >= 1 && e->radialPasses <= 4), "the radial passes are clamped");
         }},
        {"edgedetection", &Add<IE::EdgeDetection>,
         [](VE::Component* c) { As<IE::EdgeDetection>(c)->edgeShader = EffectShader("Hidden/EdgeDetect"); }, nullptr},
        {"antialiasing", &Add<IE::Antialiasing>,
         [](VE::Component* c) {
             // The mode comes from the input, so all seven shaders are set whichever of them the
             // chosen mode uses.
             auto* e = As<IE::Antialiasing>(c);
             e->aaShader0 = EffectShader("Hidden/Antialiasing/LumaEdge");
             e->aaShader1 = EffectShader("Hidden/Antialiasing/EdgeThreshold");
             e->aaShader2 = EffectShader("Hidden/Antialiasing/Anisotropic");
             e->aaShader3 = EffectShader("Hidden/Antialiasing/Supersample");
             e->aaShader4 = EffectShader("Hidden/Antialiasing/OffsetBlur");
             e->aaShader5 = EffectShader("Hidden/Antialiasing/Preset");
             e->aaShader6 = EffectShader("Hidden/Antialiasing/TwoPass");
         },
         nullptr},
        {"fisheye", &Add<IE::Fisheye>, [](VE::Component* c) { As<IE::Fisheye>(c)->warpShader = EffectShader("Hidden/Fisheye"); },
         nullptr},
        {"twirl", &Add<IE::Twirl>, [](VE::Component* c) { As<IE::Twirl>(c)->shader = EffectShader("Hidden/Twirl"); }, nullptr},
        {"vortex", &Add<IE::Vortex>, [](VE::Component* c) { As<IE::Vortex>(c)->shader = EffectShader("Hidden/Vortex"); }, nullptr},
        {"vignette", &Add<IE::VignetteAndChromaticAberration>,
         [](VE::Component* c) {
             auto* e = As<IE::VignetteAndChromaticAberration>(c);
             e->darkenShader = EffectShader("Hidden/Vignette/Darken");
             e->blurShader = EffectShader("Hidden/Vignette/Blur");
             e->aberrationShader = EffectShader("Hidden/Vignette/Aberration");
         },
         nullptr},
    };
    return s_Kinds;
}

// Counterpart of the reading in ReadEffect: both go through TransferScriptObject with the object's
// own class, so a seed has the layout the target reads back. CompleteWriting has to come before
// the bytes are collected, because the cached writer may still hold the last of them.
std::vector<uint8_t> Write(ManagedObject* object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, object, object->m_Class, nullptr);
    write.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

// Calls OnRenderImage by name on whatever effect it is given, so one call site serves the whole
// table. The camera itself does not render: the method gets the two shared images directly. The
// call object is static and so is set up only once.
void CallRender(Ref<VE::Component> component)
{
    static ManagedVirtualCall<void(Ref<VE::RenderTexture>, Ref<VE::RenderTexture>)> s_OnRenderImage("OnRenderImage");
    s_OnRenderImage(component, s_Source, s_Destination);
}

// Takes one input from creation to teardown. All inputs share one process, so the shared state has
// to be as it was before: two temporaries taken, an empty call list and no objects left of those
// the effect made. Otherwise the result of an input would depend on the ones before it.
void ReadEffect(const Kind& kind, const uint8_t* data, size_t size)
{
    ::GameObject& native = CreateGameObjectWithComponents("Effect camera", "Transform", "Camera", nullptr);
    Ref<VE::GameObject> go = static_cast<VE::GameObject*>(GetScriptingObject(&native));
    Ref<VE::Component> component = kind.add(go);
    VELTO_FUZZ_CHECK(component.Get(), "the effect is added");
    // The stream reads from this buffer and not from data. The size is 0 when the whole input was
    // a single byte, so an effect may be read from an empty stream.
    GuardedBuffer stored(data, size, GuardedBuffer::kGuardEnd);
    FuzzReadBlocks blocks(stored.Data(), stored.Size());
    StreamRead read(0);
    read.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
    TransferScriptObject(read, component.Get(), component->m_Class, nullptr);
    read.GetCachedReader().End();
    // The scene names the effect's shaders; the stored numbers are what is fuzzed.
    kind.shaders(component.Get());
    // Switched on only after the stored fields and the shaders are set, so code that runs on
    // enabling already sees both.
    static_cast<VE::Behaviour*>(component.Get())->set_enabled(true);
    try
    {
        CallRender(component);
        // A second frame sees the state the first one left (adaptation, materials, stored clamps).
        CallRender(component);
    }
    catch (const ManagedThrownException&)
    {
        // Only ManagedThrownException is turned into a failed check. Another C++ exception passes
        // through ReadEffect and ends the run by itself.
        VELTO_FUZZ_CHECK(false, "no script exception escapes a frame");
    }
    // The 2 are s_Source and s_Destination. A frame that takes three temporaries and releases two
    // leaves 3 and fails; releasing one of the shared images by mistake leaves 1 and fails too.
    VELTO_FUZZ_CHECK(GetRenderBufferManager().GetTakenCount() == 2, "every temporary of the frame is released");
    // Counts the released temporaries waiting in the pool after both frames. The pool is collected
    // at the end of each input, so earlier inputs do not add to the number.
    VELTO_FUZZ_CHECK(GetRenderBufferManager().GetFreeCount() <= 64, "a frame takes a bounded number of temporaries");
    if (kind.check)
        kind.check(component.Get());
    // A lookup strip of any stored size: only the strip shape is converted.
    if (size >= 2 && std::string(kind.name) == "lookup")
    {
        // The last two bytes, which are also part of the stored fields, choose the strip's size. A
        // byte is at most 255, so the width is 1 to 256 and the height 1 to 20. Bytes 255 and 15
        // give 256 by 16, which fits because 16 * 16 is 256; bytes 255 and 16 give 256 by 17,
        // which does not.
        const int32_t width = 1 + data[size - 2] % 300, height = 1 + data[size - 1] % 20;
        Ref<VE::Texture2D> strip = ManagedNew<VE::Texture2D>(width, height, VE::TextureFormat::ARGB32, false, true);
        IE::ColorCorrectionLookup* lookup = As<IE::ColorCorrectionLookup>(component.Get());
        lookup->ConvertStrip(strip, IE::Str("stored"));
        // Tested only if the call leaves both a volume and a source path. A strip is a row of
        // square slices, as many as it is high, so a height of 4 needs a width of 16.
        if (IE::Alive(lookup->lookupVolume) && !IE::TextOf(lookup->sourceStripPath).empty())
            VELTO_FUZZ_CHECK(width == height * height, "only a strip of height x height slices is converted");
        VE::Object::DestroyImmediate(strip);
    }
    // The teardown starts with the effect: it is disabled while its game object and camera still
    // exist, so that code run on disabling can still reach them.
    static_cast<VE::Behaviour*>(component.Get())->set_enabled(false);
    DestroyObjectWithRules(&native, true);
    // Comes before DropMadeObjects, which deletes render textures too, so the pool is not left
    // holding textures that have been deleted under it.
    GetRenderBufferManager().GarbageCollect(0);
    DropMadeObjects();
    // The recording device keeps every call it saw; only this input's are of use.
    s_Device->calls.clear();
    // Clearing a vector keeps its capacity, so without this one input with very many calls would
    // hold its memory for the rest of the run.
    s_Device->calls.shrink_to_fit();
}

// Writes the layout that LLVMFuzzerTestOneInput takes apart: the table index in one byte, then the
// stored fields. The folder must already exist, as fopen does not create it, and a file of the
// same name is overwritten.
void WriteSeed(const char* folder, const std::string& name, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    VELTO_FUZZ_CHECK(file, "the seed file opens");
    fputc(kind, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Finds the index that goes into a seed's first byte. The names are compared as text, and one that
// is not in the table fails the check, so a misspelt seed cannot quietly be written for another
// effect.
size_t KindIndex(const char* name)
{
    for (size_t i = 0; i < Kinds().size(); ++i)
        if (std::string(Kinds()[i].name) == name)
            return i;
    VELTO_FUZZ_CHECK(false, "the seed names a kind");
    return 0;
}

// Defaults of every effect, then settings past their ranges: huge, negative and non-finite.
void WriteSeeds(const char* folder)
{
    // NaN is the value that slips through a clamp made of two comparisons, since both x < low and
    // x > high are false for it. Infinity passes a test for a lower bound alone.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    // Makes a seed from a real component: a temporary camera object gets the effect, setUp changes
    // some fields, and the result is written out. No frame is rendered in between, so out-of-range
    // values reach the file as they were set. The index is stored in one byte, which limits the
    // table to 256 entries.
    auto seed = [&](const std::string& name, const char* kind, const std::function<void(VE::Component*)>& setUp) {
        ::GameObject& native = CreateGameObjectWithComponents("Seed camera", "Transform", "Camera", nullptr);
        Ref<VE::GameObject> go = static_cast<VE::GameObject*>(GetScriptingObject(&native));
        const size_t index = KindIndex(kind);
        Ref<VE::Component> component = Kinds()[index].add(go);
        if (setUp)
            setUp(component.Get());
        WriteSeed(folder, name, uint8_t(index), Write(component.Get()));
        DestroyObjectWithRules(&native, true);
    };
    // One file per effect, such as bloom_defaults, gives the fuzzer a complete stream of the right
    // length to mutate for every entry of the table.
    for (const Kind& kind : Kinds())
        seed(std::string(kind.name) + "_defaults", kind.name, nullptr);
    seed("bloom_huge", "bloom", [&](VE::Component* c) {
        auto* b = As<IE::Bloom>(c);
        // Has to come back as at most 10 if the effect is supported. The next seed stores -5 for
        // the other end of the range, which has to become at least 1.
        b->blurPasses = 1 << 30;
        b->flarePasses = 1 << 30;
        b->flareIntensity = 1;
        b->flareStyle = 2;
        b->spreadWidth = inf;
        b->quality = 7;
        b->hdrMode = -4;
    });
    seed("bloom_ghosts", "bloom", [&](VE::Component* c) {
        auto* b = As<IE::Bloom>(c);
        b->blurPasses = -5;
        b->flareIntensity = nan;
        b->flareStyle = 0;
        b->threshold = -inf;
    });
    seed("bloomandflares_flares", "bloomandflares", [&](VE::Component* c) {
        auto* b = As<IE::BloomAndFlares>(c);
        b->flaresEnabled = true;
        b->flareStyle = 2;
        b->blurPasses = 1 << 28;
        b->flarePasses = -1;
        b->flareThreshold = 1;
    });
    seed("bloomoptimized_huge", "bloomoptimized", [&](VE::Component* c) {
        auto* b = As<IE::BloomOptimized>(c);
        b->blurPasses = 1 << 30;
        b->workResolution = 9;
        b->blurWidth = nan;
    });
    seed("blur_huge", "blur", [&](VE::Component* c) {
        As<IE::Blur>(c)->passCount = 1 << 30;
        As<IE::Blur>(c)->tapGrowth = inf;
    });
    seed("bluroptimized_shift", "bluroptimized", [&](VE::Component* c) {
        auto* b = As<IE::BlurOptimized>(c);
        // In C++ a shift of a 32-bit value is defined only for counts from 0 to 31, so -33 must
        // not reach a shift as it is.
        b->resolutionShift = -33;
        b->blurPasses = 1 << 30;
        b->kernel = 3;
    });
    seed("curves_depth", "curves", [&](VE::Component* c) {
        auto* e = As<IE::ColorCorrectionCurves>(c);
        e->depthCorrection = true;
        e->mode = 1;
        e->selectiveSwap = true;
        e->saturation = nan;
        // Stores an empty reference where the effect normally has a curve, so the frames also run
        // on what reading makes of a missing one.
        e->redCurve = Ref<VE::AnimationCurve>();
    });
    seed("contraststretch_odd", "contraststretch", [&](VE::Component* c) {
        auto* e = As<IE::ContrastStretch>(c);
        e->adaptRate = nan;
        e->currentSlot = 77;
        e->lowerLimit = inf;
    });
    for (int type : {1, 5, 6, 9, -1})
        seed("tonemapping_type" + std::to_string(type), "tonemapping", [&](VE::Component* c) {
            auto* e = As<IE::Tonemapping>(c);
            e->operatorType = type;
            // Covers both ends with one field: type 6 gets a size of 1 << 30, the four other types
            // get -8.
            e->lumTextureSize = type == 6 ? 1 << 30 : -8;
            e->exposure = -3;
            e->keyValue = nan;
            e->adaptRate = -inf;
        });
    seed("depthoffield_odd", "depthoffield", [&](VE::Component* c) {
        auto* e = As<IE::DepthOfField>(c);
        e->focusWidth = 5;
        e->aperture = -1;
        e->blurLimit = nan;
        e->blurMethod = 1;
        e->fullResolution = true;
        e->blurForeground = true;
        e->sampleQuality = 9;
    });
    seed("depthoffield_focus", "depthoffield", [&](VE::Component* c) { As<IE::DepthOfField>(c)->showFocus = true; });
    seed("depthoffielddeprecated_bokeh", "depthoffielddeprecated", [&](VE::Component* c) {
        auto* e = As<IE::DepthOfFieldDeprecated>(c);
        e->bokehEnabled = true;
        e->bokehTargets = 3;
        e->quality = 2;
        e->focusPoint = 5;
        e->bokehDivider = 0;
        e->workResolution = 9;
        e->smoothness = nan;
        e->blurLevel = 1 << 30;
    });
    seed("ssao_odd", "ssao", [&](VE::Component* c) {
        auto* e = As<IE::ScreenSpaceAmbientOcclusion>(c);
        // Zero has to be raised to at least 1 and the blur steps below lowered to at most 4. The
        // ssao entry of the table checks both once the effect is ready.
        e->divider = 0;
        e->blurSteps = 1 << 30;
        e->samples = -7;
        e->radius = inf;
        e->attenuation = nan;
    });
    seed("obscurance_huge", "obscurance", [&](VE::Component* c) {
        auto* e = As<IE::ScreenSpaceAmbientObscurance>(c);
        e->blurPasses = 1 << 30;
        e->downsample = -40;
        e->radius = nan;
    });
    seed("crease_huge", "crease", [&](VE::Component* c) {
        As<IE::CreaseShading>(c)->blurSteps = 1 << 30;
        As<IE::CreaseShading>(c)->spreadWidth = inf;
    });
    // Each filter carries its own odd settings. Filter 9 has an infinite velocity limit and the
    // others -3; filter 4 has a divider of 0 and the others -5; filter 1 sets every layer bit with
    // -1 and the others none.
    for (int filter : {0, 1, 3, 4, 9})
        seed("cameramotionblur_filter" + std::to_string(filter), "cameramotionblur", [&](VE::Component* c) {
            auto* e = As<IE::CameraMotionBlur>(c);
            e->blurFilter = filter;
            e->velocityLimit = filter == 9 ? inf : -3;
            e->velocityDivider = filter == 4 ? 0 : -5;
            e->clearedLayers = VE::LayerMask{filter == 1 ? -1 : 0};
            e->previewMode = filter == 3;
            e->displayVelocity = filter == 9;
            e->translationWeight = 2;
        });
    seed("motionblur_odd", "motionblur", [&](VE::Component* c) {
        As<IE::MotionBlur>(c)->trailStrength = nan;
        As<IE::MotionBlur>(c)->smearAccumulation = true;
    });
    seed("noiseandgrain_soft", "noiseandgrain", [&](VE::Component* c) {
        auto* e = As<IE::NoiseAndGrain>(c);
        e->softness = 7;
        e->noiseFilterMode = 99;
        e->midGrey = 0;
        e->computeGrain = true;
    });
    seed("noiseandscratches_odd", "noiseandscratches", [&](VE::Component* c) {
        auto* e = As<IE::NoiseAndScratches>(c);
        e->scratchFPS = 0;
        e->grainSize = nan;
        e->monochrome = false;
    });
    seed("screenoverlay_mode", "screenoverlay", [&](VE::Component* c) { As<IE::ScreenOverlay>(c)->blendMode = 1 << 20; });
    seed("globalfog_height", "globalfog", [&](VE::Component* c) {
        auto* e = As<IE::GlobalFog>(c);
        e->applyDistanceFog = false;
        e->fogHeight = inf;
        e->heightFalloff = nan;
    });
    seed("sunshafts_sky", "sunshafts", [&](VE::Component* c) {
        auto* e = As<IE::SunShafts>(c);
        e->readDepth = false;
        // Has to come out as at most 4 when the effect is supported, as the sunshafts entry of the
        // table checks.
        e->radialPasses = 1 << 30;
        e->shaftResolution = -1;
        e->blendMode = 1;
    });
    seed("edgedetection_mode", "edgedetection", [&](VE::Component* c) { As<IE::EdgeDetection>(c)->detectMode = -9; });
    for (int mode : {2, 4, 6, 11})
        seed("antialiasing_mode" + std::to_string(mode), "antialiasing", [&](VE::Component* c) {
            As<IE::Antialiasing>(c)->aaMode = mode;
            As<IE::Antialiasing>(c)->sharpVariant = true;
        });
    seed("vignette_blur", "vignette", [&](VE::Component* c) {
        auto* e = As<IE::VignetteAndChromaticAberration>(c);
        e->cornerBlur = 1;
        e->lumaDependency = 0;
        e->aberrationMode = 1;
    });
    seed("tiltshift_odd", "tiltshift", [&](VE::Component* c) {
        auto* e = As<IE::TiltShift>(c);
        e->quality = 40;
        e->mode = -2;
        e->downsample = 1 << 20;
        e->blurLimit = inf;
    });
}
} // namespace

// libFuzzer calls this once before the first input. The steps depend on each other: classes are
// registered before the class system starts, scripting runs before managed objects are made, and
// the device and its capabilities are set before any shader or texture is created.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Naming the functions here makes the linker take in the units that define them, which it may
    // leave out of a static library when nothing refers to them.
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Material, &RegisterClass_Shader, &RegisterClass_RenderTexture,
                             &RegisterClass_Texture2D, &RegisterClass_Texture3D, &RegisterBindings_Animation});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    RegisterImageEffectsLibrary();
    // A writable array and not a pointer to a literal, since the trailing XXXXXX is the form that
    // mkdtemp fills in place.
    static char folder[] = "/tmp/velto-storedimageeffects-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kImageEffectsImageName});

    s_Device = new RecordingGfxDevice();
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    GfxCaps& caps = GetGfxCaps();
    // Has to come first, because resetting later would undo the settings that follow.
    caps.ResetToDefaults();
    caps.fixedFunctionSupported = false;
    caps.glesLevel = 2;
    caps.canRunES2Programs = true;
    caps.canRunES3Programs = true;
    caps.imageEffectLevel = 1;
    caps.shaderApiNames = {"gles3 ", "gles "};
    // Must be set before the first shader is created, which happens further down with the blit
    // shader, so that every program comes from CreateAcceptedProgram.
    SetGLESGpuProgramFactory(&CreateAcceptedProgram);
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 8192;
    // Reports every render texture format as supported, so that a missing format is no reason for
    // an effect to switch itself off and skip the code under test.
    for (bool& f : caps.supportsRenderTextureFormat)
        f = true;
    GetRenderTextureCaps().npotRenderTextures = 1;
    InitShaderRuntime();
    GetGlobalShaderState().keywordWordCount = 2;
    CameraRegistry::Create();
    // The same 64 by 32 as the source and destination images below.
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 32));
    ScriptMapper* mapper = ::Object::Produce<ScriptMapper>();
    SetManagerPtrByIndex(kScriptMapperSlot, mapper);
    // Registers the blit shader under its name before GetBlitCopyMaterial asks for the material
    // below.
    mapper->AddShader(::Shader::CreateFromText(FindBuiltinShaderText("Internal-BlitCopy.shader")), "Hidden/BlitCopy");
    s_Source = VE::RenderTexture::GetTemporary(64, 32, 0);
    s_Destination = VE::RenderTexture::GetTemporary(64, 32, 0);
    // Called only so that the material exists before KeepPresentObjects. If it were first made
    // during a frame, DropMadeObjects would delete it after that input although later blits share
    // it.
    GetBlitCopyMaterial();
    KeepPresentObjects();
    // Seeds are written only after the full setup, since they are made from real components. The
    // process then exits before libFuzzer starts on any input.
    if (const char* seeds = std::getenv("VELTO_STOREDIMAGEEFFECTS_SEEDS"))
    {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

// An empty input has no byte to pick an effect with and is skipped. Otherwise the first byte is
// taken modulo the table size, so every value is valid, and ReadEffect gets what follows it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ReadEffect(Kinds()[data[0] % Kinds().size()], data + 1, size - 1);
    static int s_Inputs = 0;
    if (++s_Inputs % 64 == 0)
    {
        // ReadEffect deletes the native objects, while their managed side waits for the collector.
        // Collecting on every 64th input keeps memory bounded without paying for a collection each
        // time. The finalizers run afterwards because the collection is what finds the objects
        // that need them.
        ManagedGCCollect();
        ManagedRunPendingFinalizers();
    }
    return 0;
}
