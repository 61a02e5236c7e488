// Tests of named objects: the stored name.
#include "Runtime/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistry.h"

class TAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TAsset, 261, NamedObject)
public:
    explicit TAsset(MemoryLabel label) : NamedObject(label) {}
};
VELTO_IMPLEMENT_CLASS(TAsset)

namespace
{
struct NamedObjectTest : ::testing::Test
{
    void SetUp() override
    {
        if (Object::GetClassInfo(261) && Object::GetClassInfo(18))
            return;
        if (Object::GetClassInfo(18) == nullptr)
            RegisterAllClasses();
        TAsset::RegisterClass();
        RegisterAllClasses();
    }
};

TEST_F(NamedObjectTest, NameStartsEmptyAndAnEqualNameKeepsTheStoredString)
{
    TAsset* asset = Object::Produce<TAsset>();
    ASSERT_NE(nullptr, asset);
    EXPECT_STREQ("", asset->GetName());

    const char* longName = "a name longer than the inline buffer of a string";
    asset->SetName(longName);
    const char* stored = asset->GetName();
    asset->SetName(std::string(longName).c_str());
    EXPECT_EQ(stored, asset->GetName());
    EXPECT_STREQ(longName, asset->GetName());

    asset->SetName("other");
    EXPECT_STREQ("other", asset->GetName());
    asset->SetName(nullptr);
    EXPECT_STREQ("", asset->GetName());
    DeleteObject(asset);
}
} // namespace
