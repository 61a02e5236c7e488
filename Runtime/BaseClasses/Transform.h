// Transform: the component that places a game object in the scene: local pose relative to a
// parent, the ordered children, the cached local-to-world matrix and the change notifications.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/ScaleClass.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Bits of the "OnTransformChanged" data.
struct TransformChangeMask
{
    enum
    {
        Position = 1,
        Rotation = 2,
        Scale = 8,
        Parent = 32,
        NoRectUpdate = 64,
        SiblingOrder = 128,
    };
};

enum class SetParentMode
{
    WorldPositionStays = 1,
    LocalPositionStays = 2,
};

struct MessageDispatchRow;

class Transform : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(Transform, 4, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef dynamic_array<Transform*> TransformComList;
    // Chain length composed in one pass of the matrix cache: the transform and 30 ancestors.
    enum { kMaxCachedChain = 31 };

    explicit Transform(MemoryLabel label);
    ~Transform() override;

    // Object and component hooks.
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    uint32_t GetSupportedMessagesMask() const override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // Local pose; the setters store and notify only when the value differs.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationUnnormalized(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void CopyLocalPose(const Transform& source);

    // World pose, walked up the parent chain on every call.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    ScaleClass GetPositionRotationAndScaleClass(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

    // Matrices.
    ScaleClass CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    ScaleClass GetWorldScaleMatrix(Matrix4x4f& matrix) const;
    bool HasCachedMatrix() const { return m_HasCachedMatrix; }
    ScaleClass GetLocalScaleClass() const { return ScaleClass(m_ScaleClass); }

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[uint64_t(index)]; }
    const TransformComList& GetChildrenInternal() const { return m_Children; }
    bool SetParent(Transform* newParent, SetParentMode mode = SetParentMode::WorldPositionStays);
    void LinkToParent(Transform* newParent);
    void RemoveFromParent(bool notify);
    void SetSiblingIndex(int index, bool notify);
    int GetSiblingIndex() const;
    TransformComList::iterator FindChildEntry(Transform* child);
    void RemoveChildEntry(Transform* child);
    void BroadcastEngineMessage(const MessageIdentifier& message, MessageData& data);
    void SendBeforeParentChanged();

    // Notification and deferred change.
    void SendTransformChanged(int mask);
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    void SendPendingTransformChanged();
    void InvalidateWorldMatrixCache();
    int GetPendingChangeMask() const { return m_PendingChangeMask; }
    bool GetSupportsTransformChanged() const { return m_SupportsTransformChanged; }

    // Moves on whenever a transform's pose or place in a hierarchy may have changed, announced or
    // not, and when a rect transform's rectangle changes: what was worked out from transforms in
    // world space still holds while it reads the same.
    static uint32_t GetPoseGeneration() { return s_PoseGeneration.load(std::memory_order_relaxed); }

    void UpdateScaleClass();
    static ScaleClass CalculateScaleClass(const Vector3f& scale);
    ScaleClass CombineScaleClass() const;

    // Path lookup below this transform; "" is the transform itself, ".." its parent.
    Transform* FindChildByPath(const char* path, bool onlyActive) const;

protected:
    // A load and a store, not a locked add: workers writing poses must not contend for the line, and
    // a lost count still moves the value on.
    static void NotePoseChange()
    {
        s_PoseGeneration.store(s_PoseGeneration.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

private:
    friend class GameObject;

    static inline std::atomic<uint32_t> s_PoseGeneration{0};

    // The change walk: a transform, then its subtree depth first.
    void SendTransformChanged(int mask, const MessageDispatchRow& changed);
    int VisitTransformChanged(int mask, const MessageDispatchRow& changed);
    void SendChildrenTransformChanged(int mask, MessageDispatchRow changed);
    static void SendParentChanged(GameObject& gameObject);
    void ComputeLocalMatrix(Matrix4x4f& matrix) const;
    bool IsOnParentLoop() const;
    void RemoveBrokenChildEntries();
    void RemoveDuplicateChildEntries();
    void CacheMatrixDeep() const;
    void CacheMatrixFromParent() const;
    uint8_t ParityCombinedScaleClass(uint32_t orClass) const;
    void ResolveHierarchyAfterRead(const dynamic_array<int32_t>& children, int32_t father, bool loadingRead);

    // What the change walk reads at every transform sits right behind the component's game object
    // pointer, so that a walk over a large hierarchy touches as few cache lines as it can.
    mutable bool m_HasCachedMatrix;
    uint8_t m_PendingChangeMask;
    bool m_SupportsTransformChanged;
    uint8_t m_ScaleClass;
    mutable uint8_t m_CachedScaleClass;
    TransformComList m_Children;
    Transform* m_Father;
    // At a 16-byte offset, so that no 16-byte row load or store of the matrix kernels splits a
    // cache line.
    mutable Matrix4x4f m_CachedLocalToWorld;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
};

// Number of ancestors; 0 for a root.
int GetTransformDepth(const Transform& transform);
// Whether candidate is the transform itself or one of its ancestors.
bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate);

void RegisterClass_Transform();
