/*
 * Checks the material at three points: its values on the way to the kit, its fields through
 * serialization, and its behaviour when the kit is full. The PhysicsTest fixture supplies the
 * manager and the object helpers used here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

typedef PhysicsTest PhysicMaterialTest;

TEST_F(PhysicMaterialTest, NewMaterialsHaveTheDefaultsAndBouncinessIsClampedOnTheWayToTheKit)
{
    PhysicMaterial& material = MakeMaterial();
    EXPECT_FLOAT_EQ(0.6f, material.dynamicFriction);
    EXPECT_FLOAT_EQ(0.6f, material.staticFriction);
    EXPECT_FLOAT_EQ(0.0f, material.bounciness);
    EXPECT_EQ(0, material.frictionCombine);
    EXPECT_EQ(0, material.bounceCombine);
    ASSERT_NE(nullptr, material.GetKitMaterial());
    struct Case
    {
        float stored, given;
    };
    // The cases lie above, below and inside the range. 1.5 must stay 1.5 in the field while the
    // kit reads 1, which shows that the clamp does not write back.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}})
    {
        material.bounciness = c.stored;
        material.frictionCombine = 3;
        material.bounceCombine = 1;
        // The material already has its kit material, so this Awake only writes the new values into
        // it.
        material.Awake(0);
        EXPECT_FLOAT_EQ(c.stored, material.bounciness);
        EXPECT_FLOAT_EQ(c.given, material.GetKitMaterial()->getRestitution());
        EXPECT_EQ(PhysicsKit::kCombineMax, material.GetKitMaterial()->getFrictionCombineMode());
        EXPECT_EQ(PhysicsKit::kCombineMin, material.GetKitMaterial()->getRestitutionCombineMode());
    }
    // The settings' default material also reaches the kit's first material when woken.
    m_Manager->m_DefaultMaterial = &material;
    m_Manager->ApplyDefaultMaterial();
    // Set only after ApplyDefaultMaterial, so the 0.25 can reach the kit's first material only
    // through the Awake that follows.
    material.staticFriction = 0.25f;
    material.Awake(0);
    EXPECT_FLOAT_EQ(0.25f, GetDefaultKitMaterial()->getStaticFriction());
    // Undoes the setting so that the manager no longer points at this test's material.
    m_Manager->m_DefaultMaterial = nullptr;
    m_Manager->ApplyDefaultMaterial();
}

TEST_F(PhysicMaterialTest, StoredFieldsSurviveAndTheFormerBouncinessNameLoads)
{
    PhysicMaterial& material = MakeMaterial();
    material.bounciness = 0.7f;
    material.frictionDirection2 = Vector3f(1, 2, 3);
    material.dynamicFriction2 = 0.4f;
    material.staticFriction2 = 0.9f;
    const std::vector<uint8_t> bytes = FuzzWriteObject(material);
    TypeTree tree;
    GenerateTypeTreeOfObject(material, tree, 0);
    for (int kind = 0; kind < 3; ++kind)
    {
        // The same written bytes are turned into the form each read kind expects, and the streamed
        // kind in the checks tells which one failed.
        const std::vector<uint8_t> stored = StoredBytesForReadKind(tree, bytes, kind);
        PhysicMaterial* read = Object::Produce<PhysicMaterial>();
        FuzzReadInto(*read, kind, stored.data(), stored.size());
        EXPECT_FLOAT_EQ(0.7f, read->bounciness) << kind;
        EXPECT_EQ(Vector3f(1, 2, 3), read->frictionDirection2) << kind;
        EXPECT_FLOAT_EQ(0.4f, read->dynamicFriction2) << kind;
        EXPECT_FLOAT_EQ(0.9f, read->staticFriction2) << kind;
        DeleteObject(read);
    }
    TypeTreeIterator field = FindChildNode(tree.Root(), "bounciness");
    ASSERT_FALSE(field.IsNull());
    // Only the name in the type tree changes; the bytes stay as written. The converting read must
    // therefore map the old name to the present field for 0.7 to arrive.
    EditableNode(field).m_NameStrOffset = tree.InternString("bouncyness");
    PhysicMaterial* read = Object::Produce<PhysicMaterial>();
    FuzzConvertInto(*read, tree, bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(0.7f, read->bounciness);
    DeleteObject(read);
}

TEST_F(PhysicMaterialTest, TheMaterialPastTheKitsLimitIsRefusedWithAnErrorAndShapesUseTheDefault)
{
    std::vector<PhysicsKit::Material*> filler;
    // Takes up every remaining slot with bare kit materials, so the next createMaterial is the one
    // that fails. No engine object owns them, so filler keeps them for the release at the end.
    while (GetPhysicsSDK()->getNbMaterials() < PhysicsKit::kMaxMaterials)
        filler.push_back(GetPhysicsSDK()->createMaterial(1, 1, 0));
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    {
        LogRecorder log;
        material->Awake(0);
        const LogRecorder::Entry* entry =
            log.Find("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.");
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(uint32_t(kLogModeError), entry->mode);
    }
    EXPECT_EQ(nullptr, material->GetKitMaterial());
    GameObject& box = Make("box");
    TTestCollider& collider = Add<TTestCollider>(box);
    collider.SetMaterial(material);
    PhysicsKit::Material* used = nullptr;
    collider.GetShape()->getMaterials(&used, 1);
    EXPECT_EQ(GetDefaultKitMaterial(), used);
    for (PhysicsKit::Material* m : filler)
        m->release();
    DeleteObject(material);
}
