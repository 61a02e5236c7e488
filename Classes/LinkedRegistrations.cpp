#include "Classes/LinkedRegistrations.h"

#include "Runtime/Camera/Cameras/BillboardCameraHook.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Wind/WindManager.h"
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"

void RegisterClass_GameObject();
void RegisterClass_Transform();
void RegisterClass_RectTransform();
void RegisterClass_Behaviour();
void RegisterClass_TagManager();
void RegisterClass_DelayedCallManager();
void RegisterClass_TimeManager();
void RegisterClass_NetworkManager();
void RegisterClass_NetworkView();
void RegisterClass_MasterServerInterface();
void RegisterClass_InputManager();
void RegisterClass_BuildSettings();
void RegisterClass_MonoManager();
void RegisterClass_MonoScript();
void RegisterClass_TextAsset();
void RegisterClass_MonoBehaviour();
void RegisterClass_Shader();
void RegisterClass_Material();
void RegisterClass_ScriptMapper();
void RegisterClass_Texture();
void RegisterClass_Texture2D();
void RegisterClass_Texture3D();
void RegisterClass_Cubemap();
void RegisterClass_RenderTexture();
void RegisterClass_Sprite();
void RegisterClass_SubstanceArchive();
void RegisterClass_ProceduralMaterial();
void RegisterClass_ProceduralTexture();
void RegisterClass_Mesh();
void RegisterClass_Renderer();
void RegisterClass_Camera();
void RegisterClass_RenderSettings();
void RegisterClass_LightmapSettings();
void RegisterClass_Light();
void RegisterClass_ReflectionProbe();
void RegisterClass_Skybox();
void RegisterClass_FlareLayer();
void RegisterClass_HaloManager();
void RegisterClass_PreloadData();
void RegisterClass_AssetBundle();
void RegisterClass_MeshRenderer();
void RegisterClass_SpriteRenderer();
void RegisterClass_SkinnedMeshRenderer();
void RegisterClass_LineRenderer();
void RegisterClass_MeshFilter();
void RegisterClass_PlayerSettings();
void RegisterClass_ResourceManager();
void RegisterClass_RuntimeInitializeOnLoadManager();
void RegisterClass_GraphicsSettings();
void RegisterClass_QualitySettings();
void RegisterClass_CloudWebServicesManager();
void RegisterClass_CloudServiceHandlerBehaviour();
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_AudioManager();
void RegisterModule_Audio();
void RegisterClass_SampleClip();
void RegisterClass_AudioClip();
void RegisterClass_AudioBehaviour();
void RegisterClass_AudioListener();
void RegisterClass_AudioSource();
void RegisterBindings_Audio();
void RegisterClass_Motion();
void RegisterClass_AnimationClip();
void RegisterClass_Avatar();
void RegisterModule_Animation();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
void RegisterClass_Animator();
void RegisterClass_Font();
void RegisterClass_GUIElement();
void RegisterClass_GUIText();
void RegisterClass_GUITexture();
void RegisterClass_GUILayer();
void RegisterBindings_GUIElement();
void RegisterBindings_GUI();
void RegisterClass_TextMesh();
void RegisterModule_TextRendering();
void RegisterBindings_TextRendering();
void RegisterClass_Canvas();
void RegisterClass_CanvasGroup();
void RegisterClass_CanvasRenderer();
void RegisterModule_UI();
void RegisterBindings_UI();
void RegisterClass_ParticleSystem();
void RegisterClass_ParticleSystemRenderer();
void RegisterModule_ParticleSystem();
void RegisterBindings_ParticleSystem();
void LinkGameUnits();
void LinkGUIWindowSample();
void LinkFallingBodySample();
void RegisterUILibrary();
void RegisterPathTerrainClasses();
void RegisterImageEffectsLibrary();
void RegisterModule_GI();

namespace
{
void SetCameraWindowRect(int x, int y, int width, int height)
{
    GetCameraRegistry().SetWindowRect(Rectf((float)x, (float)y, (float)width, (float)height));
}

void ReadFrameTiming(uint64_t ticks[7], int32_t& fixedSteps)
{
    const FrameTimingStats& t = GetFrameTimingStats();
    const uint64_t values[7] = {t.fixedUpdateTicks, t.physicsTicks,   t.updateTicks, t.delayedCallTicks,
                                t.skinningTicks,    t.animationTicks, t.renderTicks};
    for (int i = 0; i < 7; ++i)
        ticks[i] = values[i];
    fixedSteps = (int32_t)t.fixedStepCount;
}

// The Metal device's creators, with the camera registry's window rectangle and the player's frame
// timing behind its doors.
void RegisterMetalDeviceWithCameras()
{
    RegisterMetalDevice();
    SetMetalWindowRectSetter(&SetCameraWindowRect);
    SetMetalFrameTimingProvider(&ReadFrameTiming);
}
} // namespace

namespace
{
typedef void (*Entry)();
// Kept in a volatile table so that no optimisation drops the references.
Entry volatile g_Entries[] = {
    // The object model's classes and managers.
    &RegisterClass_GameObject, &RegisterClass_Transform, &RegisterClass_RectTransform, &RegisterClass_Behaviour,
    &RegisterClass_TagManager, &RegisterClass_DelayedCallManager,
    // The player's managers.
    &RegisterClass_TimeManager, &RegisterClass_InputManager, &RegisterClass_BuildSettings,
    &RegisterClass_NetworkManager, &RegisterClass_MasterServerInterface, &RegisterClass_NetworkView,
    &RegisterClass_PlayerSettings, &RegisterClass_RuntimeInitializeOnLoadManager, &RegisterClass_GraphicsSettings,
    &RegisterClass_QualitySettings, &RegisterClass_CloudWebServicesManager, &RegisterClass_CloudServiceHandlerBehaviour,
    &RegisterClass_ResourceManager,
    // The scripting bridge and its script classes.
    &RegisterClass_MonoManager, &RegisterClass_MonoScript, &RegisterClass_TextAsset, &RegisterClass_MonoBehaviour,
    &LinkEngineScriptClasses, &LinkScriptFieldClasses,
    // The script API: its script classes and the native bodies of its internal calls.
    &LinkScriptApiUnits, &LinkBindingUnits,
    // Shaders, materials, textures, sprites, meshes, renderers and cameras.
    &RegisterClass_Shader, &RegisterClass_Material, &RegisterClass_ScriptMapper, &RegisterClass_Texture,
    &RegisterClass_Texture2D, &RegisterClass_Texture3D, &RegisterClass_Cubemap, &RegisterClass_RenderTexture,
    &RegisterClass_Sprite, &RegisterClass_Mesh, &RegisterClass_MeshFilter, &RegisterClass_Renderer,
    &RegisterClass_MeshRenderer, &RegisterClass_SpriteRenderer, &RegisterClass_SkinnedMeshRenderer,
    &RegisterClass_LineRenderer, &RegisterClass_Camera,
    // Procedural materials, their output textures and packages.
    &RegisterClass_SubstanceArchive, &RegisterClass_ProceduralMaterial, &RegisterClass_ProceduralTexture,
    &RegisterClass_RenderSettings, &RegisterClass_LightmapSettings, &RegisterClass_Light, &RegisterClass_ReflectionProbe, &RegisterClass_Skybox,
    &RegisterClass_PreloadData, &RegisterClass_AssetBundle,
    // Lens flares (the cameras' flare layers) and the scene's halos.
    &RegisterClass_FlareLayer, &RegisterClass_HaloManager,
    // The trees' local wind: its manager and the per-frame update, made by a static set-up.
    &LinkLocalWind,
    // Tree billboards: the batch manager and its before-render camera callback.
    &LinkBillboardCameraHook,
    // The audio manager and module, clips, listeners, sources and their bindings.
    &RegisterClass_AudioManager, &RegisterModule_Audio, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
    &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener, &RegisterClass_AudioSource, &RegisterBindings_Audio,
    // Animation assets and the animator.
    &RegisterClass_Motion, &RegisterClass_AnimationClip, &RegisterClass_Avatar, &RegisterModule_Animation,
    &RegisterClass_RuntimeAnimatorController, &RegisterClass_AnimatorController, &RegisterClass_Animator,
    // 2D physics: its settings, materials, bodies and colliders, and the module.
    &RegisterClass_Physics2DSettings, &RegisterClass_PhysicsMaterial2D, &RegisterClass_Rigidbody2D,
    &RegisterClass_Collider2D, &RegisterClass_BoxCollider2D, &RegisterClass_CircleCollider2D,
    &RegisterClass_EdgeCollider2D, &RegisterClass_PolygonCollider2D, &RegisterModule_Physics2D,
    // 3D physics: the manager (the kit starts with its class), materials, bodies, the collider
    // base, and the module.
    &RegisterClass_PhysicsManager, &RegisterClass_PhysicMaterial, &RegisterClass_Rigidbody, &RegisterClass_Collider,
    &RegisterModule_Physics,
    // Text: fonts, the GUI element base, GUI texts, text meshes, the module and its bindings.
    &RegisterClass_Font, &RegisterClass_GUIElement, &RegisterClass_GUIText, &RegisterClass_TextMesh,
    &RegisterModule_TextRendering, &RegisterBindings_TextRendering,
    // Canvas: the canvas, canvas group and canvas renderer, the UI module and its bindings.
    &RegisterClass_Canvas, &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer, &RegisterModule_UI,
    &RegisterBindings_UI,
    // Particle systems: the component, its renderer, the module and its bindings.
    &RegisterClass_ParticleSystem, &RegisterClass_ParticleSystemRenderer, &RegisterModule_ParticleSystem,
    &RegisterBindings_ParticleSystem,
    // The UI library's script classes.
    &RegisterUILibrary,
    // The path terrain kit's script classes.
    &RegisterPathTerrainClasses,
    // The camera image effects' script classes, in their own image.
    &RegisterImageEffectsLibrary,
    // The real-time GI runtime: its module start and end, the scene clients and the frame step.
    &RegisterModule_GI,
    // The screen-space GUI: texture elements and the cameras' GUI layers; the GUI's bindings
    // (elements, and the styles, controls and state of the immediate-mode GUI).
    &RegisterClass_GUITexture, &RegisterClass_GUILayer, &RegisterBindings_GUIElement, &RegisterBindings_GUI,
    // The game's script classes, in its own image.
    &LinkGameUnits,
    // The GUI sample level's script and the falling-bodies level's.
    &LinkGUIWindowSample, &LinkFallingBodySample,
    // The OpenGL ES device, and the threaded device that can stand in front of it.
    &RegisterGLESDevice,
    &RegisterThreadedGfxDevice,
    // The Metal device (made only when the rendering API choice finds Metal: on Linux, the
    // recording stand-in a test or switch selects).
    &RegisterMetalDeviceWithCameras,
};
} // namespace

void ReferenceLinkedRegistrations()
{
    for (Entry entry : g_Entries)
        (void)entry;
    // The OpenGL ES device's creators go in before any device is asked for.
    RegisterGLESDevice();
    RegisterMetalDeviceWithCameras();
    RegisterThreadedGfxDevice();
}
