// Scripting bridge: the engine image's script classes that engine code calls or reads by name,
// written as script classes in C++ and kept as small as the engine's calls need.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
struct Component : Object {};
struct Behaviour : Component {};
struct MonoBehaviour : Behaviour {};
struct ScriptableObject : Object {};
struct Animator;
struct AnimatorStateInfo;
struct StateMachineBehaviour : ScriptableObject
{
    // Declared here so that a state script without its own is told apart from one with it.
    void OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t);
};
struct Transform : Component {};
struct RenderTexture : Object {};
struct Animator : Behaviour {};

struct SerializeField : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};
struct SharedBetweenAnimatorsAttribute : System::Attribute {};

struct YieldInstruction : ManagedObject {};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds = 0.0f;
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
};
struct WaitForFixedUpdate : YieldInstruction {};
struct WaitForEndOfFrame : YieldInstruction {};

// The script side of a running coroutine: its first field is the native record.
struct Coroutine : YieldInstruction
{
    void* m_Ptr = nullptr;
    void Finalize();
};
// The script side of an asynchronous operation: its first field is the native operation, whose
// reference the wrapper holds until it is collected.
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr = nullptr;
    void InternalDestroy();
    bool get_isDone();
    float get_progress();
};
// Releases the native operation of a collected wrapper; set by the operation code.
void SetAsyncOperationFunctions(void (*release)(void* operation), bool (*isDone)(void* operation),
                                float (*progress)(void* operation));

// Frees a coroutine's native record when its script side is collected; set by the coroutine code.
void SetCoroutineReleaseFunction(void (*release)(void* record));

struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
};

struct StackTraceUtility : ManagedObject
{
    static Ref<ManagedString> ExtractStackTrace();
    static void ExtractStringFromExceptionInternal(Ref<ManagedObject> exception, Ref<ManagedString>& message,
                                                   Ref<ManagedString>& stackTrace);
    static Ref<ManagedString> PostprocessStacktrace(Ref<ManagedString> trace, bool stripEngineInternal);
    static void SetProjectFolder(Ref<ManagedString> folder);
    static inline Ref<ManagedString> s_ProjectFolder;
};

struct SetupCoroutine : ManagedObject
{
    static Ref<ManagedObject> InvokeMember(Ref<ManagedObject> target, Ref<ManagedString> name, Ref<ManagedObject> argument);
    static Ref<ManagedObject> InvokeStatic(Ref<System::Type> type, Ref<ManagedString> name, Ref<ManagedObject> argument);
};

struct AttributeHelperEngine : ManagedObject
{
    static Ref<System::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> type);
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    static bool CheckIsEditorScript(Ref<System::Type> type);
};
}

// Referenced by the runtime's start so that the registrations are linked.
void LinkEngineScriptClasses();
