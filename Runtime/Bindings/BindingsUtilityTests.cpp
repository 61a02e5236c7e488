// The conversions native bodies use, on the managed runtime's own objects.
#include "Runtime/Mono/BindingsUtility.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScriptPropertyID.h"

using namespace ScriptApiTesting;

namespace
{
// Checks the helpers that carry handles, strings, lists, arrays, instance identifiers and shader
// property names between script and native code. Each test makes real managed objects, runs a
// helper and reads the managed side back. The tests rely on the class system and managed runtime
// that RunScriptApiTestProgram starts. They use no fixture, so a test that makes a native object
// has to destroy it itself.
typedef System::Collections::Generic::List<Ref<ManagedObject>> ObjectList;
typedef System::Collections::Generic::List<VeltoEngine::Vector3> VectorList;

// A native-handle wrapper: the record's address is its first field.
struct HandleWrapper : ManagedObject
{
    // Has to stay the first field: one declared ahead of it would be taken for the record's
    // address.
    int* m_Ptr = nullptr;
};
ManagedClassRegistration<HandleWrapper> s_HandleWrapper("VeltoEngine.dll", "VeltoEngineTests", "HandleWrapper", nullptr);

TEST(BindingConversions, HandleAccessorRaisesGetRefForAMissingRecord)
{
    Ref<HandleWrapper> wrapper = ManagedNew<HandleWrapper>();
    // A live wrapper with a null record and a null wrapper must raise the same exception, down to
    // the message.
    EXPECT_EQ(ScriptExceptionOf([&] { ScriptingHandleToNative<int>(wrapper.Get()); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(ScriptExceptionOf([] { ScriptingHandleToNative<int>(nullptr); }), "System.NullReferenceException: GetRef");
    int record = 7;
    wrapper->m_Ptr = &record;
    // Compares addresses, so a helper that returned a copy of the record would fail.
    EXPECT_EQ(&ScriptingHandleToNative<int>(wrapper.Get()), &record);
}

TEST(BindingConversions, StringArgumentsReadNullAsEmpty)
{
    const ManagedStringArg null(nullptr);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.AsString(), "");
    const ManagedStringArg empty(ManagedStringNew(""));
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.AsString(), "");
    // The bytes C3 BC are one character in UTF-8, so this text is five bytes but four characters,
    // and must come back as the same five bytes.
    EXPECT_EQ(ManagedStringArg(ManagedStringNew("Gr\xC3\xBCn")).ToUTF8(), "Gr\xC3\xBCn");
}

TEST(BindingConversions, ListOutRefillsInPlaceAndAdvancesTheVersion)
{
    Ref<ObjectList> list = ManagedNew<ObjectList>();
    for (int i = 0; i < 3; ++i)
        list->Add(ManagedStringNew("old"));
    ManagedArray* backing = list->_items.Get();
    // Capacity, not count: the loop below then also checks the spare slots behind the three added
    // elements.
    const int32_t length = list->get_Capacity();
    const int32_t version = list->_version;

    // No results: the backing array keeps its length with every element cleared.
    ASSERT_TRUE(FillScriptingObjectList(list.Get(), nullptr, 0, ManagedCorlib().object));
    EXPECT_EQ(list->_items.Get(), backing);
    EXPECT_EQ(list->get_Capacity(), length);
    EXPECT_EQ(list->get_Count(), 0);
    // One refill counts as one change; the version is how a running enumerator notices that its
    // list was altered.
    EXPECT_EQ(list->_version, version + 1);
    for (int32_t i = 0; i < length; ++i)
        EXPECT_EQ(list->_items->Elements()[i].Get(), nullptr);

    // More results than room: a backing array of exactly that length.
    std::vector<ScriptingObjectPtr> results(length + 2);
    for (ScriptingObjectPtr& result : results)
        result = ManagedStringNew("new");
    ASSERT_TRUE(FillScriptingObjectList(list.Get(), results.data(), results.size(), ManagedCorlib().object));
    // Growth is to the exact size, not by doubling: a capacity of 4 becomes 6 for six results.
    EXPECT_EQ(list->get_Capacity(), length + 2);
    EXPECT_EQ(list->get_Count(), length + 2);
    EXPECT_EQ(list->_items->Elements()[length + 1].Get(), results.back());

    Ref<VectorList> vectors = ManagedNew<VectorList>();
    vectors->Add({9, 9, 9});
    vectors->Add({9, 9, 9});
    const VeltoEngine::Vector3 one{1, 2, 3};
    ASSERT_TRUE(FillScriptingValueList(vectors.Get(), &one, 1, sizeof(one), ManagedClassOf<VeltoEngine::Vector3>()));
    // Two elements of nines refilled with one result leave a count of 1, (1, 2, 3) in the first
    // slot and zeros in the second, so no old value lingers past the end.
    EXPECT_EQ(vectors->get_Count(), 1);
    EXPECT_EQ(vectors->_items->Elements()[0].y, 2.0f);
    EXPECT_EQ(vectors->_items->Elements()[1].x, 0.0f);

    // An object that is not a list is refused with false.
    EXPECT_FALSE(FillScriptingObjectList(ManagedStringNew("no list"), nullptr, 0, ManagedCorlib().object));
}

TEST(BindingConversions, ArrayOutIsExactlyAsLongAsTheResult)
{
    ScriptingArrayPtr empty = MakeScriptingValueArray(nullptr, 0, sizeof(float), ManagedCorlib().single);
    // No results still give an array of length 0, not null, so script can read its length at once.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0u);
    const float values[] = {1.5f, -2.0f};
    ScriptingArrayPtr array = MakeScriptingValueArray(values, 2, sizeof(float), ManagedCorlib().single);
    ASSERT_EQ(GetScriptingArrayLength(array), 2u);
    EXPECT_EQ(static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)))[1], -2.0f);

    // Objects: one element per entry, a null entry kept as null.
    ScriptingObjectPtr objects[] = {ManagedStringNew("a"), nullptr, ManagedStringNew("c")};
    ScriptingArrayPtr wrappers = MakeScriptingObjectArray(objects, 3, ManagedCorlib().object);
    ASSERT_EQ(GetScriptingArrayLength(wrappers), 3u);
    EXPECT_EQ(GetScriptingArrayElementRef(wrappers, 0), objects[0]);
    EXPECT_EQ(GetScriptingArrayElementRef(wrappers, 1), nullptr);
    EXPECT_EQ(GetScriptingArrayElementRef(wrappers, 2), objects[2]);
    EXPECT_EQ(GetScriptingArrayLength(MakeScriptingObjectArray(nullptr, 0, ManagedCorlib().object)), 0u);
}

TEST(BindingConversions, InstanceIdentifiersDereferenceToLoadedObjects)
{
    EXPECT_EQ(ScriptingInstanceIDToObject(0), nullptr);
    GameObject& gameObject = CreateGameObjectWithComponents("Found", "Transform", nullptr);
    const int32_t id = gameObject.GetInstanceID();
    EXPECT_EQ(ScriptingInstanceIDToObject(id), &gameObject);
    // The lookup goes by identifier, so after destruction it must give null and not the old
    // address.
    DestroyObjectWithRules(&gameObject, true);
    EXPECT_EQ(ScriptingInstanceIDToObject(id), nullptr);
}

TEST(BindingConversions, ScriptStringsNameShaderProperties)
{
    EXPECT_EQ(ScriptStringToPropertyID(nullptr), -1);
    const int32_t tint = ScriptStringToPropertyID(ScriptingStringNew("_TouchTint"));
    EXPECT_NE(tint, -1);
    // A second managed string with the same text must give the same number: the name counts, not
    // the string object.
    EXPECT_EQ(ScriptStringToPropertyID(ScriptingStringNew("_TouchTint")), tint);
    EXPECT_NE(ScriptStringToPropertyID(ScriptingStringNew("_OtherTint")), tint);
}
}
