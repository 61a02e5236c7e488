// Script components: registration, the life cycle (wake, managers, start, updates, removal),
// calls of script methods with liveness checks, engine messages and the stored form.
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>

#include "Platform/Managed/ManagedDirectInvoke.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Modules/IAudio.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Ties an engine component to a managed script object: the stored script reference is turned into
// a class, a shared cache with its method table, and an instance that the component's calls go
// into. Entering the managers links the component into the update lists, wakes the script and then
// tells it that it was added; start is put off until an update, a render callback or a queued call
// first needs it. Script code may destroy its own component while it runs, so the multi-step paths
// keep the instance in a local and test it before they touch members again. Replacing the instance
// or cache, or running start, marks the update nodes changed, because direct update calls hold raw
// pointers to both.
VELTO_IMPLEMENT_CLASS(MonoBehaviour)
VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoBehaviour)

namespace
{
constexpr int kDelayedStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;
// Bit of the awake mode that makes Awake tell the script about applied animation properties before
// the wake step.
constexpr int kAwakeAfterAnimation = 0x10;

// Both lists are made on first use and not deleted here, so the references handed out by the
// getters stay valid.
BehaviourList* g_RenderObjectReceivers = nullptr;
BehaviourList* g_GUIReceivers = nullptr;

void RegisterMonoBehaviourClass()
{
    MonoBehaviour::RegisterClass();
}

// Null until the scripting manager exists; the callers test for that and for the single helper
// method they need.
CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// ID 0, an unknown ID and an object of another class give null, so the cast is reached for a real
// MonoScript alone.
MonoScript* FindLoadedScript(int32_t instanceID)
{
    Object* object = instanceID ? FindObjectFromInstanceIDThreadSafe(instanceID) : nullptr;
    return object && object->GetClassID() == MonoScript::kClassID ? static_cast<MonoScript*>(object) : nullptr;
}
}

// A null m_Next marks a node that is in no list. Clearing both links at the end is what makes a
// second call a no-op.
void CoroutineListNode::RemoveFromList()
{
    if (!m_Next)
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Next = m_Previous = nullptr;
}

BehaviourList& GetRenderObjectReceivers()
{
    if (!g_RenderObjectReceivers)
        g_RenderObjectReceivers = new BehaviourList();
    return *g_RenderObjectReceivers;
}

BehaviourList& GetGUIReceivers()
{
    if (!g_GUIReceivers)
        g_GUIReceivers = new BehaviourList();
    return *g_GUIReceivers;
}

void RegisterClass_MonoBehaviour()
{
    Object::RegisterClassCallbacks(MonoBehaviour::kClassID, &RegisterMonoBehaviourClass, &MonoBehaviour::InitializeClass,
                                   nullptr, &MonoBehaviour::CleanupClass);
}

void MonoBehaviour::InitializeClass()
{
    // Both callbacks look at the method slot kMessageMethodCount + message index, so the predicate
    // answers for the very slot that the handler will call.
    GameObject::RegisterAllMessagesHandler(kClassID, &MonoBehaviour::HandleNotifyMessage,
                                           &MonoBehaviour::CanHandleNotifyMessage);
    RegisterRenamedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedField("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    // The animation binding of m_Enabled waits for the animation module; its value mapping is
    // GetMonoBehaviourEnabledCurveValue / SetMonoBehaviourEnabledCurveValue.
}

void MonoBehaviour::CleanupClass() {}

MonoBehaviour::MonoBehaviour(MemoryLabel label)
    : Behaviour(label), m_Script(0), m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true),
      m_WillRemoveCalled(false), m_AwakeThrew(false), m_ScriptCache(nullptr), m_Methods(nullptr), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this)
{
    // An empty list is a head that points at itself. Walks end when they are back at the head, not
    // at null, so the head must be set up before a coroutine can be linked.
    m_ActiveCoroutines.m_Next = m_ActiveCoroutines.m_Previous = &m_ActiveCoroutines;
}

MonoBehaviour::~MonoBehaviour()
{
    // Records still referenced elsewhere (a wrapper, a queued call) outlive the component.
    while (m_ActiveCoroutines.m_Next != &m_ActiveCoroutines)
    {
        // Unlinking moves the head's m_Next on, which is what ends this loop. Clearing m_Behaviour
        // tells a record that lives on that its component is gone.
        Coroutine* coroutine = static_cast<Coroutine*>(m_ActiveCoroutines.m_Next);
        coroutine->RemoveFromList();
        coroutine->m_Behaviour = nullptr;
    }
    m_ActiveCoroutines.m_Next = m_ActiveCoroutines.m_Previous = nullptr;
    ReleaseAudioCustomFilter();
}

// The member is cleared before the filter is destroyed, so code reached from that call no longer
// finds it. A second call, such as the destructor's after CleanupOnDestroy, does nothing.
void MonoBehaviour::ReleaseAudioCustomFilter()
{
    AudioCustomFilter* filter = m_AudioCustomFilter;
    m_AudioCustomFilter = nullptr;
    if (filter)
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(filter);
}

// The filter is made on demand, and just for an active component whose script has the
// kAudioFilterRead method. Once it exists those conditions are not asked again, and the call only
// fetches its DSP. Null means no audio module or no filter.
AudioKit::DSP* MonoBehaviour::GetOrCreateFilterDSP()
{
    IAudio* audio = GetIAudio();
    if (!audio)
        return nullptr;
    if (!m_AudioCustomFilter && GetMethod(kAudioFilterRead) && IsActive())
    {
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        SetFilterBypass(!GetEnabled());
    }
    return m_AudioCustomFilter ? audio->GetOrCreateFilterDSP(m_AudioCustomFilter) : nullptr;
}

// A script filter runs while its component is enabled.
void MonoBehaviour::SetFilterBypass(bool bypass)
{
    if (!m_AudioCustomFilter)
        return;
    if (IAudio* audio = GetIAudio())
        if (AudioKit::DSP* dsp = audio->GetFilterDSP(m_AudioCustomFilter))
            audio->SetDSPBypass(dsp, bypass);
}

// Unlike GetOrCreateFilterDSP this creates nothing, so it can be null for a script that has a
// filter method.
AudioKit::DSP* MonoBehaviour::GetFilterDSP() const
{
    IAudio* audio = GetIAudio();
    return audio && m_AudioCustomFilter ? audio->GetFilterDSP(m_AudioCustomFilter) : nullptr;
}

// The managed object can outlive its component; a cleared native pointer inside it tells that the
// component was destroyed. The function is static and takes the instance, so that it reads nothing
// from a component that may already be freed. Take the instance into a local before a script call
// and pass that local here afterwards.
bool MonoBehaviour::IsInstanceAlive(ScriptingObjectPtr instance)
{
    return instance && GetCachedNativePointer(instance) != nullptr;
}

// The stored form of an unshared state machine behaviour serves as a template: Awake, the manager
// hooks, updates and messages make no script calls for it.
bool MonoBehaviour::IsAssetStateMachineBehaviour() const
{
    return m_ScriptCache && m_ScriptCache->isStateMachineBehaviour && !m_ScriptCache->isSharedBetweenAnimators &&
           IsPersistent();
}

// Objects that wake without a game object. Among state machine behaviours this is the exact
// opposite of IsAssetStateMachineBehaviour: shared ones count even when persistent, unshared ones
// count only when not persistent.
bool MonoBehaviour::IsScriptableObjectOrSharedState() const
{
    if (!m_ScriptCache)
        return false;
    if (m_ScriptCache->scriptType == kScriptTypeScriptableObject && !m_ScriptCache->isStateMachineBehaviour)
        return true;
    return m_ScriptCache->isStateMachineBehaviour && (m_ScriptCache->isSharedBetweenAnimators || !IsPersistent());
}

// ---------------------------------------------------------------------------------------------
// Names

const char* MonoBehaviour::GetName() const
{
    // A component goes by its game object's name; m_Name is what counts for an object without one.
    return GetGameObjectPtr() ? GetGameObjectPtr()->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr())
        GetGameObjectPtr()->SetName(name);
    else
        m_Name = name ? name : "";
}

// The script asset is asked first. The class is the fallback for a component bound by class alone,
// and the result is empty when there is neither.
std::string MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = FindLoadedScript(m_Script))
        return std::string(script->GetScriptClassName().c_str());
    if (ScriptingClassPtr klass = GetClass())
        return GetScriptingClassName(klass);
    return std::string();
}

std::string MonoBehaviour::GetScriptFullName() const
{
    if (MonoScript* script = FindLoadedScript(m_Script))
        return script->GetScriptFullClassName();
    if (ScriptingClassPtr klass = GetClass())
    {
        const char* nameSpace = GetScriptingClassNamespace(klass);
        // Namespace "Game" and class "Door" give "Game.Door"; with a null or empty namespace the
        // result is plain "Door".
        if (nameSpace && *nameSpace)
            return std::string(nameSpace) + "." + GetScriptingClassName(klass);
        return GetScriptingClassName(klass);
    }
    return std::string();
}

namespace
{
// Only the pointer is kept, so the table must outlive its use here. It is null until set, and its
// callbacks may be null one by one, which the users test.
const ImageFilterHooks* s_ImageFilterHooks = nullptr;
}

void SetImageFilterHooks(const ImageFilterHooks* hooks) { s_ImageFilterHooks = hooks; }
const ImageFilterHooks* GetImageFilterHooks() { return s_ImageFilterHooks; }

// ---------------------------------------------------------------------------------------------
// Calling script methods

bool MonoBehaviour::CallMethodLogged(ScriptingMethodPtr method)
{
    // The result tells whether the method threw, not whether the component survived: a script that
    // destroys its own object and returns normally still gives true. It is read from the local
    // invocation, so it holds even when this component is gone by then.
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = GetInstance();
    invocation.logContextInstanceID = GetInstanceID();
    CheckedInvoke(invocation);
    return invocation.exception == nullptr;
}

// True means that a parameterless method was found and called, even when that call threw.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodNoParameters);
    if (!method || !GetInstance())
        return false;
    CallMethodLogged(method);
    return true;
}

ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    return GetInstance() ? FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodInstanceOnly) : nullptr;
}

namespace
{
// The argument converted to a primitive parameter's type; false when the pair does not convert.
bool ConvertPrimitiveArgument(int parameterCode, int argumentCode, ScriptingObjectPtr argument, uint64_t& cell)
{
    // The value travels as a double, which holds every int32 and every float exactly. Rounding can
    // thus come only from the narrowing below.
    void* value = ScriptingUnbox(argument);
    double number;
    if (argumentCode == kManagedTypeR8)
        number = *static_cast<double*>(value);
    else if (argumentCode == kManagedTypeR4)
        number = *static_cast<float*>(value);
    else if (argumentCode == kManagedTypeI4)
        number = *static_cast<int32_t*>(value);
    else
        return false;
    // The caller passes the address of the cell as the argument, so the value has to lie at its
    // start in the parameter's own width: four bytes for int32 and float, eight for double.
    cell = 0;
    if (parameterCode == kManagedTypeR4 && argumentCode != kManagedTypeR4)
    {
        float converted = float(number);
        memcpy(&cell, &converted, sizeof(converted));
        return true;
    }
    if (parameterCode == kManagedTypeR8 && argumentCode != kManagedTypeR8)
    {
        memcpy(&cell, &number, sizeof(number));
        return true;
    }
    if (parameterCode == kManagedTypeI4 && argumentCode != kManagedTypeI4)
    {
        // Truncation toward zero; values outside the range saturate instead of being undefined.
        double truncated = std::trunc(number);
        // For example 3.9 gives 3, -3.9 gives -3 and 3e9 gives INT32_MAX. NaN fails both
        // comparisons and ends as 0.
        int32_t converted = truncated >= 2147483647.0    ? INT32_MAX
                            : truncated <= -2147483648.0 ? INT32_MIN
                            : std::isnan(truncated)      ? 0
                                                         : int32_t(truncated);
        memcpy(&cell, &converted, sizeof(converted));
        return true;
    }
    // Reached for the other primitive parameter types, and for equal types, which InvokeMethod
    // unboxes itself before asking here.
    return false;
}
}

// Fits at most one boxed argument to the method's parameter and calls it. A method without
// parameters is called even when an argument was given; the argument is dropped. A null result can
// mean a void method, an exception or a call that was not made, so callers that care must look at
// the exception.
ScriptingObjectPtr MonoBehaviour::InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                               ScriptingExceptionPtr* exception)
{
    // Stands in when the caller passes no place for the exception, so the code below can write
    // through the pointer without testing it. The exception is then dropped without a log entry.
    ScriptingExceptionPtr local = nullptr;
    if (!exception)
        exception = &local;
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    const int parameters = GetScriptingMethodParamCount(method);
    void* arguments[1] = {nullptr};
    // Lives out here because arguments[0] may point at it until the call at the end of the method.
    uint64_t cell = 0;
    int count = 0;
    if (parameters == 0)
        count = 0;
    else if (argument && parameters == 1)
    {
        ScriptingTypePtr parameterType = GetScriptingMethodParamType(method, 0);
        const int parameterCode = GetScriptingTypeCode(parameterType);
        ScriptingClassPtr argumentClass = GetScriptingObjectClass(argument);
        const int argumentCode = GetScriptingTypeCode(GetScriptingClassType(argumentClass));
        ScriptingClassPtr parameterClass = GetScriptingClassFromType(parameterType);
        // Relies on the primitive type codes lying in one unbroken run from Boolean to R8.
        if (parameterCode >= kManagedTypeBoolean && parameterCode <= kManagedTypeR8)
        {
            if (argumentCode == parameterCode)
                arguments[0] = ScriptingUnbox(argument);
            else if (ConvertPrimitiveArgument(parameterCode, argumentCode, argument, cell))
                arguments[0] = &cell;
        }
        else if (parameterCode == kManagedTypeString)
            arguments[0] = argumentCode == kManagedTypeString ? argument : nullptr;
        else if (parameterCode == kManagedTypeObject)
            arguments[0] = argument;
        else if (parameterCode == kManagedTypeValueType)
            arguments[0] = argumentClass == parameterClass ? ScriptingUnbox(argument) : nullptr;
        else if (parameterCode == kManagedTypeClass)
            arguments[0] = ScriptingClassIsSubclassOf(argumentClass, parameterClass) ? argument : nullptr;

        // An empty slot means that no branch above found a direct match: a primitive pair that
        // does not convert, a different value type, a class that does not fit, or a type code not
        // listed.
        if (!arguments[0])
        {
            // The script side's reflection makes the call it can.
            CommonScriptingClasses* common = Common();
            if (!common || !common->setupCoroutine_InvokeMember)
                return nullptr;
            ScriptingInvocation invocation(common->setupCoroutine_InvokeMember);
            // The exception goes back through the out pointer and InvokeMethodOrCoroutine logs it
            // from there; logging it here as well would report it twice.
            invocation.logException = false;
            invocation.arguments.AddObject(instance);
            invocation.arguments.AddString(GetScriptingMethodName(method));
            invocation.arguments.AddObject(argument);
            return invocation.Invoke(exception);
        }
        count = 1;
    }
    else if (argument)
    {
        // An argument was given, but the method takes two or more.
        ErrorString(FormatString("Failed to call function %s of class %s\n", GetScriptingMethodName(method),
                                 GetScriptClassName().c_str()) +
                    FormatString("Calling function %s with 1 parameter but the function requires %d.",
                                 GetScriptingMethodName(method), parameters));
        return nullptr;
    }
    else
    {
        // A null argument for a one-parameter method lands here too: null counts as "no argument"
        // and is not passed on as a value.
        ErrorString(FormatString("Failed to call function %s of class %s\n", GetScriptingMethodName(method),
                                 GetScriptClassName().c_str()) +
                    FormatString("Calling function %s with no parameters but the function requires %d.",
                                 GetScriptingMethodName(method), parameters));
        return nullptr;
    }
    return InvokeScriptingMethodDirect(method, instance, arguments, count, exception);
}

// Calls the method and hands a non-null result to TryStartCoroutineFromResult, so a script method
// that returns an enumerator can go on as a coroutine. Null comes back when it threw, returned
// nothing or destroyed the component.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    // The ID and the instance are read before the call, because the script may destroy this
    // component and both are still needed afterwards.
    const int32_t instanceID = GetInstanceID();
    ScriptingObjectPtr instance = GetInstance();
    ScriptingObjectPtr result = InvokeMethod(method, argument, &exception);
    if (exception)
    {
        LogScriptingException(exception, instanceID, "");
        return nullptr;
    }
    if (result && IsInstanceAlive(instance))
        return TryStartCoroutineFromResult(method, result);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Wake, managers and start

void MonoBehaviour::CallAwake()
{
    // Set before the script runs, so an activation from inside the wake method does not wake it a
    // second time. A script without that method counts as awake too, which RemoveFromManager and
    // WillRemove depend on.
    m_DidAwake = true;
    ScriptingMethodPtr method = GetMethod(kAwake);
    if (!method)
        return;
    ScriptingObjectPtr instance = GetInstance();
    // Stops here when the method returned normally, and also when it threw after destroying the
    // component, since the members below must not be touched then.
    if (CallMethodLogged(method) || !IsInstanceAlive(instance))
        return;
    // An Awake that threw leaves the component disabled; it gets neither OnDisable now nor
    // OnDestroy later.
    m_AwakeThrew = true;
    // The flag has to be set before this: disabling can lead into RemoveFromManager, which reads
    // it to decide whether the script hears of its removal.
    SetEnabled(false);
}

void MonoBehaviour::Awake(int awakeMode)
{
    // A loading read leaves object references of the script's fields in m_PendingReferences. They
    // are resolved first, so that the script calls below see them filled in.
    ResolvePendingReferences();
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshSupportedMessages();
    // With a missing script there is no instance; the engine side of the component still has to
    // wake.
    ScriptingObjectPtr instance = GetInstance();
    if (!instance)
    {
        Behaviour::Awake(awakeMode);
        return;
    }
    const bool asset = IsAssetStateMachineBehaviour();
    if ((awakeMode & kAwakeAfterAnimation) && IsActive() && !asset)
        if (ScriptingMethodPtr method = GetMethod(kDidApplyAnimationProperties))
        {
            CallMethodLogged(method);
            if (!IsInstanceAlive(instance))
                return;
        }
    // An enabled component on an active object is woken by AddToManager, after it has joined the
    // update lists, so no wake call is made here.
    if (!asset && GetEnabled() && IsActive())
    {
        Behaviour::Awake(awakeMode);
        return;
    }
    // What remains is a disabled component on an active object: it still wakes, once, without
    // joining the lists. Both conditions are worked out before CallAwake, because that sets
    // m_DidAwake and would turn them false.
    const bool awakeOnObject = !asset && !m_DidAwake && IsActive();
    const bool awakeAlone = !m_DidAwake && IsScriptableObjectOrSharedState();
    if (awakeOnObject || awakeAlone)
    {
        CallAwake();
        if (!IsInstanceAlive(instance))
            return;
    }
    // An object without a game object has no manager to enter, so it gets its kAddToManager call
    // right after waking. Since awakeAlone needs m_DidAwake to be false, a later Awake does not
    // repeat it.
    if (awakeAlone)
        if (ScriptingMethodPtr method = GetMethod(kAddToManager))
        {
            CallMethodLogged(method);
            if (!IsInstanceAlive(instance))
                return;
        }
    Behaviour::Awake(awakeMode);
}

// A script that is not loaded runs at the default order 0.
int32_t MonoBehaviour::GetExecutionOrder() const
{
    MonoScript* script = FindLoadedScript(m_Script);
    return script ? script->GetExecutionOrder() : 0;
}

// Only the lists for which the script has a method are joined, so a script without an update
// method costs nothing per frame.
void MonoBehaviour::AddToUpdateLists()
{
    const int32_t order = GetExecutionOrder();
    if (HasBehaviourManagers())
    {
        if (GetMethod(kUpdate))
            GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
        if (GetMethod(kFixedUpdate))
            GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
        if (GetMethod(kLateUpdate))
            GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    }
    if (GetMethod(kRenderObject))
    {
        // Unlinking first turns a repeated add into a move to the end, so the node is not in the
        // list twice.
        m_RenderObjectNode.Unlink();
        GetRenderObjectReceivers().PushBack(m_RenderObjectNode);
    }
    if (GetMethod(kGUI))
    {
        // Joins at the front, also when already linked.
        m_GUINode.Unlink();
        BehaviourList& list = GetGUIReceivers();
        // A comes first, then B: the list reads B, A, so the newest component is asked first.
        m_GUINode.previous = &list.head;
        m_GUINode.next = list.head.next;
        // Must come before head.next is overwritten, as that is still the way to the old first
        // node. In an empty list that node is the head itself.
        list.head.next->previous = &m_GUINode;
        list.head.next = &m_GUINode;
    }
}

// Some nodes were not linked at all, and CleanupOnDestroy may come here after RemoveFromManager
// did, so this relies on Unlink accepting a free node.
void MonoBehaviour::RemoveFromUpdateLists()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

void MonoBehaviour::AddToManager()
{
    SetFilterBypass(false);
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || IsAssetStateMachineBehaviour())
        return;
    // Queued so that start also runs for a script without an update method. If an update comes
    // first, m_DidStart turns the queued call into a no-op, and the same holds when the component
    // is enabled again later.
    if ((GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)) && GetDelayedCallManagerPtr())
        GetDelayedCallManager().CallDelayed(&MonoBehaviour::DelayedStartCall, PPtr<Object>(this), nullptr, nullptr,
                                            kDelayedStartMode, -10.0f, 0.0f);
    // The nodes are linked before script code runs, so a disable from inside the wake method finds
    // them in the lists and takes them out again.
    AddToUpdateLists();
    if (!m_DidAwake)
    {
        CallAwake();
        // A script that disabled itself has already been through RemoveFromManager; going on would
        // tell it that it was added after it was removed.
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr method = GetMethod(kAddToManager))
        if (IsActive())
        {
            CallMethodLogged(method);
            if (!IsInstanceAlive(instance) || !GetEnabled())
                return;
        }
    // Comes last, so a component that was destroyed or disabled by its own script on the way here
    // registers no filter.
    AddImageFilter();
}

void MonoBehaviour::AddImageFilter()
{
    ScriptingMethodPtr method = GetMethod(kRenderImage);
    const ImageFilterHooks* hooks = GetImageFilterHooks();
    if (method == nullptr || hooks == nullptr || hooks->addImageFilter == nullptr)
        return;
    ScriptingClassPtr toLDR = GetBuiltinScriptingClass("ImageEffectTransformsToLDR", true);
    ScriptingClassPtr opaque = GetBuiltinScriptingClass("ImageEffectOpaque", true);
    // The two flags come from attributes on the method itself, not on its class. When an attribute
    // class cannot be found, its flag is simply false.
    hooks->addImageFilter(*this, toLDR && ScriptingMethodHasAttribute(method, toLDR),
                          opaque && ScriptingMethodHasAttribute(method, opaque));
}

// Does nothing for a null target or one of another type. Start runs first, because an image may be
// rendered before the first update has reached this component.
void MonoBehaviour::RenderImageFilter(Object* target, Object* source, Object* destination)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(target);
    if (behaviour == nullptr)
        return;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (!instance || behaviour->IsAssetStateMachineBehaviour())
        return;
    behaviour->RunStartIfNeeded();
    ScriptingMethodPtr method = behaviour->GetMethod(kRenderImage);
    if (!IsInstanceAlive(instance) || method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = behaviour->GetInstanceID();
    invocation.arguments.AddObject(GetScriptingObject(source));
    invocation.arguments.AddObject(GetScriptingObject(destination));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void MonoBehaviour::RemoveFromManager()
{
    SetFilterBypass(true);
    // The lists are left before the script hears of it, and also without an instance, so no update
    // follows the removal call.
    RemoveFromUpdateLists();
    ScriptingObjectPtr instance = GetInstance();
    if (instance && GetMethod(kRenderImage))
        if (const ImageFilterHooks* hooks = GetImageFilterHooks(); hooks && hooks->removeImageFilter)
            hooks->removeImageFilter(*this);
    if (!instance || IsAssetStateMachineBehaviour())
        return;
    // The counterpart of a wake that went through. A script that did not wake, or whose wake
    // method threw, was not told that it was added and is not told that it was removed.
    if (m_DidAwake && !m_AwakeThrew)
    {
        if (ScriptingMethodPtr method = GetMethod(kRemoveFromManager))
        {
            CallMethodLogged(method);
            if (!IsInstanceAlive(instance))
                return;
        }
        if (ScriptingMethodPtr method = GetMethod(kRemoveFromManagerInternal))
        {
            CallMethodLogged(method);
            if (!IsInstanceAlive(instance))
                return;
        }
    }
    // Takes back the start queued by AddToManager; otherwise it could run on a disabled component.
    // AddToManager queues it anew when the component returns.
    if ((GetMethod(kCoroutineStart) || GetMethod(kCoroutineMain)) && GetDelayedCallManagerPtr())
        GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStartCall);
}

// Runs kCoroutineMain and then kCoroutineStart, once in the life of the component. It may destroy
// the component, so callers have to test the instance afterwards.
void MonoBehaviour::RunStartIfNeeded()
{
    if (m_DidStart)
        return;
    // Set before the calls, so that an update or render callback caused by the start method does
    // not start it again.
    m_DidStart = true;
    // GetDirectUpdateCall refuses a component that has not started. Marking the nodes makes the
    // lists ask again now that it can say yes.
    MarkUpdateCallsChanged();
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr method = GetMethod(kCoroutineMain))
    {
        InvokeMethodOrCoroutine(method, nullptr);
        if (!IsInstanceAlive(instance))
            return;
    }
    if (ScriptingMethodPtr method = GetMethod(kCoroutineStart))
        InvokeMethodOrCoroutine(method, nullptr);
}

void MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    // The cast relies on AddToManager, which queues this callback with the component itself as the
    // object.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (!behaviour->GetInstance() || behaviour->IsAssetStateMachineBehaviour())
        return;
    behaviour->RunStartIfNeeded();
}

void MonoBehaviour::CallUpdateMethod(int entry)
{
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || IsAssetStateMachineBehaviour())
        return;
    // The instance and the game object lie apart from this component: their loads overlap.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->PrefetchActiveState();
    RunStartIfNeeded();
    if (!IsInstanceAlive(instance))
        return;
    // Looked up after start, since start may have changed the script and with it the method table.
    // It may also have deactivated the game object, hence the test that follows.
    ScriptingMethodPtr method = GetMethod(entry);
    if (!method || !GetGameObjectPtr() || !GetGameObjectPtr()->IsActive())
        return;
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethodLogged(method, instance, GetInstanceID(), &exception);
}

// What CallUpdateMethod checks before each call, checked once: the entry holds until this
// component marks its lists changed (start run, instance or script cache replaced), or leaves
// them (disabled, deactivated, destroyed).
bool MonoBehaviour::GetDirectUpdateCall(int kind, BehaviourDirectCall& call)
{
    // A kind other than fixed or late counts as the plain update.
    const int entry = kind == kBehaviourFixedUpdate ? kFixedUpdate : kind == kBehaviourLateUpdate ? kLateUpdate : kUpdate;
    ScriptingObjectPtr instance = GetInstance();
    // Before start has run the answer is no, so the first update goes through CallUpdateMethod,
    // which runs start.
    if (!instance || IsAssetStateMachineBehaviour() || !m_DidStart || !IsInstanceAlive(instance))
        return false;
    ScriptingMethodPtr method = GetMethod(entry);
    GameObject* gameObject = GetGameObjectPtr();
    if (!method || !gameObject || !gameObject->IsActive())
        return false;
    const ManagedMethod* target = ManagedResolveInvokeTarget(method, instance);
    // Without a direct entry point the method stays with the ordinary invocation in
    // CallUpdateMethod.
    if (!target || !target->m_DirectCall)
        return false;
    call.function = &MonoBehaviour::CallUpdatesDirect;
    call.target = instance;
    call.context = target;
    return true;
}

// What invoking each entry's method would do: one frame for the run, renamed per call, and one
// exception boundary; a caught exception is logged outside the frame, as after an invocation,
// and the run goes on with the next entry.
void MonoBehaviour::CallUpdatesDirect(const BehaviourDirectRun& run)
{
    // The run's fields in locals: the calls could change what a reference to them reads.
    const BehaviourDirectEntry* entry = run.entries;
    // The run's end is fixed here; the loop does not look at the lists, only at the change counter
    // that tells whether they moved on.
    const BehaviourDirectEntry* const end = entry + run.count;
    size_t* const visited = run.visited;
    const uint64_t* const changes = run.changes;
    const uint64_t expected = run.expected;
    while (entry != end)
    {
        // Declared outside the frame and the try block, so that both are still at hand for logging
        // once the frame is gone.
        ScriptingExceptionPtr exception = nullptr;
        int32_t instanceID = 0;
        {
            ManagedStackFrameRun frame;
            try
            {
                // The loop sits inside the try block, so the boundary is entered once for the run
                // and again only after an exception.
                do
                {
                    const ManagedMethod* method = static_cast<const ManagedMethod*>(entry->call.context);
                    ScriptingObjectPtr instance = static_cast<ScriptingObjectPtr>(entry->call.target);
                    instanceID = entry->instanceID;
                    *visited = entry->index + 1;
                    // Stepped on before the call, so an exception resumes with the next entry. If
                    // the third of five throws, entry already points at the fourth, while visited
                    // still names the third.
                    ++entry;
                    frame.SetMethod(method);
                    ManagedCallDirect(method, instance);
                    // A changed counter means that the remaining entries may hold stale instances
                    // or methods, so the run ends early; visited tells the caller how far it came.
                    if (*changes != expected)
                        return;
                } while (entry != end);
                return;
            }
            catch (...)
            {
                exception = ManagedCaughtException();
            }
        }
        LogScriptingException(exception, instanceID, "");
        // The method may have changed the lists before it threw, so the counter is tested on this
        // path as well.
        if (*changes != expected)
            return;
    }
}

// All three nodes are marked, because a direct call handed out for one of them holds the same
// instance as the others.
void MonoBehaviour::MarkUpdateCallsChanged()
{
    m_UpdateNode.MarkChanged();
    m_FixedUpdateNode.MarkChanged();
    m_LateUpdateNode.MarkChanged();
}

void MonoBehaviour::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    Behaviour::SetCachedScriptingObject(object);
    // Direct calls keep the old instance as their target, so they must be asked for anew after it
    // is replaced.
    MarkUpdateCallsChanged();
}

void MonoBehaviour::CallRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (!instance)
        return;
    RunStartIfNeeded();
    // Start may have destroyed the component, so this test comes before the method table and the
    // active state are read.
    if (!IsInstanceAlive(instance))
        return;
    if (ScriptingMethodPtr method = GetMethod(kRenderObject))
        if (IsActive())
            CallMethodLogged(method);
}

// Makes the removal calls for an object that no manager holds. False means that the script
// destroyed the object during these calls, so the caller must not use it any more.
bool MonoBehaviour::WillUnloadScriptableObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || !m_ScriptCache)
        return true;
    if (IsScriptableObjectOrSharedState())
    {
        if (ScriptingMethodPtr method = GetMethod(kRemoveFromManager))
            CallMethodLogged(method);
        if (IsInstanceAlive(instance))
            if (ScriptingMethodPtr method = GetMethod(kRemoveFromManagerInternal))
                CallMethodLogged(method);
    }
    return IsInstanceAlive(instance);
}

// ---------------------------------------------------------------------------------------------
// Removal

void MonoBehaviour::Deactivate(int deactivateMode)
{
    // Coroutines end with deactivation. RemoveFromManager does not stop them, so they outlast a
    // mere disabling of the component.
    StopAllCoroutines();
    Behaviour::Deactivate(deactivateMode);
}

void MonoBehaviour::WillRemove()
{
    // Gets here a second time when a script destroys the same object from its own removal calls.
    // The error is reported and the calls are not repeated.
    if (m_WillRemoveCalled)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_WillRemoveCalled = true;
    ScriptingObjectPtr instance = GetInstance();
    if (!instance || !m_DidAwake || m_AwakeThrew)
        return;
    // A scriptable object has no manager to leave, so its removal calls are made here, ahead of
    // kOnDestroy. For a component RemoveFromManager makes them.
    if (GetScriptType() == kScriptTypeScriptableObject)
    {
        if (ScriptingMethodPtr method = GetMethod(kRemoveFromManager))
            CallMethodLogged(method);
        if (IsInstanceAlive(instance))
            if (ScriptingMethodPtr method = GetMethod(kRemoveFromManagerInternal))
                CallMethodLogged(method);
    }
    if (IsInstanceAlive(instance))
        if (ScriptingMethodPtr method = GetMethod(kOnDestroy))
            CallMethodLogged(method);
}

void MonoBehaviour::ReleaseScriptCache()
{
    MarkUpdateCallsChanged();
    // m_Methods points into the cache's own table, so it has to go before the cache is given back.
    m_Methods = nullptr;
    if (m_ScriptCache)
        ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoBehaviour::CleanupOnDestroy()
{
    // The nodes are members of this component; one left linked would leave the list pointing into
    // freed memory.
    RemoveFromUpdateLists();
    // Queued continuations name this component; they must find their records stopped.
    StopAllCoroutines();
    ReleaseAudioCustomFilter();
    // Comes after the steps above. From here on no script method can be looked up.
    ReleaseScriptCache();
    Behaviour::CleanupOnDestroy();
}

// ---------------------------------------------------------------------------------------------
// Engine messages

uint32_t MonoBehaviour::GetSupportedMessagesMask() const
{
    if (!GetInstance() || !HasMessageHandler() || !m_Methods)
        return 0;
    // m_Methods is set only while a cache is held and is cleared along with it, so the test above
    // covers m_ScriptCache too.
    return m_ScriptCache->supportedMessages;
}

bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetInstance() && behaviour->GetMethod(kMessageMethodCount + messageIndex) != nullptr;
}

void MonoBehaviour::HandleNotifyMessage(Object* receiver, int messageIndex, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (!behaviour->GetInstance() || behaviour->IsAssetStateMachineBehaviour())
        return;
    // Message slots follow the fixed entries of the same table: message 3 is found at
    // kMessageMethodCount + 3.
    ScriptingMethodPtr method = behaviour->GetMethod(kMessageMethodCount + messageIndex);
    if (!method)
        return;
    // A disabled component still receives messages; only those marked with this option are held
    // back.
    if (!behaviour->GetEnabled() && HasMessageHandler() &&
        GetMessageHandler().GetMessageIdentifier(messageIndex).HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    ScriptingObjectPtr argument = nullptr;
    switch (data.type)
    {
        case kMessageDataNone:
            break;
        case kMessageDataInt:
        {
            int32_t value = data.GetData<int32_t>();
            argument = ScriptingBox(ManagedCorlib().int32, &value);
            break;
        }
        case kMessageDataBool:
        {
            bool value = data.GetBool();
            argument = ScriptingBox(ManagedCorlib().boolean, &value);
            break;
        }
        case kMessageDataFloat:
        {
            float value = data.GetData<float>();
            argument = ScriptingBox(ManagedCorlib().single, &value);
            break;
        }
        case kMessageDataScriptObject:
            argument = data.scriptData;
            break;
        case kMessageDataCollision:
            // Made only for a method that takes it, through the 3D module when it is there.
            if (GetScriptingMethodParamCount(method) > 0)
            {
                IPhysics* physics = GetIPhysics();
                // Without the module the message is dropped. Going on with a null argument would
                // only make InvokeMethod report a missing parameter.
                if (physics == nullptr)
                    return;
                argument = physics->ConvertContactToCollision(*data.GetData<const CollisionPairRecord*>());
            }
            break;
        case kMessageDataCollision2D:
            // The record is made only for a method that takes it.
            if (GetScriptingMethodParamCount(method) > 0)
            {
                IPhysics2D* physics = GetIPhysics2D();
                if (physics == nullptr)
                    return;
                argument = physics->CreateCollision2D(*data.GetData<const ContactRecord2D*>());
            }
            break;
        default:
            // The remaining message types are taken to carry an engine object, which is passed as
            // its script wrapper.
            argument = GetScriptingObject(data.GetObject());
            break;
    }
    // A mismatch is reported with both class names here; InvokeMethod would otherwise hand the
    // call to the script side's reflection.
    if (data.type == kMessageDataScriptObject && argument && GetScriptingMethodParamCount(method) > 0)
    {
        ScriptingClassPtr parameterClass = GetScriptingClassFromType(GetScriptingMethodParamType(method, 0));
        ScriptingClassPtr argumentClass = GetScriptingObjectClass(argument);
        if (parameterClass && !ScriptingClassIsSubclassOf(argumentClass, parameterClass))
        {
            ErrorString(FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                     GetScriptingMethodName(method), GetScriptingClassName(parameterClass),
                                     GetScriptingClassName(argumentClass)));
            return;
        }
    }
    // A handler that returns an enumerator is started as a coroutine, in the same way as the start
    // method.
    behaviour->InvokeMethodOrCoroutine(method, argument);
}

// ---------------------------------------------------------------------------------------------
// Binding

void MonoBehaviour::CheckMissingScript()
{
    if (!m_ScriptCache || !m_ScriptCache->klass)
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

void MonoBehaviour::SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance)
{
    // The same script is not bound again, so an instance passed along with it is not used in this
    // case.
    if (script.GetInstanceID() == m_Script)
    {
        CheckMissingScript();
        return;
    }
    // The ID is kept even when the script cannot be resolved, so the reference is still there when
    // the component is stored.
    m_Script = script.GetInstanceID();
    MonoScript* resolved = script;
    ChangeScriptClass(resolved ? resolved->GetClass() : nullptr, instance);
}

// Unlike SetScript this does bind the same ID again when there is no instance yet, which is the
// case of a script that arrives after its component.
void MonoBehaviour::BindLoadedScript(int32_t scriptInstanceID, MonoScript* script)
{
    if (!script || (scriptInstanceID == m_Script && GetInstance()))
        return;
    m_Script = scriptInstanceID;
    ChangeScriptClass(script->GetClass(), nullptr);
}

// The component leaves the managers under the old script's methods and returns under the new
// one's; the nodes and calls would otherwise belong to a method table that is gone.
void MonoBehaviour::ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, FindLoadedScript(m_Script));
    // The second test skips the return when script code run during the exchange took the component
    // out.
    if (wasAdded && IsAddedToManager())
        AddToManager();
}

// Replaces cache, method table and instance in one go. On failure it leaves a component without an
// instance, which the rest of the code treats as having no script. The class of the script asset
// wins over the class passed in.
void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    // The old instance is let go before its cache, so there is no moment with an instance but no
    // methods.
    SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();

    MonoScriptCache* cache = BuildMonoScriptCache(script ? script->GetClass() : klass, this);
    // The component holds one reference to the cache, which ReleaseScriptCache gives back.
    if (cache)
        RetainMonoScriptCache(cache);
    m_ScriptCache = cache;
    if (!cache)
        return;
    // The cache is kept for its class and type, but m_Methods stays null and no instance is made,
    // so no script method is found for such a component.
    if (cache->scriptType != kScriptTypeMonoBehaviour && cache->scriptType != kScriptTypeScriptableObject)
    {
        const std::string text = FormatScriptTypeError(cache->scriptType, GetScriptFullName());
        if (!text.empty())
            WarningStringObject(text, GetInstanceID());
        return;
    }
    m_Methods = cache->methods.data();
    // An instance handed in comes from the script side; it is bound, and no constructor is run on
    // it here.
    if (instance)
    {
        BindScriptingWrapper(instance, this);
        return;
    }
    ScriptingObjectPtr created = ScriptingObjectNew(cache->klass);
    if (!created)
    {
        WarningStringObject(FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullName().c_str()),
                            GetInstanceID());
        return;
    }
    // Bound before the constructor runs, so constructor code that reaches for the native object
    // finds it.
    BindScriptingWrapper(created, this);
    ScriptingExceptionPtr exception = nullptr;
    // An exception is logged, but the instance stays bound and in use.
    if (!ScriptingObjectInvokeDefaultConstructorCatching(created, &exception) && exception)
        LogScriptingException(exception, GetManagedInstanceID(created), "");
}

void MonoBehaviour::SetClassAndInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // A null class leaves the present binding as it is and at most warns.
    if (!klass)
    {
        CheckMissingScript();
        return;
    }
    if (MonoScript* script = FindScriptByClass(klass))
    {
        const int type = script->GetScriptType();
        if (type != kScriptTypeMonoBehaviour && type != kScriptTypeScriptableObject)
            ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                     "ScriptableObject.",
                                     GetScriptingClassName(klass)));
        else if (script->GetClass())
        {
            // Going through the asset also records its ID in m_Script, which is what Transfer
            // stores.
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        else
            ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                     GetScriptingClassName(klass)));
    }
    // Without an asset for the class it is bound directly, and m_Script keeps its value.
    ChangeScriptClass(klass, instance);
}

// Takes over the script, not the state: with no instance passed, the component gets a fresh one
// and the other's field values are not copied.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& other)
{
    if (MonoScript* script = other.GetScript())
        SetScript(PPtr<MonoScript>(script), nullptr);
    else
        SetClassAndInstance(other.GetClass(), nullptr);
}

void ResetAndAwakeCreatedObject(Object& object)
{
    // The resets come before Awake, so the script wakes with its default values in place.
    object.Reset();
    object.SmartReset();
    object.Awake(kInstantiateOrCreateFromCodeAwake);
}

// Null when the class or the script side's helper is missing, so callers have to expect that as
// well as an array.
ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass)
{
    CommonScriptingClasses* common = Common();
    if (!klass || !common || !common->attributeHelperEngine_GetRequiredComponents)
        return nullptr;
    ScriptingInvocation invocation(common->attributeHelperEngine_GetRequiredComponents);
    invocation.arguments.AddObject(GetScriptingClassSystemType(klass));
    return reinterpret_cast<ScriptingArrayPtr>(invocation.InvokeLocal());
}

ScriptingClassPtr GetParentClassDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    CommonScriptingClasses* common = Common();
    if (!klass || !common || !common->attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion)
        return nullptr;
    ScriptingInvocation invocation(common->attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion);
    invocation.arguments.AddObject(GetScriptingClassSystemType(klass));
    ScriptingObjectPtr type = invocation.InvokeLocal();
    return type ? GetScriptingClassFromSystemType(type) : nullptr;
}

// Says whether another component of this class may be added. If a base class allows only one and
// both A and B derive from it, a game object that has A refuses B. The pending classes are checked
// like those already present, so two of them cannot slip in together. The error text is written
// only on refusal.
bool CheckScriptMultipleInclusion(GameObject& gameObject, ScriptingClassPtr klass, const ScriptingClassPtr* pending,
                                  size_t pendingCount, std::string* error)
{
    ScriptingClassPtr single = GetParentClassDisallowingMultipleInclusion(klass);
    if (!single)
        return true;
    auto below = [single](ScriptingClassPtr each) { return each && (each == single || ScriptingClassIsSubclassOf(each, single)); };
    bool taken = false;
    for (int i = 0; i < gameObject.GetComponentCount() && !taken; ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                taken = below(static_cast<MonoBehaviour*>(component)->GetClass());
    for (size_t i = 0; i < pendingCount && !taken; ++i)
        taken = below(pending[i]);
    if (taken && error)
    {
        const char* singleName = GetScriptingClassName(single);
        *error = FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\n"
                              "A GameObject can only contain one '%s' component",
                              GetScriptingClassName(klass), gameObject.GetName(), singleName, singleName);
    }
    return !taken;
}

float GetMonoBehaviourEnabledCurveValue(const MonoBehaviour& behaviour) { return behaviour.GetEnabled() ? 1.0f : 0.0f; }

// Curve values within 0.001 of zero count as off: 0.0005 disables, while 0.5 and -0.5 both enable.
void SetMonoBehaviourEnabledCurveValue(MonoBehaviour& behaviour, float value)
{
    behaviour.SetEnabled(value > 0.001f || value < -0.001f);
}

// The value is a number, so a curve of object references is refused even when the name matches.
bool GenerateMonoBehaviourEnabledBinding(const char* attribute, bool isObjectReferenceCurve)
{
    return attribute && strcmp(attribute, "m_Enabled") == 0 && !isObjectReferenceCurve;
}

// ---------------------------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Starts out with the present ID, so a write stores it and a read that finds no such field
    // leaves it as it was.
    PPtr<MonoScript> script(m_Script);
    transfer.Transfer(script, "m_Script");
    // Has to be asked right here: after the name is transferred, the last field would be a
    // different one.
    const bool readScript = transfer.IsReadingPPtr() && transfer.DidReadLastField();
    // A remap pass is concerned with references alone, so the name is left out.
    if (!transfer.IsRemapPPtrTransfer())
        transfer.Transfer(m_Name, "m_Name", 1);
    if (readScript && script.GetInstanceID() != m_Script)
    {
        // Objects of a threaded read resolve without loading; the rest through the persistent manager.
        m_Script = script.GetInstanceID();
        Object* object = ResolveReference(m_Script, (transfer.GetFlags() & LoadingRead) != 0);
        MonoScript* resolved =
            object && object->GetClassIDVirtual() == MonoScript::kClassID ? static_cast<MonoScript*>(object) : nullptr;
        // The same exchange as in ChangeScriptClass, but with the script that was just resolved
        // instead of a new lookup by ID.
        const bool wasAdded = IsAddedToManager();
        if (wasAdded)
            RemoveFromManager();
        RebuildMonoInstance(resolved ? resolved->GetClass() : nullptr, nullptr, resolved);
        if (wasAdded && IsAddedToManager())
            AddToManager();
    }
    else if (readScript)
        CheckMissingScript();
    // Read after the rebuild, so the script's fields below go into the new instance. Without one,
    // the script's own fields are not transferred at all.
    ScriptingObjectPtr instance = GetInstance();
    if (!instance)
        return;
    if constexpr (std::is_same<TransferFunction, ConvertingRead>::value)
        transfer.SetCurrentTypeName(GetScriptingClassName(GetClass()));
    // The script's own fields, after the component's.
    if (transfer.GetFlags() & LoadingRead)
    {
        // Object references met during a loading read are gathered in m_PendingReferences for as
        // long as this scope lasts; Awake resolves them later.
        PendingScriptReferenceScope pending(m_PendingReferences);
        TransferScriptObject(transfer, instance, GetClass(), m_ScriptCache);
    }
    else
        TransferScriptObject(transfer, instance, GetClass(), m_ScriptCache);
}
