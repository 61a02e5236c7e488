// Motions and animation clips: the editable curve lists that the legacy component samples, the
// muscle clip blob that the animator samples, the clip's binding constant, events, sample rate,
// wrap mode and bounds; the stored form with compressed rotation curves and older versions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Animation/ObjectUserList.h"
#include "Runtime/BaseClasses/AnimationBinding.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/MathTransfers.h"

class CompressedAnimationCurve;
class Component;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

// Motion: the abstract asset an animator state plays; it links the objects that depend on it
// and tells them when it changes.
class Motion : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Motion, 207, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Motion(MemoryLabel label) : NamedObject(label), m_Users(this) {}

    void CleanupOnDestroy() override;

    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    // |average speed| * ((angular speed / 2)^2 + 1), through the two virtual speeds.
    virtual float GetApparentSpeed() const;
    virtual bool GetLoopTime() const = 0;
    virtual bool HasHumanoidCurves() const = 0;
    virtual bool IsLegacy() const = 0;
    void LinkUser(ObjectUserList& users) { ObjectUserList::AddMutualLink(m_Users, users); }

    ObjectUserList& GetUserList() { return m_Users; }
    void SendToUsers(const MessageIdentifier& message) { m_Users.SendMessage(message); }

protected:
    ObjectUserList m_Users;
};

struct QuaternionCurve
{
    AnimationCurveQuaternion curve;
    EngineString path;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    AnimationCurveVector3 curve;
    EngineString path;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    AnimationCurve curve;
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve{MemoryLabel::Animation};
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// A call of a named script method at a clip time. The three transient references are set only
// while the event is fired.
struct AnimationEvent
{
    float time = 0.0f;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    void* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{MemoryLabel::DynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{MemoryLabel::DynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

class AnimationClip : public Motion
{
    VELTO_DECLARE_OBJECT_CLASS(AnimationClip, 74, Motion)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    template<class T>
    using CurveList = std::vector<T, STLAllocator<T, MemoryLabel::Animation>>;
    typedef CurveList<QuaternionCurve> QuaternionCurves;
    typedef CurveList<Vector3Curve> Vector3Curves;
    typedef CurveList<FloatCurve> FloatCurves;
    typedef CurveList<PPtrCurve> PPtrCurves;
    typedef CurveList<AnimationEvent> Events;

    explicit AnimationClip(MemoryLabel label);
    ~AnimationClip() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void SetName(const char* name) override;

    // Motion operations: a muscle clip counts as present as soon as one exists.
    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    bool GetLoopTime() const override;
    bool HasHumanoidCurves() const override;
    bool IsLegacy() const override { return m_Legacy; }
    // A new array holding the clip's own instance ID.
    dynamic_array<int32_t> GetClipInstanceIDs() const;

    // (start, stop): the curves', the object-reference keys' (each holds one frame) and the first and
    // last event's times; (0, 1) for a clip without any. Cached until the next wake.
    std::pair<float, float> GetRange();
    bool HasEvents() const { return !m_Events.empty(); }
    // Fires the events between two clip times in playing order (a wrap walks both ends), handing
    // the two records to every event; no legacy state sends them.
    void FireAnimationEvents(Component& animator, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo,
                             bool inclusiveStart, bool reverse, float from, float to);
    // The muscle clip only when it exists and its stored size is not 0.
    movarin::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    movarin::ClipMuscleConstant* GetMuscleClipObject() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Makes a default muscle clip when there is none; for code that builds clips.
    movarin::ClipMuscleConstant& GetOrCreateMuscleClip(uint32_t storedSize);
    movarin::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    ListHead& GetLegacyStates() { return m_LegacyStates; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    dynamic_array<GenericBinding>& GetGenericBindings() { return m_ClipBindingConstant.genericBindings; }
    dynamic_array<PPtr<Object>>& GetPPtrCurveMapping() { return m_ClipBindingConstant.pptrCurveMapping; }

private:
    template<class TF>
    void TransferRotationCurves(TF& transfer);
    template<class TF>
    void TransferMuscleClip(TF& transfer, movarin::BlobTransferContext& context);
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);
    bool DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);
    // Older stored versions: motion curves of generic clips become root curves; bindings of the
    // muscle clip's values are appended.
    void RenameGenericMotionCurves();
    void AppendBindingsFromMuscleClip();
    // After a read: a fault found in the data drops everything the read brought, with an error.
    const char* FindReadFault() const;
    void ReleaseMuscleClip();
    void ResetToEmpty(const char* reason);
    // After a read: events whose time is no number are dropped, the rest put in time order.
    void SanitizeEvents();

    movarin::memory::ChainedAllocator m_Allocator;
    ListHead m_LegacyStates;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    movarin::ClipMuscleConstant* m_MuscleClip;
    uint32_t m_MuscleClipSize;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
    // Set while a read runs; the fault that makes the clip read as empty.
    const char* m_ReadFault;
};

// A write flag: compressed clips leave out their compressed rotation curves.
enum { kOmitCompressedRotationCurves = 0x02000000 };

void RegisterClass_Motion();
void RegisterClass_AnimationClip();
