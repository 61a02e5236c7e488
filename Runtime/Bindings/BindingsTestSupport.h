// Script API tests: the program entry shared by the bindings' and the script API's tests (class
// system, managed runtime with every internal call registered, a scripting manager over the
// engine image), a fixture with the managers script calls need, and checks of script exceptions
// and of the registered internal-call names. Header only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

void LinkBindingUnits();
void LinkScriptApiUnits();
// Engine classes the tests make by name only.
void RegisterClass_Camera();
void RegisterClass_Light();
void RegisterClass_Mesh();
void RegisterClass_RenderTexture();
void RegisterClass_Texture2D();

namespace ScriptApiTesting
{
// The internal calls of each script-side class, by the count the script API defines for it.
struct ClassCallCount
{
    const char* className;
    int count;
};
inline constexpr ClassCallCount kInternalCallsPerClass[] = {
    {"Object", 10},
    {"GameObject", 15},
    {"Component", 6},
    {"Transform", 26},
    {"Behaviour", 3},
    {"MonoBehaviour", 8},
    {"Coroutine", 1},
    {"ScriptableObject", 3},
    {"Application", 21},
    {"Time", 9},
    {"Debug", 3},
    {"Random", 5},
    {"Input", 16},
    {"PlayerPrefs", 8},
    {"Screen", 6},
    {"SystemInfo", 12},
    {"Display", 7},
    {"iOS.Device", 1},
    {"iOS.LocalNotification", 3},
    {"iOS.NotificationServices", 2},
    {"Resources", 1},
    {"AssetBundle", 4},
    {"AssetBundleCreateRequest", 2},
    {"AsyncOperation", 1},
    {"TextAsset", 2},
    {"LayerMask", 2},
    {"Hash128", 1},
    {"WWW", 9},
    {"Cloud.Service.CloudService", 11},
    {"SocialPlatforms.GameCenter.GameCenterPlatform", 18},
    {"SocialPlatforms.GameCenter.GcLeaderboard", 4},
    {"Vector3", 2},
    {"Quaternion", 6},
    {"Matrix4x4", 7},
    {"Bounds", 4},
    {"Mathf", 1},
    {"Gizmos", 2},
    {"Mesh", 17},
    {"MeshFilter", 2},
    {"Renderer", 9},
    {"LineRenderer", 2},
    {"SpriteRenderer", 2},
    {"Graphics", 10},
    {"GL", 13},
    {"Texture", 8},
    {"Texture2D", 10},
    {"Texture3D", 3},
    {"RenderTexture", 17},
    {"Material", 15},
    {"Shader", 2},
    {"Rendering.SphericalHarmonicsL2", 3},
    {"Camera", 35},
    {"Light", 2},
    {"RenderSettings", 4},
    {"QualitySettings", 1},
    {"Sprite", 6},
    {"Sprites.DataUtility", 4},
    {"Gradient", 2},
    {"ComputeBuffer", 4},
    {"Physics", 3},
    {"Physics2D", 3},
    {"Rigidbody", 4},
    {"Rigidbody2D", 10},
    {"Collider", 4},
    {"Collider2D", 4},
    {"EdgeCollider2D", 1},
    {"MeshCollider", 2},
    {"PolygonCollider2D", 2},
    {"PhysicsMaterial2D", 1},
    {"AudioClip", 1},
    {"AudioListener", 2},
    {"AudioSource", 12},
    {"Animation", 5},
    {"AnimationCurve", 6},
    {"Animator", 7},
    {"ParticleSystem", 8},
    {"Font", 4},
    {"GUIText", 4},
    {"TextGenerator", 14},
    {"TextMesh", 2},
    {"Canvas", 13},
    {"CanvasGroup", 4},
    {"CanvasRenderer", 8},
    {"RectTransform", 11},
    {"RectTransformUtility", 3},
    {"GUI", 12},
    {"GUIClip", 3},
    {"GUILayoutUtility", 2},
    {"GUIStyle", 27},
    {"GUIStyleState", 4},
    {"GUIUtility", 11},
    {"RectOffset", 13},
    {"Event", 14},
    {"TouchScreenKeyboard", 9},
    {"GUILayer", 1},
    {"GUITexture", 3},
};

// Calls this project registers beyond those counts.
inline const std::vector<std::string>& ProjectAdditions()
{
    static const std::vector<std::string> additions = {
        "VeltoEngine.MonoBehaviour::InvokeRepeating",
        "VeltoEngine.GameObject::BroadcastMessage",
        "VeltoEngine.Component::BroadcastMessage",
        "VeltoEngine.Networking.Match.NetworkMatch::Internal_GetDefaultServiceUri",
        "VeltoEngine.Analytics.Analytics::Internal_GetConfigUrl",
        "VeltoEngine.Analytics.Analytics::Internal_GetEventsUrl",
        "VeltoEngine.PlayerPrefs::AddInt",
        // The bundle cache, which the required class CacheIndex describes.
        "VeltoEngine.Caching::get_index",
        "VeltoEngine.Caching::get_ready",
        "VeltoEngine.Caching::get_spaceOccupied",
        "VeltoEngine.Caching::get_spaceFree",
        "VeltoEngine.Caching::get_maximumAvailableDiskSpace",
        "VeltoEngine.Caching::set_maximumAvailableDiskSpace",
        "VeltoEngine.Caching::INTERNAL_CALL_IsVersionCached",
        "VeltoEngine.Caching::CleanCache",
        // The game's music loops while it repeats a track.
        "VeltoEngine.AudioSource::get_loop",
        "VeltoEngine.AudioSource::set_loop",
        // The graphic raycaster's kept rectangle shapes of a canvas.
        "VeltoEngine.RectTransformUtility::INTERNAL_CreateHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_DestroyHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_QueryHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_BeginHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_AddToHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_EndHitSet",
        "VeltoEngine.RectTransformUtility::INTERNAL_CollectHits",
    };
    return additions;
}

// The class part of a registration name ("VeltoEngine.Object::get_name" gives "Object").
inline std::string ClassOfInternalCall(const std::string& name)
{
    const size_t colons = name.find("::");
    std::string klass = name.substr(0, colons);
    const std::string prefix = "VeltoEngine.";
    return klass.compare(0, prefix.size(), prefix) == 0 ? klass.substr(prefix.size()) : klass;
}

inline std::vector<std::string> AllInternalCalls()
{
    std::vector<std::string> names;
    ManagedForEachInternalCall(
        [](const char* name, const void*, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    return names;
}

// The method names registered for the class ("Object", "Rendering.SphericalHarmonicsL2").
inline std::vector<std::string> RegisteredCallsOfClass(const std::string& className)
{
    std::vector<std::string> methods;
    for (const std::string& name : AllInternalCalls())
        if (ClassOfInternalCall(name) == className && name.find("::") != std::string::npos)
            methods.push_back(name.substr(name.find("::") + 2));
    return methods;
}

inline int ExpectedCallCount(const std::string& className)
{
    for (const ClassCallCount& entry : kInternalCallsPerClass)
        if (className == entry.className)
            return entry.count;
    return -1;
}

// A finished class registers exactly these method names, as many as the script API defines for
// it, plus the project's additions of the class.
inline void ExpectInternalCallsOfClass(const std::string& className, std::vector<std::string> methods)
{
    SCOPED_TRACE(className);
    EXPECT_EQ(int(methods.size()), ExpectedCallCount(className));
    for (const std::string& addition : ProjectAdditions())
        if (ClassOfInternalCall(addition) == className)
            methods.push_back(addition.substr(addition.find("::") + 2));
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(RegisteredCallsOfClass(className), methods);
}

// The exception a call raises, as "<class>: <message>", or "" when it raises none.
inline std::string ScriptExceptionOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException& thrown)
    {
        ManagedObject* exception = thrown.GetException();
        return std::string(ManagedClassGetFullName(exception->m_Class).c_str()) + ": " +
               ManagedStringToCpp(ManagedExceptionGetMessage(exception)).c_str();
    }
    return "";
}

inline std::string ScriptExceptionClassOf(const std::function<void()>& call)
{
    const std::string text = ScriptExceptionOf(call);
    return text.substr(0, text.find(':'));
}

// The managers script calls reach (delayed destruction), and the game objects a test made,
// destroyed after it.
class ScriptApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Calls = Object::Produce<DelayedCallManager>();
        SetManagerPtrByIndex(kDelayedCallManagerSlot, m_Calls);
    }
    void TearDown() override
    {
        for (int32_t id : m_Objects)
            if (Object* object = PPtrToObject(id))
                DestroyObjectWithRules(object, true);
        SetManagerPtrByIndex(kDelayedCallManagerSlot, nullptr);
        DeleteObject(m_Calls);
    }

    GameObject& MakeGameObject(const char* name)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Objects.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }
    // The delayed calls of one frame's passes.
    void RunDelayedCalls() { m_Calls->Update(kRunDynamicFrameRate | kRunFixedFrameRate | kRunStartupFrame); }

    DelayedCallManager* m_Calls = nullptr;
    std::vector<int32_t> m_Objects;
};

// The test program: the class system, the managed runtime over a "Managed" folder with the
// engine image (every internal call registered as the player does) and a scripting manager
// awake over that image, so that native objects get wrappers of their script classes.
inline int RunScriptApiTestProgram(int argc, char** argv)
{
    KeepRegistrationsLinked({&RegisterClass_Camera, &RegisterClass_Light, &RegisterClass_Mesh,
                             &RegisterClass_RenderTexture, &RegisterClass_Texture2D});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();

    char folder[] = "/tmp/velto-scriptapi-tests-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const char* arguments[] = {""};
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    InitializeScriptingRuntime(folder, folder, 1, arguments);
    ManagedWriteImageFile(folder, kManagedEngineImageName);
    MonoManager* manager = Object::Produce<MonoManager>();
    manager->GetAssemblyNames() = {kManagedEngineImageName};
    manager->Awake(0);

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The scripts made for classes added at run time go, as the player's object clean-up takes them.
    const std::vector<int32_t> scripts(manager->GetScripts().begin(), manager->GetScripts().end());
    for (int32_t script : scripts)
        DeleteObject(FindObjectFromInstanceIDThreadSafe(script));
    // Then every object still there, as the player's shutdown destroys them: what scripts made
    // and no test destroyed (textures, meshes, skins), the materials and shaders cached for
    // later calls, and last the managers with the scripting manager.
    DestroyAllObjects();
    CleanupScriptingRuntime();
    unlink((std::string(folder) + "/" + kManagedEngineImageName).c_str());
    rmdir(folder);
    CleanupAllClasses();
    RunStaticTeardowns();
    return result;
}
}
