// Scripting bridge: registration of the engine image's script classes.
#include "Runtime/Mono/EngineScriptClasses.h"

#include <vector>

#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"

namespace VeltoEngine
{
namespace
{
// The sum of the four reflection flags: 256 + 32 + 16 + 4 = 308. Both public and non-public
// methods match, so a script's private method can still be started by name.
constexpr int32_t kInvokeInstanceMember = 308;  // InvokeMethod, NonPublic, Public, Instance
// As above with the static flag, 8, in place of the instance flag, 4: 256 + 32 + 16 + 8 = 312.
constexpr int32_t kInvokeStaticMember = 312;    // InvokeMethod, NonPublic, Public, Static

// Packs the single optional argument of a coroutine call into the array form that reflection
// takes.
Ref<System::Array<Ref<ManagedObject>>> ArgumentsOf(Ref<ManagedObject> argument)
{
    // A null argument means "no argument": the call is then made with no parameters at all. A
    // caller therefore cannot hand an explicit null to a one-parameter method through this path.
    if (!argument)
        return nullptr;
    Ref<System::Array<Ref<ManagedObject>>> arguments = System::Array<Ref<ManagedObject>>::New(1);
    (*arguments)[0] = argument;
    return arguments;
}

// The runtime hands back its type object untyped, and the cast gives it its script type; it relies
// on klass being a valid class.
Ref<System::Type> TypeOfClass(ManagedClass* klass) { return static_cast<System::Type*>(ManagedClassGetSystemType(klass)); }

// Walks from the type up to MonoBehaviour, which is left out.
template<typename Visit>
void ForEachTypeBelowMonoBehaviour(Ref<System::Type> type, Visit visit)
{
    // Fetched once before the loop, since levels are compared by class pointer and not by name.
    ManagedClass* monoBehaviour = ManagedClassOf<MonoBehaviour>();
    // Visits the most derived type first and stops early when visit returns false. A null type or
    // MonoBehaviour itself gives no visits. For a type that does not derive from MonoBehaviour the
    // null test ends the walk, so its whole base chain is visited, root included.
    for (Ref<System::Type> level = type; level && level->m_NativeClass != monoBehaviour; level = level->get_BaseType())
        if (!visit(level))
            return;
}
}

// These seven bodies do nothing, but they must exist because the registration of
// StateMachineBehaviour below takes their addresses.
void StateMachineBehaviour::OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateUpdate(Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateExit(Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateMove(Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateIK(Ref<Animator>, AnimatorStateInfo, int32_t) {}
void StateMachineBehaviour::OnStateMachineEnter(Ref<Animator>, int32_t) {}
void StateMachineBehaviour::OnStateMachineExit(Ref<Animator>, int32_t) {}

// Hands every new script object to the engine. It also runs as the base part of derived classes
// such as StateMachineBehaviour, before their own members are set up, so the engine must not
// expect derived state at this point.
ScriptableObject::ScriptableObject()
{
    // A function-local static, so the internal call is set up on the first construction and reused
    // afterwards. The string has to match the engine's registered signature exactly.
    static ManagedInternalCall<void (*)(ScriptableObject*)> s_Created(
        "VeltoEngine.ScriptableObject::Internal_CreateScriptableObject(VeltoEngine.ScriptableObject)");
    s_Created(this);
}

void Coroutine::Finalize()
{
    // The leading :: picks the engine's native Coroutine; inside this namespace the plain name
    // would mean the script wrapper.
    if (m_Ptr)
        ::Coroutine::CleanupCoroutineGC(m_Ptr);
    // Clearing the pointer makes a second call do nothing, so the native cleanup is not run twice
    // from one wrapper.
    m_Ptr = nullptr;
}

// Gives back the wrapper's reference on the native operation. It is registered both as a callable
// method and as the finaliser, so it can run more than once on one object.
void AsyncOperation::InternalDestroy()
{
    if (m_Ptr)
        static_cast<::AsyncOperation*>(m_Ptr)->Release();
    // Without this reset, an explicit destroy followed by finalisation would release the same
    // reference twice.
    m_Ptr = nullptr;
}

// A wrapper with no native operation, either never attached or already destroyed, reports done, so
// a script waiting on it does not wait forever.
bool AsyncOperation::get_isDone() { return m_Ptr ? static_cast<::AsyncOperation*>(m_Ptr)->IsDone() : true; }

// Agrees with get_isDone: with no native operation the progress is complete, 1.0, and not 0.
float AsyncOperation::get_progress() { return m_Ptr ? static_cast<::AsyncOperation*>(m_Ptr)->GetProgress() : 1.0f; }

// Calls an instance method by name on target. The target's class is read directly, so target must
// not be null, whereas argument may be.
Ref<ManagedObject> SetupCoroutine::InvokeMember(Ref<ManagedObject> target, Ref<ManagedString> name, Ref<ManagedObject> argument)
{
    Ref<System::Array<Ref<ManagedObject>>> arguments = ArgumentsOf(argument);
    // Uses the object's actual class, not a declared base type, so the lookup starts at the most
    // derived script class.
    Ref<System::Type> type = TypeOfClass(target->m_Class);
    // The null before target is the binder, which selects reflection's default one.
    return type->InvokeMember(name, System::Reflection::BindingFlags(kInvokeInstanceMember), nullptr, target, arguments);
}

// The static counterpart of InvokeMember: with no object to take a class from, the caller has to
// supply a non-null type, and the target passed on is null.
Ref<ManagedObject> SetupCoroutine::InvokeStatic(Ref<System::Type> type, Ref<ManagedString> name, Ref<ManagedObject> argument)
{
    Ref<System::Array<Ref<ManagedObject>>> arguments = ArgumentsOf(argument);
    return type->InvokeMember(name, System::Reflection::BindingFlags(kInvokeStaticMember), nullptr, nullptr, arguments);
}

// Collects the types named by RequireComponent on the type and its bases. The result has three
// shapes: null when type is null or no attribute is found, a fixed array of three that may hold
// nulls, or a packed array without nulls. Callers must therefore skip null entries. Duplicates are
// kept, and types from derived classes come before those from their bases.
Ref<System::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> type)
{
    if (!type)
        return nullptr;
    // The attribute arrays are null until StaticConstructor has filled them, so the class has to
    // be initialised before the walk reads s_RequireComponentArray.
    ManagedClassInitialize(ManagedClassOf<AttributeHelperEngine>());
    Ref<System::Collections::Generic::List<Ref<System::Type>>> list;
    Ref<System::Array<Ref<System::Type>>> single;
    ManagedClass* monoBehaviour = ManagedClassOf<MonoBehaviour>();
    ForEachTypeBelowMonoBehaviour(type, [&](Ref<System::Type> level) {
        // Passing false leaves out inherited attributes. The walk reaches each base class itself,
        // so including them here could report the same requirement twice.
        Ref<System::Array<Ref<ManagedObject>>> attributes =
            level->GetCustomAttributes((*s_RequireComponentArray)[0], false);
        const int32_t count = attributes->get_Length();
        // Null at the root of a hierarchy that does not pass through MonoBehaviour, hence the test
        // of base before it is read.
        Ref<System::Type> base = level->get_BaseType();
        // One attribute on a direct MonoBehaviour child: its three types as they are, nulls kept.
        if (!list && count == 1 && base && base->m_NativeClass == monoBehaviour)
        {
            // The unchecked cast holds because the query above asked for RequireComponent
            // attributes only.
            Ref<RequireComponent> only = static_cast<RequireComponent*>((*attributes)[0].Get());
            // For example, a direct child of MonoBehaviour that requires only X gives [X, null,
            // null]. If a derived class requires Y as well, list already exists when this level is
            // reached, and the result is the packed [Y, X] instead.
            single = System::Array<Ref<System::Type>>::New(3);
            (*single)[0] = only->m_Type0;
            (*single)[1] = only->m_Type1;
            (*single)[2] = only->m_Type2;
            // Nothing is lost by stopping, as the next level would be MonoBehaviour. It also
            // guarantees that single and list are never both set.
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RequireComponent> required = static_cast<RequireComponent*>((*attributes)[i].Get());
            // Created at the first attribute, even one whose three types are all null. In that
            // case the list stays empty and the caller gets an array of length 0, not null.
            if (!list)
                list = ManagedNew<System::Collections::Generic::List<Ref<System::Type>>>();
            for (Ref<System::Type> each : {required->m_Type0, required->m_Type1, required->m_Type2})
                if (each)
                    list->Add(each);
        }
        return true;
    });
    // Covers two outcomes in one return: the fixed array of three, or null when no level carried
    // the attribute.
    if (single || !list)
        return single;
    // Copied into an array of the exact count, because the list is only a growing buffer and the
    // return type is an array.
    Ref<System::Array<Ref<System::Type>>> result = System::Array<Ref<System::Type>>::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*result)[i] = (*list)[i];
    return result;
}

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    // The type closest to MonoBehaviour that carries the attribute itself.
    std::vector<Ref<System::Type>> levels;
    // The walk runs from derived to base, while the answer is the match nearest the base, so the
    // levels are gathered first and then searched backwards.
    ForEachTypeBelowMonoBehaviour(type, [&](Ref<System::Type> level) {
        levels.push_back(level);
        return true;
    });
    ManagedClassInitialize(ManagedClassOf<AttributeHelperEngine>());
    Ref<System::Type> attribute = (*s_DisallowMultipleComponentArray)[0];
    // With C : B : A : MonoBehaviour and the attribute on both C and A, the search order is A, B,
    // C and the result is A. The false argument keeps B from matching merely because A does.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        if ((*level)->IsDefined(attribute, false))
            return *level;
    return nullptr;
}

// Fills the three arrays that the lookups index at 0 without a null check. It runs as part of
// class initialisation, which is why each lookup asks for that before reading them.
void AttributeHelperEngine::StaticConstructor()
{
    auto arrayOf = [](ManagedClass* klass) {
        Ref<System::Array<Ref<System::Type>>> array = System::Array<Ref<System::Type>>::New(1);
        (*array)[0] = TypeOfClass(klass);
        return array;
    };
    s_DisallowMultipleComponentArray = arrayOf(ManagedClassOf<DisallowMultipleComponent>());
    s_ExecuteInEditModeArray = arrayOf(ManagedClassOf<ExecuteInEditMode>());
    s_RequireComponentArray = arrayOf(ManagedClassOf<RequireComponent>());
}

// True when the type or a base below MonoBehaviour carries ExecuteInEditMode, so a script takes
// the setting over from its base class. A null type gives false.
bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> type)
{
    bool found = false;
    ManagedClassInitialize(ManagedClassOf<AttributeHelperEngine>());
    Ref<System::Type> attribute = (*s_ExecuteInEditModeArray)[0];
    ForEachTypeBelowMonoBehaviour(type, [&](Ref<System::Type> level) {
        // Overwritten at each level, which is correct only because returning !found ends the walk
        // at the first match.
        found = level->IsDefined(attribute, false);
        return !found;
    });
    return found;
}

namespace
{
// Type serves as the C++ class, as part of the variable name and, through #Type, as the script
// class name, so it must be a plain unqualified name. The null where other registrations pass a
// builder means that no fields or methods are described. The semicolon is part of the macro.
#define VELTO_ENGINE_CLASS(Type, Parent, flags) \
    ManagedClassRegistration<Type, Parent> s_##Type(kManagedEngineImageName, "VeltoEngine", #Type, nullptr, flags);
VELTO_ENGINE_CLASS(Component, Object, 0)
VELTO_ENGINE_CLASS(Behaviour, Component, 0)
VELTO_ENGINE_CLASS(MonoBehaviour, Behaviour, 0)
VELTO_ENGINE_CLASS(ScriptableObject, Object, 0)
VELTO_ENGINE_CLASS(Transform, Component, 0)
VELTO_ENGINE_CLASS(Texture, Object, 0)
VELTO_ENGINE_CLASS(RenderTexture, Texture, 0)
VELTO_ENGINE_CLASS(Animator, Behaviour, 0)
VELTO_ENGINE_CLASS(SerializeField, System::Attribute, 0)
VELTO_ENGINE_CLASS(DisallowMultipleComponent, System::Attribute, 0)
VELTO_ENGINE_CLASS(ExecuteInEditMode, System::Attribute, 0)
VELTO_ENGINE_CLASS(HideInInspector, System::Attribute, 0)
VELTO_ENGINE_CLASS(WrapperlessIcall, System::Attribute, 0)
VELTO_ENGINE_CLASS(WritableAttribute, System::Attribute, 0)
VELTO_ENGINE_CLASS(AssemblyIsEditorAssembly, System::Attribute, 0)
VELTO_ENGINE_CLASS(SerializePrivateVariables, System::Attribute, 0)
VELTO_ENGINE_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute, 0)
VELTO_ENGINE_CLASS(YieldInstruction, ManagedObject, 0)
VELTO_ENGINE_CLASS(WaitForFixedUpdate, YieldInstruction, 0)
VELTO_ENGINE_CLASS(WaitForEndOfFrame, YieldInstruction, 0)
#undef VELTO_ENGINE_CLASS

ManagedClassRegistration<RequireComponent, System::Attribute> s_RequireComponent(
    kManagedEngineImageName, "VeltoEngine", "RequireComponent", [](ManagedClassBuilder<RequireComponent>& c) {
        // The strings are the names the runtime side knows the fields by. Renaming a C++ member
        // leaves them as they are, but changing a string breaks whoever looks the field up by that
        // name.
        c.Field("m_Type0", &RequireComponent::m_Type0)
            .Field("m_Type1", &RequireComponent::m_Type1)
            .Field("m_Type2", &RequireComponent::m_Type2);
    });
ManagedClassRegistration<AddComponentMenu, System::Attribute> s_AddComponentMenu(
    kManagedEngineImageName, "VeltoEngine", "AddComponentMenu", [](ManagedClassBuilder<AddComponentMenu>& c) {
        // The private flag describes the field to the runtime only; in C++ the members stay
        // public.
        c.Field("m_AddComponentMenu", &AddComponentMenu::m_AddComponentMenu, kManagedFieldPrivate)
            .Field("m_Ordering", &AddComponentMenu::m_Ordering, kManagedFieldPrivate);
    });
ManagedClassRegistration<TAMRIXStructAlignmentAttribute, System::Attribute> s_StructAlignment(
    kManagedEngineImageName, "VeltoEngine", "TAMRIXStructAlignmentAttribute",
    [](ManagedClassBuilder<TAMRIXStructAlignmentAttribute>& c) { c.Field("Align", &TAMRIXStructAlignmentAttribute::Align); });
ManagedClassRegistration<WaitForSeconds, YieldInstruction> s_WaitForSeconds(
    kManagedEngineImageName, "VeltoEngine", "WaitForSeconds",
    [](ManagedClassBuilder<WaitForSeconds>& c) { c.Field("m_Seconds", &WaitForSeconds::m_Seconds, kManagedFieldPrivate); });
ManagedClassRegistration<Coroutine, YieldInstruction> s_Coroutine(
    kManagedEngineImageName, "VeltoEngine", "Coroutine", [](ManagedClassBuilder<Coroutine>& c) {
        // No finaliser: the record points an ending coroutine's wrapper at a finished record.
        c.Field("m_Ptr", &Coroutine::m_Ptr, kManagedFieldPrivate);
    });
ManagedClassRegistration<AsyncOperation, YieldInstruction> s_AsyncOperation(
    kManagedEngineImageName, "VeltoEngine", "AsyncOperation", [](ManagedClassBuilder<AsyncOperation>& c) {
        // InternalDestroy appears twice on purpose: by name for explicit calls and as the
        // finaliser for wrappers that are simply collected.
        c.Field("m_Ptr", &AsyncOperation::m_Ptr, kManagedFieldPrivate)
            .Method("InternalDestroy", &AsyncOperation::InternalDestroy)
            .Method("get_isDone", &AsyncOperation::get_isDone)
            .Method("get_progress", &AsyncOperation::get_progress)
            .Finalizer<&AsyncOperation::InternalDestroy>();
    });
// Registered as a value type, so there is no parent class; instances are passed by copy and not by
// reference.
ManagedValueTypeRegistration<AnimatorStateInfo> s_AnimatorStateInfo(
    kManagedEngineImageName, "VeltoEngine", "AnimatorStateInfo", [](ManagedClassBuilder<AnimatorStateInfo>& c) {
        // The fields are listed in the order the struct declares them; keep the two lists in step
        // when adding one.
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
// The abstract flag marks the class as one to derive from, not to create directly.
ManagedClassRegistration<StateMachineBehaviour, ScriptableObject> s_StateMachineBehaviour(
    kManagedEngineImageName, "VeltoEngine", "StateMachineBehaviour",
    [](ManagedClassBuilder<StateMachineBehaviour>& c) {
        c.Method("OnStateEnter", &StateMachineBehaviour::OnStateEnter)
            .Method("OnStateUpdate", &StateMachineBehaviour::OnStateUpdate)
            .Method("OnStateExit", &StateMachineBehaviour::OnStateExit)
            .Method("OnStateMove", &StateMachineBehaviour::OnStateMove)
            .Method("OnStateIK", &StateMachineBehaviour::OnStateIK)
            .Method("OnStateMachineEnter", &StateMachineBehaviour::OnStateMachineEnter)
            .Method("OnStateMachineExit", &StateMachineBehaviour::OnStateMachineExit);
    },
    kManagedClassAbstract);
ManagedClassRegistration<StackTraceUtility> s_StackTraceUtility(
    kManagedEngineImageName, "VeltoEngine", "StackTraceUtility", [](ManagedClassBuilder<StackTraceUtility>& c) {
        // The script name differs from the C++ member here: s_ProjectFolder is known to the
        // runtime as projectFolder.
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
        // These script names also differ from the C++ ones, so a search for dontAllowMultiple
        // leads to s_DisallowMultipleComponentArray.
        c.StaticField("dontAllowMultiple", &AttributeHelperEngine::s_DisallowMultipleComponentArray, kManagedFieldPrivate)
            .StaticField("executeInEditMode", &AttributeHelperEngine::s_ExecuteInEditModeArray, kManagedFieldPrivate)
            .StaticField("requireComponent", &AttributeHelperEngine::s_RequireComponentArray, kManagedFieldPrivate)
            .StaticConstructor(&AttributeHelperEngine::StaticConstructor)
            .Method("GetRequiredComponents", &AttributeHelperEngine::GetRequiredComponents)
            .Method("GetParentTypeDisallowingMultipleInclusion", &AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion)
            .Method("CheckIsEditorScript", &AttributeHelperEngine::CheckIsEditorScript);
    });
}
}

// Empty on purpose. A linker takes an object file from a static library only when one of its
// symbols is needed; calling this function brings in the registration objects above, which nothing
// else refers to by name.
void LinkEngineScriptClasses() {}
