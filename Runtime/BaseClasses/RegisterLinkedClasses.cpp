// RegisterLinkedClasses: the linked classes in call order, and the linked modules.
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Transform.h"

// Classes of other subsystems are weak references: one that is not linked leaves its entry null.
void RegisterClass_AssetBundle() __attribute__((weak));
// A weak reference that the linker cannot resolve gets the address zero instead of failing the
// link, and that zero is what RunIfLinked tests for. The name and the empty parameter list must
// match the definition exactly: a misspelt declaration would still link, compare as null and leave
// its class unregistered without a message.
void RegisterClass_RenderSettings() __attribute__((weak));
void RegisterClass_QualitySettings() __attribute__((weak));
void RegisterClass_MeshFilter() __attribute__((weak));
void RegisterClass_Mesh() __attribute__((weak));
void RegisterClass_Renderer() __attribute__((weak));
void RegisterClass_LineRenderer() __attribute__((weak));
void RegisterClass_Texture() __attribute__((weak));
void RegisterClass_Texture2D() __attribute__((weak));
void RegisterClass_Texture3D() __attribute__((weak));
void RegisterClass_RenderTexture() __attribute__((weak));
void RegisterClass_GUITexture() __attribute__((weak));
void RegisterClass_GUIElement() __attribute__((weak));
void RegisterClass_Behaviour() __attribute__((weak));
void RegisterClass_GUILayer() __attribute__((weak));
void RegisterClass_RectTransform() __attribute__((weak));
void RegisterClass_TextAsset() __attribute__((weak));
void RegisterClass_Shader() __attribute__((weak));
void RegisterClass_Material() __attribute__((weak));
void RegisterClass_Sprite() __attribute__((weak));
void RegisterClass_SubstanceArchive() __attribute__((weak));
void RegisterClass_ProceduralMaterial() __attribute__((weak));
void RegisterClass_ProceduralTexture() __attribute__((weak));
void RegisterClass_SpriteRenderer() __attribute__((weak));
void RegisterClass_Camera() __attribute__((weak));
void RegisterClass_MonoBehaviour() __attribute__((weak));
void RegisterClass_Light() __attribute__((weak));
void RegisterClass_ReflectionProbe() __attribute__((weak));
void RegisterClass_Skybox() __attribute__((weak));
void RegisterClass_ParticleSystem() __attribute__((weak));
void RegisterClass_Rigidbody() __attribute__((weak));
void RegisterClass_Collider() __attribute__((weak));
void RegisterClass_MeshCollider() __attribute__((weak));
void RegisterClass_Rigidbody2D() __attribute__((weak));
void RegisterClass_Collider2D() __attribute__((weak));
void RegisterClass_EdgeCollider2D() __attribute__((weak));
void RegisterClass_PolygonCollider2D() __attribute__((weak));
void RegisterClass_PhysicsMaterial2D() __attribute__((weak));
void RegisterClass_AudioClip() __attribute__((weak));
void RegisterClass_SampleClip() __attribute__((weak));
void RegisterClass_AudioListener() __attribute__((weak));
void RegisterClass_AudioBehaviour() __attribute__((weak));
void RegisterClass_AudioSource() __attribute__((weak));
void RegisterClass_Animation() __attribute__((weak));
void RegisterClass_Animator() __attribute__((weak));
void RegisterClass_GUIText() __attribute__((weak));
void RegisterClass_TextMesh() __attribute__((weak));
void RegisterClass_Font() __attribute__((weak));
void RegisterClass_Canvas() __attribute__((weak));
void RegisterClass_CanvasGroup() __attribute__((weak));
void RegisterClass_CanvasRenderer() __attribute__((weak));
void RegisterClass_PhysicMaterial() __attribute__((weak));
void RegisterClass_CircleCollider2D() __attribute__((weak));
void RegisterClass_BoxCollider2D() __attribute__((weak));
void RegisterClass_AnimationClip() __attribute__((weak));
void RegisterClass_Motion() __attribute__((weak));
void RegisterClass_RuntimeAnimatorController() __attribute__((weak));
void RegisterClass_PreloadData() __attribute__((weak));
void RegisterClass_Cubemap() __attribute__((weak));
void RegisterClass_CloudServiceHandlerBehaviour() __attribute__((weak));
void RegisterClass_MeshRenderer() __attribute__((weak));
void RegisterClass_Avatar() __attribute__((weak));
void RegisterClass_AnimatorController() __attribute__((weak));
void RegisterClass_MonoScript() __attribute__((weak));
void RegisterClass_FlareLayer() __attribute__((weak));
void RegisterClass_HaloManager() __attribute__((weak));
void RegisterClass_SkinnedMeshRenderer() __attribute__((weak));
void RegisterClass_LightmapSettings() __attribute__((weak));
void RegisterClass_ParticleSystemRenderer() __attribute__((weak));
void RegisterClass_TimeManager() __attribute__((weak));
void RegisterClass_AudioManager() __attribute__((weak));
void RegisterClass_InputManager() __attribute__((weak));
void RegisterClass_Physics2DSettings() __attribute__((weak));
void RegisterClass_GraphicsSettings() __attribute__((weak));
void RegisterClass_PhysicsManager() __attribute__((weak));
// TagManager.h declares this function without the attribute, but that header is not included here.
// The attribute therefore weakens only the reference made from this file; the definition in
// TagManager.cpp stays an ordinary strong one. Dropping the attribute here would make every
// program that links this file need the tag manager too.
void RegisterClass_TagManager() __attribute__((weak));
void RegisterClass_ScriptMapper() __attribute__((weak));
void RegisterClass_DelayedCallManager() __attribute__((weak));
void RegisterClass_MonoManager() __attribute__((weak));
void RegisterClass_PlayerSettings() __attribute__((weak));
void RegisterClass_BuildSettings() __attribute__((weak));
void RegisterClass_ResourceManager() __attribute__((weak));
// The order of these declarations has no effect on the order of registration, which follows the
// calls in RegisterLinkedClasses. This one stands after ResourceManager, while its call comes
// between PreloadData and Cubemap.
void RegisterClass_NetworkView() __attribute__((weak));
void RegisterClass_NetworkManager() __attribute__((weak));
void RegisterClass_MasterServerInterface() __attribute__((weak));
void RegisterClass_RuntimeInitializeOnLoadManager() __attribute__((weak));
void RegisterClass_CloudWebServicesManager() __attribute__((weak));
// Modules use the same weak scheme as classes but have their own list. A new module needs both a
// declaration here and a call in RegisterLinkedModules; with the declaration alone it would link
// and never be registered.
void RegisterModule_Animation() __attribute__((weak));
void RegisterModule_Audio() __attribute__((weak));
void RegisterModule_GI() __attribute__((weak));
void RegisterModule_ParticleSystem() __attribute__((weak));
void RegisterModule_Physics() __attribute__((weak));
void RegisterModule_Physics2D() __attribute__((weak));
void RegisterModule_TextRendering() __attribute__((weak));
void RegisterModule_UI() __attribute__((weak));

namespace
{
// Registrations take nothing and return nothing, so one pointer type covers classes and modules
// alike. Whatever a registration records has to go through state outside this file.
typedef void (*RegistrationFunction)();

// Taking the function by address lets one test serve both lists. Nothing is remembered between
// calls, so an entry listed twice would register twice, and an entry that is not linked is passed
// over without a log message.
void RunIfLinked(RegistrationFunction function)
{
    // Without this test a class that is not linked would be called through a null pointer at
    // start-up. The comparison has meaning because the references are weak: for an ordinary
    // function a compiler may assume that the address is never null and remove the check.
    if (function)
        function();
}
} // namespace

// The order of the calls is the order in which the callbacks are recorded, so moving a line
// changes start-up order even though the program still builds. A new class from another subsystem
// needs two edits: a weak declaration above and a call in this list.
void RegisterLinkedClasses()
{
    // The trailing numbers are not the sort key, as the first four, 142, 130, 18 and 104, already
    // show. Sorting the list by them would change the order of registration.
    RunIfLinked(&RegisterClass_AssetBundle); // 142
    // NamedObject has no weak declaration in this file; its declaration comes from the included
    // headers, as do those of EditorExtension, LevelGameManager, GameManager, GlobalGameManager,
    // Component, Transform and GameObject. Removing one of those includes breaks the build here
    // instead of skipping the class.
    RunIfLinked(&RegisterClass_NamedObject); // 130
    RunIfLinked(&RegisterClass_EditorExtension); // 18
    RunIfLinked(&RegisterClass_RenderSettings); // 104
    RunIfLinked(&RegisterClass_LevelGameManager); // 3
    RunIfLinked(&RegisterClass_GameManager); // 9
    RunIfLinked(&RegisterClass_QualitySettings); // 47
    // GlobalGameManager is the base of TagManager, whose own call comes much later in the list.
    // Keep that distance in mind when moving entries: a class and its base are not written next to
    // each other.
    RunIfLinked(&RegisterClass_GlobalGameManager); // 6
    RunIfLinked(&RegisterClass_MeshFilter); // 33
    RunIfLinked(&RegisterClass_Component); // 2
    RunIfLinked(&RegisterClass_Mesh); // 43
    RunIfLinked(&RegisterClass_Renderer); // 25
    RunIfLinked(&RegisterClass_LineRenderer); // 120
    RunIfLinked(&RegisterClass_Texture); // 27
    RunIfLinked(&RegisterClass_Texture2D); // 28
    RunIfLinked(&RegisterClass_Texture3D); // 117
    RunIfLinked(&RegisterClass_RenderTexture); // 84
    RunIfLinked(&RegisterClass_GUITexture); // 131
    RunIfLinked(&RegisterClass_GUIElement); // 133
    RunIfLinked(&RegisterClass_Behaviour); // 8
    RunIfLinked(&RegisterClass_GUILayer); // 92
    RunIfLinked(&RegisterClass_RectTransform); // 224
    RunIfLinked(&RegisterClass_Transform); // 4
    RunIfLinked(&RegisterClass_TextAsset); // 49
    RunIfLinked(&RegisterClass_Shader); // 48
    RunIfLinked(&RegisterClass_Material); // 21
    RunIfLinked(&RegisterClass_Sprite); // 213
    RunIfLinked(&RegisterClass_SubstanceArchive); // 184
    RunIfLinked(&RegisterClass_ProceduralMaterial); // 185
    RunIfLinked(&RegisterClass_ProceduralTexture); // 186
    RunIfLinked(&RegisterClass_SpriteRenderer); // 212
    RunIfLinked(&RegisterClass_Camera); // 20
    RunIfLinked(&RegisterClass_MonoBehaviour); // 114
    RunIfLinked(&RegisterClass_Light); // 108
    RunIfLinked(&RegisterClass_ReflectionProbe); // 215
    RunIfLinked(&RegisterClass_Skybox); // 45
    RunIfLinked(&RegisterClass_GameObject); // 1
    RunIfLinked(&RegisterClass_ParticleSystem); // 198
    RunIfLinked(&RegisterClass_Rigidbody); // 54
    RunIfLinked(&RegisterClass_Collider); // 56
    RunIfLinked(&RegisterClass_MeshCollider); // 64
    RunIfLinked(&RegisterClass_Rigidbody2D); // 50
    RunIfLinked(&RegisterClass_Collider2D); // 53
    RunIfLinked(&RegisterClass_EdgeCollider2D); // 68
    RunIfLinked(&RegisterClass_PolygonCollider2D); // 60
    RunIfLinked(&RegisterClass_PhysicsMaterial2D); // 62
    RunIfLinked(&RegisterClass_AudioClip); // 83
    RunIfLinked(&RegisterClass_SampleClip); // 271
    RunIfLinked(&RegisterClass_AudioListener); // 81
    RunIfLinked(&RegisterClass_AudioBehaviour); // 180
    RunIfLinked(&RegisterClass_AudioSource); // 82
    RunIfLinked(&RegisterClass_Animation); // 111
    RunIfLinked(&RegisterClass_Animator); // 95
    RunIfLinked(&RegisterClass_GUIText); // 132
    RunIfLinked(&RegisterClass_TextMesh); // 102
    RunIfLinked(&RegisterClass_Font); // 128
    RunIfLinked(&RegisterClass_Canvas); // 223
    RunIfLinked(&RegisterClass_CanvasGroup); // 225
    RunIfLinked(&RegisterClass_CanvasRenderer); // 222
    RunIfLinked(&RegisterClass_PhysicMaterial); // 134
    RunIfLinked(&RegisterClass_CircleCollider2D); // 58
    RunIfLinked(&RegisterClass_BoxCollider2D); // 61
    RunIfLinked(&RegisterClass_AnimationClip); // 74
    RunIfLinked(&RegisterClass_Motion); // 207
    RunIfLinked(&RegisterClass_RuntimeAnimatorController); // 93
    RunIfLinked(&RegisterClass_PreloadData); // 150
    RunIfLinked(&RegisterClass_NetworkView); // 148
    RunIfLinked(&RegisterClass_Cubemap); // 89
    RunIfLinked(&RegisterClass_CloudServiceHandlerBehaviour); // 302
    RunIfLinked(&RegisterClass_MeshRenderer); // 23
    RunIfLinked(&RegisterClass_Avatar); // 90
    RunIfLinked(&RegisterClass_AnimatorController); // 91
    RunIfLinked(&RegisterClass_MonoScript); // 115
    RunIfLinked(&RegisterClass_FlareLayer); // 124
    RunIfLinked(&RegisterClass_HaloManager); // 127
    RunIfLinked(&RegisterClass_SkinnedMeshRenderer); // 137
    RunIfLinked(&RegisterClass_LightmapSettings); // 157
    RunIfLinked(&RegisterClass_ParticleSystemRenderer); // 199
    RunIfLinked(&RegisterClass_TimeManager); // 5
    RunIfLinked(&RegisterClass_AudioManager); // 11
    RunIfLinked(&RegisterClass_InputManager); // 13
    RunIfLinked(&RegisterClass_Physics2DSettings); // 19
    RunIfLinked(&RegisterClass_GraphicsSettings); // 30
    RunIfLinked(&RegisterClass_PhysicsManager); // 55
    // The trailing number is the class identifier: TagManager.h declares TagManager with 78, and
    // RegisterClass_TagManager passes that value on as TagManager::kClassID. The comment is not
    // checked by anything, so it has to be changed by hand together with the class declaration.
    RunIfLinked(&RegisterClass_TagManager); // 78
    RunIfLinked(&RegisterClass_ScriptMapper); // 94
    RunIfLinked(&RegisterClass_DelayedCallManager); // 98
    RunIfLinked(&RegisterClass_MonoManager); // 116
    RunIfLinked(&RegisterClass_PlayerSettings); // 129
    RunIfLinked(&RegisterClass_BuildSettings); // 141
    RunIfLinked(&RegisterClass_ResourceManager); // 147
    RunIfLinked(&RegisterClass_NetworkManager); // 149
    RunIfLinked(&RegisterClass_MasterServerInterface); // 155
    RunIfLinked(&RegisterClass_RuntimeInitializeOnLoadManager); // 300
    RunIfLinked(&RegisterClass_CloudWebServicesManager); // 301
}

// This list is separate from the class list, and neither function calls the other, so the caller
// decides which of them runs first. With no optional module linked, all the tests fail and the
// function returns having done nothing.
void RegisterLinkedModules()
{
    RunIfLinked(&RegisterModule_Animation);
    RunIfLinked(&RegisterModule_Audio);
    // GI runs third, after audio and before particle systems. The calls follow the same order as
    // the module declarations above.
    RunIfLinked(&RegisterModule_GI);
    RunIfLinked(&RegisterModule_ParticleSystem);
    RunIfLinked(&RegisterModule_Physics);
    RunIfLinked(&RegisterModule_Physics2D);
    RunIfLinked(&RegisterModule_TextRendering);
    RunIfLinked(&RegisterModule_UI);
}

namespace
{
// The volatile qualifier applies to the pointer itself, not to what it points to. Every store to
// it counts as a visible effect, so the compiler has to load each function's address and write it,
// although nothing in this file reads the value back.
void (*volatile g_KeptRegistration)() = nullptr;
}

// The functions are only referred to, never called, so this registers nothing by itself;
// RegisterLinkedClasses and RegisterLinkedModules still do that. The reference that makes the
// linker fetch an object file is the one in the caller's list, so the caller must see an ordinary
// declaration: a weak one does not pull a member out of a static library.
void KeepRegistrationsLinked(std::initializer_list<void (*)()> registrations)
{
    // Each pass overwrites the one before: for a list of two functions the first address is
    // stored, then the second, and the second remains. The single variable is enough because the
    // stores matter, not the final value. An empty list stores nothing, and duplicates only repeat
    // a store.
    for (void (*registration)() : registrations)
        g_KeptRegistration = registration;
}
