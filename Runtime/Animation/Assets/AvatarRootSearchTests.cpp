// Tests of the avatar root search over small hierarchies: path matches below a nested model,
// ties between equal subtrees, and the child-name score of a stripped hierarchy.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/AvatarRootSearch.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"

using namespace movarin;

namespace
{
class AvatarRootSearchTest : public testing::Test
{
protected:
    ~AvatarRootSearchTest() override
    {
        for (GameObject* root : m_Roots)
            DestroyGameObjectHierarchy(*root);
    }
    Transform& Make(const char* name, Transform* parent = nullptr)
    {
        GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        if (parent)
            gameObject.GetTransform().SetParent(parent);
        else
            m_Roots.push_back(&gameObject);
        return gameObject.GetTransform();
    }
    // A skeleton of the given paths below its root (node 0) and parents.
    Skeleton& MakeSkeleton(std::initializer_list<std::pair<const char*, int32_t>> nodes)
    {
        Skeleton& skeleton = *NewSkeleton(uint32_t(nodes.size()) + 1, 0, m_Allocator);
        skeleton.m_ID[0] = 0;
        uint32_t i = 1;
        for (const auto& node : nodes)
        {
            skeleton.m_ID[i] = StringToHash(node.first);
            skeleton.m_Node[i].m_ParentId = node.second;
            ++i;
        }
        return skeleton;
    }
    memory::ChainedAllocator m_Allocator{4096};
    std::vector<GameObject*> m_Roots;
};
} // namespace

TEST_F(AvatarRootSearchTest, ThePathScoreFindsTheModelBelowTheAnimatorAndTiesGoToTheFirst)
{
    Skeleton& skeleton = MakeSkeleton({{"Hips", 0}, {"Hips/Spine", 1}, {"Hips/Leg", 1}});
    Transform& top = Make("Animator");
    Transform& model = Make("Model", &top);
    Transform& hips = Make("Hips", &model);
    Make("Spine", &hips);
    Make("Leg", &hips);
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, top, true), &model);

    // Two sibling models that match equally: the first in child order.
    Transform& second = Make("Second", &top);
    Transform& secondHips = Make("Hips", &second);
    Make("Leg", &secondHips);
    Make("Spine", &secondHips);
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, top, true), &model);

    // Nothing below matches: no root.
    Transform& lonely = Make("Lonely");
    Make("Tail", &lonely);
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, 0, lonely, true), nullptr);
    Skeleton& empty = *NewSkeleton(0, 0, m_Allocator);
    EXPECT_EQ(FindAvatarRoot(empty, nullptr, 0, top, true), nullptr);
}

TEST_F(AvatarRootSearchTest, AStrippedHierarchyCountsChildNamesAgainstEveryNode)
{
    Skeleton& skeleton = MakeSkeleton({{"Hips", 0}, {"Prop", 0}});
    const uint32_t names[] = {StringToHash("Model"), StringToHash("Hips"), StringToHash("Hips")};
    Transform& top = Make("Animator");
    Transform& one = Make("One", &top);
    Make("Prop", &one);
    Make("Extra", &one);
    Transform& two = Make("Two", &top);
    Make("Hips", &two); // equals two entries of the name table
    EXPECT_EQ(FindAvatarRoot(skeleton, names, 3, top, false), &two);

    Transform& bare = Make("Bare");
    Make("Nothing", &bare);
    EXPECT_EQ(FindAvatarRoot(skeleton, names, 3, bare, false), nullptr);
}
