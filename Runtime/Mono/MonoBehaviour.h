// Script components (class 114): the engine component that hosts one script instance (or a
// scriptable object without game object) and turns the engine's life cycle, update lists,
// engine messages, coroutines and delayed invokes into calls of the script's methods.
#pragma once

#include <vector>

#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/PendingScriptReferences.h"

class MonoScript;
struct Coroutine;

// Intrusive links of a component's coroutine list; the component holds the sentinel.
struct CoroutineListNode
{
    CoroutineListNode* m_Next = nullptr;
    CoroutineListNode* m_Previous = nullptr;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList();
};

class AudioCustomFilter;
namespace AudioKit
{
class DSP;
}

class MonoBehaviour;

// What script components need of the camera library, which lives above this one: their
// OnRenderImage joins the camera of their game object as an image filter. The camera library
// fills it; while it is empty the method is never called by a camera.
struct ImageFilterHooks
{
    void (*addImageFilter)(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque);
    void (*removeImageFilter)(MonoBehaviour& behaviour);
};
void SetImageFilterHooks(const ImageFilterHooks* hooks);
const ImageFilterHooks* GetImageFilterHooks();

class MonoBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(MonoBehaviour, 114, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit MonoBehaviour(MemoryLabel label);
    ~MonoBehaviour() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object and component operations.
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void SmartReset() override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptingOwned() const override { return true; }
    uint32_t GetSupportedMessagesMask() const override;
    void WillRemove() override;
    void Deactivate(int deactivateMode) override;

    // Behaviour operations.
    void Update() override { CallUpdateMethod(kUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kLateUpdate); }
    bool GetDirectUpdateCall(int kind, BehaviourDirectCall& call) override;
    void SetCachedScriptingObject(ScriptingObjectPtr object) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The script instance (the object's script twin); null without one.
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    // True while the instance's native pointer is still set; false once script code destroyed it.
    static bool IsInstanceAlive(ScriptingObjectPtr instance);
    // The cache's method of a fixed entry (or 28 + engine message); null without instance.
    ScriptingMethodPtr GetMethod(int entry) const
    {
        return m_Methods ? m_ScriptCache->GetMethod(entry) : nullptr;
    }

    // Calling script methods; each call is logged against this component.
    bool CallMethodLogged(ScriptingMethodPtr method);
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr InvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                    ScriptingExceptionPtr* exception);
    Coroutine* InvokeMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    ScriptingMethodPtr FindMethod(const char* name) const;
    ScriptingClassPtr GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }
    int GetScriptType() const { return m_ScriptCache ? m_ScriptCache->scriptType : -1; }
    const MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    std::string GetScriptClassName() const;
    std::string GetScriptFullName() const;
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // The unit of this component's script audio filter: the filter is made through the audio
    // module on first need, when the script has OnAudioFilterRead and the object is active.
    AudioKit::DSP* GetOrCreateFilterDSP();
    AudioKit::DSP* GetFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    bool DidAwake() const { return m_DidAwake; }
    // Fills in the reference fields a threaded read could not resolve yet (their targets came
    // later in the file). Main thread, before anything reads the fields.
    void ResolvePendingReferences()
    {
        if (!m_PendingReferences.empty())
            ResolvePendingScriptReferences(m_PendingReferences, GetInstance());
    }
    bool DidStart() const { return m_DidStart; }
    // Its destroy notification has run (or is running): destroying it again is refused.
    bool WillRemoveCalled() const { return m_WillRemoveCalled; }
    // Called by the render loop for each render-object receiver.
    void CallRenderObject();
    // A camera's image filter: OnRenderImage(source, destination) of the component target.
    static void RenderImageFilter(Object* target, Object* source, Object* destination);
    // Before unused assets are unloaded; true while the instance lives.
    bool WillUnloadScriptableObject();

    // Binding the script and the instance.
    PPtr<MonoScript> GetScript() const { return PPtr<MonoScript>(m_Script); }
    // The loaded script's execution order; 0 while the script is not loaded.
    int32_t GetExecutionOrder() const;
    void SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance = nullptr);
    void SetClassAndInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& other);
    void ChangeScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void RebuildMonoInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void CheckMissingScript();
    // Set up from the loader before the component's data is read; nothing while the script is
    // not loaded yet (the read then binds it).
    void BindLoadedScript(int32_t scriptInstanceID, MonoScript* script);

    // Coroutines.
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method);
    // The enumerator object of each running coroutine, in start order.
    void GetCoroutineEnumerators(std::vector<ScriptingObjectPtr>& enumerators) const;
    Coroutine* TryStartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result);
    Coroutine* StartCoroutine(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineWrapped(const char* name, ScriptingObjectPtr argument);
    ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByName(const char* name);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    int GetCoroutineCount() const;

    // Delayed invoke by method name (VeltoEngine.MonoBehaviour::Invoke and CancelInvoke).
    static void InvokeDelayed(MonoBehaviour* behaviour, const char* name, float delay, float repeatRate);
    static void CancelInvoke(MonoBehaviour* behaviour, const char* name);

    // Engine messages delivered to scripts.
    static bool CanHandleNotifyMessage(Object* receiver, int messageIndex, struct MessageData& data);
    static void HandleNotifyMessage(Object* receiver, int messageIndex, struct MessageData& data);

private:
    friend struct Coroutine;

    bool IsAssetStateMachineBehaviour() const;
    bool IsScriptableObjectOrSharedState() const;
    void CallAwake();
    void RunStartIfNeeded();
    static void DelayedStartCall(Object* object, void* userData);
    void AddToUpdateLists();
    void RemoveFromUpdateLists();
    void AddImageFilter();
    void CallUpdateMethod(int entry);
    static void CallUpdatesDirect(const BehaviourDirectRun& run);
    // The update lists' direct calls of this component must be made again.
    void MarkUpdateCallsChanged();
    void ReleaseScriptCache();
    void ReleaseAudioCustomFilter();
    void SetFilterBypass(bool bypass);
    void StopCoroutineRecord(Coroutine& coroutine);
    void CancelContinuationsOf(Coroutine* coroutine, const char* name, ScriptingObjectPtr enumerator);

    // What every update call reads comes first, beside the object's header, so that a walk
    // over many components touches as few cache lines of each as it can.
    int32_t m_Script;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_WillRemoveCalled;
    bool m_AwakeThrew;
    MonoScriptCache* m_ScriptCache;
    const MonoScriptMethod* m_Methods;
    EngineString m_Name;
    PendingScriptReferences m_PendingReferences;
    CoroutineListNode m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    AudioCustomFilter* m_AudioCustomFilter = nullptr;
};

// The receivers of OnRenderObject and of OnGUI, walked by the render loop and the GUI manager.
BehaviourList& GetRenderObjectReceivers();
BehaviourList& GetGUIReceivers();

// Reset, SmartReset, then Awake with mode 4 (scriptable objects made from script code).
void ResetAndAwakeCreatedObject(Object& object);
// VeltoEngine.AttributeHelperEngine.GetRequiredComponents for the class, or null.
ScriptingArrayPtr GetRequiredComponentsOfClass(ScriptingClassPtr klass);
// VeltoEngine.AttributeHelperEngine.GetParentTypeDisallowingMultipleInclusion for the class, or null.
ScriptingClassPtr GetParentClassDisallowingMultipleInclusion(ScriptingClassPtr klass);
// The DisallowMultipleComponent rule of every path that adds a script component: false, with the
// refusal in error, when the game object or the classes about to be added beside it (pending)
// already hold a script below the class's parent that disallows multiple inclusion.
bool CheckScriptMultipleInclusion(GameObject& gameObject, ScriptingClassPtr klass, const ScriptingClassPtr* pending,
                                  size_t pendingCount, std::string* error);

// Animation curves drive m_Enabled through this value mapping (1 enabled, 0 disabled).
float GetMonoBehaviourEnabledCurveValue(const MonoBehaviour& behaviour);
void SetMonoBehaviourEnabledCurveValue(MonoBehaviour& behaviour, float value);
// True exactly for "m_Enabled" on a curve that is not an object-reference curve.
bool GenerateMonoBehaviourEnabledBinding(const char* attribute, bool isObjectReferenceCurve);

void RegisterClass_MonoBehaviour();
