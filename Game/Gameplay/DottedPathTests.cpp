// The dotted path that the round's and the tutorial's aiming redraw every drag frame: the dots'
// handles are kept between draws, so a draw must still follow dots that others replaced, hid or
// moved, keep each set's dots apart, cut the round's path near the start, and draw the same path
// for the tutorial.
#include "Game/PlaySceneTestSupport.h"
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"

#include <cmath>

using namespace GameTesting;
using Golf::DottedPath;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
class DottedPathTest : public PlaySceneTest
{
protected:
    Ref<DottedPath::DotSet> Dots(int count)
    {
        Ref<DottedPath::DotSet> dots = DottedPath::DotSet::New(count);
        for (int i = 0; i < count; ++i)
            (*dots)[i] = Make<PointInfo>("Dot");
        return dots;
    }
    static Vector3 At(const Ref<DottedPath::DotSet>& dots, int i) { return (*dots)[i]->get_transform()->get_position(); }
    static bool Shown(const Ref<DottedPath::DotSet>& dots, int i) { return (*dots)[i]->get_gameObject()->get_activeSelf(); }
    // Draws through the round's aiming.
    void Draw(const Ref<DottedPath::DotSet>& dots, Vector3 origin, Vector2 v)
    {
        aim->currentDots = dots;
        aim->DrawTrajectory(origin, v);
    }
    // The first `shown` dots (all that the speed shows when -1) on the ballistic path, the rest hidden.
    void ExpectPath(const Ref<DottedPath::DotSet>& dots, Vector3 origin, Vector2 v, int shown = -1)
    {
        const float speed = v.get_magnitude();
        const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
        if (shown < 0)
            shown = std::min(dots->get_Length(), (int)speed + 13);
        float t = 0.01f;
        for (int i = 0; i < dots->get_Length(); ++i, t += speed * 0.005f)
        {
            ASSERT_EQ(Shown(dots, i), i < shown) << i;
            if (i >= shown)
                continue;
            const Vector3 p = At(dots, i);
            EXPECT_NEAR(p.x, origin.x + v.x * t, 1e-4) << i;
            EXPECT_NEAR(p.y, origin.y + v.y * t - 0.5f * g * t * t, 1e-4) << i;
            EXPECT_EQ(p.z, -1.0f) << i;
        }
    }
};
} // namespace

TEST_F(DottedPathTest, ADrawFollowsDotsThatOthersReplacedHidOrMovedSinceTheLast)
{
    Ref<DottedPath::DotSet> dots = Dots(30);
    Draw(dots, Vector3(0, 0, 0), Vector2(6, 8));
    ExpectPath(dots, Vector3(0, 0, 0), Vector2(6, 8));

    // Hidden and put back at the origin, as a field change does; a dot is swapped for another in its slot.
    for (int i = 0; i < 30; ++i)
    {
        (*dots)[i]->get_gameObject()->SetActive(false);
        (*dots)[i]->get_transform()->set_position(Vector3(0, 0, 0));
    }
    Ref<PointInfo> replaced = (*dots)[4];
    (*dots)[4] = Make<PointInfo>("Fresh");
    Draw(dots, Vector3(1, 2, 0), Vector2(4, 9));
    ExpectPath(dots, Vector3(1, 2, 0), Vector2(4, 9));
    EXPECT_FALSE(replaced->get_gameObject()->get_activeSelf());
    EXPECT_EQ(replaced->get_transform()->get_position().x, 0.0f) << "the dot that left the set stays where it was";

    // A faster aim shows again the dots the slower ones hid.
    Draw(dots, Vector3(1, 2, 0), Vector2(12, 16));
    ExpectPath(dots, Vector3(1, 2, 0), Vector2(12, 16));

    // An empty slot raises on use, as the dot itself would.
    (*dots)[2] = nullptr;
    EXPECT_EQ(ScriptApiTesting::ScriptExceptionClassOf([&] { Draw(dots, Vector3(0, 0, 0), Vector2(6, 8)); }), "System.NullReferenceException");
}

TEST_F(DottedPathTest, EachOfSeveralSetsDrawsItsOwnDots)
{
    const Ref<DottedPath::DotSet> sets[] = {Dots(20), Dots(20), Dots(20)};
    // The two sets an aim swaps between, then a third, then the first again.
    const int order[] = {0, 1, 0, 2, 0, 1, 2};
    for (int k = 0; k < (int)(sizeof(order) / sizeof(order[0])); ++k)
    {
        const Vector3 origin((float)k, (float)order[k], 0);
        const Vector2 v(3.0f + (float)k, 4.0f);
        Draw(sets[order[k]], origin, v);
        SCOPED_TRACE(k);
        ExpectPath(sets[order[k]], origin, v);
    }
}

TEST_F(DottedPathTest, TheRoundCutsThePathAtTheFirstDotNearTheStartUntilTheNextDragMove)
{
    Ref<GroundInfo> ground = Ground(0);
    stage->grounds = System::Array<Ref<GroundInfo>>::New(1);
    (*stage->grounds)[0] = ground;
    stage->currentGround = 0;
    ground->startPoint->set_position(Vector3(0, 0, 0));
    aim->cutNearStart = true;

    // From the left, level: the dots come within 2.5 of the start while still above it.
    Ref<DottedPath::DotSet> dots = Dots(20);
    const Vector3 origin(-4, 1, 0);
    const Vector2 v(5, 0);
    Draw(dots, origin, v);
    int cut = 0;
    while (cut < 20 && Shown(dots, cut))
        ++cut;
    EXPECT_GT(cut, 5);
    EXPECT_LT(cut, 18) << "the cut comes before the speed's last dot";
    EXPECT_TRUE(aim->stopDrawing);
    ExpectPath(dots, origin, v, cut);
    EXPECT_FALSE(stage->IsAwayFromStart(At(dots, cut))) << "the cut dot was placed, then hidden";
    EXPECT_TRUE(stage->IsAwayFromStart(At(dots, cut - 1)));

    // Until a drag move clears the flag, a draw (the strike's) leaves the cut path as it is.
    Draw(dots, Vector3(20, 10, 0), v);
    ExpectPath(dots, origin, v, cut);

    aim->stopDrawing = false;
    Draw(dots, Vector3(20, 10, 0), v);
    ExpectPath(dots, Vector3(20, 10, 0), v);

    // Without the cut the same aim keeps every dot.
    aim->cutNearStart = false;
    Draw(dots, origin, v);
    ExpectPath(dots, origin, v);
    EXPECT_FALSE(aim->stopDrawing);
}

TEST_F(DottedPathTest, TheCameraFollowsTheHighestDotAbove3Point6AsItStoodBeforeTheDraw)
{
    Ref<DottedPath::DotSet> dots = Dots(40);
    const Vector2 v(3, 12);
    // Fresh dots all stand at 0: nothing to follow.
    camera->following = true;
    Draw(dots, Vector3(0, 0, 0), v);
    EXPECT_FALSE(camera->following);
    EXPECT_FALSE(camera->aimView);

    int highest = -1;
    for (int i = 0; i < 40; ++i)
        if (Shown(dots, i) && At(dots, i).y > 3.6f && (highest < 0 || At(dots, i).y > At(dots, highest).y))
            highest = i;
    ASSERT_GT(highest, 0);
    Draw(dots, Vector3(0, -20, 0), v);
    EXPECT_TRUE(camera->aimView);
    EXPECT_TRUE(camera->following);
    EXPECT_EQ(camera->followTarget.Get(), (*dots)[highest]->get_transform().Get());

    // Drawn 20 lower, no dot stood above 3.6 before the next draw.
    camera->aimView = false;
    Draw(dots, Vector3(0, -20, 0), v);
    EXPECT_FALSE(camera->following);
    EXPECT_FALSE(camera->aimView);
}

TEST_F(DottedPathTest, TheTutorialDrawsTheRoundsPushedPathAndNeverStops)
{
    Ref<TTrajectoryManager> tutorial = Make<TTrajectoryManager>("TutorialAim");
    tutorial->cameraMovementManager = Make<TCameraMovementManager>("TutorialCamera");
    Ref<DottedPath::DotSet> round = Dots(30), tutorialDots = Dots(30);
    tutorial->currentDots = tutorialDots;
    tutorial->stopDrawing = true;
    for (const Vector2 v : {Vector2(6, 8), Vector2(2, 1), Vector2(-5, 9)})
    {
        Draw(round, Vector3(1, 2, 0), v);
        tutorial->DrawTrajectory(Vector3(1, 2, 0), v);
        for (int i = 0; i < 30; ++i)
        {
            ASSERT_EQ(Shown(tutorialDots, i), Shown(round, i)) << i;
            EXPECT_EQ(At(tutorialDots, i).x, At(round, i).x) << i;
            EXPECT_EQ(At(tutorialDots, i).y, At(round, i).y) << i;
        }
    }
    EXPECT_TRUE(Shown(tutorialDots, 0));
}
