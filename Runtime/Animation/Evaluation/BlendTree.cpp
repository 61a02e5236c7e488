// Blend trees: the weights of each node type, the walk that passes weights to the leaves, and the
// largest number of clips a tree emits.
#include "Runtime/Animation/Evaluation/BlendTree.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace movarin
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Plain square root of the squared sum, so it can return 0 for a zero vector; callers that divide
// by the result have to exclude that case first.
float Length(float x, float y) { return std::sqrt(x * x + y * y); }
} // namespace

// Looks the id up in the layout, then uses the entry's own index to read the float array, since
// position in the layout and position among the floats are different numbers. The fallback covers
// an unknown id, null values, an entry of another type and an index past the float count, so a
// caller cannot tell a missing parameter from one that holds the fallback value.
float GetFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float fallback)
{
    const int32_t index = FindValueIndex(constant, id);
    if (index < 0 || values == nullptr)
        return fallback;
    const ValueConstant& entry = constant->m_ValueArray[uint32_t(index)];
    if (entry.m_Type != kFloatValue || entry.m_Index >= values->m_FloatCount)
        return fallback;
    return values->m_FloatValues[entry.m_Index];
}

// ---------------------------------------------------------------------------------------------
// Records

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return NewBlobRecord<BlendTreeInput>(allocator); }

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    memory::DeallocateIfAny(allocator, input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = NewBlobRecord<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    // If this array cannot be allocated, the record is still returned, with capacity 0.
    // EvaluateBlendTree then clears and emits nothing instead of writing through a null array.
    output->m_OutputBlendArray = NewBlobArray<BlendTreeClipOutput>(allocator, maxBlendCount);
    output->m_MaxBlendCount = output->m_OutputBlendArray ? maxBlendCount : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The array goes first because its pointer is read from the record, which is released last.
    memory::DeallocateIfAny(allocator, output->m_OutputBlendArray);
    memory::DeallocateIfAny(allocator, output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = NewBlobRecord<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_NodeWeights = NewBlobArray<float>(allocator, nodeCount);
    workspace->m_ChildWeights = NewBlobArray<float>(allocator, nodeCount);
    workspace->m_Neighbours = NewBlobArray<uint32_t>(allocator, nodeCount);
    // Two floats per node: the freeform directional weights split this block into one half for
    // angles and one for radial distances.
    workspace->m_Scratch = NewBlobArray<float>(allocator, uint64_t(nodeCount) * 2);
    // The arrays count as one unit: if one is missing, the node count becomes 0 and
    // EvaluateBlendTree turns down any tree with nodes. Arrays that did succeed stay attached, so
    // DestroyBlendTreeWorkspace still releases them.
    const bool complete = nodeCount == 0 || (workspace->m_NodeWeights && workspace->m_ChildWeights &&
                                             workspace->m_Neighbours && workspace->m_Scratch);
    workspace->m_NodeCount = complete ? nodeCount : 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    memory::DeallocateIfAny(allocator, workspace->m_NodeWeights);
    memory::DeallocateIfAny(allocator, workspace->m_ChildWeights);
    memory::DeallocateIfAny(allocator, workspace->m_Neighbours);
    memory::DeallocateIfAny(allocator, workspace->m_Scratch);
    memory::DeallocateIfAny(allocator, workspace);
}

MotionSetBlendWorkspace* CreateMotionSetBlendWorkspaces(uint32_t motionSetCount, uint32_t nodeCount,
                                                        uint32_t maxBlendCount, memory::Allocator& allocator)
{
    // Null when the array itself fails. A failure further down is not rolled back: the array is
    // returned with null members in the entries concerned, so a non-null result does not mean that
    // each entry is complete.
    MotionSetBlendWorkspace* workspaces = NewBlobArray<MotionSetBlendWorkspace>(allocator, motionSetCount);
    for (uint32_t i = 0; workspaces && i < motionSetCount; ++i)
    {
        workspaces[i].m_Input = CreateBlendTreeInput(allocator);
        workspaces[i].m_Output = CreateBlendTreeOutput(maxBlendCount, allocator);
        workspaces[i].m_Workspace = CreateBlendTreeWorkspace(nodeCount, allocator);
    }
    return workspaces;
}

// The array does not record its length, so motionSetCount has to be the count it was created with;
// a smaller one would leak the records of the remaining entries.
void DestroyMotionSetBlendWorkspaces(MotionSetBlendWorkspace* workspaces, uint32_t motionSetCount,
                                     memory::Allocator& allocator)
{
    if (workspaces == nullptr)
        return;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        DestroyBlendTreeInput(workspaces[i].m_Input, allocator);
        DestroyBlendTreeOutput(workspaces[i].m_Output, allocator);
        DestroyBlendTreeWorkspace(workspaces[i].m_Workspace, allocator);
    }
    memory::DeallocateIfAny(allocator, workspaces);
}

// ---------------------------------------------------------------------------------------------
// Node weights

void Blend1dWeights(const Blend1dDataConstant& data, uint32_t n, float x, float* weights)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // Returning here leaves the weights untouched. EvaluateBlendTree zeroes them beforehand, so
    // such a node passes nothing on to its children. The test on n also protects the reads of t[0]
    // and t[n - 1] below.
    if (n == 0 || data.m_ChildCount < n)
        return;
    // Clamping to the end thresholds gives the first or last child full weight for input outside
    // the range. Thresholds have to be in ascending order, because the loop looks only at direct
    // neighbours.
    x = x < t[0] ? t[0] : x > t[n - 1] ? t[n - 1] : x;
    for (uint32_t i = 0; i < n; ++i)
    {
        float weight;
        // Each child's weight falls linearly to 0 at the neighbouring threshold on the input's
        // side. With thresholds 0, 2, 4 and x = 0.5, child 0 gets (0.5 - 2) / (0 - 2) = 0.75,
        // child 1 gets (0.5 - 0) / (2 - 0) = 0.25, and child 2 gets 0 because its lower neighbour,
        // 2, is already above x.
        if (x >= t[i])
        {
            if (i == n - 1)
                weight = 1.0f;
            else
            {
                const float b = t[i + 1];
                weight = b < x ? 0.0f : t[i] - b == 0.0f ? t[i] : (x - b) / (t[i] - b);
            }
        }
        else if (i == 0)
            weight = 1.0f;
        else
        {
            const float b = t[i - 1];
            weight = b > x ? 0.0f : t[i] - b == 0.0f ? t[i] : (x - b) / (t[i] - b);
        }
        weights[i] = weight;
    }
}

// Finds the nearest child direction on either side of the input, solves for the input as a mix of
// those two positions, and gives what is left over to the child at the origin or, without one, to
// all children evenly.
void Blend2dSimpleDirectionalWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, float* weights)
{
    const Vector2f* c = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 0 || data.m_ChildPositionCount < n)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // At the origin the input has no direction, and every projection below would be 0, so sides
    // cannot be chosen. A child at the origin takes everything; otherwise all children share
    // equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (c[i].x == 0.0f && c[i].y == 0.0f)
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, sideA = -1, sideB = -1;
    // Starting values below any projection expected here. A projection is never less than minus
    // the input's length, so this holds for inputs shorter than 100000.
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (c[i].x == 0.0f && c[i].y == 0.0f)
        {
            // Two centre children make the node undefined: all weights stay 0.
            if (centre >= 0)
                return;
            centre = int32_t(i);
            continue;
        }
        const float length = Length(c[i].x, c[i].y);
        const float ux = c[i].x / length, uy = c[i].y / length;
        // d is the input's projection on the child's direction: the larger it is, the smaller the
        // angle between them, whatever the child's distance. The sign of k tells the side:
        // positive when the input lies counter-clockwise of the child. A child exactly in line has
        // k = 0 and competes for side B.
        const float d = ux * x + uy * y;
        const float k = ux * y - uy * x;
        if (k > 0.0f)
        {
            if (d > bestA)
            {
                bestA = d;
                sideA = int32_t(i);
            }
        }
        else if (d > bestB)
        {
            bestB = d;
            sideB = int32_t(i);
        }
    }
    // Stays 1 when children were found on one side only; the whole weight then goes to the centre
    // child or is spread evenly below.
    float g = 1.0f;
    if (sideA >= 0 && sideB >= 0)
    {
        const Vector2f& a = c[sideA];
        const Vector2f& b = c[sideB];
        // Solves input = s * a + r * b by Cramer's rule. For a = (1, 0), b = (0, 1) and input
        // (0.25, 0.5), s = 0.25, r = 0.5 and g = 0.25. A zero determinant means that a and b lie
        // on one line through the origin; s and r are then 0 and g is 1.
        const float det = a.x * b.y - a.y * b.x;
        float s = det != 0.0f ? (b.y * x - b.x * y) / det : 0.0f;
        float r = det != 0.0f ? (a.x * y - a.y * x) / det : 0.0f;
        g = 1.0f - s - r;
        // The input lies beyond the line from a to b, so s and r are scaled to sum to 1 and
        // nothing is left for the centre. Input (3, 1) with the same a and b gives g = -3, then s
        // = 0.75 and r = 0.25.
        if (g < 0.0f)
        {
            const float sum = s + r;
            s /= sum;
            r /= sum;
            g = 0.0f;
        }
        else if (g > 1.0f)
        {
            s = r = 0.0f;
            g = 1.0f;
        }
        weights[sideA] = s;
        weights[sideB] = r;
    }
    // With no centre child the remainder is added on top of s and r, which keeps the sum at 1: for
    // two children, s = 0.25, r = 0.5 and g = 0.25 end as 0.375 and 0.625.
    if (centre >= 0)
        weights[centre] = g;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += g / float(n);
}

namespace
{
float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, uint32_t n, uint32_t i, uint32_t j, float x, float y,
                                    const float* angles, const float* radial)
{
    // Pair tables are n by n, with i as the fast index. The product is formed in 64 bits so that
    // it cannot wrap.
    const uint64_t k = uint64_t(i) + uint64_t(j) * n;
    float vx = data.m_ChildPairVectorArray[k].x;
    const float vy = data.m_ChildPairVectorArray[k].y;
    const float s = data.m_ChildPairAvgMagInvArray[k];
    float A = angles[i];
    const float B = radial[i] * s;
    const Vector2f& ci = data.m_ChildPositionArray[i];
    const Vector2f& cj = data.m_ChildPositionArray[j];
    // A child at the origin has no direction, so the stored angle of such a pair is replaced by
    // the input's angle to the other child. When the pair has no angular difference, A becomes 0
    // and only the radial part counts.
    if (ci.x == 0.0f && ci.y == 0.0f)
        vx = angles[j];
    else if (cj.x == 0.0f && cj.y == 0.0f)
        vx = angles[i];
    else if (vx == 0.0f || (x == 0.0f && y == 0.0f))
        A = vx;
    const float lengthSquared = vx * vx + vy * vy;
    // Coinciding children bound nothing.
    if (!(lengthSquared > 0.0f))
        return 1.0f;
    // One minus the input's progress along the way from i to j: 1 at child i, 0 at child j. With
    // vx = 0, vy = 1 and B = 0.25 the result is 0.75.
    return 1.0f - (vx * A + vy * B) / lengthSquared;
}
} // namespace

void Blend2dFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, float* weights,
                                       float* scratch)
{
    if (n == 0)
        return;
    // scratch must hold 2 * n floats.
    float* angles = scratch;
    float* radial = scratch + n;
    const float h = Length(x, y);
    const Vector2f* c = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        radial[i] = h - data.m_ChildMagnitudeArray[i];
        const float length = Length(c[i].x, c[i].y);
        if (h == 0.0f || length == 0.0f)
            angles[i] = 0.0f;
        else
        {
            float cosine = (c[i].x * x + c[i].y * y) / (h * length);
            // Rounding can push the quotient slightly past 1 or -1, where acos returns NaN, and
            // that would spread to all weights through the sum.
            cosine = cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine;
            const float angle = std::acos(cosine);
            // acos gives no side, so the cross product supplies the sign: negative when the input
            // lies clockwise of the child.
            angles[i] = c[i].x * y - c[i].y * x < 0.0f ? -angle : angle;
        }
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f - std::fabs(std::trunc(angles[i])) / kPi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j == i)
                continue;
            const float q = FreeformDirectionalPairWeight(data, n, i, j, x, y, angles, radial);
            // The weight is the minimum over the neighbours, so once one neighbour brings it to 0
            // the others cannot change it.
            if (q <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = q < w ? q : w;
        }
        weights[i] = w;
        sum += w;
    }
    // Scales the weights to sum to 1. If every child came out at 0, an even split avoids dividing
    // by 0.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

void Blend2dFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t n, float x, float y, float* weights)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float dx = x - data.m_ChildPositionArray[i].x;
        const float dy = y - data.m_ChildPositionArray[i].y;
        float w = 1.0f;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j == i)
                continue;
            const uint64_t pair = uint64_t(i) + uint64_t(j) * n;
            const Vector2f& v = data.m_ChildPairVectorArray[pair];
            // Falls from 1 at child i towards j, and the smallest value over the neighbours wins.
            // With a pair vector (2, 0), a factor of 0.25 and the input 0.5 to the right of child
            // i, q = 1 - 0.25 * 1 = 0.75.
            const float q = 1.0f - data.m_ChildPairAvgMagInvArray[pair] * (dx * v.x + dy * v.y);
            if (q < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = q < w ? q : w;
        }
        weights[i] = w;
        sum += w;
    }
    // A point that every child's band silences would divide by 0: the children share it evenly.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

// childWeights must be zeroed by the caller: a node without data for its type, or of a type not
// listed here, leaves the array as it was.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y)
{
    const uint32_t n = node.m_ChildCount;
    switch (node.m_BlendType)
    {
        case kBlendOneDimensional:
            if (const Blend1dDataConstant* data = node.m_Blend1dData.Get())
                Blend1dWeights(*data, n, x, childWeights);
            break;
        case kBlendDirectionalSimple:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dSimpleDirectionalWeights(*data, n, x, y, childWeights);
            break;
        case kBlendDirectionalFreeform:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dFreeformDirectionalWeights(*data, n, x, y, childWeights, workspace.m_Scratch);
            break;
        case kBlendCartesianFreeform:
            if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
                Blend2dFreeformCartesianWeights(*data, n, x, y, childWeights);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The walk

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipMuscleList& clips, uint32_t leafIndexOffset)
{
    // Clears the IDs over the full capacity, so entries past the last emitted clip read as
    // kNoClip. Their weights and other fields are not reset, so the ID decides whether an entry
    // counts.
    for (uint32_t i = 0; i < output.m_MaxBlendCount; ++i)
        output.m_OutputBlendArray[i].m_ClipID = kNoClip;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = tree.m_NodeCount;
    // The node and child weight arrays hold m_NodeCount floats, so a larger tree would write past
    // them. It yields no clips and a duration of 1.
    if (nodeCount == 0 || nodeCount > workspace.m_NodeCount)
    {
        output.m_Duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    for (uint32_t i = 0; i < nodeCount; ++i)
        nodeWeights[i] = 0.0f;
    // The root is node 0 and carries the full weight.
    nodeWeights[0] = 1.0f;
    float total = 0.0f;
    uint32_t leaf = 0;
    uint32_t emitted = 0;
    // A single pass in array order works only if each node precedes its children: a child stored
    // before its parent would be read while its weight is still 0.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float w = nodeWeights[i];
        if (node.IsLeaf())
        {
            // Leaves beyond the capacity are dropped and do not enter the total or the duration.
            if (w > 0.0f && emitted < output.m_MaxBlendCount)
            {
                BlendTreeClipOutput& entry = output.m_OutputBlendArray[emitted++];
                entry.m_Weight = w;
                entry.m_ClipID = node.m_ClipID;
                // The node's duration acts as a time scale: 2 gives a speed of 0.5. A zero
                // duration falls back to speed 1.
                entry.m_Speed = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
                entry.m_Mirror = node.m_Mirror;
                entry.m_CycleOffset = node.m_CycleOffset;
                const ClipMuscleConstant* clip = clips.Get(uint64_t(leafIndexOffset) + leaf);
                const float length = clip ? clip->m_StopTime - clip->m_StartTime : 0.0f;
                // The absolute value lets a negative node duration, which gives a negative speed,
                // still add a positive length. Clips of 1 s at weight 0.25 and 3 s at 0.75 give
                // 2.5 s. A leaf whose clip is null adds no time, though its weight counts.
                output.m_Duration += std::fabs(length * node.m_Duration) * w;
                total += w;
            }
            // Counts silent leaves too, because clips are indexed by the leaf's position in the
            // tree and not by the number emitted.
            ++leaf;
            continue;
        }
        const uint32_t n = node.m_ChildCount;
        if (n == 0)
            continue;
        float* childWeights = workspace.m_ChildWeights;
        for (uint32_t l = 0; l < n; ++l)
            childWeights[l] = 0.0f;
        if (node.m_BlendType == kBlendDirectWeights)
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            float sum = 0.0f;
            for (uint32_t l = 0; data && l < n; ++l)
            {
                const uint32_t id = data->m_ChildBlendEventIDArray[l];
                // The all-ones ID marks a child without a parameter, which gets weight 0.
                const float v = id == 0xFFFFFFFFu ? 0.0f : GetFloatParameter(input.m_Constant, input.m_Values, id, 0.0f);
                childWeights[l] = v > 0.0f ? v : 0.0f;
                sum += v;
            }
            // Only scales down: 1.5 and 0.5 become 0.75 and 0.25, while a sum of 1 or less stays
            // as it is and leaves the node partly weighted.
            if (data && data->m_NormalizedBlendValues && sum > 1.0f)
                for (uint32_t l = 0; l < n; ++l)
                    childWeights[l] /= sum;
        }
        else if (node.m_BlendType <= kBlendCartesianFreeform)
        {
            // A parameter that does not exist reads as 0.
            const float x = GetFloatParameter(input.m_Constant, input.m_Values, node.m_BlendEventID, 0.0f);
            const float y = node.m_BlendType == kBlendOneDimensional
                                ? 0.0f
                                : GetFloatParameter(input.m_Constant, input.m_Values, node.m_BlendEventYID, 0.0f);
            ComputeBlendChildWeights(node, workspace, childWeights, x, y);
        }
        const uint32_t* children = node.m_ChildIndices.Get();
        // Weights multiply on the way down: a child at 0.5 under a node at 0.5 gets 0.25. The
        // value is assigned, not added, so each node should have one parent. Indices outside the
        // tree are skipped.
        for (uint32_t l = 0; l < n; ++l)
            if (children[l] < nodeCount)
                nodeWeights[children[l]] = childWeights[l] * w;
    }
    // With nothing emitted the duration is 1 rather than 0. A total below 1 is divided out to give
    // a true average: 1 s and 3 s at 0.25 each sum to 1, and 1 / 0.5 = 2 s. Above 1, which direct
    // weights can reach, the sum is kept.
    if (total == 0.0f)
        output.m_Duration = 1.0f;
    else if (total > 0.0f && total < 1.0f)
        output.m_Duration /= total;
}

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree)
{
    const uint32_t nodeCount = tree.m_NodeCount;
    if (nodeCount == 0)
        return 0;
    // Children come after their nodes, so a walk from the last node sees every child first.
    dynamic_array<uint32_t> counts(MemoryLabel::TempAlloc);
    counts.resize_initialized(nodeCount, 0);
    for (uint32_t i = nodeCount; i-- > 0;)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        uint32_t count = node.IsLeaf() ? 1 : 0;
        const uint32_t* children = node.m_ChildIndices.Get();
        // A child at or before its own node has no count yet and is taken as 0, as is an index
        // outside the tree.
        auto childCount = [&](uint32_t l) { return children[l] < nodeCount && children[l] > i ? counts[children[l]] : 0u; };
        if (node.m_BlendType == kBlendOneDimensional)
        {
            // A 1D node plays at most two neighbouring children at once.
            uint32_t best = count;
            for (uint32_t l = 0; l < node.m_ChildCount; ++l)
            {
                // Child l is paired with the one before it, so children with counts 1, 3 and 2
                // give 1, 4 and 5, and the node counts 5. Other node types can play all their
                // children together and add up all counts.
                const uint32_t pair = childCount(l) + (l > 0 ? childCount(l - 1) : 0);
                best = pair > best ? pair : best;
            }
            count = best;
        }
        else
            for (uint32_t l = 0; l < node.m_ChildCount; ++l)
                count += childCount(l);
        counts[i] = count;
    }
    return counts[0];
}
} // namespace movarin
