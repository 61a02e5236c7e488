/*
 * Runs a scene for playing a random or typed course, its grounds laid out 20 units apart along x.
 * Starter calls Init, which places the grounds and the ball and sets shotReady.
 * MapTrajectoryManager turns a drag into an impulse and clears that flag; MapBallManager then
 * answers the hole with NextField and water or a ball at rest with EndCourse. They share
 * shotReady, shotFlying and the wind state through MapStageManager::instance. That manager
 * outlives the scene, so EndCourse saves the settings, drops the scene references and reloads, and
 * the next Init finds them again.
 */
#include "Game/Gameplay/Test/MapScene.h"
#include "Game/GameUnit.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/AimSteps.h"
#include "Game/Gameplay/Test/MapRules.h"
#include "Game/Gameplay/Test/TestLiterals.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/IMGUI/IMGUI.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "ScriptApi/Screen/Screen.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using namespace TestLiterals;
using VeltoEngine::GUI;
using VeltoEngine::Input;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Rect;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

void Log(const std::string& line) { VeltoEngine::Debug::Log(Ref<ManagedObject>(S(line))); }
bool KeyDown(int32_t code) { return Input::GetKeyDown(VeltoEngine::KeyCode(code)); }

// A single in its short decimal form, as the panel shows it.
std::string FloatText(float value)
{
    char text[32];
    // Seven significant digits without trailing zeros: 2.0 shows as "2" and 1.5 as "1.5".
    std::snprintf(text, sizeof(text), "%.7g", double(value));
    return text;
}

Vector3 TeeOf(const Ref<GroundInfo>& ground) { return ground ? ground->teePoint->get_position() : Vector3(0, 0, 0); }

// The settings panel, in the GUI's points (from the top left).
const Rect kPanel(10, 10, 200, 300);

// A press on the settings panel or on a canvas's button is theirs, not an aim.
bool PressOverUi()
{
    const Vector3 p = AimSteps::PressPoint();
    // Pointer y counts from the bottom and GUI y from the top. On a screen 1000 high, a press at y
    // 900 becomes 100, which is inside the panel's 10 to 310.
    const Vector2 gui(p.x, float(VeltoEngine::Screen::get_height()) - p.y);
    return kPanel.Contains(gui) || TrajectoryManager::PressOverUi();
}
} // namespace

// MapStageManager

MapStageManager::MapStageManager() { defaultCourseText = S(kMapDefaultCourse); }

void MapStageManager::Awake()
{
    // When a reload brings another copy of this manager, the copy removes itself and the first one
    // stays with its state. An instance that has been destroyed is not alive, so a new one may
    // take its place.
    if (Alive(Ref<VeltoEngine::Object>(instance)) && instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject()));
        return;
    }
    instance = this;
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject()));
}

// Runs from Starter at each scene load, because Awake does not run again on a manager that
// survived the load. MapBallManager::instance must be set by then, as the last step moves the
// ball's parent.
void MapStageManager::Init()
{
    // Until this set-up has placed the ball there is nothing to shoot at.
    shotReady = false;
    fieldIndex = 0;
    // EndCourse writes these values before the reload, so the panel's settings carry over to the
    // next course. With nothing stored, the course is random, the radius 2 and the wind level 0.
    courseText = PlayerPrefs::GetString(S(kPrefMapCourse), defaultCourseText);
    cutRadius = PlayerPrefs::GetFloat(S(kPrefMapCutRadius), 2.0f);
    windLevel = PlayerPrefs::GetInt(S(kPrefMapWindLevel), 0);
    windDirectionText = PlayerPrefs::GetString(S(kPrefMapWindDirection), S(kMapWindTowardMinusX));
    const std::string course = Cpp(courseText);
    randomMode = course == Cpp(defaultCourseText) || course.empty();
    fieldsRoot = VeltoEngine::GameObject::Find(S(kMapFieldsRoot));
    // Find returns active objects only. The wind is switched through its collider and not its
    // object, which keeps the object findable here.
    windZone = VeltoEngine::GameObject::Find(S(kTagWind))->GetComponent<VeltoEngine::Collider2D>();
    grounds = fieldsRoot->GetComponentsInChildren<GroundInfo>();
    const int32_t count = grounds->get_Length();
    // All grounds are parked far below first, because a typed course brings back only the ones it
    // names.
    for (int32_t i = 0; i < count; ++i)
        (*grounds)[i]->get_transform()->set_localPosition(Vector3(0, -50, 0));

    if (randomMode)
    {
        // Swaps each place with one drawn from itself onward; the integer Range leaves out count.
        // Drawing from the whole array instead would make some orders likelier than others.
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t r = VeltoEngine::Random::Range(i, count);
            Ref<GroundInfo> swap = (*grounds)[i];
            (*grounds)[i] = (*grounds)[r];
            (*grounds)[r] = swap;
        }
        // The spacing of 20 must equal the distance NextFieldOf slides the field, or the grounds
        // would drift away from the ball's place.
        for (int32_t j = 0; j < count; ++j)
            (*grounds)[j]->get_transform()->set_localPosition(Vector3(20.0f * j, 0, 0));
        startPosition = (*grounds)[0]->teePoint->get_position();
    }
    else
    {
        const std::vector<std::string> pieces =
            course.find(kMapCourseSeparator) != std::string::npos ? MapRules::SplitCourse(course) : std::vector<std::string>{course};
        courseLength = (int32_t)pieces.size();
        // The entries stay text and are parsed again by CurrentGround. Later edits to courseText
        // do not touch the course being played.
        courseEntries = System::Array<Ref<ManagedString>>::New(courseLength);
        for (int32_t i = 0; i < courseLength; ++i)
            (*courseEntries)[i] = S(pieces[i]);
        // A course is user text: an entry that is no number ends this set-up, logged, with the
        // grounds not yet placed left parked and the ball where it is.
        for (int32_t i = 0; i < courseLength; ++i)
        {
            const std::optional<int32_t> entry = MapRules::ParseEntry(pieces[i]);
            if (!entry)
            {
                VeltoEngine::Debug::LogError(Ref<ManagedObject>(S(std::string(kMapCourseFormatError) + pieces[i])));
                // Leaving here keeps shotReady false, so no press is taken as an aim. It also
                // means that each piece has parsed by the time the first one is read again below
                // without a test.
                return;
            }
            // A number no ground has leaves its place empty: with grounds 1, 2 and 3, the entries
            // 1, 9, 3 put ground 3 at x 40 and nothing at 20.
            if (Ref<GroundInfo> ground = GroundOfEntry(*entry))
                ground->get_transform()->set_localPosition(Vector3(20.0f * i, 0, 0));
        }
        // An index no ground has starts at the origin.
        startPosition = TeeOf(GroundOfEntry(*MapRules::ParseEntry(pieces[0])));
    }
    // Moves the ball's parent, so the ball keeps its own offset from it. PutBallOn later moves the
    // ball itself.
    MapBallManager::instance->get_transform()->get_parent()->set_position(startPosition);
    shotReady = true;
}

// Looks for the ground's own index, not its place in the array. Gives null when none matches, and
// also while grounds is null, as it is between EndCourse and the next Init.
Ref<GroundInfo> MapStageManager::GroundOfEntry(int32_t entry)
{
    const int32_t count = grounds ? grounds->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
        if ((*grounds)[i]->index == entry)
            return (*grounds)[i];
    return nullptr;
}

// fieldIndex has two readings. In random mode it is a place in the shuffled grounds; in a typed
// course it is a place in the entries, whose number then names the ground: with entries 4 and 7,
// fieldIndex 1 means the ground with index 7. Past the end the answer is null, which callers must
// expect.
Ref<GroundInfo> MapStageManager::CurrentGround()
{
    if (randomMode)
        return grounds && fieldIndex >= 0 && fieldIndex < grounds->get_Length() ? (*grounds)[fieldIndex] : Ref<GroundInfo>();
    if (!courseEntries || fieldIndex < 0 || fieldIndex >= courseEntries->get_Length())
        return nullptr;
    const std::optional<int32_t> entry = MapRules::ParseEntry(Cpp((*courseEntries)[fieldIndex]));
    return entry ? GroundOfEntry(*entry) : Ref<GroundInfo>();
}

void MapStageManager::NextField()
{
    // The wind goes off before the slide, so it cannot push the ball while the next ground comes
    // in.
    DisableWindZone();
    StartOn(this, randomMode ? NextFieldRandomMap() : NextFieldSelectMap());
}

ManagedCoroutine MapStageManager::NextFieldRandomMap() { return NextFieldOf(true); }
ManagedCoroutine MapStageManager::NextFieldSelectMap() { return NextFieldOf(false); }

ManagedCoroutine MapStageManager::NextFieldOf(bool random)
{
    fieldIndex += 1;
    // The index is raised before the test, so a course of three ends on the third hole-in, when it
    // goes from 2 to 3.
    if (fieldIndex == (random ? grounds->get_Length() : courseLength))
    {
        EndCourse();
        co_return;
    }
    co_yield Wait(0.5f);
    Ref<VeltoEngine::Transform> root = fieldsRoot->get_transform();
    const float x0 = root->get_position().x;
    const float target = x0 - 20.0f;
    float e = 0.0f;
    // The slide takes about one second. The last step usually carries e past 1, but Lerp clamps
    // it, so the root stops exactly at the target and no error builds up over several grounds.
    while (e < 1.0f)
    {
        e += VeltoEngine::Time::get_deltaTime();
        Vector3 p = root->get_position();
        p.x = VeltoEngine::Mathf::Lerp(x0, target, e);
        root->set_position(p);
        co_yield nullptr;
    }
    // Only now is the tee where it will be played: ground 2 has local x 40 and the root has moved
    // by -40 in all. Placing the ball earlier would leave it behind the moving field.
    PutBallOn(random ? (*grounds)[fieldIndex] : CurrentGround());
}

// A ground that is not there puts the ball near the origin.
void MapStageManager::PutBallOn(Ref<GroundInfo> ground)
{
    Ref<MapBallManager> ball = MapBallManager::instance;
    // Stops what motion is left from the hole-in, which would otherwise carry the ball off the new
    // tee.
    ball->ballBody->set_velocity(Vector2(0, 0));
    ball->get_transform()->set_position(TeeOf(ground) + Vector3(0, 0.5f, 0));
    // The hole trigger switched the collider off; without this the ball would fall through the
    // ground.
    ball->ballCollider->set_enabled(true);
    // Set last, once the ball can be shot.
    shotReady = true;
}

void MapStageManager::EndCourse()
{
    // Saved before the load, since Init reads the settings back from the preferences.
    PlayerPrefs::SetFloat(S(kPrefMapCutRadius), cutRadius);
    PlayerPrefs::SetInt(S(kPrefMapWindLevel), windLevel);
    PlayerPrefs::SetString(S(kPrefMapWindDirection), windDirectionText);
    Log(kMapCourseEndLine);
    // An empty or default text is not written here, so a course stored earlier stays until the
    // clear key in Update overwrites it.
    const std::string course = Cpp(courseText);
    if (course != Cpp(defaultCourseText) && !course.empty())
        PlayerPrefs::SetString(S(kPrefMapCourse), courseText);
    // This manager survives the load, and what it references would survive with it: it lets go
    // of this load's field and wind area, so they go with the scene and the next set-up finds
    // the new ones, and a slide under way ends with the course.
    StopAllCoroutines();
    // Keeps MapTrajectoryManager from starting an aim until the next Init has placed the ball.
    shotReady = false;
    // Must go false along with windZone: DisableWindZone tests only this flag before using the
    // zone, and a ball callback may still arrive before the load takes effect.
    windOn = false;
    fieldsRoot = nullptr;
    windZone = nullptr;
    grounds = nullptr;
    VeltoEngine::Application::LoadLevel(S(GameLiterals::kMapScene));
}

void MapStageManager::DisableWindZone()
{
    // The ball calls this again and again while it touches the ground, so the repeats end here.
    if (!windOn)
        return;
    windOn = false;
    windZone->set_enabled(false);
}

bool MapStageManager::IsAwayFromStart(Vector3 point)
{
    Ref<GroundInfo> ground = CurrentGround();
    const Vector3 start = ground ? ground->startPoint->get_position() : Vector3(0, 0, 0);
    // Measured from the ground's startPoint, not its tee, over all three axes. A point exactly
    // cutRadius away does not count as away.
    return Vector3::Distance(point, start) > cutRadius;
}

// The keys step within 0 to 3, but the panel can set a level outside that range. A typed 7 stays
// at 7 on the way up and goes to 6 on the way down; WindStrength gives no push for either.
void MapStageManager::ChangeWindLevel(bool up)
{
    if (up)
    {
        if (windLevel <= 2)
            windLevel += 1;
    }
    else if (windLevel > 0)
        windLevel -= 1;
}

void MapStageManager::ToggleWindDirection()
{
    windDirectionText = S(MapRules::ToggleDirection(Cpp(windDirectionText)));
    // Stored at once, whereas a new wind level waits for EndCourse.
    PlayerPrefs::SetString(S(kPrefMapWindDirection), windDirectionText);
}

// One chain, so one action a frame: when two of these keys go down together, the earlier branch
// wins.
void MapStageManager::Update()
{
    if (KeyDown(114))
        EndCourse();
    else if (KeyDown(99))
    {
        // The grounds already laid out stay in play. EndCourse skips the empty text, so the
        // default stored here is what the next Init reads.
        courseText = S("");
        PlayerPrefs::SetString(S(kPrefMapCourse), defaultCourseText);
    }
    else if (KeyDown(49) || KeyDown(50) || KeyDown(51))
    {
        cutRadius = KeyDown(49) ? 1.5f : KeyDown(50) ? 2.0f : 3.0f;
        PlayerPrefs::SetFloat(S(kPrefMapCutRadius), cutRadius);
    }
    else if (KeyDown(111))
        ChangeWindLevel(false);
    else if (KeyDown(112))
        ChangeWindLevel(true);
    else if (KeyDown(105))
        ToggleWindDirection();
}

// The engine calls this several times a frame, for layout, drawing and input events. Each field is
// filled from the current setting and its answer read back in the same call, so a key that changes
// a setting shows here too.
void MapStageManager::OnGUI()
{
    GUI::Box(kPanel, S(kMapPanelTitle));
    if (GUI::Button(Rect(20, 40, 180, 20), S(kMapRestartCaption)))
        EndCourse();
    GUI::Label(Rect(20, 70, 180, 30), S(kMapCourseCaption));
    // Takes effect at the next Init, after a restart; the radius and the wind level below apply at
    // once.
    courseText = GUI::TextField(Rect(20, 100, 180, 25), courseText);
    GUI::Label(Rect(20, 140, 180, 30), S(kMapCutRadiusCaption));
    // Text that is no number leaves the setting as it was.
    const std::string radius = Cpp(GUI::TextField(Rect(20, 170, 180, 25), S(FloatText(cutRadius))));
    if (std::optional<float> value = MapRules::ParseRadius(radius))
        cutRadius = *value;
    GUI::Label(Rect(20, 210, 180, 30), S(std::string(kMapWindCaption) + Cpp(windDirectionText)));
    const std::string level = Cpp(GUI::TextField(Rect(20, 240, 180, 25), S(std::to_string(windLevel))));
    if (std::optional<int32_t> value = MapRules::ParseWindLevel(level))
        windLevel = *value;
}

// MapBallManager

void MapBallManager::OnDestroy()
{
    // Only the current instance clears the reference, so an old ball destroyed late cannot wipe
    // out a newer one.
    if (instance.Get() == this)
        instance = nullptr;
}

void MapBallManager::OnCollisionStay2D(Ref<VeltoEngine::Collision2D> collision)
{
    // Called on each physics step of contact. The first touch of the ground ends the wind and the
    // trail, so wind acts only on a ball in flight.
    if (tagCache.Case(TagMap::CollisionEnter, collision->get_gameObject()) != CollisionTag::Ground)
        return;
    MapStageManager::instance->DisableWindZone();
    ballTrail->StopTrail();
}

void MapBallManager::EnterZone(bool& inside, float bounciness, float angularDrag)
{
    // The flag belongs to the zone being entered and stays set until OnTriggerExit2D clears it, so
    // the settings are applied once per visit.
    if (inside)
        return;
    ballTrail->StopTrail();
    // Set before the collider is switched off and on, so that if the switch reports the same zone
    // again, the test above stops it.
    inside = true;
    ballMaterial->set_bounciness(bounciness);
    ballBody->set_angularDrag(angularDrag);
    // The material change takes effect when the collider is enabled again.
    ballCollider->set_enabled(false);
    ballCollider->set_enabled(true);
}

void MapBallManager::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    switch (tagCache.Case(TagMap::TriggerEnter, other->get_gameObject()))
    {
        case EnterTag::Hole:
            // Cleared first, so the pending BallVelocityCheck neither ends the course nor starts
            // another check.
            MapStageManager::instance->shotFlying = false;
            MapStageManager::instance->NextField();
            // Keeps the ball from setting off more triggers during the slide. PutBallOn enables it
            // again, and that comes only after the wait and the slide.
            ballCollider->set_enabled(false);
            return;
        case EnterTag::Out: StartOn(gameManager, gameManager->CoGameOverCheck()); return;
        case EnterTag::Water: MapStageManager::instance->EndCourse(); return;
        case EnterTag::ZoneA: EnterZone(inSurfaceZone1, 0.1f, 8.0f); return;
        case EnterTag::ZoneB: EnterZone(inSurfaceZone2, 0.3f, 1.0f); return;
        default: return;
    }
}

void MapBallManager::OnTriggerStay2D(Ref<VeltoEngine::Collider2D> other)
{
    switch (tagCache.Case(TagMap::TriggerStay, other->get_gameObject()))
    {
        // Slows the ball by a fixed ratio on each physics step, whatever the step's length: a
        // speed of 10 becomes 9.09, then 8.26.
        case StayTag::Water: ballBody->set_velocity(ballBody->get_velocity() / 1.1f); return;
        case StayTag::Debug: Log(kMapDebugLine); return;
        case StayTag::Wind:
        {
            Ref<MapStageManager> stage = MapStageManager::instance;
            const float sign = (float)MapRules::WindSign(Cpp(stage->windDirectionText));
            const float strength = MapRules::WindStrength(stage->windLevel);
            // An unknown direction text or a level outside 1 to 3 means no push.
            if (sign == 0.0f || strength == 0.0f)
                return;
            // Level 2 toward minus x with a step of 0.02 s gives a force of -100 * 0.02 = -2 on
            // that step.
            ballBody->AddForce(Vector2(sign, 0) * strength * VeltoEngine::Time::get_deltaTime(), VeltoEngine::ForceMode2D::Force);
            return;
        }
        default: return;
    }
}

void MapBallManager::OnTriggerExit2D(Ref<VeltoEngine::Collider2D> other)
{
    const int32_t zone = tagCache.Case(TagMap::TriggerExit, other->get_gameObject());
    // Tags other than the two surface zones leave the ball's settings alone.
    if (zone < 0)
        return;
    // Both zones go back to the same bounce and drag. As in EnterZone, the collider has to be
    // switched for the new bounce to count.
    ballMaterial->set_bounciness(0.4f);
    ballBody->set_angularDrag(4.0f);
    ballCollider->set_enabled(false);
    ballCollider->set_enabled(true);
    (zone == ExitTag::ZoneA ? inSurfaceZone1 : inSurfaceZone2) = false;
}

ManagedCoroutine MapBallManager::BallVelocityCheck()
{
    // The wait comes before the test because the ball is at rest when the shot is taken; testing
    // at once could end the course before the impulse has moved it.
    co_yield Wait(0.1f);
    Ref<MapStageManager> stage = MapStageManager::instance;
    // A ball at rest with the shot still open has missed the hole, which ends the course. While it
    // moves, a fresh check is started every 0.1 s; once a hole-in clears shotFlying, the chain
    // stops by itself.
    if (ballBody->get_velocity() == Vector2(0, 0) && stage->shotFlying)
        stage->EndCourse();
    else if (stage->shotFlying)
        StartOn(this, BallVelocityCheck());
}

// MapTrajectoryManager

void MapTrajectoryManager::HideDots()
{
    for (int32_t i = 0; i < dots->get_Length(); ++i)
        (*dots)[i]->SetActive(false);
}

void MapTrajectoryManager::Update()
{
    Ref<MapStageManager> stage = MapStageManager::instance;
    if (!stage->shotReady)
        return;
    if (Input::GetMouseButtonDown(0))
    {
        // As on the play field, a press on the panel (or a button) aims nothing and shoots nothing.
        pressOnUi = PressOverUi();
        // pressOnUi stays set, so the release that belongs to this press is swallowed as well.
        if (pressOnUi)
            return;
        const Vector3 w = aimCamera->ScreenToWorldPoint(AimSteps::PressPoint());
        // The anchor lies 2 left of and 3 below the pointer, so a tap alone is a shot.
        dragStart = Vector3(w.x - 2.0f, w.y - 3.0f, w.z);
        // Starting at the anchor and not at the pointer makes the distance test below pass in this
        // same frame, so the dots appear with the press. A tap at (5, 5) has its anchor at (3, 2)
        // and so a drag of (2, 3).
        dragCurrent = dragStart;
        dragging = true;
    }
    else if (Input::GetMouseButtonUp(0))
    {
        // A release counts only after a press that began an aim. One whose press came while
        // shotReady was still false finds dragging false and shoots nothing.
        if (pressOnUi || !dragging)
        {
            pressOnUi = false;
            return;
        }
        // The shot goes toward where the finger left the screen.
        dragCurrent = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(AimSteps::ReleasePoint());
        dragging = false;
        // One shot per placement: PutBallOn or Init sets it again.
        stage->shotReady = false;
        HideDots();
        if (stage->windLevel > 0)
        {
            // The zone is on only from the shot until the ball touches ground or the field
            // changes. windOn has to be set with it, or DisableWindZone would leave the zone on.
            stage->windOn = true;
            stage->windZone->set_enabled(true);
        }
        ballTrail->StartTrail();
        const Vector3 drag = dragCurrent - dragStart;
        // An impulse changes the velocity by force over mass, the same value the aim passes to
        // DrawDots, so the dots and the flight agree. With power 4 and mass 2, a drag of (2, 3)
        // starts the ball at (4, 6).
        ballBody->AddForce(Vector2(drag.x, drag.y) * power, VeltoEngine::ForceMode2D::Impulse);
        // Must be set before the check starts, as a check that finds it false does not go on.
        stage->shotFlying = true;
        StartOn(mapBall, mapBall->BallVelocityCheck());
    }
    if (!dragging)
        return;
    pointer = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Input::get_mousePosition());
    // A pointer that has hardly moved keeps the dots already drawn.
    if (Vector3::Distance(pointer, dragCurrent) < 0.01f)
        return;
    dragCurrent = pointer;
    const Vector3 d = pointer - dragStart;
    const Vector2 force = Vector2(d.x, d.y) * power;
    // Atan2 answers in radians and the rotation takes degrees: a force of (1, 1) turns the object
    // by 45.
    get_transform()->set_eulerAngles(Vector3(0, 0, VeltoEngine::Mathf::Atan2(force.y, force.x) * 57.29578f));
    // Each new aim starts uncut, since DrawDots places no dot while this is set.
    dotsCut = false;
    DrawDots(ballBody->get_transform()->get_position(), force / ballBody->get_mass());
}

// Places the dots along the flight path, v being the launch velocity: at time t a dot lies s * t
// along the launch angle, less g * t * t / 2 in height. With s 10 along x and g 9.81, the first
// dot, at t 0.1, is 1 to the right and about 0.05 down.
void MapTrajectoryManager::DrawDots(Vector3 origin, Vector2 v)
{
    const float s = v.get_magnitude();
    const float angle = VeltoEngine::Mathf::Atan2(v.y, v.x);
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    // Faster shots show more dots: a speed of 10.7 gives 20, so dots 0 to 20 may show and the rest
    // are hidden.
    const int32_t lastShown = (int32_t)s + 10;
    const int32_t count = dots->get_Length();
    float t = 0.1f;
    for (int32_t i = 0; i < count && !dotsCut; ++i)
    {
        Ref<VeltoEngine::GameObject> dot = (*dots)[i];
        if (i > lastShown)
        {
            dot->SetActive(false);
            continue;
        }
        const Vector3 p(origin.x + s * t * VeltoEngine::Mathf::Cos(angle),
                        origin.y + s * t * VeltoEngine::Mathf::Sin(angle) - g * t * t / 2.0f, 2.0f);
        dot->SetActive(true);
        dot->get_transform()->set_position(p);
        // The path ends at its first point within cutRadius of the start point. That dot and all
        // later ones are hidden, including those an earlier, longer path had left on.
        if (!MapStageManager::instance->IsAwayFromStart(p))
        {
            for (int32_t k = i; k < count; ++k)
                (*dots)[k]->SetActive(false);
            dotsCut = true;
            break;
        }
        // The time step grows with the speed: at s 10 it is 0.05, so the dots stand at 0.1, 0.15,
        // 0.2 and so on.
        t += s * 0.005f;
    }
}

// Starter

void Starter::Start() { MapStageManager::instance->Init(); }

namespace
{
using VeltoEngine::MonoBehaviour;
// Registers the class and its members under text names. The strings are separate from the member
// pointers, so renaming a C++ member does not change its registered name. The helpers
// GroundOfEntry, CurrentGround, NextFieldOf and PutBallOn are not listed and are called from C++
// alone.
ManagedClassRegistration<MapStageManager, MonoBehaviour> s_MapStage(kGameImage, "", "MapStageManager",
                                                                    [](ManagedClassBuilder<MapStageManager>& c) {
    c.StaticField("instance", &MapStageManager::instance)
        .Field("fieldsRoot", &MapStageManager::fieldsRoot)
        .Field("windZone", &MapStageManager::windZone)
        .Field("shotReady", &MapStageManager::shotReady)
        .Field("shotFlying", &MapStageManager::shotFlying)
        .Field("windLevel", &MapStageManager::windLevel)
        .Field("windOn", &MapStageManager::windOn)
        .Field("windDirectionText", &MapStageManager::windDirectionText)
        .Field("grounds", &MapStageManager::grounds)
        .Field("courseText", &MapStageManager::courseText)
        .Field("defaultCourseText", &MapStageManager::defaultCourseText)
        .Field("cutRadius", &MapStageManager::cutRadius)
        .Field("randomMode", &MapStageManager::randomMode)
        .Field("startPosition", &MapStageManager::startPosition)
        .Field("courseLength", &MapStageManager::courseLength)
        .Field("fieldIndex", &MapStageManager::fieldIndex)
        .Field("courseEntries", &MapStageManager::courseEntries)
        .Method("Awake", &MapStageManager::Awake)
        .Method("Update", &MapStageManager::Update)
        .Method("OnGUI", &MapStageManager::OnGUI)
        .Method("Init", &MapStageManager::Init)
        .Method("NextField", &MapStageManager::NextField)
        .Method("NextFieldRandomMap", &MapStageManager::NextFieldRandomMap)
        .Method("NextFieldSelectMap", &MapStageManager::NextFieldSelectMap)
        .Method("EndCourse", &MapStageManager::EndCourse)
        .Method("DisableWindZone", &MapStageManager::DisableWindZone)
        .Method("IsAwayFromStart", &MapStageManager::IsAwayFromStart)
        .Method("ChangeWindLevel", &MapStageManager::ChangeWindLevel)
        .Method("ToggleWindDirection", &MapStageManager::ToggleWindDirection);
});
// tagCache is left out, so it is not among the registered fields.
ManagedClassRegistration<MapBallManager, MonoBehaviour> s_MapBall(kGameImage, "", "MapBallManager",
                                                                  [](ManagedClassBuilder<MapBallManager>& c) {
    c.StaticField("instance", &MapBallManager::instance)
        .Field("gameManager", &MapBallManager::gameManager)
        .Field("ballTrail", &MapBallManager::ballTrail)
        .Field("ballBody", &MapBallManager::ballBody)
        .Field("ballCollider", &MapBallManager::ballCollider)
        .Field("ballMaterial", &MapBallManager::ballMaterial)
        .Field("inSurfaceZone1", &MapBallManager::inSurfaceZone1)
        .Field("inSurfaceZone2", &MapBallManager::inSurfaceZone2)
        .Method("Awake", &MapBallManager::Awake)
        .Method("OnDestroy", &MapBallManager::OnDestroy)
        .Method("OnCollisionStay2D", &MapBallManager::OnCollisionStay2D)
        .Method("OnTriggerEnter2D", &MapBallManager::OnTriggerEnter2D)
        .Method("OnTriggerStay2D", &MapBallManager::OnTriggerStay2D)
        .Method("OnTriggerExit2D", &MapBallManager::OnTriggerExit2D)
        .Method("BallVelocityCheck", &MapBallManager::BallVelocityCheck);
});
// pressOnUi is not registered; it only links a press to its release inside Update.
ManagedClassRegistration<MapTrajectoryManager, MonoBehaviour> s_MapAim(kGameImage, "", "MapTrajectoryManager",
                                                                       [](ManagedClassBuilder<MapTrajectoryManager>& c) {
    c.Field("aimCamera", &MapTrajectoryManager::aimCamera)
        .Field("dots", &MapTrajectoryManager::dots)
        .Field("ballBody", &MapTrajectoryManager::ballBody)
        .Field("ballTrail", &MapTrajectoryManager::ballTrail)
        .Field("mapBall", &MapTrajectoryManager::mapBall)
        .Field("dragStart", &MapTrajectoryManager::dragStart)
        .Field("dragging", &MapTrajectoryManager::dragging)
        .Field("power", &MapTrajectoryManager::power)
        .Field("dragCurrent", &MapTrajectoryManager::dragCurrent)
        .Field("pointer", &MapTrajectoryManager::pointer)
        .Field("dotsCut", &MapTrajectoryManager::dotsCut)
        .Method("Update", &MapTrajectoryManager::Update)
        .Method("DrawDots", &MapTrajectoryManager::DrawDots)
        .Method("HideDots", &MapTrajectoryManager::HideDots);
});
ManagedClassRegistration<Starter, MonoBehaviour> s_Starter(kGameImage, "", "Starter",
                                                           [](ManagedClassBuilder<Starter>& c) { c.Method("Start", &Starter::Start); });
} // namespace

VELTO_GAME_UNIT(MapScene)
