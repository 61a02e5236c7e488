// Human solvers and the IK pass.
#include "Runtime/Animation/Evaluation/HumanIK.h"

#include <cmath>

#include "Runtime/Animation/Evaluation/HumanMath.h"
#include "Runtime/Animation/Evaluation/HumanPose.h"
#include "Runtime/Animation/Evaluation/SkeletonPoseOps.h"

namespace movarin
{
using namespace math;

namespace
{
// False for -1, the mark of an absent bone, and for an index past the end of a pose that is
// shorter than its skeleton. The solvers index m_X only after this test or one that includes it.
bool NodeIn(const SkeletonPose& pose, int32_t node) { return node >= 0 && uint32_t(node) < pose.m_XCount; }

int32_t ParentNode(const Skeleton& skeleton, int32_t node)
{
    const int32_t parent = skeleton.m_Node[uint32_t(node)].m_ParentId;
    // Only a parent with a lower index counts; node 5 with parent 3 gives 3, but with parent 7 it
    // is treated as a root. Upward walks therefore end, and a pass in rising index order meets
    // each parent before its children.
    return parent >= 0 && parent < node ? parent : -1;
}

// The node of a human bone when the skeleton and every pose hold it, else -1.
int32_t BoneNode(const Human& human, int bone, const SkeletonPose& a, const SkeletonPose& b)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (skeleton == nullptr || node < 0 || uint32_t(node) >= skeleton->m_NodeCount || !NodeIn(a, node) ||
        !NodeIn(b, node))
        return -1;
    return node;
}

float4 PostQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = SkeletonNodeAxes(skeleton, node);
    // Without axes the identity makes the axes frame equal to the bone's own rotation.
    return axes ? axes->m_PostQ : QIdentity();
}

float4 AxesFrame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    // The post rotation is applied on the bone's side. LimbRotations takes it off again with its
    // conjugate after blending in this frame.
    return QNormalize(QMul(global.m_X[uint32_t(node)].q, PostQ(skeleton, node)));
}

float4 AxesSpaceOf(const Axes& axes, const float4& q)
{
    // A local rotation equal to PreQ * conj(PostQ) comes out as identity here, so the result
    // measures the turn away from that pose. FromAxesSpace is the inverse: it puts PreQ and
    // conj(PostQ) back around the value.
    return QNormalize(QMul(QMul(QConj(axes.m_PreQ), q), axes.m_PostQ));
}

float4 FromAxesSpace(const Axes& axes, const float4& qa)
{
    return QNormalize(QMul(axes.m_PreQ, QMul(qa, QConj(axes.m_PostQ))));
}

void SetParentRotationIdentity(const Skeleton& skeleton, SkeletonPose& scratch, int32_t node)
{
    // With the parent at identity, a chain conversion that starts at node yields rotations
    // relative to that parent, so the solvers need no valid globals above the bone. A root has no
    // parent to reset.
    const int32_t parent = ParentNode(skeleton, node);
    if (parent >= 0 && NodeIn(scratch, parent))
        scratch.m_X[uint32_t(parent)].q = QIdentity();
}

// The IK pass converts the same chains to globals again and again. A node's global is kept when it
// still equals what the conversion would compute, i.e. its local has not been written since and its
// parent's global is the one it was composed from; every write of the solvers marks the node, so the
// globals hold the same bits as when each chain is recomputed from its top.
class ChainGlobals
{
public:
    // Bounds the arrays held in the object and the path in Chain. A pose with more nodes is still
    // solved, but without reuse.
    static constexpr uint32_t kMaxNodes = 512;

    // Without reuse every chain is converted in full.
    ChainGlobals(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, bool reuse)
        : m_Skeleton(skeleton), m_Local(local), m_Global(global)
    {
        uint32_t count = skeleton.m_NodeCount;
        count = count < local.m_XCount ? count : local.m_XCount;
        count = count < global.m_XCount ? count : global.m_XCount;
        // Reuse also needs separate poses: when local and global are one object, writing a global
        // would change the local it was composed from.
        m_Reuse = reuse && count <= kMaxNodes && &local != &global;
        if (!m_Reuse)
            return;
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Version[i] = 0;
            // No global is trusted at the start, so the first Chain over a node composes it unless
            // Convert has already done so.
            m_Basis[i] = kStale;
        }
    }

    // The globals of the given nodes and all their parents, as SkeletonPoseLocalToGlobal gives them;
    // the other nodes are left as they are and count as changed.
    void Convert(const int32_t* nodes, int nodeCount)
    {
        if (!m_Reuse)
        {
            SkeletonPoseLocalToGlobal(m_Skeleton, m_Local, m_Global);
            return;
        }
        uint32_t count = m_Skeleton.m_NodeCount;
        count = count < m_Local.m_XCount ? count : m_Local.m_XCount;
        count = count < m_Global.m_XCount ? count : m_Global.m_XCount;
        // Stale first, then 0 for the wanted nodes and their ancestors. The upward walk stops at a
        // node already marked, so two bones sharing a parent climb the common part once.
        for (uint32_t i = 0; i < count; ++i)
            m_Basis[i] = kStale;
        for (int k = 0; k < nodeCount; ++k)
            for (int32_t a = nodes[k]; a >= 0 && uint32_t(a) < count && m_Basis[a] == kStale; a = ParentNode(m_Skeleton, a))
                m_Basis[a] = 0;
        const xform* l = m_Local.m_X.Get();
        xform* g = m_Global.m_X.Get();
        // Rising order is enough, because ParentNode accepts only lower indices and g[p] is thus
        // ready. The mark 0 stays as the basis and equals the version each node has before any
        // solver write, so a following Chain skips these nodes.
        for (uint32_t i = 0; i < count; ++i)
            if (m_Basis[i] == 0)
            {
                const int32_t p = ParentNode(m_Skeleton, int32_t(i));
                g[i] = p < 0 ? l[i] : XMul(g[p], l[i]);
            }
    }

    // The globals from top down to node, as SkeletonPoseChainLocalToGlobal.
    void Chain(int32_t node, int32_t top)
    {
        if (!m_Reuse)
        {
            SkeletonPoseChainLocalToGlobal(m_Skeleton, m_Local, m_Global, node, top);
            return;
        }
        if (node < 0 || uint32_t(node) >= m_Skeleton.m_NodeCount || !NodeIn(m_Local, node) || !NodeIn(m_Global, node))
            return;
        // Parents have ever lower indices and node is below kMaxNodes here, so the path cannot
        // overflow.
        int32_t path[kMaxNodes];
        int depth = 0;
        for (int32_t a = node;;)
        {
            path[depth++] = a;
            const int32_t p = ParentNode(m_Skeleton, a);
            // The walk ends at top, or at the root when top is not an ancestor of node.
            if (p == -1 || a == top)
                break;
            a = p;
        }
        const xform* l = m_Local.m_X.Get();
        xform* g = m_Global.m_X.Get();
        // Popped from the top end down, so a parent's version is settled before its child is
        // compared with it.
        while (depth > 0)
        {
            const int32_t a = path[--depth];
            const int32_t p = ParentNode(m_Skeleton, a);
            // The basis is the parent version a global was composed from. If parent and child hold
            // version 4 and basis 4, the child is kept; once the parent is recomposed as version
            // 9, 4 no longer matches and the child follows. Roots have no parent and use 0.
            const uint32_t basis = p == -1 ? 0 : m_Version[p];
            if (m_Basis[a] == basis)
                continue;
            g[a] = p == -1 ? l[a] : XMul(g[p], l[a]);
            // The new version is what makes the children out of date. The clock is raised before
            // use, so no composed node gets 0, the version of untouched nodes.
            m_Version[a] = ++m_Clock;
            m_Basis[a] = basis;
        }
    }

    // Must follow each write to a local that a later Chain should pick up. Only the node itself is
    // marked; its children follow when a chain starting at or above it gives it a new version.
    void LocalWritten(int32_t node)
    {
        if (m_Reuse && NodeIn(m_Global, node) && uint32_t(node) < kMaxNodes)
            m_Basis[node] = kStale;
    }

    // For a global written directly: the new version makes the children compose from it, and the
    // stale basis makes the node itself be rebuilt from its local when a chain next includes it.
    // The local must therefore be brought into line before that.
    void GlobalWritten(int32_t node)
    {
        if (m_Reuse && NodeIn(m_Global, node) && uint32_t(node) < kMaxNodes)
        {
            m_Version[node] = ++m_Clock;
            m_Basis[node] = kStale;
        }
    }

private:
    // The largest uint32_t value, which the clock, counting up by one per write, would reach last.
    static constexpr uint32_t kStale = ~0u;
    const Skeleton& m_Skeleton;
    const SkeletonPose& m_Local;
    SkeletonPose& m_Global;
    bool m_Reuse = false;
    uint32_t m_Clock = 0;
    // Filled only when reuse is on; without it neither this array nor m_Basis is read.
    uint32_t m_Version[kMaxNodes];
    uint32_t m_Basis[kMaxNodes];
};
} // namespace

// Scales the bone's x muscle by fraction and hands the rest to the child, whose rotation relative
// to the bone's parent is kept. With fraction 0.5 an x of 0.8 becomes 0.4, and the child's local
// takes up the difference. Nothing changes when either bone is missing or the bone has no axes.
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int bone, int child,
                     float fraction)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t n = BoneNode(human, bone, local, scratch);
    const int32_t c = BoneNode(human, child, local, scratch);
    if (n < 0 || c < 0 || SkeletonNodeAxes(*skeleton, n) == nullptr)
        return;
    SetParentRotationIdentity(*skeleton, scratch, n);
    SkeletonPoseChainLocalToGlobalRotation(*skeleton, local, scratch, c, n);
    // Copied out before the second chain conversion overwrites it with the child's rotation under
    // the altered bone.
    const float4 childRotation = scratch.m_X[uint32_t(c)].q;
    const float4 reference = local.m_X[uint32_t(n)].q;
    float4 muscles = SkeletonGetMuscles(*skeleton, local, n);
    muscles.x *= fraction;
    SkeletonSetMuscles(*skeleton, local, muscles, n);
    SkeletonAlignTwistAxis(*skeleton, reference, local.m_X[uint32_t(n)].q, n);
    SkeletonPoseChainLocalToGlobalRotation(*skeleton, local, scratch, c, n);
    // Putting the old rotation back and converting only the child to local makes the child absorb
    // whatever the bone lost.
    scratch.m_X[uint32_t(c)].q = childRotation;
    SkeletonPoseChainGlobalToLocalRotation(*skeleton, scratch, local, c, c);
}

// In each limb the lower bone is solved before the upper one. What the upper bone gives off then
// stays in the lower bone; in the other order part of it would be passed on to the hand or foot.
void HumanTwistDistribute(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    HumanTwistSolve(human, local, scratch, kLeftLowerArm, kLeftHand, human.m_ForeArmTwist);
    HumanTwistSolve(human, local, scratch, kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist);
    HumanTwistSolve(human, local, scratch, kRightLowerArm, kRightHand, human.m_ForeArmTwist);
    HumanTwistSolve(human, local, scratch, kRightUpperArm, kRightLowerArm, human.m_ArmTwist);
    HumanTwistSolve(human, local, scratch, kLeftLowerLeg, kLeftFoot, human.m_LegTwist);
    HumanTwistSolve(human, local, scratch, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    HumanTwistSolve(human, local, scratch, kRightLowerLeg, kRightFoot, human.m_LegTwist);
    HumanTwistSolve(human, local, scratch, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}

// Moves x twist out of the end bone into the middle bone while the end keeps its rotation relative
// to the middle bone's parent. Each round corrects the middle, then derives the end's local from
// the fixed target, so the target holds however the middle came out.
void HumanEndRotationSolve(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int middleBone,
                           int endBone, int iterations, float toleranceDegrees)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t m = BoneNode(human, middleBone, local, scratch);
    const int32_t e = BoneNode(human, endBone, local, scratch);
    if (m < 0 || e < 0)
        return;
    const Axes* middleAxes = SkeletonNodeAxes(*skeleton, m);
    const Axes* endAxes = SkeletonNodeAxes(*skeleton, e);
    if (middleAxes == nullptr || endAxes == nullptr)
        return;
    SetParentRotationIdentity(*skeleton, scratch, m);
    SkeletonPoseChainLocalToGlobalRotation(*skeleton, local, scratch, e, m);
    const float4 target = scratch.m_X[uint32_t(e)].q;
    const float4 middle0 = local.m_X[uint32_t(m)].q;
    float previous = 0.0f;
    for (int i = 0; i < iterations; ++i)
    {
        const float4 qa = AxesSpaceOf(*endAxes, local.m_X[uint32_t(e)].q);
        // A half turn has w of 0; the small value keeps the divisions finite and gives a very
        // large tangent instead.
        const float w = qa.w != 0.0f ? qa.w : 1e-6f;
        // Divided by w the parts are half-angle tangents, so x = 0.01 means a twist of 2 *
        // atan(0.01), about 1.15 degrees.
        const float x = qa.x / w, y = qa.y / w, z = qa.z / w;
        const float twist = std::fabs(2.0f * std::atan(x) * 57.29578f);
        // The negated test also stops on NaN. Growth counts from the third round on, since the
        // first has nothing to compare with and restarts both bones from neutral.
        if (!(twist >= toleranceDegrees) || (i >= 2 && twist > previous))
            break;
        previous = twist;
        if (i == 0)
        {
            local.m_X[uint32_t(m)].q = AxesNeutralRotation(*middleAxes);
            local.m_X[uint32_t(e)].q = AxesNeutralRotation(*endAxes);
        }
        else
        {
            // Removes the x twist by multiplying (x, y, z, 1) with the inverse twist (-x, 0, 0,
            // 1), scaled so that w is 1. For x = 1, y = 0.5, z = 0, d is 2 and the result is (0,
            // 0.25, 0.25, 1) before normalising.
            const float d = 1.0f + x * x;
            local.m_X[uint32_t(e)].q =
                FromAxesSpace(*endAxes, QNormalize(float4(0.0f, (y - z * x) / d, (z + y * x) / d, 1.0f)));
        }
        SkeletonPoseChainLocalToGlobalRotation(*skeleton, local, scratch, e, m);
        const float4 reached = scratch.m_X[uint32_t(e)].q;
        float4& middle = local.m_X[uint32_t(m)].q;
        // target * conj(reached) is the turn still missing at the end bone. Applied on the left of
        // the middle's rotation, it carries the end exactly onto the target.
        middle = QNormalize(QMul(QMul(target, QConj(reached)), middle));
        SkeletonAlignTwistAxis(*skeleton, middle0, middle, m);
        // Aligning the twist axis has changed the middle again, so the chain is converted once
        // more before the end's local is taken from the target.
        SkeletonPoseChainLocalToGlobalRotation(*skeleton, local, scratch, e, m);
        scratch.m_X[uint32_t(e)].q = target;
        SkeletonPoseChainGlobalToLocalRotation(*skeleton, scratch, local, e, e);
    }
}

// Takes a global rotation and writes the locals of both the end and the middle bone, since one
// twist round follows. The caller has to mark both, and the global of the end's parent must be
// current on entry.
void HumanSetGoalRotation(const Human& human, const float4& desired, int goal, SkeletonPose& local,
                          const SkeletonPose& global, SkeletonPose& scratch)
{
    const HumanLimb& limb = HumanGoalLimb(goal);
    const int32_t e = BoneNode(human, limb.endBone, local, global);
    if (e < 0)
        return;
    const int32_t p = ParentNode(*human.m_Skeleton, e);
    // An end bone without a parent in the pose takes the desired rotation as its local one.
    const float4 parent = p >= 0 && NodeIn(global, p) ? global.m_X[uint32_t(p)].q : QIdentity();
    local.m_X[uint32_t(e)].q = QNormalize(QMul(QConj(parent), desired));
    HumanEndRotationSolve(human, local, scratch, limb.middleBone, limb.endBone, 1, 0.05f);
}

float4 HumanLookAtRotation(const xform& bone, const float4& referencePosition, const float4& referenceRotation,
                           const float4& lookAxis, const float4& target, const float4& weight)
{
    const float d = Length4(Xyz(target - referencePosition));
    // The look direction is minus lookAxis: an axis of (0, 1, 0) looks along -y of the reference
    // frame. The point lies as far away as the target, so a frame already aimed right gives the
    // target itself and no turn.
    const float4 look = referencePosition - QRotate(referenceRotation, lookAxis * d);
    // Both directions start at the bone, not at the reference, because the bone turns about its
    // own position.
    const float4 u = Xyz(look - bone.t);
    const float4 v = Xyz(target - bone.t);
    const float4 r = QArc(u, v);
    // Only the vector part is weighted, so a weight of 1 gives the full turn, but the angle does
    // not scale evenly: half of a 90 degree turn, (0.354, 0, 0, 0.707), normalises to about 53
    // degrees.
    return QNormalize(float4(weight.x * r.x, weight.y * r.y, weight.z * r.z, r.w));
}

namespace
{
// True when the limb was stretched.
bool StretchLimb(int32_t top, int32_t middle, int32_t end, const float4& target, const float4& stretch,
                 SkeletonPose& local, const SkeletonPose& global)
{
    if (!NodeIn(global, top) || !NodeIn(global, middle) || !NodeIn(global, end) || !NodeIn(local, middle) ||
        !NodeIn(local, end))
        return false;
    const float4 A = Xyz(global.m_X[uint32_t(top)].t);
    const float4 B = Xyz(global.m_X[uint32_t(middle)].t);
    const float4 C = Xyz(global.m_X[uint32_t(end)].t);
    const float length = Length4(B - A) + Length4(C - B);
    const float h = stretch.x;
    if (!(length > 0.0f) || !(h > 0.0f))
        return false;
    const float r = Length4(Xyz(target) - A) / length;
    // Stretching sets in before the limb is straight, at 1 - h of its length, which avoids a
    // sudden snap at full reach.
    if (!(r > 1.0f - h))
        return false;
    // x runs from 0 at r = 1 - h to 1 at r = 1 + h and is squared, so the growth starts gently.
    // With h = 0.1 and r = 1, x is 0.5 and k is 1.025; from r = 1.1 on, k stays at 1.1.
    const float x = Clamp((r - (1.0f - h)) / (2.0f * h), 0.0f, 1.0f);
    const float k = 1.0f + h * x * x;
    if (!std::isfinite(k))
        return false;
    // Only local offsets grow; the globals still show the old lengths until the chain is converted
    // again.
    local.m_X[uint32_t(middle)].t = local.m_X[uint32_t(middle)].t * k;
    local.m_X[uint32_t(end)].t = local.m_X[uint32_t(end)].t * k;
    return true;
}
} // namespace

// Does not tell whether the limb was stretched, so globals below top must be converted again
// before they are used.
void TwoBoneStretch(int32_t top, int32_t middle, int32_t end, const float4& target, const float4& stretch,
                    SkeletonPose& local, const SkeletonPose& global)
{
    StretchLimb(top, middle, end, target, stretch, local, global);
}

namespace
{

// Bends the middle joint until the top-to-end distance matches the goal's, then swings the whole
// limb from the top onto the goal. The top's global must be current on entry, as the chains here
// start at the middle. On return the globals below the top are out of date.
void TwoBoneSolveWith(ChainGlobals& chains, const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end,
                      const float4& goal, SkeletonPose& local, SkeletonPose& global, float weight)
{
    if (!NodeIn(local, top) || !NodeIn(local, middle) || !NodeIn(local, end) || !NodeIn(global, top) ||
        !NodeIn(global, middle) || !NodeIn(global, end))
        return;
    const float4 top0 = local.m_X[uint32_t(top)].q;
    const float4 middle0 = local.m_X[uint32_t(middle)].q;
    // The bend is measured from a filtered pose: y is dropped and z shortened, so muscles (0.2,
    // 0.1, 0.5) become (0.2, 0, 0.45). A weight of 0 undoes this in the blend with middle0.
    const float4 m = SkeletonGetMuscles(skeleton, local, middle) * float4(1.0f, 0.0f, 0.9f, 0.0f);
    SkeletonSetMuscles(skeleton, local, m, middle);
    chains.LocalWritten(middle);
    chains.Chain(end, middle);

    const float4 A = Xyz(global.m_X[uint32_t(top)].t);
    const float4 B = Xyz(global.m_X[uint32_t(middle)].t);
    const float4 C = Xyz(global.m_X[uint32_t(end)].t);
    const float4 G = Xyz(goal);
    const float a = Length4(B - A), b = Length4(C - B), c = Length4(C - A), d = Length4(G - A);
    const float4 H = G - A;
    const float ab = a * b;
    if (ab > 0.0f && std::isfinite(d))
    {
        // Law of cosines: gamma is the joint's present angle, delta the one that gives distance d.
        // With a = b = 1, c = 1.414 and d = 1 they are 90 and 60 degrees. A goal out of reach
        // clamps to -1, which is 180 degrees, a straight limb.
        const float gamma = FastAcos(Clamp(((a * a + b * b - c * c) / ab) * 0.5f, -1.0f, 1.0f));
        const float delta = FastAcos(Clamp(((a * a + b * b - d * d) / ab) * 0.5f, -1.0f, 1.0f));
        const float4 axis = Normalize3(Cross(B - A, C - B));
        // A straight limb has no bend plane: its middle joint stays as it is.
        if (Dot(axis, axis) > 0.0f)
        {
            // Half the difference, as a quaternion holds half angles: 15 degrees in that example
            // for a bend of 30. A positive value about this axis closes the joint.
            const float phi = (gamma - delta) * 0.5f;
            const float s = FastSin(phi);
            const float4 bend(axis.x * s, axis.y * s, axis.z * s, FastCos(phi));
            global.m_X[uint32_t(middle)].q = QNormalize(QMul(bend, global.m_X[uint32_t(middle)].q));
            chains.GlobalWritten(middle);
            SkeletonPoseChainGlobalToLocal(skeleton, global, local, middle, middle);
        }
    }
    local.m_X[uint32_t(middle)].q = QLerp(middle0, local.m_X[uint32_t(middle)].q, weight);
    chains.LocalWritten(middle);
    // The swing must start from where the blended bend really leaves the end, so the end's global
    // is refreshed first.
    chains.Chain(end, middle);

    const float4 E = Xyz(global.m_X[uint32_t(end)].t) - A;
    // A goal exactly opposite the limb (or at its top) gives no swing.
    const float4 swing = QArc(E, H);
    global.m_X[uint32_t(top)].q = QNormalize(QMul(swing, global.m_X[uint32_t(top)].q));
    chains.GlobalWritten(top);
    SkeletonPoseChainGlobalToLocal(skeleton, global, local, top, top);
    // The share of the old top rotation falls off quickly: weight 0.5 keeps only 0.0625 of it,
    // weight 1 none and weight 0 all.
    const float f = FastPow(1.0f - weight, 4.0f);
    const float4 q = local.m_X[uint32_t(top)].q;
    // QAlign picks the sign of top0 that is nearer to q, so the blend takes the short way round.
    local.m_X[uint32_t(top)].q = QNormalize(q + (QAlign(q, top0) - q) * f);
    chains.LocalWritten(top);
}

// Rolls the limb about the line from top to end so that the middle joint points towards the hint.
// The end lies on that line and keeps its position. The globals of all three joints are read as
// given, so they must be current on entry.
void TwoBoneHintSolveWith(ChainGlobals& chains, const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end,
                          const float4& hint, SkeletonPose& local, SkeletonPose& global, float weight,
                          float threshold)
{
    if (!NodeIn(local, top) || !NodeIn(global, top) || !NodeIn(global, middle) || !NodeIn(global, end))
        return;
    const float4 A = Xyz(global.m_X[uint32_t(top)].t);
    const float4 B = Xyz(global.m_X[uint32_t(middle)].t);
    const float4 C = Xyz(global.m_X[uint32_t(end)].t);
    const float L = Length4(C - A);
    if (!(L > 0.0f))
        return;
    const float4 n = (C - A) * (1.0f / L);
    const float4 AB = B - A;
    const float4 AP = Xyz(hint) - A;
    // What is left of each vector after taking out its part along the line; the roll is the angle
    // between these two. A zero length, as with a straight limb or a hint on the line, gives no
    // direction and ends the solve.
    const float4 E = AB - n * Dot(n, AB);
    const float4 V = AP - n * Dot(n, AP);
    const float lengthE = Length4(E), lengthV = Length4(V);
    if (!(lengthE > 0.0f) || !(lengthV > 0.0f))
        return;
    const float t = threshold * (Length4(AB) + Length4(C - B));
    if (lengthE <= t)
        return;
    // Fades the roll in as the bend leaves the threshold, since a nearly straight limb has an
    // unsteady direction. With limb length 1 and threshold 0.05, t is 0.05 and a lengthE of 0.075
    // gives 0.5. With a threshold of 0 the first branch is taken and nothing is divided by 0.
    const float fade = lengthE > 2.0f * t ? 1.0f : 1.0f - (2.0f * t - lengthE) / (2.0f * t - t);
    // Both vectors are perpendicular to the line, so their cross product lies along it. Weighting
    // it while w stays whole shortens the roll and leaves its axis alone.
    const float4 c = Cross(E, V) * (fade * weight);
    const float4 rotation(c.x, c.y, c.z, Dot(E, V) + SafeSqrt(Dot(E, E) * Dot(V, V)));
    global.m_X[uint32_t(top)].q = QNormalize(QMul(QNormalize(rotation), global.m_X[uint32_t(top)].q));
    chains.GlobalWritten(top);
    SkeletonPoseChainGlobalToLocal(skeleton, global, local, top, top);
    chains.LocalWritten(top);
}
} // namespace

void TwoBoneSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
                  SkeletonPose& local, SkeletonPose& global, float weight)
{
    // A single solve runs without reuse, so each chain it asks for is converted in full.
    ChainGlobals chains(skeleton, local, global, false);
    TwoBoneSolveWith(chains, skeleton, top, middle, end, goal, local, global, weight);
}

void TwoBoneHintSolve(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint,
                      SkeletonPose& local, SkeletonPose& global, float weight, float threshold)
{
    ChainGlobals chains(skeleton, local, global, false);
    TwoBoneHintSolveWith(chains, skeleton, top, middle, end, hint, local, global, weight, threshold);
}

// A weight counts only when above 0, the same test the pass uses before each step, so false means
// HumanIKSolve would not alter the local pose.
bool HumanPoseHasIK(const HumanPose& pose)
{
    const float4& w = pose.m_LookAtWeight;
    if (w.x > 0.0f || w.y > 0.0f || w.z > 0.0f || w.w > 0.0f)
        return true;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f)
            return true;
    return false;
}

namespace
{
// One IK pass over a human skeleton: the look-at, then every limb's goal position and hint, then
// every limb's goal rotation, each step keeping the globals it reads current through the chains.
class HumanIKPass
{
public:
    HumanIKPass(const Human& human, const Skeleton& skeleton, const HumanPose& pose, SkeletonPose& local,
                SkeletonPose& global, SkeletonPose& scratch)
        : m_Human(human), m_Skeleton(skeleton), m_Pose(pose), m_Local(local), m_Global(global), m_Scratch(scratch),
          // The solvers below write scratch apart from the globals; shared, nothing is kept.
          m_Chains(skeleton, local, global, &scratch != &global)
    {
        // Bones that are absent from the skeleton or from either pose become -1, which the steps
        // below test for.
        m_Hips = Node(kHips);
        m_Spine = Node(kSpine);
        m_Chest = Node(kChest);
        m_Neck = Node(kNeck);
        m_Head = Node(kHead);
        m_LeftEye = Node(kLeftEye);
        m_RightEye = Node(kRightEye);
    }

    // The pass reads the globals of these bones and of their parents only.
    void ConvertReadGlobals()
    {
        // Seven single bones and three for each of four limbs, 19 in all. Entries of -1 are
        // harmless, as Convert's walk ends on them at once.
        int32_t read[7 + 3 * 4] = {m_Hips, m_Spine, m_Chest, m_Neck, m_Head, m_LeftEye, m_RightEye};
        int readCount = 7;
        for (int i = 0; i < 4; ++i)
        {
            const HumanLimb& limb = HumanGoalLimb(i);
            read[readCount++] = Node(limb.topBone);
            read[readCount++] = Node(limb.middleBone);
            read[readCount++] = Node(limb.endBone);
        }
        m_Chains.Convert(read, readCount);
    }

    void LookAt()
    {
        const float4& weight = m_Pose.m_LookAtWeight;
        m_Weight = float4(Clamp(weight.x, 0.0f, 1.0f), Clamp(weight.y, 0.0f, 1.0f), Clamp(weight.z, 0.0f, 1.0f),
                          Clamp(weight.w, 0.0f, 1.0f));
        m_Target = Xyz(m_Pose.m_LookAtPosition);
        // Hips, spine and head are required; chest, neck and eyes may be missing and are then
        // passed over.
        if (m_Hips < 0 || m_Spine < 0 || m_Head < 0 || !IsFinite(m_Target))
            return;
        // The target is narrowed first because the turns that follow all aim at it. They go from
        // the body outwards, so head and eyes only make up what the bones before them left over.
        if (m_Weight.x > 0.0f)
            ClampTargetToHeadCone();
        if (m_Weight.y > 0.0f)
            TurnBody();
        if (m_Weight.z > 0.0f)
            TurnHead();
        if (m_Weight.w > 0.0f)
            TurnEyes();
    }

    void LimbPositions()
    {
        for (int i = 0; i < 4; ++i)
        {
            const HumanLimb& limb = HumanGoalLimb(i);
            const int32_t top = Node(limb.topBone), middle = Node(limb.middleBone), end = Node(limb.endBone);
            if (m_Hips < 0 || top < 0 || middle < 0 || end < 0)
                continue;
            const HumanGoal& goal = m_Pose.m_GoalArray[i];
            // The goal comes before the hint: the hint's roll leaves the end where it is, while a
            // reach after it would swing the limb again.
            if (goal.m_WeightT > 0.0f)
                ReachGoal(i, top, middle, end, goal);
            if (goal.m_HintWeightT > 0.0f)
            {
                const float wH = goal.m_HintWeightT < 1.0f ? goal.m_HintWeightT : 1.0f;
                m_Chains.Chain(end, top);
                TwoBoneHintSolveWith(m_Chains, m_Skeleton, top, middle, end, goal.m_HintT, m_Local, m_Global, wH,
                                     0.05f);
            }
        }
    }

    void LimbRotations()
    {
        for (int k = 0; k < 4; ++k)
        {
            const HumanGoal& goal = m_Pose.m_GoalArray[k];
            const int32_t e = Node(HumanGoalLimb(k).endBone);
            if (!(goal.m_WeightR > 0.0f) || e < 0 || m_Hips < 0)
                continue;
            const float wR = goal.m_WeightR < 1.0f ? goal.m_WeightR : 1.0f;
            // The position steps left marked locals behind, so the limb is refreshed from the hips
            // before its rotation is read.
            m_Chains.Chain(e, m_Hips);
            const float4 a = AxesFrame(m_Skeleton, m_Global, e);
            // Signs are matched before the blend, as q and -q are the same rotation but would
            // blend the long way round.
            const float4 b = QAlign(a, goal.m_X.q);
            const float4 r = QNormalize(a + (b - a) * wR);
            const float4 desired = QNormalize(QMul(r, QConj(PostQ(m_Skeleton, e))));
            HumanSetGoalRotation(m_Human, desired, k, m_Local, m_Global, m_Scratch);
            // HumanSetGoalRotation writes these two locals without going through the chains, so
            // they are marked here. A missing middle bone has index -1, which LocalWritten
            // ignores.
            m_Chains.LocalWritten(e);
            m_Chains.LocalWritten(m_Human.m_HumanBoneIndex[HumanGoalLimb(k).middleBone]);
        }
    }

private:
    int32_t Node(int bone) const { return BoneNode(m_Human, bone, m_Local, m_Global); }

    // Between the eyes in the head's frame, or the head itself without both eyes.
    float4 EyePoint() const
    {
        const xform& h = m_Global.m_X[uint32_t(m_Head)];
        const SkeletonPose* defaults = m_Human.m_SkeletonPose.Get();
        if (m_LeftEye < 0 || m_RightEye < 0 || defaults == nullptr || !NodeIn(*defaults, m_LeftEye) ||
            !NodeIn(*defaults, m_RightEye))
            return Xyz(h.t);
        // Taken from the default pose, so the point follows the head alone and does not shift when
        // the eyes turn.
        const float4 mid = (defaults->m_X[uint32_t(m_LeftEye)].t + defaults->m_X[uint32_t(m_RightEye)].t) * 0.5f;
        return Xyz(h.t + QRotate(h.q, h.s * Xyz(mid)));
    }

    float4 HeadFrame() const { return AxesFrame(m_Skeleton, m_Global, m_Head); }

    // Turns one bone in global space and derives its local from that, so the parent's global must
    // be current. Children keep their old globals until the next Chain.
    void Turn(int32_t n, const float4& from, const float4& frame, const float4& axis, float weight)
    {
        const float4 r = HumanLookAtRotation(m_Global.m_X[uint32_t(n)], from, frame, axis, m_Target, float4(weight));
        m_Global.m_X[uint32_t(n)].q = QNormalize(QMul(r, m_Global.m_X[uint32_t(n)].q));
        m_Chains.GlobalWritten(n);
        SkeletonPoseChainGlobalToLocalRotation(m_Skeleton, m_Global, m_Local, n, n);
        m_Chains.LocalWritten(n);
    }

    // The target moves inside the cone the head may turn through.
    void ClampTargetToHeadCone()
    {
        const float4 P = EyePoint();
        const float4 D = m_Target - P;
        // The head's look vector, along -y of its frame and as long as D, so that turning it onto
        // D lands on the target.
        const float4 F = QRotate(HeadFrame(), float4(0, -Length4(D), 0, 0));
        const float4 cr = Cross(F, D);
        float4 q(cr.x, cr.y, cr.z, Dot3(F, D) + SafeSqrt(Dot(F, F) * Dot(D, D)));
        // A target straight behind the look direction (or at the eyes) has no turn to clamp.
        if (!(Dot(q, q) > 1e-12f * (Dot(F, F) * Dot(D, D)) && Dot(q, q) > 0.0f))
            return;
        q = QNormalize(q);
        if (q.w < 0.0f)
            q = -q;
        // Cosine of half the allowed turn, (1 - weight) * 180 degrees: weight 0.5 allows 90
        // degrees and gives 0.707. Smaller q.w means a wider turn.
        const float c = FastCos((1.0f - m_Weight.x) * 180.0f * 0.017453292f * 0.5f);
        if (c > q.w)
        {
            // At the edge of the cone k is 1 and q stays as it is. Further out the turn shrinks
            // again, and as q.w nears 0 the vector part vanishes and w goes to 1, so a target
            // moving behind is drawn back to the front instead of jumping from side to side.
            const float k = q.w / c;
            q = float4(q.x * k, q.y * k, q.z * k, c + (1.0f - c) * (c - q.w) / c);
        }
        m_Target = P + QRotate(q, F);
    }

    void TurnBody()
    {
        const float4 bodyAxis(0, 1, 0, 0);
        // With a chest the spine takes half the weight and the chest then aims what remains with
        // the full one.
        const float wS = m_Chest >= 0 ? 0.5f * m_Weight.y : m_Weight.y;
        Turn(m_Spine, Xyz(m_Global.m_X[uint32_t(m_Head)].t), HeadFrame(), bodyAxis, wS);
        if (m_Chest < 0)
            return;
        // The spine's turn moved chest and head, and both are read next.
        m_Chains.Chain(m_Head, m_Spine);
        Turn(m_Chest, Xyz(m_Global.m_X[uint32_t(m_Head)].t), HeadFrame(), bodyAxis, m_Weight.y);
    }

    void TurnHead()
    {
        const float4 bodyAxis(0, 1, 0, 0);
        m_Chains.Chain(m_Head, m_Spine);
        if (m_Neck >= 0)
            Turn(m_Neck, EyePoint(), HeadFrame(), bodyAxis, 0.5f * m_Weight.z);
        // Turning the head also carries the eye point along, so the aim is measured afresh in each
        // round. The weight is squared per round, so 0.5 applies 0.25 three times.
        for (int i = 0; i < 3; ++i)
        {
            Turn(m_Head, EyePoint(), HeadFrame(), bodyAxis, m_Weight.z * m_Weight.z);
            m_Chains.Chain(m_Head, m_Head);
        }
    }

    void TurnEyes()
    {
        // Turn looks along minus the axis, so an eye looks along +x of its own frame, unlike the
        // body's -y.
        const float4 eyeAxis(-1, 0, 0, 0);
        for (const int32_t eye : {m_LeftEye, m_RightEye})
        {
            if (eye < 0)
                continue;
            m_Chains.Chain(eye, m_Spine);
            Turn(eye, Xyz(m_Global.m_X[uint32_t(eye)].t), AxesFrame(m_Skeleton, m_Global, eye), eyeAxis, m_Weight.w);
        }
    }

    // The limb stretched towards its goal as far as its stretch allows, then bent onto it.
    void ReachGoal(int limb, int32_t top, int32_t middle, int32_t end, const HumanGoal& goal)
    {
        const float wT = goal.m_WeightT < 1.0f ? goal.m_WeightT : 1.0f;
        m_Chains.Chain(end, m_Hips);
        const float4 endT = Xyz(m_Global.m_X[uint32_t(end)].t);
        // The point the stretch is measured against, moved only wT of the way to the goal; a
        // weight of 0.5 puts it halfway.
        const float4 S = endT + (Xyz(goal.m_X.t) - endT) * wT;
        const float h = wT * (limb < 2 ? m_Human.m_LegStretch : m_Human.m_ArmStretch);
        if (StretchLimb(top, middle, end, S, float4(h), m_Local, m_Global))
        {
            m_Chains.LocalWritten(middle);
            m_Chains.LocalWritten(end);
        }
        // Brings in the longer bones before the joint angles are computed from them.
        m_Chains.Chain(end, top);
        // Gets the full goal rather than S, because the solver applies wT itself and the weight
        // would otherwise count twice.
        TwoBoneSolveWith(m_Chains, m_Skeleton, top, middle, end, goal.m_X.t, m_Local, m_Global, wT);
    }

    const Human& m_Human;
    const Skeleton& m_Skeleton;
    const HumanPose& m_Pose;
    SkeletonPose& m_Local;
    SkeletonPose& m_Global;
    SkeletonPose& m_Scratch;
    ChainGlobals m_Chains;
    int32_t m_Hips, m_Spine, m_Chest, m_Neck, m_Head, m_LeftEye, m_RightEye;
    float4 m_Weight;
    // Set by LookAt, perhaps narrowed by the cone, then read by each Turn.
    float4 m_Target;
};
} // namespace

// The result is in local; global is working state and may lag behind it on return. Without
// convertGlobals the caller must supply globals that already match local, since the look-at reads
// the head before any chain is converted.
void HumanIKSolve(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch, bool convertGlobals)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || skeleton->m_NodeCount == 0)
        return;
    HumanIKPass pass(human, *skeleton, pose, local, global, scratch);
    if (convertGlobals)
        pass.ConvertReadGlobals();
    // The look-at comes first because turning the spine can move the arms, and rotations come last
    // because reaching a goal changes the bones above each hand and foot.
    pass.LookAt();
    pass.LimbPositions();
    pass.LimbRotations();
}
} // namespace movarin
