// Scripting bridge: registration of the engine image's script classes.
#include "Runtime/Mono/EngineScriptClasses.h"

#include "Platform/Managed/ManagedStackFrame.h"

namespace VeltoEngine
{
namespace
{
void (*g_ReleaseCoroutine)(void* record) = nullptr;
void (*g_ReleaseOperation)(void* operation) = nullptr;
bool (*g_OperationIsDone)(void* operation) = nullptr;
float (*g_OperationProgress)(void* operation) = nullptr;

Ref<ManagedString> StringOf(const EngineString& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

// Invokes a method of one argument or none by name, as script code would by reflection.
Ref<ManagedObject> InvokeByName(ManagedClass* klass, ManagedObject* target, Ref<ManagedString> name, Ref<ManagedObject> argument)
{
    EngineString methodName = ManagedStringToCpp(name.Get());
    bool isStatic = target == nullptr;
    for (ManagedClass* level = klass; level; level = level->m_Parent)
        for (ManagedMethod* method : level->m_Methods)
        {
            if (method->m_Name != methodName || ((method->m_Flags & kManagedMethodStatic) != 0) != isStatic ||
                method->m_Parameters.size() > 1)
                continue;
            void* arguments[1] = {argument.Get()};
            return ManagedInvokeThrowing(method, target, arguments, static_cast<int>(method->m_Parameters.size()));
        }
    ManagedRaiseFormat("System", "MissingMethodException", "Method '%s' not found on class '%s'", methodName.c_str(),
                       ManagedClassGetFullName(klass).c_str());
}
}

void StateMachineBehaviour::OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t) {}

void Coroutine::Finalize()
{
    if (m_Ptr && g_ReleaseCoroutine)
        g_ReleaseCoroutine(m_Ptr);
    m_Ptr = nullptr;
}

void AsyncOperation::InternalDestroy()
{
    if (m_Ptr && g_ReleaseOperation)
        g_ReleaseOperation(m_Ptr);
    m_Ptr = nullptr;
}

bool AsyncOperation::get_isDone() { return m_Ptr && g_OperationIsDone ? g_OperationIsDone(m_Ptr) : true; }

float AsyncOperation::get_progress() { return m_Ptr && g_OperationProgress ? g_OperationProgress(m_Ptr) : 1.0f; }

void SetAsyncOperationFunctions(void (*release)(void*), bool (*isDone)(void*), float (*progress)(void*))
{
    g_ReleaseOperation = release;
    g_OperationIsDone = isDone;
    g_OperationProgress = progress;
}

void SetCoroutineReleaseFunction(void (*release)(void* record)) { g_ReleaseCoroutine = release; }

Ref<ManagedString> StackTraceUtility::ExtractStackTrace() { return StringOf(ManagedCaptureStackTrace()); }

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<ManagedObject> exception, Ref<ManagedString>& message,
                                                           Ref<ManagedString>& stackTrace)
{
    if (!exception)
        ManagedRaiseArgument("ExtractStringFromException called with null exception");
    EngineString text = ManagedClassGetFullName(exception->m_Class);
    EngineString own = ManagedStringToCpp(ManagedExceptionGetMessage(exception.Get()));
    if (!own.empty())
        text += ": " + own;
    message = StringOf(text);
    stackTrace = ManagedExceptionGetStackTrace(exception.Get());
}

Ref<ManagedString> StackTraceUtility::PostprocessStacktrace(Ref<ManagedString> trace, bool) { return trace; }

void StackTraceUtility::SetProjectFolder(Ref<ManagedString> folder) { s_ProjectFolder = folder; }

Ref<ManagedObject> SetupCoroutine::InvokeMember(Ref<ManagedObject> target, Ref<ManagedString> name, Ref<ManagedObject> argument)
{
    return InvokeByName(target->m_Class, target.Get(), name, argument);
}

Ref<ManagedObject> SetupCoroutine::InvokeStatic(Ref<System::Type> type, Ref<ManagedString> name, Ref<ManagedObject> argument)
{
    return InvokeByName(ManagedClassFromSystemType(type.Get()), nullptr, name, argument);
}

Ref<System::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type>) { return nullptr; }

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type>) { return nullptr; }

bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type>) { return false; }

namespace
{
#define VELTO_ENGINE_CLASS(Type, Parent, flags) \
    ManagedClassRegistration<Type, Parent> s_##Type(kManagedEngineImageName, "VeltoEngine", #Type, nullptr, flags);
VELTO_ENGINE_CLASS(Component, Object, 0)
VELTO_ENGINE_CLASS(Behaviour, Component, 0)
VELTO_ENGINE_CLASS(MonoBehaviour, Behaviour, 0)
VELTO_ENGINE_CLASS(ScriptableObject, Object, 0)
VELTO_ENGINE_CLASS(Transform, Component, 0)
VELTO_ENGINE_CLASS(RenderTexture, Object, 0)
VELTO_ENGINE_CLASS(Animator, Behaviour, 0)
VELTO_ENGINE_CLASS(SerializeField, System::Attribute, 0)
VELTO_ENGINE_CLASS(SerializePrivateVariables, System::Attribute, 0)
VELTO_ENGINE_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute, 0)
VELTO_ENGINE_CLASS(YieldInstruction, ManagedObject, 0)
VELTO_ENGINE_CLASS(WaitForFixedUpdate, YieldInstruction, 0)
VELTO_ENGINE_CLASS(WaitForEndOfFrame, YieldInstruction, 0)
#undef VELTO_ENGINE_CLASS

ManagedClassRegistration<WaitForSeconds, YieldInstruction> s_WaitForSeconds(
    kManagedEngineImageName, "VeltoEngine", "WaitForSeconds",
    [](ManagedClassBuilder<WaitForSeconds>& c) { c.Field("m_Seconds", &WaitForSeconds::m_Seconds, kManagedFieldPrivate); });
ManagedClassRegistration<Coroutine, YieldInstruction> s_Coroutine(
    kManagedEngineImageName, "VeltoEngine", "Coroutine", [](ManagedClassBuilder<Coroutine>& c) {
        c.Field("m_Ptr", &Coroutine::m_Ptr, kManagedFieldPrivate).Finalizer<&Coroutine::Finalize>();
    });
ManagedClassRegistration<AsyncOperation, YieldInstruction> s_AsyncOperation(
    kManagedEngineImageName, "VeltoEngine", "AsyncOperation", [](ManagedClassBuilder<AsyncOperation>& c) {
        c.Field("m_Ptr", &AsyncOperation::m_Ptr, kManagedFieldPrivate)
            .Method("InternalDestroy", &AsyncOperation::InternalDestroy)
            .Method("get_isDone", &AsyncOperation::get_isDone)
            .Method("get_progress", &AsyncOperation::get_progress)
            .Finalizer<&AsyncOperation::InternalDestroy>();
    });
ManagedValueTypeRegistration<AnimatorStateInfo> s_AnimatorStateInfo(
    kManagedEngineImageName, "VeltoEngine", "AnimatorStateInfo", [](ManagedClassBuilder<AnimatorStateInfo>& c) {
        c.Field("m_Name", &AnimatorStateInfo::m_Name, kManagedFieldPrivate)
            .Field("m_Path", &AnimatorStateInfo::m_Path, kManagedFieldPrivate)
            .Field("m_FullPath", &AnimatorStateInfo::m_FullPath, kManagedFieldPrivate)
            .Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, kManagedFieldPrivate)
            .Field("m_Length", &AnimatorStateInfo::m_Length, kManagedFieldPrivate)
            .Field("m_Speed", &AnimatorStateInfo::m_Speed, kManagedFieldPrivate)
            .Field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier, kManagedFieldPrivate)
            .Field("m_Tag", &AnimatorStateInfo::m_Tag, kManagedFieldPrivate)
            .Field("m_Loop", &AnimatorStateInfo::m_Loop, kManagedFieldPrivate);
    });
ManagedClassRegistration<StateMachineBehaviour, ScriptableObject> s_StateMachineBehaviour(
    kManagedEngineImageName, "VeltoEngine", "StateMachineBehaviour",
    [](ManagedClassBuilder<StateMachineBehaviour>& c) { c.Method("OnStateEnter", &StateMachineBehaviour::OnStateEnter); },
    kManagedClassAbstract);
ManagedClassRegistration<StackTraceUtility> s_StackTraceUtility(
    kManagedEngineImageName, "VeltoEngine", "StackTraceUtility", [](ManagedClassBuilder<StackTraceUtility>& c) {
        c.StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, kManagedFieldPrivate)
            .Method("ExtractStackTrace", &StackTraceUtility::ExtractStackTrace)
            .Method("ExtractStringFromExceptionInternal", &StackTraceUtility::ExtractStringFromExceptionInternal)
            .Method("PostprocessStacktrace", &StackTraceUtility::PostprocessStacktrace)
            .Method("SetProjectFolder", &StackTraceUtility::SetProjectFolder);
    });
ManagedClassRegistration<SetupCoroutine> s_SetupCoroutine(kManagedEngineImageName, "VeltoEngine", "SetupCoroutine",
                                                          [](ManagedClassBuilder<SetupCoroutine>& c) {
                                                              c.Method("InvokeMember", &SetupCoroutine::InvokeMember)
                                                                  .Method("InvokeStatic", &SetupCoroutine::InvokeStatic);
                                                          });
ManagedClassRegistration<AttributeHelperEngine> s_AttributeHelperEngine(
    kManagedEngineImageName, "VeltoEngine", "AttributeHelperEngine", [](ManagedClassBuilder<AttributeHelperEngine>& c) {
        c.Method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents)
            .Method("GetParentTypeDisallowingMultipleInclusion", &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion)
            .Method("CheckIsEditorScript", &AttributeHelperEngine::CheckIsEditorScript);
    });
}
}

void LinkEngineScriptClasses() {}
