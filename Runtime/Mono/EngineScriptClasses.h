// Scripting bridge: the engine image's script classes that engine code calls or reads by name,
// written as script classes in C++ and kept as small as the engine's calls need.
#pragma once

#include "Platform/Managed/ManagedRuntime.h"

namespace VeltoEngine
{
// Declared ahead because signatures below use them. Matrix4x4 is even returned by value, which a
// declaration allows; code that calls or defines such a method needs the full type.
struct GameObject;
struct Transform;
struct Coroutine;
struct Matrix4x4;

// Passed through to the engine, which does not read it; the short forms pass 0.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The members below are defined with the script API (ScriptApi/GameObject, ScriptApi/Transform,
// ScriptApi/Behaviour); the generic ones in ScriptApi/GameObject/GameObject.h.
struct Component : Object
{
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    Ref<Component> GetComponent(Ref<System::Type> type);
    // Takes the component type from T instead of a System::Type argument, so the result needs no
    // cast by the caller.
    template<typename T>
    Ref<T> GetComponent();
    // Returns nothing: the components are delivered through the caller's list, which lets one list
    // be reused across calls.
    void GetComponents(Ref<System::Type> type, Ref<System::Collections::Generic::List<Ref<Component>>> results);
    template<typename T>
    Ref<System::Array<Ref<T>>> GetComponents();
    template<typename T>
    void GetComponents(Ref<System::Collections::Generic::List<Ref<T>>> results);
    template<typename T>
    void GetComponentsInChildren(Ref<System::Collections::Generic::List<Ref<T>>> results);
    // includeInactive comes before the list, unlike the usual trailing option, so the two
    // overloads differ in their first argument.
    template<typename T>
    void GetComponentsInChildren(bool includeInactive, Ref<System::Collections::Generic::List<Ref<T>>> results);
    bool CompareTag(Ref<ManagedString> tag);
    void SendMessage(Ref<ManagedString> methodName);
    void SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value);
    void SendMessage(Ref<ManagedString> methodName, Ref<ManagedObject> value, SendMessageOptions options);
};

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool enabled);
    bool get_isActiveAndEnabled();
};

// The base class at which the attribute lookups in AttributeHelperEngine stop; attributes placed
// on it or above it are not seen for scripts derived from it.
struct MonoBehaviour : Behaviour
{
    void Invoke(Ref<ManagedString> methodName, float time);
    void CancelInvoke(Ref<ManagedString> methodName);
    // The overload is chosen by the static type of the reference. A method name held as
    // Ref<ManagedObject> would be taken as a routine, so keep names typed as ManagedString.
    Ref<Coroutine> StartCoroutine(Ref<ManagedObject> routine);
    Ref<Coroutine> StartCoroutine_Auto(Ref<ManagedObject> routine);
    Ref<Coroutine> StartCoroutine(Ref<ManagedString> methodName);
    Ref<Coroutine> StartCoroutine(Ref<ManagedString> methodName, Ref<ManagedObject> value);
    void StopCoroutine(Ref<ManagedString> methodName);
    void StopCoroutine(Ref<ManagedObject> routine);
    // Three ways to name what to stop: method name, routine object or the Coroutine that a start
    // call returned. As with starting, the static type of the argument decides which one is used.
    void StopCoroutine(Ref<Coroutine> routine);
    void StopAllCoroutines();
    static void print(Ref<ManagedObject> message);
};

struct ScriptableObject : Object
{
    // Not a trivial constructor: it calls into the engine, for every derived class too, so
    // creating one of these objects has a cost and an effect outside the script side.
    ScriptableObject();
    static Ref<ScriptableObject> CreateInstance(Ref<ManagedString> className);
    static Ref<ScriptableObject> CreateInstance(Ref<System::Type> type);
    template<typename T>
    static Ref<T> CreateInstance()
    {
        // Turns T into its type object and goes through the overload that takes a type. The cast
        // is what selects that overload over the class name one, and CastObject brings the result
        // back to T.
        return CastObject<T>(CreateInstance(static_cast<System::Type*>(ManagedClassGetSystemType(ManagedClassOf<T>()))));
    }
};
struct Animator;
struct AnimatorStateInfo;
// None of the methods is declared virtual. A C++ call through Ref<StateMachineBehaviour> reaches
// the empty body even when the derived class has a method of the same name.
struct StateMachineBehaviour : ScriptableObject
{
    // Empty: the animator calls a state script's own methods only, so one without its own is told
    // apart from one with it.
    void OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t);
    void OnStateUpdate(Ref<Animator>, AnimatorStateInfo, int32_t);
    void OnStateExit(Ref<Animator>, AnimatorStateInfo, int32_t);
    void OnStateMove(Ref<Animator>, AnimatorStateInfo, int32_t);
    void OnStateIK(Ref<Animator>, AnimatorStateInfo, int32_t);
    void OnStateMachineEnter(Ref<Animator>, int32_t);
    void OnStateMachineExit(Ref<Animator>, int32_t);
};
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

struct Transform : Component
{
    // The script-side walk over the children; the count is read again on every step.
    struct Enumerator : ManagedObject
    {
        // The reference to the transform being walked; it stays null in a default-constructed
        // enumerator, which therefore has nothing to walk.
        Ref<Transform> outer;
        // Stands before the first child, as enumerators conventionally do, so MoveNext has to be
        // called before the first get_Current.
        int32_t currentIndex = -1;
        Enumerator() = default;
        explicit Enumerator(Ref<Transform> transform) : outer(transform) {}
        bool MoveNext();
        Ref<ManagedObject> get_Current();
        // Goes back to the state before the first child and keeps outer, so the same enumerator
        // can walk the same transform again.
        void Reset() { currentIndex = -1; }
    };

    // Getters here return copies. Changing a component of the returned vector does not move the
    // transform; the changed value has to be passed to the setter.
    Vector3 get_position();
    void set_position(const Vector3& value);
    Vector3 get_localPosition();
    void set_localPosition(const Vector3& value);
    Quaternion get_rotation();
    void set_rotation(const Quaternion& value);
    Quaternion get_localRotation();
    void set_localRotation(const Quaternion& value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(const Vector3& value);
    Vector3 get_localScale();
    void set_localScale(const Vector3& value);
    // Has no matching setter: the matrix can be read but not assigned.
    Matrix4x4 get_worldToLocalMatrix();
    Vector3 get_eulerAngles();
    void set_eulerAngles(const Vector3& value);
    Vector3 get_right();
    Vector3 get_up();
    void set_up(const Vector3& value);
    Vector3 get_forward();
    Ref<Transform> get_parent();
    void set_parent(Ref<Transform> parent);
    void SetParent(Ref<Transform> parent);
    void SetParent(Ref<Transform> parent, bool worldPositionStays);
    Vector3 TransformPoint(const Vector3& position);
    Vector3 InverseTransformPoint(const Vector3& position);
    Vector3 TransformDirection(const Vector3& direction);
    void Translate(const Vector3& translation);
    void Translate(const Vector3& translation, Space relativeTo);
    void Rotate(const Vector3& eulerAngles, Space relativeTo);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp);
    void LookAt(Ref<Transform> target, const Vector3& worldUp);
    int32_t get_childCount();
    Ref<Transform> GetChild(int32_t index);
    Ref<Transform> Find(Ref<ManagedString> name);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    int32_t GetSiblingIndex();
    // Typed as a plain object, so C++ code has to cast the result before it can step through it.
    Ref<ManagedObject> GetEnumerator();
};
// Defined with the script API (ScriptApi/Texture), where the enumerations are complete.
enum class FilterMode : int32_t;
// The stated underlying type is what lets these enums be passed by value before their values are
// listed. The full definitions must repeat int32_t, or they will not compile together with this
// header.
enum class TextureWrapMode : int32_t;
enum class RenderTextureFormat : int32_t;
enum class RenderTextureReadWrite : int32_t;
struct RenderBuffer;
struct Vector2;
struct Texture : Object
{
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);
    void set_filterMode(FilterMode mode);
    void set_anisoLevel(int32_t level);
    void set_wrapMode(TextureWrapMode mode);
    Vector2 get_texelSize();
    void* GetNativeTexturePtr();
    int32_t GetNativeTextureID();
};
// The shorter constructors and GetTemporary forms drop parameters from the right, so each one
// leaves the omitted settings to a default.
struct RenderTexture : Texture
{
    RenderTexture(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, RenderTextureReadWrite readWrite);
    RenderTexture(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format);
    RenderTexture(int32_t width, int32_t height, int32_t depth);

    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                           RenderTextureReadWrite readWrite, int32_t antiAliasing);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBuffer);
    static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height);
    static void ReleaseTemporary(Ref<RenderTexture> temp);
    // The size accessors are declared again and hide those of Texture. They are not declared
    // virtual here, so a call through Ref<Texture> uses the Texture version and a call through
    // Ref<RenderTexture> uses this one.
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);
    void set_depth(int32_t value);
    RenderTextureFormat get_format();
    void set_format(RenderTextureFormat value);
    void DiscardContents();
    void MarkRestoreExpected();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    // Static, so there is one active target for the class and not one per texture. Code that
    // switches it for a while has to keep the old value to put it back.
    static Ref<RenderTexture> get_active();
    static void set_active(Ref<RenderTexture> value);

private:
    // Takes a plain sRGB flag where the public constructor takes a RenderTextureReadWrite, so that
    // choice has to be settled before this is called.
    void Construct(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, bool sRGB);
};
// Its members are defined with the script API (ScriptApi/Animation).
struct Animator : Behaviour
{
    static int32_t StringToHash(Ref<ManagedString> name);
    void SetTrigger(Ref<ManagedString> name);
    void ResetTrigger(Ref<ManagedString> name);
    // Returns a copy of the state's values. It does not follow the animator afterwards, so ask
    // again whenever current values are needed.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    void Play(Ref<ManagedString> stateName, int32_t layer, float normalizedTime);
    void Play(Ref<ManagedString> stateName);
    Ref<Object> get_runtimeAnimatorController();
    void Rebind();
};

// Carries no data: the mere presence of the attribute is the information. The same holds for the
// other empty attribute classes below.
struct SerializeField : System::Attribute {};
// The attributes the engine reads through AttributeHelperEngine, and the markers beside them.
struct RequireComponent : System::Attribute
{
    // Up to three required types, with unused places left null. RequireComponent(A, B) holds A, B,
    // null, and GetRequiredComponents may pass such nulls on to its caller.
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;
    RequireComponent() = default;
    explicit RequireComponent(Ref<System::Type> a) : m_Type0(a) {}
    RequireComponent(Ref<System::Type> a, Ref<System::Type> b) : m_Type0(a), m_Type1(b) {}
    RequireComponent(Ref<System::Type> a, Ref<System::Type> b, Ref<System::Type> c) : m_Type0(a), m_Type1(b), m_Type2(c) {}
};
struct AddComponentMenu : System::Attribute
{
    Ref<ManagedString> m_AddComponentMenu;
    // Stays 0 unless the two-argument constructor is used.
    int32_t m_Ordering = 0;
    AddComponentMenu() = default;
    explicit AddComponentMenu(Ref<ManagedString> menuName) : m_AddComponentMenu(menuName) {}
    AddComponentMenu(Ref<ManagedString> menuName, int32_t order) : m_AddComponentMenu(menuName), m_Ordering(order) {}
};
struct TAMRIXStructAlignmentAttribute : System::Attribute
{
    int32_t Align = 1;
};
struct DisallowMultipleComponent : System::Attribute {};
// Looked up through CheckIsEditorScript, which also accepts it on a base class of the script.
struct ExecuteInEditMode : System::Attribute {};
struct HideInInspector : System::Attribute {};
struct WrapperlessIcall : System::Attribute {};
struct WritableAttribute : System::Attribute {};
struct AssemblyIsEditorAssembly : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};
struct SharedBetweenAnimatorsAttribute : System::Attribute {};

// The common base of everything below that a coroutine can yield; it holds no data, so the derived
// type tells which kind of wait is meant.
struct YieldInstruction : ManagedObject {};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds = 0.0f;
    WaitForSeconds() = default;
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
};
// This wait and the next have no parameters, so the type alone says what to wait for.
struct WaitForFixedUpdate : YieldInstruction {};
struct WaitForEndOfFrame : YieldInstruction {};

// The script side of a running coroutine: its first field is the native record.
struct Coroutine : YieldInstruction
{
    // Untyped because the native class has the same name as this wrapper. Null means there is no
    // native record, and Finalize then does nothing. Add new fields after it, so that it stays
    // first.
    void* m_Ptr = nullptr;
    void Finalize();
};
// The script side of an asynchronous operation: its first field is the native operation, whose
// reference the wrapper holds until it is collected.
struct AsyncOperation : YieldInstruction
{
    // Null before an operation is attached and after InternalDestroy; both getters then answer as
    // for a finished operation. The methods cast it to the native type, so nothing else may be
    // stored here.
    void* m_Ptr = nullptr;
    void InternalDestroy();
    bool get_isDone();
    float get_progress();
};
// Nine fields of four bytes each, 36 bytes with no padding between them. There are no
// initialisers, so a local declared without braces holds undefined values until it is filled.
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    // This field and m_SpeedMultiplier have no accessor below, but they are registered and take
    // part in the layout, so removing one would shift the fields after it.
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    // Kept as an integer so that it is as wide as its neighbours; get_loop turns it into a bool,
    // with every non-zero value counting as true.
    int32_t m_Loop;

    // Accessors; IsName and IsTag are defined with the script API (ScriptApi/Animation).
    int32_t get_nameHash() { return m_Name; }
    int32_t get_pathHash() { return m_Path; }
    int32_t get_fullPathHash() { return m_FullPath; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    int32_t get_tagHash() { return m_Tag; }
    bool get_loop() { return m_Loop != 0; }
    bool IsName(Ref<ManagedString> name);
    bool IsTag(Ref<ManagedString> tag);
};

struct StackTraceUtility : ManagedObject
{
    static Ref<ManagedString> ExtractStackTrace();
    // Returns its two results through the reference parameters, so the caller has to provide both
    // variables.
    static void ExtractStringFromExceptionInternal(Ref<ManagedObject> exception, Ref<ManagedString>& message,
                                                   Ref<ManagedString>& stackTrace);
    static Ref<ManagedString> PostprocessStacktrace(Ref<ManagedString> trace, bool stripEngineInternal);
    static void SetProjectFolder(Ref<ManagedString> folder);
    // Declared inline so that the header can define it and all source files still share the one
    // folder value.
    static inline Ref<ManagedString> s_ProjectFolder;
};

struct SetupCoroutine : ManagedObject
{
    // A null argument calls the method without parameters, here and in InvokeStatic. The returned
    // object is whatever the invoked method returned.
    static Ref<ManagedObject> InvokeMember(Ref<ManagedObject> target, Ref<ManagedString> name, Ref<ManagedObject> argument);
    static Ref<ManagedObject> InvokeStatic(Ref<System::Type> type, Ref<ManagedString> name, Ref<ManagedObject> argument);
};

struct AttributeHelperEngine : ManagedObject
{
    static Ref<System::Array<Ref<System::Type>>> GetRequiredComponents(Ref<System::Type> type);
    // Returns the type nearest MonoBehaviour that carries the attribute, not the nearest to the
    // given type, or null when there is none. Scripts derived from one marked base thus get the
    // same answer.
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    static bool CheckIsEditorScript(Ref<System::Type> type);
    static void StaticConstructor();

    // The attribute types asked for, built once.
    static inline Ref<System::Array<Ref<System::Type>>> s_DisallowMultipleComponentArray;
    // Like its two neighbours, this holds exactly one element and is null until StaticConstructor
    // runs. New code that reads it must initialise the class first, as the existing lookups do.
    static inline Ref<System::Array<Ref<System::Type>>> s_ExecuteInEditModeArray;
    static inline Ref<System::Array<Ref<System::Type>>> s_RequireComponentArray;
};
}

// Referenced by the runtime's start so that the registrations are linked.
void LinkEngineScriptClasses();
