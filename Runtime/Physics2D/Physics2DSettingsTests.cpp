/*
 * Checks the 2D settings and the physics material: clamping of bad values, the layer matrix, the
 * stored form through several kinds of read, and the effect on a live Box2D world. The tests write
 * the fixture's m_Settings fields directly, call the method under test and then look at the
 * fields, the captured console or the world. Stored-form tests serialise an object to bytes,
 * sometimes alter the bytes or their type tree, and read them into a newly produced object, which
 * they delete themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads source's stored form into target through the converting read, with one stored field
// renamed first (none when from is null).
void ConvertWithRenamedField(Object& source, Object& target, const char* from, const char* to)
{
    // The bytes keep the current layout. Only a name in the tree changes below, so they still
    // match the tree in size and order.
    const std::vector<uint8_t> bytes = FuzzWriteObject(source);
    TypeTree tree;
    GenerateTypeTreeOfObject(source, tree, 0);
    if (from)
    {
        TypeTreeIterator field = FindChildNode(tree.Root(), from);
        // A failed assertion returns from this helper only; the calling test goes on with a target
        // that was not read.
        ASSERT_FALSE(field.IsNull());
        // A node refers to its name by an offset into the tree's strings, so renaming means
        // interning the new name and swapping the offset.
        EditableNode(field).m_NameStrOffset = tree.InternString(to);
    }
    FuzzConvertInto(target, tree, bytes.data(), bytes.size());
}

} // namespace

// The alias gives these tests a suite name of their own on the shared fixture.
typedef Physics2DTest Physics2DSettingsTest;

TEST_F(Physics2DSettingsTest, CheckConsistencyKeepsEveryFieldInRange)
{
    // Inputs come first, then the expected results in the same order.
    struct Case
    {
        int velocityIterations, positionIterations;
        float penetration, timeToSleep, threshold;
        int expectedVelocity, expectedPosition;
        float expectedPenetration, expectedTimeToSleep, expectedThreshold;
    };
    // Each row mixes values to be clamped with values that must pass unchanged. In the first, the
    // counts 0 and -5 rise to 1, the penetration 3 drops to its own bound of 1, the sleep time 0
    // rises to 0.0001, and the threshold 1 stays.
    const Case cases[] = {
        {0, -5, 3.0f, 0.0f, 1.0f, 1, 1, 1.0f, 0.0001f, 1.0f},
        {-5, 2, 0.5f, 2.0f, 5.0e7f, 1, 2, 0.5f, 2.0f, 1000000.0f},
        // A count that would stall every step is capped.
        {2000000000, 3, 0.01f, 0.5f, 0.00001f, 1000, 3, 0.01f, 0.5f, 0.0001f},
    };
    for (const Case& c : cases)
    {
        m_Settings->m_VelocityIterations = c.velocityIterations;
        m_Settings->m_PositionIterations = c.positionIterations;
        m_Settings->m_MinPenetrationForPenalty = c.penetration;
        m_Settings->m_TimeToSleep = c.timeToSleep;
        m_Settings->m_VelocityThreshold = c.threshold;
        m_Settings->CheckConsistency();
        EXPECT_EQ(c.expectedVelocity, m_Settings->m_VelocityIterations);
        EXPECT_EQ(c.expectedPosition, m_Settings->m_PositionIterations);
        EXPECT_FLOAT_EQ(c.expectedPenetration, m_Settings->m_MinPenetrationForPenalty);
        EXPECT_FLOAT_EQ(c.expectedTimeToSleep, m_Settings->m_TimeToSleep);
        EXPECT_FLOAT_EQ(c.expectedThreshold, m_Settings->m_VelocityThreshold);
    }
}

TEST_F(Physics2DSettingsTest, ValuesThatAreNotNumbersTakeTheDefaultsWithAnError)
{
    // Only x is bad, yet the valid 3 must not survive, since gravity is replaced as a whole.
    m_Settings->m_Gravity = Vector2f(kNaN, 3.0f);
    m_Settings->m_BaumgarteScale = kNaN;
    // Infinity has an order, so it is clamped to 1000000 and does not fall back to the default of
    // 360.
    m_Settings->m_MaxRotationSpeed = std::numeric_limits<float>::infinity();
    TestConsoleCapture console;
    m_Settings->CheckConsistency();
    // Gravity and the Baumgarte scale are both replaced, but they share a single message.
    EXPECT_EQ(1, console.CountContaining("not finite numbers were replaced"));
    EXPECT_EQ(Vector2f(0.0f, -9.81f), m_Settings->m_Gravity);
    EXPECT_FLOAT_EQ(0.2f, m_Settings->m_BaumgarteScale);
    EXPECT_FLOAT_EQ(1000000.0f, m_Settings->m_MaxRotationSpeed);
}

TEST_F(Physics2DSettingsTest, IgnoreLayerCollisionReadsTheMatrixAndRefusesLayersOutOfRange)
{
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(0, 0));
    m_Settings->SetIgnoreLayerCollision(3, 8, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 8));
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(8, 3));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(3, 9));
    // Covers the first layer past the end, a negative layer and a bad second argument.
    const int refused[][2] = {{3, 32}, {-1, 0}, {0, 40}};
    for (const auto& layers : refused)
    {
        // A new capture for each pair, so that the count of one belongs to this call alone.
        TestConsoleCapture console;
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(layers[0], layers[1]));
        EXPECT_EQ(1, console.CountContaining(
                         "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"));
    }
}

TEST_F(Physics2DSettingsTest, StoredFormRoundTrips)
{
    PhysicsMaterial2D& material = MakeMaterial(0.1f, 0.2f);
    m_Settings->m_Gravity = Vector2f(1.0f, -20.0f);
    m_Settings->m_DefaultMaterial = &material;
    m_Settings->m_VelocityIterations = 5;
    m_Settings->m_AngularSleepTolerance = 3.0f;
    m_Settings->m_ChangeStopsCallbacks = true;
    // Set as (2, 5) and queried below as (5, 2), which shows that the mirrored row was stored too.
    m_Settings->SetIgnoreLayerCollision(2, 5, true);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*m_Settings);
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Settings, tree, 0);
    // The same object goes through each kind of read, with its bytes first brought into the form
    // that kind expects; the kind is printed when an expectation fails.
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::vector<uint8_t> stored = StoredBytesForReadKind(tree, bytes, kind);
        Physics2DSettings* read = Object::Produce<Physics2DSettings>();
        FuzzReadInto(*read, kind, stored.data(), stored.size());
        EXPECT_EQ(Vector2f(1.0f, -20.0f), read->m_Gravity) << kind;
        EXPECT_EQ(material.GetInstanceID(), read->m_DefaultMaterial.GetInstanceID()) << kind;
        EXPECT_EQ(5, read->m_VelocityIterations) << kind;
        EXPECT_FLOAT_EQ(3.0f, read->m_AngularSleepTolerance) << kind;
        EXPECT_TRUE(read->m_ChangeStopsCallbacks) << kind;
        EXPECT_TRUE(read->GetIgnoreLayerCollision(5, 2)) << kind;
        EXPECT_EQ(32u, read->m_LayerCollisionMatrix.size()) << kind;
        DeleteObject(read);
    }
}

TEST_F(Physics2DSettingsTest, FormerCallbackSwitchNameAndShortMatricesLoad)
{
    m_Settings->m_ChangeStopsCallbacks = true;
    // The switch defaults to false, so a true after the read can only have come from the field
    // under its former name.
    Physics2DSettings* read = Object::Produce<Physics2DSettings>();
    ConvertWithRenamedField(*m_Settings, *read, "m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks");
    EXPECT_TRUE(read->m_ChangeStopsCallbacks);
    DeleteObject(read);

    // A stored matrix of 3 entries: the rest read as all layers colliding.
    m_Settings->m_LayerCollisionMatrix.resize_uninitialized(3);
    // Bit 0 is clear, so layer 1 ignores layer 0. Row 0 is left as it was, which is why the query
    // below asks for (1, 0) and not (0, 1).
    m_Settings->m_LayerCollisionMatrix[1] = 0xFFFFFFFEu;
    std::vector<uint8_t> bytes = FuzzWriteObject(*m_Settings);
    read = Object::Produce<Physics2DSettings>();
    FuzzReadInto(*read, 0, bytes.data(), bytes.size());
    ASSERT_EQ(32u, read->m_LayerCollisionMatrix.size());
    EXPECT_TRUE(read->GetIgnoreLayerCollision(1, 0));
    // Row 31 was not among the three stored ones, so this answer comes from the fill after the
    // read.
    EXPECT_FALSE(read->GetIgnoreLayerCollision(31, 30));
    DeleteObject(read);
}

TEST_F(Physics2DSettingsTest, AwakeAppliesGravityAndWakesOnlyBodiesThatFeelIt)
{
    GameObject& falling = Make("falling");
    Rigidbody2D& a = Add<Rigidbody2D>(falling);
    GameObject& floating = Make("floating");
    Rigidbody2D& b = Add<Rigidbody2D>(floating);
    // With a scale of 0 this body feels no gravity and must stay asleep in both cases.
    b.SetGravityScale(0.0f);
    const struct
    {
        Vector2f gravity;
        bool wakesA;
    } cases[] = {{Vector2f(0.0f, 0.0f), false}, {Vector2f(0.0f, -20.0f), true}};
    // Both bodies are put to sleep again in each round, so a wake-up cannot carry over. Zero
    // gravity must still reach the world although it wakes nobody.
    for (const auto& c : cases)
    {
        a.SetSleeping(true);
        b.SetSleeping(true);
        m_Settings->m_Gravity = c.gravity;
        m_Settings->Awake(kDidLoadFromDisk);
        EXPECT_EQ(c.gravity.y, GetBox2DWorld()->GetGravity().y);
        EXPECT_EQ(c.wakesA, !a.IsSleeping());
        EXPECT_TRUE(b.IsSleeping());
    }
}

TEST_F(Physics2DSettingsTest, MaterialValuesAreClampedAndMixedAtContacts)
{
    PhysicsMaterial2D* stored = Object::Produce<PhysicsMaterial2D>();
    stored->Reset();
    EXPECT_FLOAT_EQ(0.4f, stored->GetFriction());
    EXPECT_FLOAT_EQ(0.0f, stored->GetBounciness());
    // Both setters clamp at once: friction -1 to 0, and bounciness 200000 to 100000.
    stored->SetFriction(-1.0f);
    stored->SetBounciness(200000.0f);
    EXPECT_FLOAT_EQ(0.0f, stored->GetFriction());
    EXPECT_FLOAT_EQ(100000.0f, stored->GetBounciness());
    DeleteObject(stored);

    // Box2D mixes the two fixtures' values once when their contact is made.
    GameObject& ground = Make("ground");
    BoxCollider2D& floor = Add<BoxCollider2D>(ground);
    floor.SetSize(Vector2f(10.0f, 1.0f));
    floor.SetMaterial(MakeMaterial(0.4f, 0.0f).GetInstanceID());
    // Starts just above the floor, so that three steps are enough to make a contact.
    GameObject& ball = Make("ball", nullptr, 0.0f, 0.9f);
    Add<Rigidbody2D>(ball);
    CircleCollider2D& circle = Add<CircleCollider2D>(ball);
    // Both materials are in place before the first step, because a contact keeps the values mixed
    // at its creation.
    circle.SetMaterial(MakeMaterial(0.9f, 0.8f).GetInstanceID());
    Step(3);
    const b2Contact* contact = GetBox2DWorld()->GetContactList();
    ASSERT_NE(nullptr, contact);
    // Box2D takes the geometric mean of the frictions, sqrt(0.4 * 0.9) = 0.6, and the larger of
    // the restitutions, max(0, 0.8) = 0.8. The square root is why this one has a tolerance.
    EXPECT_NEAR(0.6f, contact->GetFriction(), 1e-6f);
    EXPECT_FLOAT_EQ(0.8f, contact->GetRestitution());
}

TEST_F(Physics2DSettingsTest, MaterialStoredFormCarriesItsNameAndValues)
{
    PhysicsMaterial2D& material = MakeMaterial(0.25f, 0.5f);
    material.SetName("Bouncy");
    TypeTree tree;
    GenerateTypeTreeOfObject(material, tree, 0);
    for (const char* name : {"friction", "bounciness"})
    {
        TypeTreeIterator field = FindChildNode(tree.Root(), name);
        ASSERT_FALSE(field.IsNull()) << name;
        // The patch below depends on this size: two four-byte floats make up the last eight bytes.
        EXPECT_EQ(4, field.GetNode().m_ByteSize);
        EXPECT_EQ(0x800u, field.GetNode().m_MetaFlag & 0x800u);
    }
    std::vector<uint8_t> bytes = FuzzWriteObject(material);
    // A stored friction of -1 becomes 0 at the check.
    const float negative = -1.0f;
    // Friction is the first of the two trailing floats, so it starts eight bytes before the end. A
    // field stored after bounciness would shift this offset.
    memcpy(bytes.data() + bytes.size() - 8, &negative, 4);
    PhysicsMaterial2D* read = Object::Produce<PhysicsMaterial2D>();
    FuzzReadInto(*read, 0, bytes.data(), bytes.size());
    read->CheckConsistency();
    EXPECT_STREQ("Bouncy", read->GetName());
    EXPECT_FLOAT_EQ(0.0f, read->GetFriction());
    // The untouched bounciness shows that the patch hit friction alone.
    EXPECT_FLOAT_EQ(0.5f, read->GetBounciness());
    DeleteObject(read);
}
