// Fuzz target of the stored avatar. Byte 0 picks the read (0 native stream, 1 byte-swapped stream,
// 2 converting read over the avatar's own type tree); the rest is the stored avatar. A read either
// keeps a constant whose indices all name entries of their tables or leaves the avatar empty; the
// constant is then used as an animator binds it (root search, transform maps over a small scene),
// a humanoid one is posed for a frame through the human passes (never a non-finite node), and what
// was kept writes and reads back the same.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Assets/AvatarRootSearch.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/Animation/fuzz/HumanFuzzPasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
GameObject* s_Scene = nullptr;

// Root, Hips, Hips/Spine, Hips/Spine/Head and a Prop: the names the seeds' skeleton uses.
void MakeScene()
{
    s_Scene = &CreateGameObjectWithComponents("Animator", "Transform", nullptr);
    GameObject& model = CreateGameObjectWithComponents("Model", "Transform", nullptr);
    model.GetTransform().SetParent(&s_Scene->GetTransform());
    Transform* parent = &model.GetTransform();
    for (const char* name : {"Hips", "Spine", "Head"})
    {
        GameObject& node = CreateGameObjectWithComponents(name, "Transform", nullptr);
        node.GetTransform().SetParent(parent);
        parent = &node.GetTransform();
    }
    CreateGameObjectWithComponents("Prop", "Transform", nullptr).GetTransform().SetParent(&model.GetTransform());
}

void UseAvatar(Avatar& avatar)
{
    avatar.Awake(kDidLoadFromDisk);
    avatar.CheckConsistency();
    avatar.HasHumanSkeleton();
    const movarin::AvatarConstant* constant = avatar.GetConstant();
    if (constant == nullptr)
        return;
    VELTO_FUZZ_CHECK(movarin::ValidateAvatarConstant(*constant) == nullptr, "a kept avatar constant is sound");
    Transform& top = s_Scene->GetTransform();
    if (const movarin::Skeleton* skeleton = constant->m_AvatarSkeleton.Get())
    {
        for (bool hierarchy : {true, false})
            FindAvatarRoot(*skeleton, constant->m_SkeletonNameIDArray.Get(), constant->m_SkeletonNameIDCount, top,
                           hierarchy);
    }
    SkeletonTransformMap map;
    BuildSkeletonTransformMap(map, top, *constant);
    if (const movarin::SkeletonPose* pose = constant->m_DefaultPose.Get())
        WriteHumanTransforms(map, *pose);
    ExposedTransformList exposed;
    BuildExposedTransforms(exposed, top, *constant);
    if (const movarin::SkeletonPose* pose = constant->m_AvatarSkeletonPose.Get())
        WriteExposedTransforms(exposed, nullptr, *pose);

    // A frame of the human passes with neutral and out-of-range muscles and degenerate IK requests.
    movarin::HumanPose pose;
    movarin::HumanPoseInit(pose);
    for (int variant = 0; variant < 3; ++variant)
    {
        for (int i = 0; i < movarin::kBodyMuscleCount; ++i)
            pose.m_DoFArray[i] = variant == 0 ? 0.0f : (i % 2 ? 1.5f : -3.0f) * float(variant);
        for (int i = 0; i < movarin::kHandMuscleCount; ++i)
            pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 1.2f * float(variant);
        humanfuzz::RunHumanPasses(*constant, pose, humanfuzz::MakeIKRequests(variant));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    StartFuzzObjectClasses();
    MakeScene();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzStoredAnimationAsset<Avatar>(data, size, UseAvatar, [](Avatar& avatar, Avatar& again) {
        return again.GetConstant() != nullptr && again.GetTOS().size() == avatar.GetTOS().size();
    });
}
