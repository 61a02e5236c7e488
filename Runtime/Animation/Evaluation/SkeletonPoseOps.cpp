// Skeleton pose operations and the muscle-space conversion.
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

#include <cmath>

#include "Runtime/Animation/Evaluation/HumanMath.h"

namespace movarin
{
using namespace math;

namespace
{
// The parent of a node, -1 for the root and for a parent that does not come before its child (a
// malformed order would otherwise loop the chain walks).
int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t parent = skeleton.m_Node[uint32_t(node)].m_ParentId;
    return parent >= 0 && parent < node ? parent : -1;
}

bool ValidNode(const Skeleton& skeleton, const SkeletonPose& a, const SkeletonPose& b, int32_t node)
{
    // Parents accepted by ParentOf have lower indices than their children, so checking the
    // starting node against all three counts covers every ancestor the chain walks reach.
    return node >= 0 && uint32_t(node) < skeleton.m_NodeCount && uint32_t(node) < a.m_XCount &&
           uint32_t(node) < b.m_XCount;
}

// Recurses from a up to b, then fills the globals on the way back down. The global of b's parent
// is read, not computed, so it must already be valid unless b is a root. With the test rig, a = 4
// and b = 2 refresh nodes 2, 3 and 4 from the existing global of node 1. If b is not an ancestor
// of a, the climb ends at the root.
void ChainLocalToGlobal(const Skeleton& skeleton, const xform* local, xform* global, int32_t a, int32_t b)
{
    const int32_t p = ParentOf(skeleton, a);
    if (p == -1)
    {
        global[a] = local[a];
        return;
    }
    // The parent's global has to be finished before the product below reads it.
    if (a != b)
        ChainLocalToGlobal(skeleton, local, global, p, b);
    global[a] = XMul(global[p], local[a]);
}

// Same walk as ChainLocalToGlobal, but only q is written. Normalising at each level keeps rounding
// errors from building up along the chain.
void ChainLocalToGlobalRotation(const Skeleton& skeleton, const xform* local, xform* global, int32_t a, int32_t b)
{
    const int32_t p = ParentOf(skeleton, a);
    if (p == -1)
    {
        global[a].q = local[a].q;
        return;
    }
    if (a != b)
        ChainLocalToGlobalRotation(skeleton, local, global, p, b);
    global[a].q = QNormalize(QMul(global[p].q, local[a].q));
}

// Angle to muscle through the limits, one lane.
float AngleToMuscle(float a, float minimum, float maximum)
{
    // Each side is scaled by its own limit, so limits of -1 and 2 turn an angle of -0.5 into -0.5
    // and 0.5 into 0.25. A zero limit locks that side at 0, and a limit with the wrong sign passes
    // the angle through unscaled.
    if (a < 0.0f)
        return minimum < 0.0f ? a / -minimum : (minimum > 0.0f ? a : 0.0f);
    return maximum > 0.0f ? a / maximum : (maximum < 0.0f ? a : 0.0f);
}

float MuscleToAngle(float m, float minimum, float maximum)
{
    // Mirrors AngleToMuscle: a muscle of -0.5 with a minimum of -0.8 gives -0.4. Nothing is
    // clamped, so muscles beyond 1 in magnitude go past the limit.
    if (m < 0.0f)
        return minimum < 0.0f ? m * -minimum : (minimum > 0.0f ? m : 0.0f);
    return maximum > 0.0f ? m * maximum : (maximum < 0.0f ? m : 0.0f);
}

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

float4 TangentOfHalf(const float4& q)
{
    // Dividing by w turns the sine of the half angle into its tangent and gives q and -q the same
    // result. The small substitute avoids dividing by zero at a half turn.
    const float w = q.w != 0.0f ? q.w : 1e-6f;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

float4 AxesSpace(const Axes& axes, const float4& q)
{
    // Strips PreQ from the left and PostQ from the right, so the neutral rotation from
    // AxesNeutralRotation becomes identity and reads as zero muscles. FromAxesSpace undoes this
    // and must keep the same order of factors.
    return QNormalize(QMul(QMul(QConj(axes.m_PreQ), q), axes.m_PostQ));
}

float4 FromAxesSpace(const Axes& axes, const float4& qa)
{
    return QNormalize(QMul(axes.m_PreQ, QMul(qa, QConj(axes.m_PostQ))));
}
} // namespace

Skeleton* SkeletonCreate(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    return NewSkeleton(nodeCount, axesCount, allocator);
}

void SkeletonDestroy(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The arrays go first, because their pointers live in the skeleton block that is freed last.
    memory::DeallocateIfAny(allocator, skeleton->m_Node.Get());
    memory::DeallocateIfAny(allocator, skeleton->m_ID.Get());
    memory::DeallocateIfAny(allocator, skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton);
}

SkeletonPose* SkeletonPoseCreate(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return NewSkeletonPose(skeleton, allocator);
}

void SkeletonPoseDestroy(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    memory::DeallocateIfAny(allocator, pose->m_X.Get());
    allocator.Deallocate(pose);
}

void SkeletonCopy(const Skeleton& source, Skeleton& destination) { CopySkeletonContents(source, destination); }

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination) { CopyPoseXforms(source, destination); }

void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                               const int32_t* index)
{
    // The index array needs an entry for each of these n nodes. With {2, -1, 0}, source 0 goes to
    // slot 2, source 1 is dropped and source 2 goes to slot 0. Slots that no entry names keep
    // their old transforms, and on duplicates the last one wins.
    const uint32_t n = count < source.m_XCount ? count : source.m_XCount;
    for (uint32_t k = 0; k < n; ++k)
        if (index[k] >= 0 && uint32_t(index[k]) < destination.m_XCount)
            destination.m_X[uint32_t(index[k])] = source.m_X[k];
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id) { return FindSkeletonNode(skeleton, id); }

void SkeletonBuildIndexMap(int32_t* output, const Skeleton& source, const Skeleton& target)
{
    // The output needs room for one entry per source node.
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        output[i] = SkeletonFindNode(target, source.m_ID[i]);
}

void IndexMapInvert(int32_t* output, const int32_t* map, const Skeleton& source, const Skeleton& target)
{
    // The output is sized by the target, and target nodes without a source stay -1. For three
    // target nodes, the map {2, 0, 2} inverts to {1, -1, 2}, the later duplicate winning.
    for (uint32_t i = 0; i < target.m_NodeCount; ++i)
        output[i] = -1;
    for (uint32_t i = 0; i < source.m_NodeCount; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < target.m_NodeCount)
            output[map[i]] = int32_t(i);
}

void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    // The smallest of the three counts bounds the pass, so a short pose is converted only as far
    // as it reaches.
    uint32_t count = skeleton.m_NodeCount;
    count = count < local.m_XCount ? count : local.m_XCount;
    count = count < global.m_XCount ? count : global.m_XCount;
    if (count == 0)
        return;
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    // One forward pass is enough, because ParentOf only returns lower indices, whose globals are
    // already done.
    for (uint32_t i = 1; i < count; ++i)
    {
        const int32_t p = ParentOf(skeleton, int32_t(i));
        g[i] = p < 0 ? l[i] : XMul(g[p], l[i]);
    }
}

void SkeletonPoseChainLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t top)
{
    // An invalid node leaves the global pose untouched.
    if (ValidNode(skeleton, local, global, node))
        ChainLocalToGlobal(skeleton, local.m_X.Get(), global.m_X.Get(), node, top);
}

void SkeletonPoseChainLocalToGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, int32_t node, int32_t top)
{
    if (ValidNode(skeleton, local, global, node))
        ChainLocalToGlobalRotation(skeleton, local.m_X.Get(), global.m_X.Get(), node, top);
}

void SkeletonPoseChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t top)
{
    if (!ValidNode(skeleton, local, global, node))
        return;
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // Walks from the node up to top, or to the root if top is not on the way. Each step reads the
    // globals of a and its parent, so the global of top's parent must be valid too.
    for (int32_t a = node;;)
    {
        const int32_t p = ParentOf(skeleton, a);
        if (p == -1)
        {
            l[a] = g[a];
            return;
        }
        l[a] = XInvMul(g[p], g[a]);
        if (a == top)
            return;
        a = p;
    }
}

void SkeletonPoseChainGlobalToLocalRotation(const Skeleton& skeleton, const SkeletonPose& global,
                                            SkeletonPose& local, int32_t node, int32_t top)
{
    if (!ValidNode(skeleton, local, global, node))
        return;
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (int32_t a = node;;)
    {
        const int32_t p = ParentOf(skeleton, a);
        if (p == -1)
        {
            l[a].q = g[a].q;
            return;
        }
        // The conjugate stands in for the inverse, which holds only while the global rotations are
        // unit length.
        l[a].q = QNormalize(QMul(QConj(g[p].q), g[a].q));
        if (a == top)
            return;
        a = p;
    }
}

// Returns a pointer into the skeleton's own array, or null when the node or its axes index is out
// of range. The muscle functions treat null as a joint without limits.
const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_NodeCount)
        return nullptr;
    const int32_t id = skeleton.m_Node[uint32_t(node)].m_AxesId;
    if (id < 0 || uint32_t(id) >= skeleton.m_AxesArrayCount)
        return nullptr;
    return &skeleton.m_AxesArray[uint32_t(id)];
}

float4 AxesNeutralRotation(const Axes& axes) { return QNormalize(QMul(axes.m_PreQ, QConj(axes.m_PostQ))); }

float4 SkeletonGetMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    if (node < 0 || uint32_t(node) >= local.m_XCount)
        return float4(0, 0, 0, 0);
    const float4 q = local.m_X[uint32_t(node)].q;
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    // Without axes the muscles are plain half-angle tangents, which SkeletonSetMuscles turns back
    // into a rotation.
    if (axes == nullptr)
        return TangentOfHalf(q);
    const float4 qa = AxesSpace(*axes, q);
    float angles[3];
    if (axes->m_Type == 3)
    {
        const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
        // s is minus half the sine of the middle angle, so it nears 0.5 in magnitude as that angle
        // nears a quarter turn. There only the sum or difference of the outer angles is defined,
        // so the first takes it all and the third is zero. The thresholds also keep the arcsine's
        // argument inside -1 to 1.
        const float s = x * z - y * w;
        if (s >= 0.499999f)
        {
            angles[0] = FastAtan2(x * w - y * z, -x * z - y * w);
            angles[1] = -1.5707964f;
            angles[2] = 0.0f;
        }
        else if (s <= -0.499999f)
        {
            angles[0] = FastAtan2(x * y - w * z, y * y + w * w - 0.5f);
            angles[1] = 1.5707964f;
            angles[2] = 0.0f;
        }
        else
        {
            angles[0] = FastAtan2(x * w + y * z, z * z + w * w - 0.5f);
            angles[1] = -FastAsin(2.0f * s);
            angles[2] = FastAtan2(x * y + w * z, x * x + w * w - 0.5f);
        }
    }
    else
    {
        const float4 t = TangentOfHalf(qa);
        float v[3] = {t.x, t.y, t.z};
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            // Undoes the mixing of x into y and z done in SkeletonSetMuscles. For type 1, tangents
            // (0.5, 0.2, 0.1) are stored as (0.5, 0.25, 0). Here d is 1.25, and 0.25 / 1.25 gives
            // back 0.2 while 0.125 / 1.25 gives back 0.1.
            const float d = 1.0f + t.x * t.x;
            const float sign = axes->m_Type == 1 ? 1.0f : -1.0f;
            v[1] = (t.y - sign * t.z * t.x) / d;
            v[2] = (t.z + sign * t.y * t.x) / d;
        }
        for (int i = 0; i < 3; ++i)
        {
            if (SignBitSet(axes->m_Sgn[i]))
                v[i] = -v[i];
            angles[i] = 2.0f * std::atan(v[i]);
        }
    }
    float4 m;
    // A rotation holding NaN or infinity yields 0 here, so it does not spread into the muscles.
    for (int i = 0; i < 3; ++i)
        m[i] = FiniteOrZero(AngleToMuscle(angles[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]));
    return m;
}

void SkeletonSetMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    if (node < 0 || uint32_t(node) >= local.m_XCount)
        return;
    // A reference into the pose: assigning q below is what writes the result, and the rest of the
    // node's transform is kept.
    float4& q = local.m_X[uint32_t(node)].q;
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        q = QNormalize(float4(muscles.x, muscles.y, muscles.z, 1.0f));
        return;
    }
    float4 qa;
    if (axes->m_Type == 3)
    {
        const float sx = FastSin(muscles.x * 0.5f), cx = FastCos(muscles.x * 0.5f);
        const float sy = FastSin(muscles.y * 0.5f), cy = FastCos(muscles.y * 0.5f);
        const float sz = FastSin(muscles.z * 0.5f), cz = FastCos(muscles.z * 0.5f);
        qa = float4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                    cx * cy * cz + sx * sy * sz);
    }
    else
    {
        constexpr float kPi = 3.14159265f;
        constexpr float kTwoPi = 6.28318531f;
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            const float a = MuscleToAngle(muscles[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
            // Wraps the magnitude into -pi to pi and restores the sign afterwards. An angle of 4
            // becomes 7.14, less one turn 0.86, less pi -2.28, which is 4 minus a full turn.
            const float shifted = std::fabs(a) + kPi;
            float wrapped = shifted - std::trunc(shifted / kTwoPi) * kTwoPi - kPi;
            if (a < 0.0f)
                wrapped = -wrapped;
            // Stops just short of a quarter turn, where the cosine would reach zero and the
            // tangent would blow up.
            const float h = Clamp(wrapped * 0.5f, -1.5707954f, 1.5707954f);
            float v = FastSin(h) / FastCos(h);
            if (SignBitSet(axes->m_Sgn[i]))
                v = -v;
            t[i] = v;
        }
        // With w = 1, these are the products of a twist about x and a swing about y and z: type 1
        // is swing times twist, type 2 is twist times swing. The signs must match the unmixing in
        // SkeletonGetMuscles.
        if (axes->m_Type == 1)
            qa = float4(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f);
        else if (axes->m_Type == 2)
            qa = float4(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f);
        else
            qa = float4(t[0], t[1], t[2], 1.0f);
        qa = QNormalize(qa);
    }
    q = FromAxesSpace(*axes, qa);
}

// Swings rotation so that its twist axis points along that of reference, keeping its own twist
// about that axis. The result is written back to rotation and also returned; a node without axes
// leaves it unchanged.
float4 SkeletonAlignTwistAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
        return rotation;
    // The direction the x axis takes after rotation by r, valid for unit quaternions only, hence
    // the normalising below.
    auto xAxis = [](const float4& r) {
        return float4(2.0f * (r.x * r.x + r.w * r.w - 0.5f), 2.0f * (r.x * r.y + r.z * r.w),
                      2.0f * (r.x * r.z - r.y * r.w), 0.0f);
    };
    const float4 r1 = QNormalize(QMul(reference, axes->m_PostQ));
    const float4 r2 = QNormalize(QMul(rotation, axes->m_PostQ));
    // This arc is applied from the left because both directions are measured outside the joint's
    // own frame. If the rotations differ only by twist, the directions agree and the arc changes
    // nothing.
    const float4 d = QArc(xAxis(r2), xAxis(r1));
    rotation = QNormalize(QMul(d, rotation));
    return rotation;
}
} // namespace movarin
