// Tests of the class registry: names, the derived-from matrix, derived-class lists, callbacks,
// production and enumeration by type.
#include "Runtime/ObjectCore/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// A small hierarchy under identifiers this build leaves free, shaped like the component family:
// TComponent <- TTransform <- TRectTransform; TComponent <- TBehaviour (abstract) <-
// TCollider2D (abstract) <- TBoxCollider2D; TBehaviour <- TAudioBehaviour (abstract) <- TAudioSource.
class TComponent : public EditorExtension
{
    // The macro takes the class, its identifier and its base. The tests below use the identifiers
    // 250 to 257 as bare numbers, so changing one here means changing their tables and expected
    // lists too.
    VELTO_DECLARE_OBJECT_CLASS(TComponent, 250, EditorExtension)
public:
    explicit TComponent(MemoryLabel label) : EditorExtension(label) {}
};
class TTransform : public TComponent
{
    VELTO_DECLARE_OBJECT_CLASS(TTransform, 251, TComponent)
public:
    explicit TTransform(MemoryLabel label) : TComponent(label) {}
};
class TBehaviour : public TComponent
{
    VELTO_DECLARE_OBJECT_CLASS(TBehaviour, 252, TComponent)
public:
    explicit TBehaviour(MemoryLabel label) : TComponent(label) {}
};
class TRectTransform : public TTransform
{
    VELTO_DECLARE_OBJECT_CLASS(TRectTransform, 253, TTransform)
public:
    explicit TRectTransform(MemoryLabel label) : TTransform(label) {}
};
class TCollider2D : public TBehaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TCollider2D, 254, TBehaviour)
public:
    explicit TCollider2D(MemoryLabel label) : TBehaviour(label) {}
};
class TBoxCollider2D : public TCollider2D
{
    VELTO_DECLARE_OBJECT_CLASS(TBoxCollider2D, 255, TCollider2D)
public:
    explicit TBoxCollider2D(MemoryLabel label) : TCollider2D(label) {}
};
class TAudioBehaviour : public TBehaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TAudioBehaviour, 256, TBehaviour)
public:
    explicit TAudioBehaviour(MemoryLabel label) : TBehaviour(label) {}
};
class TAudioSource : public TAudioBehaviour
{
    VELTO_DECLARE_OBJECT_CLASS(TAudioSource, 257, TAudioBehaviour)
public:
    explicit TAudioSource(MemoryLabel label) : TAudioBehaviour(label) {}
};

// Abstractness is a registry property chosen by the macro: TBehaviour, TCollider2D and
// TAudioBehaviour have no pure virtual functions, yet Object::Produce must give null for them.
VELTO_IMPLEMENT_CLASS(TComponent)
VELTO_IMPLEMENT_CLASS(TTransform)
VELTO_IMPLEMENT_ABSTRACT_CLASS(TBehaviour)
VELTO_IMPLEMENT_CLASS(TRectTransform)
VELTO_IMPLEMENT_ABSTRACT_CLASS(TCollider2D)
VELTO_IMPLEMENT_CLASS(TBoxCollider2D)
VELTO_IMPLEMENT_ABSTRACT_CLASS(TAudioBehaviour)
VELTO_IMPLEMENT_CLASS(TAudioSource)

// Stands in for the game object's registration when its subsystem is not linked.
class TGameObject : public EditorExtension
{
    // The declared name is GameObject while the C++ type is TGameObject, so the static members are
    // written out by hand below instead of coming from VELTO_IMPLEMENT_CLASS.
    VELTO_DECLARE_OBJECT_CLASS(GameObject, 1, EditorExtension)
public:
    explicit TGameObject(MemoryLabel label) : EditorExtension(label) {}
};
bool TGameObject::IsAbstractStatic() { return false; }
void TGameObject::RegisterClass()
{
    // The base is passed as the bare identifier 18, EditorExtension, and nothing here registers
    // it. RegisterTestClasses therefore makes sure 18 exists before it calls this.
    Object::RegisterClass(1, 18, "GameObject", int(sizeof(TGameObject)), &ProduceHelper, false);
}
Object* TGameObject::ProduceHelper(MemoryLabel label, ObjectCreationMode)
{
    // The object is constructed in place in labelled memory with 16-byte alignment. The creation
    // mode is ignored here, since the factory only builds the object.
    return new (AllocateWithLabel(sizeof(TGameObject), 16, label, 0, "", __LINE__)) TGameObject(label);
}

namespace
{
void InitComponent() {}
void InitTransform() {}
void CleanupComponent() {}

// Registers the test classes directly rather than through the callback table, so suites that
// rebuild the registry from their own classes do not meet them; rebuilds when one has.
void RegisterTestClasses()
{
    // Checking the three leaves is enough for the whole hierarchy, because a leaf registers its
    // missing bases: 257 implies 256, 252 and 250. SetUp calls this before each test, so the early
    // return is the usual path.
    if (Object::GetClassInfo(253) && Object::GetClassInfo(255) && Object::GetClassInfo(257) && Object::GetClassInfo(1))
        return;
    // Without EditorExtension the engine classes are not in the registry yet, and both TComponent
    // and TGameObject hang from it, so they have to come first.
    if (Object::GetClassInfo(18) == nullptr)
        RegisterAllClasses();
    // the leaves only: each registers its missing bases first
    TRectTransform::RegisterClass();
    TBoxCollider2D::RegisterClass();
    TAudioSource::RegisterClass();
    if (Object::GetClassInfo(1) == nullptr)
        TGameObject::RegisterClass();
    // Runs after the direct registrations so that it sees the new classes as well. The
    // derived-from tests below ask about them straight away.
    RegisterAllClasses();
}

struct ClassRegistryTest : ::testing::Test
{
    void SetUp() override { RegisterTestClasses(); }
};

TEST_F(ClassRegistryTest, DerivedFromAnswersFromTheMatrix)
{
    // A class counts as derived from itself, as in 251 from 251. The false rows include siblings
    // and reversed pairs: 257 climbs through 256, 252, 250, 18 and 0 and so never meets 254, while
    // 3 and 6 only share the base 9.
    struct Case
    {
        int derived, base;
        bool expected;
    } cases[] = {
        {251, 251, true}, {251, 250, true}, {251, 18, true}, {251, 0, true}, {253, 251, true},
        {253, 250, true}, {251, 252, false}, {250, 251, false}, {255, 252, true}, {257, 254, false},
        {130, 18, true}, {6, 9, true}, {3, 6, false},
        // unregistered and out-of-range identifiers derive from nothing
        {7, 0, false}, {0, 7, false}, {400, 0, false}, {-1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Object::IsDerivedFromClassID(c.derived, c.base)) << c.derived << " from " << c.base;
}

TEST_F(ClassRegistryTest, NamesAndBases)
{
    EXPECT_EQ(1, Object::GetClassIDByName("GameObject"));
    EXPECT_EQ(130, Object::GetClassIDByName("NamedObject"));
    // Zero is a valid answer, the identifier of the root class, so an unknown name has to give -1.
    // Callers must test for a negative result and not for zero.
    EXPECT_EQ(0, Object::GetClassIDByName("Object"));
    EXPECT_EQ(-1, Object::GetClassIDByName("NoSuchClass"));
    // An unregistered identifier gives an empty string rather than null, so the result can be
    // printed without a check.
    EXPECT_STREQ("", Object::GetClassNameByID(7));
    EXPECT_STREQ("TRectTransform", Object::GetClassNameByID(253));
    EXPECT_EQ(251, Object::GetSuperClassID(253));
    EXPECT_EQ(0, Object::GetSuperClassID(0));
    // An unregistered class reports 0, the same answer as the root class itself. The result alone
    // cannot tell the two apart or show that a class exists.
    EXPECT_EQ(0, Object::GetSuperClassID(7));

    const ClassInfo* info = Object::GetClassInfo(252);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->isAbstract);
    // This compares pointers: base refers to the registry's own entry for 250, not to a copy of
    // it.
    EXPECT_EQ(Object::GetClassInfo(250), info->base);
    EXPECT_EQ(int(sizeof(TBehaviour)), info->byteSize);
    EXPECT_EQ(nullptr, Object::GetClassInfo(0)->base);
    EXPECT_EQ(nullptr, Object::GetClassInfo(0)->factory);
}

TEST_F(ClassRegistryTest, LinkedBaseClassesAreRegisteredWithTheirBasesAndKinds)
{
    // A baseClassID of -1 in this table stands for a null base pointer, which is the case for
    // Object alone. The loop turns null into -1 before comparing.
    struct Case
    {
        int classID;
        const char* name;
        int baseClassID;
        bool isAbstract;
    } cases[] = {
        {0, "Object", -1, true},          {18, "EditorExtension", 0, false}, {9, "GameManager", 0, true},
        {6, "GlobalGameManager", 9, true}, {3, "LevelGameManager", 9, true}, {130, "NamedObject", 18, true},
    };
    for (const Case& c : cases)
    {
        const ClassInfo* info = Object::GetClassInfo(c.classID);
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_STREQ(c.name, info->name);
        EXPECT_EQ(c.baseClassID, info->base ? info->base->classID : -1) << c.name;
        EXPECT_EQ(c.isAbstract, info->isAbstract) << c.name;
        EXPECT_EQ(c.classID, Object::GetClassIDByName(c.name));
    }
    // the concrete one produces an object of its own class
    Object* extension = Object::Produce(18, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    // ASSERT ends the test here on null, so the dereferences below are not reached without an
    // object.
    ASSERT_NE(nullptr, extension);
    EXPECT_EQ(18, extension->GetClassID());
    EXPECT_STREQ("EditorExtension", extension->GetClassName());
    DeleteObject(extension);
}

TEST_F(ClassRegistryTest, SecondClassRegistrationIsIgnored)
{
    // Each argument after the identifier differs from the first registration. The checks show that
    // the old name and abstract flag stay and that the new name does not become a second way to
    // find class 250.
    Object::RegisterClass(250, 0, "Renamed", 1, nullptr, true);
    EXPECT_STREQ("TComponent", Object::GetClassNameByID(250));
    EXPECT_EQ(-1, Object::GetClassIDByName("Renamed"));
    EXPECT_FALSE(Object::GetClassInfo(250)->isAbstract);
}

TEST_F(ClassRegistryTest, DerivedClassListsSkipAbstractOnesWhenAsked)
{
    // The list starts with the queried class itself and is compared in ascending order. Under 252
    // that gives 252, 254, 255, 256 and 257; dropping the abstract 252, 254 and 256 leaves 255 and
    // 257.
    std::vector<int> all, concrete;
    Object::FindAllDerivedClasses(252, all, false);
    Object::FindAllDerivedClasses(252, concrete, true);
    EXPECT_EQ((std::vector<int>{252, 254, 255, 256, 257}), all);
    EXPECT_EQ((std::vector<int>{255, 257}), concrete);
}

TEST_F(ClassRegistryTest, ProduceGivesNullForAbstractAndUnknownClasses)
{
    // Three reasons for null are covered: 0 has no factory, 252, 254, 9, 6, 3 and 130 are
    // abstract, and 7 and 299 are not registered.
    for (int classID : {0, 252, 254, 9, 6, 3, 130, 7, 299})
        EXPECT_EQ(nullptr, Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault)) << classID;
}

TEST_F(ClassRegistryTest, ProduceRegistersByMode)
{
    // mode 0 without identifier: a fresh run-time identifier, found in the map
    Object* fresh = Object::Produce(251, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, fresh);
    // Run-time identifiers are negative and even, which keeps them apart from positive ones such
    // as the 90002 given below.
    EXPECT_LT(fresh->GetInstanceID(), 0);
    EXPECT_EQ(0, fresh->GetInstanceID() % 2);
    EXPECT_EQ(251, fresh->GetClassID());
    EXPECT_EQ(fresh, PPtrToObject(fresh->GetInstanceID()));

    // mode 1 with a given identifier: class bits set, left out of the map
    Object* loading = Object::Produce(253, 90002, MemoryLabel::BaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, loading);
    EXPECT_EQ(90002, loading->GetInstanceID());
    EXPECT_EQ(253, loading->GetClassID());
    // An object made in this mode cannot be found by identifier until RegisterObject is called, so
    // its creator must hold on to the pointer until then.
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDThreadSafe(90002));
    RegisterObject(loading);
    EXPECT_EQ(loading, FindObjectFromInstanceIDThreadSafe(90002));

    // mode 2: the caller holds the lock
    LockObjectCreation();
    Object* locked = Object::Produce(255, 0, MemoryLabel::BaseObject, kCreateObjectDefaultNoLock);
    // The lock is released before the ASSERT, which returns from the test on failure and would
    // otherwise leave it held.
    UnlockObjectCreation();
    ASSERT_NE(nullptr, locked);
    EXPECT_EQ(locked, PPtrToObject(locked->GetInstanceID()));
    // Run-time identifiers go down in steps of two, so if fresh had -10, locked has -12. The
    // object made in between brought its own identifier and used none of the sequence. Creating
    // another object between the two would break this check.
    EXPECT_EQ(locked->GetInstanceID(), fresh->GetInstanceID() - 2);

    for (Object* object : {fresh, loading, locked})
        DeleteObject(object);
}

// The loading thread reads a loaded object's class while the main thread registers it: the
// registration leaves the bits the production wrote (a write there would race the read).
TEST_F(ClassRegistryTest, RegisteringALoadedObjectLeavesTheClassBitsItsProductionWrote)
{
    Object* loading = Object::Produce(253, 90004, MemoryLabel::BaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(nullptr, loading);
    int seen = 0;
    // The reader runs alongside RegisterObject on purpose. The variable seen needs no lock,
    // because it is read only after join, which orders the thread's write before the check.
    std::thread reader([&] { seen = loading->GetClassID(); });
    RegisterObject(loading);
    reader.join();
    EXPECT_EQ(253, seen);
    EXPECT_EQ(253, loading->GetClassID());
    EXPECT_EQ(loading, FindObjectFromInstanceIDThreadSafe(90004));
    DeleteObject(loading);
}

TEST_F(ClassRegistryTest, FindObjectsOfTypeByDerivationSortedOnRequest)
{
    std::vector<Object*> made;
    // The mix fixes the counts below: 253, 251 and 253 derive from 251, which makes three; all
    // five derive from 250; only the 255 at index 3 derives from 254.
    for (int classID : {253, 250, 251, 255, 253})
        made.push_back(Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));

    // A null output asks for the count alone.
    EXPECT_EQ(3, Object::FindObjectsOfType(251, nullptr, false));
    std::vector<Object*> transforms;
    EXPECT_EQ(3, Object::FindObjectsOfType(251, &transforms, true));
    ASSERT_EQ(3u, transforms.size());
    EXPECT_TRUE(std::is_sorted(transforms.begin(), transforms.end(),
                               [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));

    std::vector<int32_t> ids;
    EXPECT_EQ(5, Object::FindInstanceIDsOfType(250, &ids, true));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    dynamic_array<Object*> colliders(MemoryLabel::BaseObject);
    EXPECT_EQ(1, Object::FindObjectsOfTypeIntoArray(254, &colliders, false));
    EXPECT_EQ(made[3], colliders[0]);

    for (Object* object : made)
        DeleteObject(object);
    // The exact counts hold only while no other object of this family is alive, so every test here
    // must delete what it produces.
    EXPECT_EQ(0, Object::FindObjectsOfType(250, nullptr, false));
}

TEST_F(ClassRegistryTest, RepeatedCallbackRegistrationLogsEachTimeAndKeepsTheLast)
{
    // a repeated run of this test finds its first registration already there
    int earlier = GetClassCallbacks(260) != nullptr ? 1 : 0;
    TestConsoleCapture log;
    // On a first run this call is silent and the next two log, giving 2 messages. On a repeated
    // run this one logs too, giving 3, which is why earlier is added to both expectations. The
    // third call repeats the second exactly and must still be reported.
    Object::RegisterClassCallbacks(260, nullptr, &InitComponent, nullptr, nullptr);
    EXPECT_EQ(earlier, log.Total());
    Object::RegisterClassCallbacks(260, nullptr, &InitTransform, nullptr, &CleanupComponent);
    Object::RegisterClassCallbacks(260, nullptr, &InitTransform, nullptr, &CleanupComponent);
    EXPECT_EQ(2 + earlier, log.CountContaining("ClassID: 260 is already registered. ClassID's have to be unique"));

    const ClassCallbacks* stored = GetClassCallbacks(260);
    ASSERT_NE(nullptr, stored);
    // Registration replaces the stored callbacks despite the error, so InitTransform from the
    // later calls has taken the place of InitComponent.
    EXPECT_EQ(&InitTransform, stored->initialize);
    EXPECT_EQ(&CleanupComponent, stored->cleanup);
    EXPECT_EQ(nullptr, GetClassCallbacks(299));
}
} // namespace
