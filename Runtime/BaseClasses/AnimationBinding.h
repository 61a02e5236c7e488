// The animation module's doors for the modules below it: the stored curve binding
// (GenericBinding), the live target a binding resolves to (CurveTarget), the interface of the
// binding classes that make component properties animatable (IAnimationBinding) and the module
// interface (IAnimation). Header and one registration call only; the module implements them.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Object;
class Component;
class Matrix4x4f;
class IAnimationBinding;
struct JobGroupRef;
struct ManagedObject;

// A curve's target, as a clip stores it: hashed path and attribute, the class and script of the
// animated component, and the custom binding type.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t script = 0; // instance ID of a MonoScript
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        PPtr<Object> scriptReference(script);
        transfer.Transfer(scriptReference, "script");
        if (transfer.IsReadingPPtr())
            script = scriptReference.GetInstanceID();
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};
static_assert(sizeof(GenericBinding) == 16, "bindings are 16 bytes in memory");

// Kinds of CurveTarget.
enum CurveTargetKind : int32_t
{
    kUnboundTarget = 0,
    kTransformPositionTarget = 1,
    kTransformRotationTarget = 2,
    kTransformScaleTarget = 3,
    kFloatFieldTarget = 5,
    kBoolFieldTarget = 6,
    kGameObjectActiveTarget = 7,
    kObjectReferenceFieldTarget = 9,
    kFirstCustomTarget = 20,
    kLastCustomTarget = 24,
};

// What a binding resolved to; all zero is unbound. For script fields the address lies inside the
// script instance, which is kept beside it so that a replaced instance is never written, and an
// object-reference field keeps the class it holds, so that no other object is stored in it.
struct CurveTarget
{
    uintptr_t address = 0; // the field, or the value a custom binding stored
    int32_t kind = kUnboundTarget;
    IAnimationBinding* binding = nullptr;
    Object* targetObject = nullptr;
    ManagedObject* scriptInstance = nullptr;
    int32_t referenceClassID = 0;

    bool IsBound() const { return kind != kUnboundTarget; }
    void Clear() { *this = CurveTarget(); }
};

// Value type codes a binding answers.
enum
{
    kBindBoolValue = 100001,
    kBindFloatValue = 100002,
    kBindFailed = -1,
};

// A binding class of another module; one instance per class, registered for (class, custom type).
class IAnimationBinding
{
public:
    virtual float ReadFloat(const CurveTarget& target) const = 0;
    virtual void WriteFloat(const CurveTarget& target, float value) const = 0;
    virtual void WriteObjectReference(const CurveTarget& target, int32_t instanceID) const = 0;
    virtual int32_t ReadObjectReference(const CurveTarget& target) const = 0;
    // Whether the name is a property of this binding; fills the binding's attribute.
    virtual bool AttributeFromName(const char* name, bool isPPtrCurve, GenericBinding& binding) const = 0;
    // Resolves the property on the component: stores a value of its own and answers the value
    // type code, or kBindFailed.
    virtual int32_t ResolveTarget(Object& component, const GenericBinding& binding, uintptr_t& value) const = 0;
    virtual std::string AttributeFromPropertyPath(Object&, const char*) const { return std::string(); }
    virtual std::string PropertyPathFromAttribute(const GenericBinding&) const { return std::string(); }
    virtual ~IAnimationBinding() {}
};

// Binding classes of float values only, and of object references only: the other kind's calls do
// nothing and read 0.
class FloatAnimationBinding : public IAnimationBinding
{
public:
    void WriteObjectReference(const CurveTarget&, int32_t) const override {}
    int32_t ReadObjectReference(const CurveTarget&) const override { return 0; }
};

class ObjectReferenceAnimationBinding : public IAnimationBinding
{
public:
    float ReadFloat(const CurveTarget&) const override { return 0.0f; }
    void WriteFloat(const CurveTarget&, float) const override {}
};

class Animator;

// The animation module's interface (published in the module-interface table).
class IAnimation
{
public:
    virtual bool ResolveSkeletonIndices(Animator& animator, const uint32_t* nameHashes, int count,
                                        uint16_t* indices) = 0;
    virtual void RegisterAnimationBinding(int classID, int customType, IAnimationBinding* binding) = 0;
    virtual JobGroupRef* GetAnimatorFence(Animator& animator) = 0;
    // The component as an animator; null when it is none.
    virtual Animator* AnimatorFromComponent(Component& component) { (void)component; return nullptr; }
    // The skinning pose of bones bound by skeleton index, relative to the root index's node and
    // multiplied by the bind poses when given, computed on this thread after the animator's fence.
    // False when the module cannot compute one (the matrices are then left alone).
    virtual bool ComputeSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex,
                                     int count, const Matrix4x4f* bindPoses, Matrix4x4f* out)
    {
        (void)animator, (void)skeletonIndices, (void)rootIndex, (void)count, (void)bindPoses, (void)out;
        return false;
    }
    // The same as a job scheduled after the animator's fence; the job's fence is stored in fence and
    // becomes the animator's, so its next evaluation waits for the job. Every reader of out and of
    // the skeleton indices waits for fence first. False when nothing was scheduled.
    virtual bool ScheduleSkinningPose(Animator& animator, const uint16_t* skeletonIndices, uint16_t rootIndex,
                                      int count, const Matrix4x4f* bindPoses, Matrix4x4f* out, JobGroupRef& fence)
    {
        (void)animator, (void)skeletonIndices, (void)rootIndex, (void)count, (void)bindPoses, (void)out, (void)fence;
        return false;
    }
    virtual ~IAnimation() {}
};

// Binding classes register from their class initialisation, which may run before the animation
// module publishes its interface: a registration made without it is kept and handed over when the
// module calls TakePendingAnimationBindings.
void RegisterAnimationBindingWithModule(int classID, int customType, IAnimationBinding* binding);
struct PendingAnimationBinding
{
    int classID;
    int customType;
    IAnimationBinding* binding;
};
// Copies out and forgets the kept registrations; answers how many (at most capacity).
int TakePendingAnimationBindings(PendingAnimationBinding* out, int capacity);
// Forgets a kept registration of this binding (its class cleanup frees it).
void ForgetPendingAnimationBinding(IAnimationBinding* binding);
