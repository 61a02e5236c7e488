// Tests of named objects: the stored name.
#include "Runtime/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

// Exercises the stored name through a small concrete asset class, since the named base is abstract
// and cannot be produced itself. The fixture puts that class into the registry before each test
// needs it. The tests then set names directly, send them through plain and byte-swapped streams,
// and look at the type tree generated for the same field.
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
        // The registry outlives a single test, so set-up is skipped once both classes are found.
        if (Object::GetClassInfo(261) && Object::GetClassInfo(18))
            return;
        // Order matters: the stock classes come first if class 18 is missing, then TAsset, and the
        // last RegisterAllClasses runs with TAsset already added.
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
    // The temporary string has another address but equal text, so an unchanged GetName pointer
    // shows that the buffer was neither replaced nor borrowed from the argument.
    asset->SetName(std::string(longName).c_str());
    EXPECT_EQ(stored, asset->GetName());
    EXPECT_STREQ(longName, asset->GetName());

    asset->SetName("other");
    EXPECT_STREQ("other", asset->GetName());
    asset->SetName(nullptr);
    EXPECT_STREQ("", asset->GetName());
    DeleteObject(asset);
}
TEST_F(NamedObjectTest, NameRoundTripsThroughTheStreamKinds)
{
    struct Case
    {
        const char* name;
        // Four bytes of length plus the text padded to a multiple of four: "abcde" takes 4 + 5 =
        // 9, padded to 12, while "four" needs no padding and takes 8.
        uint64_t bytes;
    } cases[] = {{"", 4}, {"abcde", 12}, {"four", 8}};
    for (const Case& c : cases)
    {
        TAsset* written = Object::Produce<TAsset>();
        TAsset* read = Object::Produce<TAsset>();
        TAsset* swapped = Object::Produce<TAsset>();
        written->SetName(c.name);
        // A name left over from before makes the empty case meaningful: the read has to overwrite
        // it.
        read->SetName("stale");
        swapped->SetName("stale");

        Bytes bytes = WriteToBytes(*written);
        EXPECT_EQ(c.bytes, bytes.size()) << c.name;
        EXPECT_EQ(c.bytes, ReadFromBytes<StreamRead>(bytes, *read));
        EXPECT_STREQ(c.name, read->GetName());

        Bytes reversed(bytes);
        // Only the four length bytes depend on byte order; the characters are single bytes and
        // stay as written.
        std::reverse(reversed.begin(), reversed.begin() + 4);
        ReadFromBytes<StreamReadSwapped>(reversed, *swapped);
        EXPECT_STREQ(c.name, swapped->GetName());

        for (Object* object : {(Object*)written, (Object*)read, (Object*)swapped})
            DeleteObject(object);
    }
}

TEST_F(NamedObjectTest, TypeTreeHoldsTheNameAsAString)
{
    TAsset* asset = Object::Produce<TAsset>();
    TypeTree tree;
    GenerateTypeTreeOfObject(*asset, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("TAsset", root.Type());
    TypeTreeIterator name = root.Children();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ("m_Name", name.Name());
    EXPECT_STREQ("string", name.Type());
    // No sibling follows, so the name is the only field below the root.
    EXPECT_TRUE(name.Next().IsNull());
    TypeTreeIterator array = name.Children();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ("Array", array.Name());
    DeleteObject(asset);
}
} // namespace
