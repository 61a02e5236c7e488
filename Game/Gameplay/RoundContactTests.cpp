// The ball's surface zones, the score events a practice round never reports, and the field markers
// that only the ball moves.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Services/AchievementManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace GameTesting;

namespace
{
class RoundContactTest : public PlaySceneTest
{
protected:
    void SetUp() override
    {
        PlaySceneTest::SetUp();
        Ref<GroundInfo> ground = Ground(0);
        stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
        (*stage->grounds)[0] = ground;
        ::GameObject& hole = CreateGameObjectWithComponents("HoleAnimation", "Transform", "Animation", nullptr);
        Track(hole);
        game->holeAnimation = Wrap<VeltoEngine::GameObject>(hole)->GetComponent<VeltoEngine::Animation>();
    }
    float Bounciness() { return static_cast<::PhysicsMaterial2D*>(ball->ballMaterial->m_CachedPtr)->GetBounciness(); }
    float AngularDrag() { return static_cast<::Rigidbody2D*>(ball->ballBody->m_CachedPtr)->GetAngularDrag(); }
    void SetSurface(float bounciness, float angularDrag)
    {
        ball->ballMaterial->set_bounciness(bounciness);
        ball->ballBody->set_angularDrag(angularDrag);
    }
    bool Earned(int32_t index)
    {
        Ref<ManagedString> flag =
            VeltoEngine::PlayerPrefs::GetString(ManagedStringNew(AchievementManager::Id(index)), ManagedStringNew(""));
        return ManagedStringToCpp(flag.Get()) == AchievementManager::kEarnedMarker;
    }
};
} // namespace

// A zone already entered is not entered again (its surface stays as it is now), the other zone
// still applies, and leaving either restores bounciness 0.4 and angular drag 4.
TEST_F(RoundContactTest, ZonesApplyOnceAndLeavingAnyZoneRestoresTheSurface)
{
    Ref<VeltoEngine::Collider2D> zoneA = Area("ZoneA", 6), zoneB = Area("ZoneB", 7);
    ball->OnTriggerEnter2D(zoneA);
    EXPECT_FLOAT_EQ(Bounciness(), 0.1f);
    EXPECT_FLOAT_EQ(AngularDrag(), 8.0f);
    SetSurface(0.25f, 2.5f);
    ball->OnTriggerEnter2D(zoneA);
    EXPECT_FLOAT_EQ(Bounciness(), 0.25f) << "a second entry without leaving changes nothing";
    EXPECT_FLOAT_EQ(AngularDrag(), 2.5f);
    ball->OnTriggerEnter2D(zoneB);
    EXPECT_FLOAT_EQ(Bounciness(), 0.3f);
    EXPECT_FLOAT_EQ(AngularDrag(), 1.0f);
    EXPECT_TRUE(ball->inZoneA && ball->inZoneB);

    const struct
    {
        Ref<VeltoEngine::Collider2D> left;
        bool stillInA, stillInB;
    } exits[] = {{zoneB, true, false}, {zoneA, false, false}};
    for (const auto& e : exits)
    {
        SetSurface(0.9f, 9.0f);
        ball->OnTriggerExit2D(e.left);
        EXPECT_FLOAT_EQ(Bounciness(), 0.4f);
        EXPECT_FLOAT_EQ(AngularDrag(), 4.0f);
        EXPECT_EQ(ball->inZoneA, e.stillInA);
        EXPECT_EQ(ball->inZoneB, e.stillInB);
        EXPECT_TRUE(ball->ballCollider->get_enabled());
    }
    // Out again: zone A applies anew; leaving an area that is no zone changes nothing.
    ball->OnTriggerEnter2D(zoneA);
    EXPECT_FLOAT_EQ(Bounciness(), 0.1f);
    ball->OnTriggerExit2D(Area("Water", 5));
    EXPECT_FLOAT_EQ(Bounciness(), 0.1f);
    EXPECT_TRUE(ball->inZoneA);
}

// Scores 10, 30, 50 and 100 report events 16 to 19 in a game, and never in practice.
TEST_F(RoundContactTest, ScoreEventsFireInAGameAndNeverInPractice)
{
    const struct
    {
        int32_t scoreBefore, event;
    } cases[] = {{9, 16}, {29, 17}, {49, 18}, {99, 19}};
    for (bool practice : {true, false})
        for (const auto& c : cases)
        {
            GameServiceFakes::Reset();
            stage->practiceMode = practice;
            game->score = c.scoreBefore;
            game->OnHoleIn();
            EXPECT_EQ(game->score, c.scoreBefore + 1);
            EXPECT_EQ(Earned(c.event), !practice) << c.event << (practice ? " in practice" : "");
        }
}

// Only the ball moves the markers: a dot or a fish that another object enters stays as it was (a
// fish with no animator would fail the moment it were touched).
TEST_F(RoundContactTest, MarkersIgnoreEverythingButTheBall)
{
    Ref<FishInfo> fish = Make<FishInfo>("Fish");
    Ref<PointInfo> dot = Make<PointInfo>("Dot");
    ::GameObject& sprite = CreateGameObjectWithComponents("DotSprite", "Transform", "SpriteRenderer", nullptr);
    Track(sprite);
    dot->sprite = Wrap<VeltoEngine::GameObject>(sprite)->GetComponent<VeltoEngine::SpriteRenderer>();
    for (int tag : {-1, 1, 2, 5})
    {
        Ref<VeltoEngine::Collider2D> other = Area("Other", tag);
        EXPECT_NO_THROW(fish->OnTriggerEnter2D(other)) << tag;
        dot->OnTriggerEnter2D(other);
        Seconds(0.2f);
        EXPECT_EQ(dot->baseColor.a, 1.0f) << tag;
    }
    EXPECT_ANY_THROW(fish->OnTriggerEnter2D(ball->ballCollider)) << "the ball reaches the fish's animator";
}

// Each ball looks tags up for itself: what one ball has read is not carried to a ball made later,
// whose scene's objects may reuse the ids of the last scene's.
TEST_F(RoundContactTest, EachBallReadsTheTagsOfItsOwnScene)
{
    Ref<VeltoEngine::GameObject> area = Area("Area", 5)->get_gameObject();
    BallTagCache first;
    EXPECT_EQ(first.Case(TagMap::TriggerStay, area), 0) << "water";
    static_cast<::GameObject*>(area->m_CachedPtr)->SetTag(kFirstUserTag + 10);
    EXPECT_EQ(first.Case(TagMap::TriggerStay, area), 0) << "a ball reads an object's tag once";
    BallTagCache second;
    EXPECT_EQ(second.Case(TagMap::TriggerStay, area), 2) << "wind";
    EXPECT_EQ(second.Case(TagMap::TriggerEnter, area), -1);
    EXPECT_EQ(second.Case(TagMap::TriggerStay, nullptr), -1);
}
