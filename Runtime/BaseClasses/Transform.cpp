// Transform: local and world poses, the matrix cache, re-parenting, sibling order, change
// notifications, deferred changes, the repair of loaded hierarchies and the stored form.
#include "Runtime/BaseClasses/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/ObjectCore/ObjectMemoryPool.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
enum
{
    kRectTransformClassID = 224,
    kPoseMetaFlags = 0x200800,
    kFatherMetaFlags = 0x10001,
    kScaleNone = int(ScaleClass::None),
    kScaleUniform = int(ScaleClass::Uniform),
    kScaleNonUniform = int(ScaleClass::NonUniform),
    kScaleOddNegative = int(ScaleClass::OddNegativeScale),
};

bool IsPositiveZero(float v)
{
    return v == 0.0f && !std::signbit(v);
}

const float kNormalizeEpsilon = 1e-5f;
const float kInverseScaleEpsilon = 1e-5f;
const float kScaleClassEpsilon = 1e-4f;
const float kDeferredEpsilon = 1e-5f;
// One float step above the float nearest to pi/180, and one below the float nearest to 180/pi.
const float kDegreesToRadians = 0.017453294f;
const float kRadiansToDegrees = 57.295776f;

Quaternionf NormalizeRotation(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < kNormalizeEpsilon ? Quaternionf::identity() : q / length;
}

float InverseScale(float scale)
{
    return std::fabs(scale) <= kInverseScaleEpsilon ? 0.0f : 1.0f / scale;
}

Vector3f InverseScaleVector(const Vector3f& scale)
{
    return Vector3f(InverseScale(scale.x), InverseScale(scale.y), InverseScale(scale.z));
}

// The combined class: Uniform gives way to NonUniform.
uint8_t FinishScaleClass(uint32_t bits)
{
    if (bits & kScaleNonUniform)
        bits &= ~uint32_t(kScaleUniform);
    return uint8_t(bits);
}

bool IsNotFinite(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return (bits & 0x7F800000u) == 0x7F800000u;
}

void SendToGameObject(Transform& transform, const MessageIdentifier& message)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendEngineMessage(message, data);
    }
}

// Objects produced for loading are not registered yet, so their class comes from the object.
Transform* ResolveTransform(int32_t instanceID, bool loadingRead)
{
    Object* object = ResolveReference(instanceID, loadingRead);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassIDVirtual(), Transform::kClassID))
        return nullptr;
    return static_cast<Transform*>(object);
}
} // namespace

VELTO_IMPLEMENT_CLASS_COMMON(Transform, false)

namespace
{
// A 64 KiB bubble holds about 300 transforms.
const uint32_t kTransformPoolBubbleSize = 64 * 1024;

// Never destroyed: objects may still be freed during exit.
ObjectMemoryPool* CreateTransformPool()
{
    ObjectMemoryPool* pool = VELTO_NEW(ObjectMemoryPool, MemoryLabel::BaseObject)(
        uint32_t(sizeof(Transform)), kTransformPoolBubbleSize, MemoryLabel::BaseObject);
    SetClassMemoryPool(Transform::kClassID, pool);
    return pool;
}
} // namespace

// Transforms come from a pool of their own: the matrix and change walks over a large hierarchy
// then read transforms that follow each other in memory, not ones spread between their game
// objects and component lists.
Object* Transform::ProduceHelper(MemoryLabel label, ObjectCreationMode)
{
    static ObjectMemoryPool* pool = CreateTransformPool();
    void* memory = pool->Allocate();
    return memory ? new (memory) Transform(label) : nullptr;
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Transform)

void RegisterClass_Transform()
{
    Object::RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
}

Transform::Transform(MemoryLabel label)
    : Component(label), m_HasCachedMatrix(false),
      m_PendingChangeMask(TransformChangeMask::Position | TransformChangeMask::Rotation | TransformChangeMask::Scale),
      m_SupportsTransformChanged(false), m_ScaleClass(kScaleNone), m_CachedScaleClass(kScaleNone), m_Children(label),
      m_Father(nullptr), m_LocalRotation(Quaternionf::identity()), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one)
{
}

Transform::~Transform()
{
    NotePoseChange();
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    UpdateScaleClass();
    m_HasCachedMatrix = false;
    if (GetGameObjectPtr())
        SendTransformChanged(TransformChangeMask::Position | TransformChangeMask::Rotation | TransformChangeMask::Scale);
}

void Transform::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (awakeMode != kDefaultAwake)
        return;
    InvalidateWorldMatrixCache();
    UpdateScaleClass();
    SendTransformChanged(TransformChangeMask::Position | TransformChangeMask::Rotation | TransformChangeMask::Scale |
                         TransformChangeMask::NoRectUpdate);
}

uint32_t Transform::GetSupportedMessagesMask() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    m_SupportsTransformChanged = (mask & 8u) != 0;
}

// ---------------------------------------------------------------------------------------------
// Scale classes

ScaleClass Transform::CalculateScaleClass(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) <= kScaleClassEpsilon && std::fabs(s.y - s.z) <= kScaleClassEpsilon)
    {
        if (std::fabs(s.x - 1.0f) <= kScaleClassEpsilon)
            return ScaleClass::None;
        return s.x < 0.0f ? ScaleClass::NonUniform | ScaleClass::OddNegativeScale : ScaleClass::Uniform;
    }
    if (s.x * s.y * s.z < 0.0f)
        return ScaleClass::NonUniform | ScaleClass::OddNegativeScale;
    return ScaleClass::NonUniform;
}

void Transform::UpdateScaleClass()
{
    m_ScaleClass = uint8_t(CalculateScaleClass(m_LocalScale));
}

ScaleClass Transform::CombineScaleClass() const
{
    uint32_t bits = 0;
    uint32_t odd = 0;
    for (const Transform* t = this; t; t = t->m_Father)
    {
        bits |= t->m_ScaleClass & uint32_t(kScaleUniform | kScaleNonUniform);
        odd ^= t->m_ScaleClass & uint32_t(kScaleOddNegative);
    }
    return ScaleClass(FinishScaleClass(bits | odd));
}

// The cache ORs the classes it meets; mirroring is a parity, so it is counted again only when met.
uint8_t Transform::ParityCombinedScaleClass(uint32_t orClass) const
{
    if ((orClass & kScaleOddNegative) == 0)
        return FinishScaleClass(orClass);
    return uint8_t(CombineScaleClass());
}

// ---------------------------------------------------------------------------------------------
// Local pose

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (m_LocalPosition == position)
        return;
    m_LocalPosition = position;
    SendTransformChanged(TransformChangeMask::Position);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationUnnormalized(NormalizeRotation(rotation));
}

void Transform::SetLocalRotationUnnormalized(const Quaternionf& rotation)
{
    if (m_LocalRotation == rotation)
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(TransformChangeMask::Rotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (m_LocalScale == scale)
        return;
    m_LocalScale = scale;
    UpdateScaleClass();
    SendTransformChanged(TransformChangeMask::Position | TransformChangeMask::Rotation | TransformChangeMask::Scale);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeRotation(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeRotation(rotation);
    const bool scaleChanged = !(m_LocalScale == scale);
    if (m_LocalRotation == normalized && m_LocalPosition == position && !scaleChanged)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    if (scaleChanged)
        m_LocalScale = scale;
    UpdateScaleClass();
    SendTransformChanged(scaleChanged ? (TransformChangeMask::Position | TransformChangeMask::Rotation |
                                         TransformChangeMask::Scale)
                                      : (TransformChangeMask::Position | TransformChangeMask::Rotation));
}

void Transform::CopyLocalPose(const Transform& source)
{
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    m_ScaleClass = source.m_ScaleClass;
}

// ---------------------------------------------------------------------------------------------
// World pose

Vector3f Transform::GetPosition() const
{
    // A root's world position is its local one. Returning the member whole also spares the caller
    // the stall of a result that g++ builds from two 4-byte stores and reloads as 8 bytes.
    if (!m_Father)
        return m_LocalPosition;
    Vector3f v = m_LocalPosition;
    for (const Transform* p = m_Father; p; p = p->m_Father)
        v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
    return v;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* p = m_Father; p; p = p->m_Father)
        q = p->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f v = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* p = m_Father; p; p = p->m_Father)
    {
        v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
        q = p->m_LocalRotation * q;
    }
    position = v;
    rotation = q;
}

ScaleClass Transform::GetPositionRotationAndScaleClass(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionAndRotation(position, rotation);
    return CombineScaleClass();
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    for (const Transform* t = this; t; t = t->m_Father)
        v = t->m_LocalPosition + RotateVectorByQuat(t->m_LocalRotation, Scale(t->m_LocalScale, v));
    return v;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f v = m_Father ? m_Father->InverseTransformPoint(point) : point;
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
    if (m_ScaleClass != kScaleNone)
        v = Scale(v, InverseScaleVector(m_LocalScale));
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(m_LocalRotation, rotation);
    Matrix3x3f scale;
    scale.SetScale(m_LocalScale);
    Matrix3x3f world = rotation * scale;
    if (m_Father)
        world = m_Father->GetWorldRotationAndScale() * world;
    return world;
}

Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    // An unrotated root's product of matrices reduces to its local scale plus zeros; adding the
    // zero keeps the product's sign of a zero scale. Only +0 rotation parts and finite scales
    // take this path, where the reduction is exact.
    const Quaternionf& q = m_LocalRotation;
    const Vector3f& s = m_LocalScale;
    if (!m_Father && q.w == 1.0f && IsPositiveZero(q.x) && IsPositiveZero(q.y) && IsPositiveZero(q.z) &&
        std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z))
        return Vector3f(s.x + 0.0f, s.y + 0.0f, s.z + 0.0f);
    const Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale[0], scale[4], scale[8]);
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(m_Father ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Quaternionf local = m_Father ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    SetLocalRotationUnnormalized(NormalizeRotation(local));
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetLocalRotationUnnormalized(m_Father ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(TransformChangeMask::Position | TransformChangeMask::Rotation);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    NotePoseChange();
    if (m_Father)
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        m_LocalRotation = NormalizeRotation(Conjugate(m_Father->GetRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeRotation(rotation);
    }
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    NotePoseChange();
    m_LocalPosition = m_Father ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    NotePoseChange();
    m_LocalRotation = m_Father ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    NotePoseChange();
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A singular matrix inverts to zeros, and the local scale then becomes zero.
    inverse.Invert();
    const Matrix3x3f local = inverse * worldRotationAndScale;
    m_LocalScale = Vector3f(local[0], local[4], local[8]);
    UpdateScaleClass();
}

// ---------------------------------------------------------------------------------------------
// Matrices

void Transform::ComputeLocalMatrix(Matrix4x4f& matrix) const
{
    if (m_ScaleClass != kScaleNone)
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
}

// Caches an ancestor above a full chain on its own: composed up to the nearest cached ancestor.
void Transform::CacheMatrixDeep() const
{
    Matrix4x4f matrix;
    ComputeLocalMatrix(matrix);
    uint32_t orClass = m_ScaleClass;
    for (const Transform* parent = m_Father; parent; parent = parent->m_Father)
    {
        Matrix4x4f product;
        if (parent->m_HasCachedMatrix)
        {
            MultiplyMatrices4x4(&parent->m_CachedLocalToWorld, &matrix, &product);
            orClass |= parent->m_CachedScaleClass;
            matrix = product;
            break;
        }
        Matrix4x4f local;
        parent->ComputeLocalMatrix(local);
        MultiplyMatrices4x4(&local, &matrix, &product);
        orClass |= parent->m_ScaleClass;
        matrix = product;
    }
    m_CachedLocalToWorld = matrix;
    m_CachedScaleClass = ParityCombinedScaleClass(orClass);
    m_HasCachedMatrix = true;
}

// One step of the composition: the parent's matrix is cached or there is no parent.
void Transform::CacheMatrixFromParent() const
{
    Matrix4x4f local;
    ComputeLocalMatrix(local);
    uint32_t orClass = m_ScaleClass;
    if (const Transform* parent = m_Father)
    {
        MultiplyMatrices4x4(&parent->m_CachedLocalToWorld, &local, &m_CachedLocalToWorld);
        orClass |= parent->m_CachedScaleClass;
    }
    else
        m_CachedLocalToWorld = local;
    m_CachedScaleClass = ParityCombinedScaleClass(orClass);
    m_HasCachedMatrix = true;
}

ScaleClass Transform::CalculateLocalToWorldMatrix(Matrix4x4f& matrix) const
{
    if (!m_HasCachedMatrix)
    {
        // Callers usually ask parents first, so most misses are one step below a cached parent.
        if (m_Father == nullptr || m_Father->m_HasCachedMatrix)
            CacheMatrixFromParent();
        else
        {
            const Transform* chain[kMaxCachedChain];
            int count = 0;
            const Transform* anchor = this;
            while (anchor && !anchor->m_HasCachedMatrix && count < kMaxCachedChain)
            {
                chain[count++] = anchor;
                anchor = anchor->m_Father;
            }
            if (anchor && !anchor->m_HasCachedMatrix)
                anchor->CacheMatrixDeep();
            for (int i = count - 1; i >= 0; --i)
                chain[i]->CacheMatrixFromParent();
        }
    }
    // A plain copy: 64 bytes inline cost less than the call through the kernel table.
    matrix = m_CachedLocalToWorld;
    return ScaleClass(m_CachedScaleClass);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateLocalToWorldMatrix(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleClass != kScaleNone)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseScaleVector(m_LocalScale));
        matrix = inverseScale * matrix;
    }
    if (m_Father)
        matrix = matrix * m_Father->GetWorldToLocalMatrix();
    return matrix;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

ScaleClass Transform::GetWorldScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f localToWorld;
    const ScaleClass scaleClass = CalculateLocalToWorldMatrix(localToWorld);
    if (!HasScaleFlag(scaleClass, ScaleClass::Uniform) && !HasScaleFlag(scaleClass, ScaleClass::NonUniform))
    {
        matrix.SetIdentity();
        return scaleClass;
    }
    matrix = GetWorldToLocalMatrixNoScale() * localToWorld;
    matrix[12] = 0.0f;
    matrix[13] = 0.0f;
    matrix[14] = 0.0f;
    return scaleClass;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

namespace
{
// Every transform from this one up has a local scale of exactly one.
bool HasUnitScaleAbove(const Transform* transform)
{
    for (; transform; transform = transform->GetParent())
        if (!(transform->GetLocalScale() == Vector3f::one))
            return false;
    return true;
}
} // namespace

bool Transform::SetParent(Transform* newParent, SetParentMode mode)
{
    if (newParent == m_Father)
        return true;
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentObject = newParent ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldParentObject = m_Father ? m_Father->GetGameObjectPtr() : nullptr;
    if ((gameObject && gameObject->IsDestroying()) || (newParentObject && newParentObject->IsDestroying()))
        return false;
    if ((oldParentObject && oldParentObject->IsActivating()) || (newParentObject && newParentObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }
    if (newParent && IsChildOrSameTransform(*newParent, *this))
        return false;

    SendBeforeParentChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    const bool keepWorld = mode == SetParentMode::WorldPositionStays;
    // A rect transform keeps its rectangle's size and place across the relink.
    UI::RectTransform* rect = keepWorld ? DynamicCastToRectTransform(this) : nullptr;
    Vector3f rectPosition;
    Rectf rectBefore;
    if (rect)
        rect->SaveStateBeforeReparent(rectPosition, rectBefore);
    // Between two chains of unit scale the world rotation carries over alone, so the local scale
    // stays as it is and needs no matrix inverse.
    const bool scaleStays = keepWorld && HasUnitScaleAbove(m_Father) && HasUnitScaleAbove(newParent);
    if (keepWorld)
    {
        worldPosition = GetPosition();
        worldRotation = GetRotation();
        if (!scaleStays)
            worldRotationAndScale = GetWorldRotationAndScale();
    }

    Transform* oldParent = m_Father;
    LinkToParent(newParent);

    int mask;
    if (keepWorld)
    {
        SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
        if (!scaleStays)
            SetWorldRotationAndScale(worldRotationAndScale);
        if (rect)
            rect->RestoreStateAfterReparent(rectPosition, rectBefore);
        mask = TransformChangeMask::Parent;
    }
    else
        mask = TransformChangeMask::Position | TransformChangeMask::Rotation | TransformChangeMask::Scale |
               TransformChangeMask::Parent;
    SendTransformChanged(mask);

    if (oldParent)
        SendToGameObject(*oldParent, kOnTransformChildrenChanged);
    if (newParent)
        SendToGameObject(*newParent, kOnTransformChildrenChanged);
    InvalidateWorldMatrixCache();
    return true;
}

void Transform::LinkToParent(Transform* newParent)
{
    if (newParent == m_Father)
        return;
    if (m_Father)
        m_Father->RemoveChildEntry(this);
    if (newParent)
        newParent->m_Children.push_back(this);
    m_Father = newParent;
}

void Transform::RemoveFromParent(bool notify)
{
    if (m_Father == nullptr)
        return;
    const bool send = notify && GetGameObjectPtr() != nullptr;
    if (send)
        SendBeforeParentChanged();
    // The most recently added child is the common case.
    TransformComList& siblings = m_Father->m_Children;
    if (!siblings.empty() && siblings.back() == this)
        siblings.pop_back();
    else
        m_Father->RemoveChildEntry(this);
    if (send)
    {
        SendTransformChanged(TransformChangeMask::Parent);
        SendToGameObject(*m_Father, kOnTransformChildrenChanged);
    }
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    const int count = int(siblings.size());
    if (index >= 0 && index < count && siblings[uint64_t(index)] == this)
        return;
    const int target = count == 0 ? 0 : (index >= 0 && index <= count - 1 ? index : count - 1);
    m_Father->RemoveChildEntry(this);
    const int clamped = target > int(siblings.size()) ? int(siblings.size()) : target;
    siblings.insert(siblings.begin() + clamped, this);
    if (notify)
        SendTransformChanged(TransformChangeMask::SiblingOrder);
}

int Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const TransformComList& siblings = m_Father->m_Children;
    for (uint64_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this)
            return int(i);
    return int(siblings.size());
}

Transform::TransformComList::iterator Transform::FindChildEntry(Transform* child)
{
    for (TransformComList::iterator it = m_Children.begin(); it != m_Children.end(); ++it)
        if (*it == child)
            return it;
    return m_Children.end();
}

void Transform::RemoveChildEntry(Transform* child)
{
    TransformComList::iterator found = FindChildEntry(child);
    if (found != m_Children.end())
        m_Children.erase(found);
}

void Transform::BroadcastEngineMessage(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendEngineMessage(message, data);
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->BroadcastEngineMessage(message, data);
}

void Transform::SendBeforeParentChanged()
{
    SendToGameObject(*this, kOnBeforeTransformParentChanged);
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->SendBeforeParentChanged();
}

int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* p = transform.GetParent(); p; p = p->GetParent())
        ++depth;
    return depth;
}

bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate)
{
    for (const Transform* t = &transform; t; t = t->GetParent())
        if (t == &candidate)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Notification

void Transform::SendTransformChanged(int mask)
{
    NotePoseChange();
    // The message's row is looked up once for the whole subtree.
    SendTransformChanged(mask, HasMessageHandler() ? GetMessageHandler().GetDispatchRow(kOnTransformChanged)
                                                   : MessageDispatchRow());
}

void Transform::SendTransformChanged(int mask, const MessageDispatchRow& changed)
{
    const int childMask = VisitTransformChanged(mask, changed);
    if (!m_Children.empty())
        SendChildrenTransformChanged(childMask, changed);
}

// One transform of the change walk: its pending change and cached matrix are cleared and its
// components told; returns the mask its children are sent.
inline __attribute__((always_inline)) int Transform::VisitTransformChanged(int mask,
                                                                            const MessageDispatchRow& changed)
{
    const int m = mask | m_PendingChangeMask;
    m_PendingChangeMask = 0;
    m_HasCachedMatrix = false;
    if (m_SupportsTransformChanged || (m & TransformChangeMask::Parent))
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (m_SupportsTransformChanged && gameObject)
        {
            MessageData data;
            data.SetData(int32_t(m));
            changed.SendToComponents(gameObject->GetComponentContainer(), &GameObject::ComponentPair::classID,
                                     &GameObject::ComponentPair::component, data);
        }
        if ((m & (TransformChangeMask::Parent | TransformChangeMask::SiblingOrder)) && gameObject)
            SendParentChanged(*gameObject);
    }
    return m | TransformChangeMask::Position;
}

void Transform::SendParentChanged(GameObject& gameObject)
{
    gameObject.TransformParentHasChanged();
    MessageData data;
    gameObject.SendEngineMessage(kOnTransformParentChanged, data);
}

namespace
{
// Siblings ahead of the visit whose transforms the change walk requests.
const uint64_t kChangeWalkPrefetchDistance = 8;

// The bytes the change walk reads of a transform run from its game object pointer, the last field
// of the component, to the end of its child list.
void PrefetchChangeWalkFields(const Transform* transform)
{
    if (transform == nullptr)
        return;
    const char* bytes = reinterpret_cast<const char*>(transform);
    __builtin_prefetch(bytes + sizeof(Component) - sizeof(GameObject*));
    __builtin_prefetch(reinterpret_cast<const char*>(&transform->GetChildrenInternal() + 1) - 1);
}

// The component list of the game object of a transform requested earlier.
void PrefetchComponentList(const Transform* transform)
{
    if (transform && transform->GetSupportsTransformChanged())
        if (const GameObject* gameObject = transform->GetGameObjectPtr())
            __builtin_prefetch(&gameObject->GetComponentContainer());
}
} // namespace

// Most transforms of a large hierarchy are leaves: each child is visited here, and only one with
// children of its own costs a call. The count is read again after every child, as the recursive
// form did, so handlers may change the hierarchy during the walk.
// Every step from a transform to its game object, component list and components is a likely
// cache miss on a large hierarchy, each waiting for the one before: the transforms of the next
// siblings and the component list of the next one are requested ahead, so their misses overlap
// the visits before them.
// The row comes by value: no handler can reach this copy, so its fields need not be read again
// after every delivery.
void Transform::SendChildrenTransformChanged(int mask, MessageDispatchRow changed)
{
    const uint64_t ahead = std::min<uint64_t>(m_Children.size(), kChangeWalkPrefetchDistance);
    for (uint64_t i = 0; i < ahead; ++i)
        PrefetchChangeWalkFields(m_Children[i]);
    if (ahead > 0)
        PrefetchComponentList(m_Children[0]);
    for (uint64_t i = 0; i < m_Children.size(); ++i)
    {
        const uint64_t count = m_Children.size();
        if (i + kChangeWalkPrefetchDistance < count)
            PrefetchChangeWalkFields(m_Children[i + kChangeWalkPrefetchDistance]);
        if (i + 1 < count)
            PrefetchComponentList(m_Children[i + 1]);
        if (Transform* child = m_Children[i])
        {
            const int childMask = child->VisitTransformChanged(mask, changed);
            if (!child->m_Children.empty())
                child->SendChildrenTransformChanged(childMask, changed);
        }
    }
}

// A deferred change moves the pose generation when it is sent, which its writers do before they
// hand the hierarchy back: animation writes many of them on workers, which must not share a line.
void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    if (SqrMagnitude(position - m_LocalPosition) <= kDeferredEpsilon * kDeferredEpsilon)
        return;
    m_LocalPosition = position;
    m_PendingChangeMask |= TransformChangeMask::Position;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    const float limit = kDeferredEpsilon * kDeferredEpsilon;
    // q and -q are the same rotation.
    if (SqrMagnitude(rotation - m_LocalRotation) <= limit || SqrMagnitude(rotation + m_LocalRotation) <= limit)
        return;
    m_LocalRotation = rotation;
    m_PendingChangeMask |= TransformChangeMask::Rotation;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) <= kDeferredEpsilon * kDeferredEpsilon)
        return;
    m_LocalScale = scale;
    m_PendingChangeMask |= TransformChangeMask::Scale;
    UpdateScaleClass();
}

void Transform::SendPendingTransformChanged()
{
    if (m_PendingChangeMask != 0)
    {
        // The notification covers the whole subtree.
        SendTransformChanged(m_PendingChangeMask);
        return;
    }
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->SendPendingTransformChanged();
}

void Transform::InvalidateWorldMatrixCache()
{
    m_HasCachedMatrix = false;
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i])
            child->InvalidateWorldMatrixCache();
}

// ---------------------------------------------------------------------------------------------
// Repair of loaded hierarchies

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    float* pose[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                     &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                     &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : pose)
        if (IsNotFinite(*value))
            *value = 0.0f;
    m_LocalRotation = NormalizeRotation(m_LocalRotation);
    UpdateScaleClass();

    // Damaged data can chain parents into a loop, which every walk up the hierarchy would follow
    // forever; the transforms on the loop leave their parents.
    if (IsOnParentLoop())
    {
        ErrorStringObject("CheckConsistency: Transform is its own ancestor; detached from its parent", GetInstanceID());
        m_Father = nullptr;
    }
    if (m_Father && m_Father->FindChildEntry(this) == m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);

    RemoveBrokenChildEntries();
    RemoveDuplicateChildEntries();
}

// Damaged data can list many children: each pass is linear, so the repair stays cheap.
void Transform::RemoveBrokenChildEntries()
{
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
        else if (child->m_Father != this)
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
        else
            m_Children[kept++] = child;
    }
    m_Children.resize_uninitialized(kept);
}

void Transform::RemoveDuplicateChildEntries()
{
    if (m_Children.size() < 2)
        return;
    struct Entry
    {
        Transform* child;
        uint64_t index;
    };
    dynamic_array<Entry> sorted(MemoryLabel::TempAlloc);
    sorted.resize_uninitialized(m_Children.size());
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        sorted[i] = Entry{m_Children[i], i};
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.child != b.child ? a.child < b.child : a.index < b.index;
    });
    // Later links of a child are cleared; its first link stays where it is.
    dynamic_array<uint64_t> firstOfRepeated(MemoryLabel::TempAlloc);
    for (uint64_t i = 1; i < sorted.size(); ++i)
    {
        if (sorted[i].child != sorted[i - 1].child)
            continue;
        if (i == 1 || sorted[i - 2].child != sorted[i].child)
            firstOfRepeated.push_back(sorted[i - 1].index);
        m_Children[sorted[i].index] = nullptr;
    }
    if (firstOfRepeated.empty())
        return;
    std::sort(firstOfRepeated.begin(), firstOfRepeated.end());
    for (uint64_t index : firstOfRepeated)
        ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                          "links from parent",
                          m_Children[index]->GetInstanceID());
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i])
            m_Children[kept++] = m_Children[i];
    m_Children.resize_uninitialized(kept);
}

bool Transform::IsOnParentLoop() const
{
    // Two walkers up the chain, one twice as fast, meet only on a loop.
    const Transform* slow = this;
    const Transform* fast = this;
    while (fast && fast->m_Father)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
        {
            for (const Transform* t = slow->m_Father;; t = t->m_Father)
            {
                if (t == this)
                    return true;
                if (t == slow)
                    return false;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Stored form

void Transform::ResolveHierarchyAfterRead(const dynamic_array<int32_t>& children, int32_t father, bool loadingRead)
{
    m_Children.resize_uninitialized(children.size());
    for (uint64_t i = 0; i < children.size(); ++i)
        m_Children[i] = ResolveTransform(children[i], loadingRead);
    m_Father = ResolveTransform(father, loadingRead);
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kPoseMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kPoseMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kPoseMetaFlags);
    if ((transfer.GetFlags() & kTransferSkipsHierarchyReferences) == 0)
    {
        dynamic_array<PPtr<Transform>> children(MemoryLabel::TempAlloc);
        PPtr<Transform> father;
        if (!transfer.IsReading())
        {
            children.resize_initialized(m_Children.size());
            for (uint64_t i = 0; i < m_Children.size(); ++i)
                children[i] = m_Children[i];
            father = m_Father;
        }
        else
        {
            // A converting read that misses a field keeps what is there.
            for (Transform* child : m_Children)
                children.push_back(PPtr<Transform>(child));
            father = m_Father;
        }
        transfer.Transfer(children, "m_Children", kHierarchyReferenceMetaFlags);
        transfer.Transfer(father, "m_Father", kFatherMetaFlags);
        if (transfer.IsReadingPPtr())
        {
            dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
            ids.resize_uninitialized(children.size());
            for (uint64_t i = 0; i < children.size(); ++i)
                ids[i] = children[i].GetInstanceID();
            ResolveHierarchyAfterRead(ids, father.GetInstanceID(), (transfer.GetFlags() & LoadingRead) != 0);
        }
    }
    if (transfer.IsReading())
        UpdateScaleClass();
}
