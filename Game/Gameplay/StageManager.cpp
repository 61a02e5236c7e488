/*
 * Leads the game from one field to the next: it picks grounds and wind from the design tables,
 * slides the fields past and sets player and ball on the new tee. NewStage checks the tables,
 * sorts the grounds into groups and places the first field; PrepareNextField then draws the
 * following ground, parks it to the right and rolls the wind for the field about to be played.
 * NextField starts the coroutine that slides that ground in, parks the old one and calls
 * PrepareNextField again. The groups, the three cursors and the copied table row carry the state
 * between these calls, so NewStage has to run before any NextField.
 */
#include "Game/Gameplay/StageManager.h"
#include "Game/GameUnit.h"

#include <algorithm>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/BallSteps.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/RoundRules.h"
#include "Game/Gameplay/StageTableRules.h"
#include "Game/Gameplay/TrajectoryManager.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Gameplay/TableStore.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/WindTutorial.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// Decided anew on each call, so the answer can change during a session once the preference is set.
// The two tables may differ in length, so a row index has to be checked against the size of the
// table returned now.
const Table& ApplicableTable()
{
    const bool advanced = PrefEquals(kPrefReached20, kOnMarker, "") || PlayerPrefs::GetInt(S(kPrefLaunchCount), 1) >= 6;
    return advanced ? TableStore::stageTable : TableStore::beginnerStageTable;
}

// Looks up by position in the array. That equals GroundInfo::index only after Awake has sorted the
// array, and only if the indices run from 0 without gaps.
Ref<GroundInfo>& GroundAt(StageManager& stage, int32_t index) { return (*stage.grounds)[index]; }

// The built-in copy of a design table in place of a refused one; the save's file is left as it is.
void UseBuiltinTable(const char* name, Table& rows, const char* keyColumn, const std::string& fault)
{
    // The event carries a pointer to the rows so that its receiver can replace them in place, and
    // a set flag on return says that it did. With the flag unset the refused rows remain and a
    // second error is logged.
    ErrorString(std::string("Table ") + name + " refused (" + fault + "): the built-in table is used");
    RoundEventArgs args;
    args.table = &rows;
    args.name = name;
    args.column = keyColumn;
    RaiseRoundEvent(RoundEvent::TableRefused, args);
    if (!args.flag)
        ErrorString(std::string("Table ") + name + " has no built-in copy to fall back to");
}
} // namespace

// The ground table goes first because its check fills in the group sizes, against which both stage
// tables are then checked.
void StageManager::CheckTables()
{
    // A scene without a grounds array counts as having none, so the table check still gets a valid
    // number.
    const int32_t groundCount = grounds ? grounds->get_Length() : 0;
    StageTableRules::GroupSizes sizes;
    std::string fault = StageTableRules::GroundTableFault(TableStore::groundTable, groundCount, sizes);
    if (!fault.empty())
    {
        UseBuiltinTable(kGroundTable, TableStore::groundTable, kGroundKeyColumn, fault);
        // Run again on the replaced rows, since the sizes from the refused table would be the
        // wrong measure for the stage tables.
        fault = StageTableRules::GroundTableFault(TableStore::groundTable, groundCount, sizes);
        if (!fault.empty())
            ErrorString("The built-in ground table is refused too (" + fault + ")");
    }
    const struct
    {
        const char* name;
        Table* rows;
    } stageTables[] = {{kBeginnerStageTable, &TableStore::beginnerStageTable}, {kStageTable, &TableStore::stageTable}};
    // Both tables are checked, whichever applies now, because ApplicableTable may switch to the
    // other one later.
    for (const auto& table : stageTables)
    {
        fault = StageTableRules::StageTableFault(*table.rows, sizes);
        if (!fault.empty())
            UseBuiltinTable(table.name, *table.rows, kStageKeyColumn, fault);
    }
}

// The rest of the class uses a ground's index as its array position, so the order in which the
// scene lists the grounds must not matter.
void StageManager::Awake()
{
    if (!grounds)
        return;
    Ref<GroundInfo>* begin = grounds->Elements();
    // Grounds with equal indices keep their scene order, which makes the result the same on every
    // run.
    std::stable_sort(begin, begin + grounds->get_Length(),
                     [](const Ref<GroundInfo>& a, const Ref<GroundInfo>& b) { return a->index < b->index; });
}

void StageManager::Update()
{
    // The flag keeps a second key press from starting another chain beside the running one.
    if (VeltoEngine::Input::GetKeyDown((VeltoEngine::KeyCode)110) && !autoModeRunning)
        StartOn(this, AutoMode());
}

Ref<GroundInfo> StageManager::CurrentGroundInfo() { return GroundAt(*this, currentGround); }

// Once a ground has come to rest under them; a scene without dwarfs has none to place.
void StageManager::StandDwarfsOn(Ref<GroundInfo> ground)
{
    if (dwarfManager)
        dwarfManager->StandOn(*ground);
}

// Copies one table row into the row fields, which the later draws read instead of the table. The
// row has to exist in the table that applies now.
void StageManager::CopyRow(int32_t row)
{
    const Table& table = ApplicableTable();
    // Lines up with kStageColumns position by position, so a column moved in one list has to move
    // in the other.
    int32_t* fields[10] = {&rowLastStage, &groupA, &chanceA, &groupB, &chanceB, &groupC, nullptr, &windChance1, &windChance2, &windChance3};
    // The seventh column is not the game's: it is left unread.
    for (int c = 0; c < 10; ++c)
        if (fields[c])
            *fields[c] = TableStore::CellInt(table, row, kStageColumns[c]);
}

// Sets up a new game: tables, groups, starting row, first field and the ground after it. The order
// matters, as each step reads what the one before has filled in.
void StageManager::NewStage()
{
    stageNumber = PlayerPrefs::GetInt(S(kPrefStartStage), 0);
    // Comes before the groups are built, because the group cells below are used directly as
    // indices into an array of ten.
    CheckTables();
    groups = System::Array<Ref<GroundList>>::New(10);
    for (int g = 0; g < 10; ++g)
        (*groups)[g] = ManagedNew<GroundList>();
    // Row number i describes ground i; the row's position counts here, not its key column.
    for (size_t i = 0; i < TableStore::groundTable.size(); ++i)
    {
        const int32_t group = TableStore::CellInt(TableStore::groundTable, (int32_t)i, kGroundGroupColumn);
        (*groups)[group]->Add(GroundAt(*this, (int32_t)i));
    }
    // Also sets the three cursors to -1, which the first draw below relies on.
    ShuffleGroups();
    const Table& table = ApplicableTable();
    // The key column holds the last stage a row covers, so the first row that reaches the stage
    // number is the right one. With keys 5, 10 and 20, stage 6 passes over row 0 and takes row 1.
    for (size_t row = 0; row < table.size(); ++row)
        if (TableStore::CellInt(table, (int32_t)row, kStageKeyColumn) >= stageNumber)
        {
            rowIndex = (int32_t)row;
            CopyRow(rowIndex);
            break;
        }
    // The first run opens on ground 0. Other runs take the first ground of the shuffled group 0,
    // the cursor going from -1 to 0, so that group may not be empty.
    if (GameManager::firstRun)
        currentGround = 0;
    else
    {
        ShowElement(uiManager.Get(), UITYPE::STAGE_INFO, true);
        cursorA += 1;
        currentGround = (*(*groups)[0])[cursorA]->index;
    }
    Ref<GroundInfo> ground = CurrentGroundInfo();
    ground->get_gameObject()->SetActive(true);
    // Hung under the root that CoNextField slides, so the ground moves with it. The parent is set
    // first because the position that follows is relative to it.
    ground->get_transform()->set_parent(fieldRoot->get_transform());
    ground->get_transform()->set_localPosition(Vector3(0, 0, 0));
    StandDwarfsOn(ground);
    // A world position, so it is right only once the ground has been placed.
    const Vector3 tee = ground->teePoint->get_position();
    // Moves the ball's parent here, whereas CoNextField moves the ball itself.
    ballManager->get_transform()->get_parent()->set_position(tee);
    playerObject->get_transform()->set_position(Vector3(tee.x, tee.y, tee.z + 1));
    // Half a unit above the tee. The spot is kept because ResetBall puts the ball back on it.
    ballSpot = Vector3(tee.x, tee.y + 0.5f, tee.z);
    // Called with the field already in place: the wind it rolls is for this field, the ground it
    // draws for the one after.
    PrepareNextField(currentGround);
    TrajectoryManager::instance->SwapDotSet();
    gameManager->ballReady = true;
}

// Advances the stage count, moves to a new table row when the old one is used up, draws a ground
// other than the current one, parks it to the right and rolls the wind.
void StageManager::PrepareNextField(int32_t current)
{
    stageNumber += 1;
    fieldsPlayed += 1;
    // With rowLastStage 5, the call that raises the stage number to 6 moves on to the next row. A
    // call moves on by one row at most.
    if (rowLastStage < stageNumber)
    {
        // Past the last row the last row goes on applying.
        const int32_t rows = (int32_t)ApplicableTable().size();
        if (rowIndex + 1 < rows)
            rowIndex += 1;
        // Checked against the table that applies now, which may be shorter than the one the index
        // was counted in.
        if (rowIndex < rows)
            CopyRow(rowIndex);
        // The new row may name other groups, so the cursors start over. Beyond the last row this
        // branch is taken for every field, and the groups are reshuffled each time.
        ShuffleGroups();
    }
    // The upper bound is exclusive, so the roll runs from 1 to 100, a percentage.
    const int32_t roll = VeltoEngine::Random::Range(1, 101);
    const int32_t slot = RoundRules::GroupSlot(roll, chanceA, chanceB);
    // Group C has no chance column in the row; it takes whatever the chances of A and B leave
    // over.
    const int32_t group = slot == 0 ? groupA : slot == 1 ? groupB : groupC;
    // A reference, so that the advance below is kept. The cursor belongs to the slot, not to the
    // group: it carries on even if two slots name the same group.
    int32_t& cursor = slot == 0 ? cursorA : slot == 1 ? cursorB : cursorC;
    bool picked = false;
    Ref<GroundList> list = (*groups)[group];
    bool another = false;
    // Looks for a different ground before drawing. An empty group leaves this false and goes
    // straight to the search through the other groups.
    for (int32_t k = 0; k < list->get_Count() && !another; ++k)
        another = (*list)[k]->index != current;
    // Reshuffled and picked again with the same roll until another ground comes; a group without
    // one would repeat for ever, so it is left for the next group below.
    for (int tries = 0; another && !picked && tries < 1000; ++tries)
    {
        LogString(std::string(kStageGroupLogPrefix) + std::to_string(group));
        // Moves on before reading, so the -1 left by a shuffle leads to entry 0. Take a group of
        // grounds 4 and 7 with 4 current: if entry 0 is 4 it is refused, the shuffle sets the
        // cursor back to -1, and the next try reads the new entry 0.
        cursor += 1;
        if (cursor >= list->get_Count())
            cursor = 0;
        nextGround = (*list)[cursor]->index;
        picked = nextGround != current;
        // Shuffles all ten groups and resets all three cursors, not only the one in use; the
        // reference above sees its own reset.
        if (!picked)
            ShuffleGroups();
    }
    if (!picked)
    {
        // The group holds no other ground (it would pick the current one for ever): the next group
        // that has another ground gives its first such ground.
        for (int step = 1; step <= 10 && !picked; ++step)
        {
            // Wraps round after group 9: from group 8 the search goes to 9, 0, 1 and so on. Step
            // 10 comes back to the drawn group itself, which covers the case where its tries ran
            // out.
            const int32_t other = (group + step) % 10;
            Ref<GroundList> list = (*groups)[other];
            for (int32_t k = 0; k < list->get_Count() && !picked; ++k)
                if ((*list)[k]->index != current)
                {
                    nextGround = (*list)[k]->index;
                    picked = true;
                    LogString(std::string(kStageGroupLogPrefix) + std::to_string(other));
                }
        }
        if (!picked)
        {
            ErrorString("No ground group holds a ground other than ground " + std::to_string(current));
            nextGround = current;
            // Leaves before the ground is moved, as it is the one being played and would be
            // carried off from under the ball. The wind stays as it was.
            return;
        }
    }
    Ref<GroundInfo> ground = GroundAt(*this, nextGround);
    ground->get_transform()->set_parent(fieldRoot->get_transform());
    // Each field lies 20 units to the right of the one before, matching the 20 by which
    // CoNextField shifts the root. If both counts start at 0, the third ground prepared has local
    // x 60 and stands at 0 once the root has reached -60.
    ground->get_transform()->set_localPosition(Vector3((float)fieldsPlayed * 20.0f, 0, 0));
    ground->get_gameObject()->SetActive(true);
    // A second roll, independent of the one for the group. Level 0 means a calm field.
    const int32_t level = RoundRules::WindLevel(VeltoEngine::Random::Range(1, 101), windChance1, windChance2, windChance3);
    SetWind(level != 0, level);
}

// Puts each group in random order and makes each slot start from the beginning of its group again.
void StageManager::ShuffleGroups()
{
    // One before the first entry, because the cursors are advanced before they are read.
    cursorA = cursorB = cursorC = -1;
    for (int g = 0; g < 10; ++g)
    {
        Ref<GroundList> list = (*groups)[g];
        const int32_t count = list->get_Count();
        for (int32_t j = 0; j < count; ++j)
        {
            // Draws from the entries not yet fixed, j included, so an entry may stay where it is.
            // For three entries the choices are 0 to 2, then 1 to 2, then 2, which makes every
            // order equally likely.
            const int32_t e = VeltoEngine::Random::Range(j, count);
            Ref<GroundInfo> swap = (*list)[j];
            (*list)[j] = (*list)[e];
            (*list)[e] = swap;
        }
    }
}

// Brings force, clouds, particles, sound and the windActive flag into line. With the wind off the
// level is ignored; with it on the level has to be 1 or more.
void StageManager::SetWind(bool on, int32_t level)
{
    if (!on)
    {
        windForce = 0.0f;
        cloudManager->SetCloudMode(0, 0);
        particleManager->SetWeather(0, 0);
        windActive = false;
        return;
    }
    // Gives 0 or 1, as the upper bound is exclusive.
    windDirection = VeltoEngine::Random::Range(0, 2);
    windForce = RoundRules::WindForceOfLevel(level);
    // This call takes the level first and the direction second, the next one the other way round.
    // All are integers, so the compiler would not notice a swap.
    cloudManager->SetCloudMode(level, windDirection);
    particleManager->SetWeather(windDirection, level);
    // Relies on the three wind ids being consecutive: level 3 gives 20 + 3 - 1 = 22, which is
    // Wind3.
    Sound(static_cast<Sfx>(static_cast<int32_t>(Sfx::Wind1) + level - 1));
    windActive = true;
    if (PrefEquals(kPrefWindTutorial, kOffMarker, kOffMarker))
        windTutorialManager->StartWindTutorial();
}

// Stops the wind at once, while the change of field waits for its delay. With windActive cleared,
// EnableWindZone does nothing until PrepareNextField has rolled the wind for the new field.
void StageManager::NextField()
{
    windZone->set_enabled(false);
    windActive = false;
    StartOn(this, CoNextField());
}

// Returns the dots of both sets to opaque white, hidden and at the origin. Both are walked by the
// length of the first, so the second has to hold at least as many.
void StageManager::HideDotSets()
{
    Ref<TrajectoryManager> aim = TrajectoryManager::instance;
    for (Ref<System::Array<Ref<PointInfo>>> set : {aim->dotsA, aim->dotsB})
        for (int32_t i = 0; i < aim->dotsA->get_Length(); ++i)
        {
            Ref<PointInfo> dot = (*set)[i];
            dot->sprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
            dot->get_gameObject()->SetActive(false);
            dot->get_transform()->set_position(Vector3(0, 0, 0));
        }
}

// Waits, slides the next ground in, parks the old one, then places player and ball and prepares
// the ground after. The ball is declared ready only when all of that is done.
ManagedCoroutine StageManager::CoNextField()
{
    // A new best outranks a perfect shot, and either one replaces the normal delay.
    co_yield Wait(gameManager->newBestCelebrated ? 3.0f : perfectShot ? 2.5f : nextFieldDelay);
    HideDotSets();
    // Kept because currentGround changes right away, while the old ground can be parked only after
    // it has slid out of view.
    const int32_t previous = currentGround;
    currentGround = nextGround;
    bool waterfall = false;
    if (currentGround >= 0 && (size_t)currentGround < TableStore::groundTable.size())
    {
        const std::string* cell = TableStore::groundTable[(size_t)currentGround].Find(kGroundWaterfallColumn);
        waterfall = cell && *cell == kWaterfallMarker;
    }
    RaiseOn(nullptr, RoundEvent::WaterfallFaded, 0, waterfall);
    // Counts in exact steps of 20 instead of from where the root stopped. The loop below ends up
    // to 0.05 short, and measuring from there would let these remainders add up from field to
    // field.
    slideX -= 20.0f;
    slideTargetX = slideX;
    cameraMovementManager->following = false;
    playerMaterial->set_color(hiddenColor);
    // Runs alongside the slide; nothing here waits for the clouds.
    StartOn(this, CoCloudMove());
    Vector3 working(0, 0, 0);
    Ref<VeltoEngine::Transform> root = fieldRoot->get_transform();
    while (VeltoEngine::Mathf::Abs(slideTargetX - working.x) > 0.05f)
    {
        working = root->get_position();
        // Covers a share of the remaining way in each frame, fast at first and then slowing. At
        // 0.02 s a frame the share is 0.07, so of 20 units the first frame covers 1.4.
        working.x = VeltoEngine::Mathf::Lerp(working.x, slideTargetX, VeltoEngine::Time::get_deltaTime() * 3.5f);
        root->set_position(working);
        co_yield nullptr;
    }
    // The played ground is parked inactive: left active it would keep its colliders where it stood,
    // its far out area over the new ground's tee, and fail a ball that has not been struck.
    GroundAt(*this, previous)->get_transform()->set_parent(storageRoot->get_transform());
    // If no other ground was found, the next ground is the same one and has to stay active to be
    // played again.
    if (previous != currentGround && previous != nextGround)
        GroundAt(*this, previous)->get_gameObject()->SetActive(false);
    StandDwarfsOn(CurrentGroundInfo());
    // Read after the slide, since the tee travels with the root.
    const Vector3 tee = CurrentGroundInfo()->teePoint->get_position();
    // Serves for a moment as the player's place, one unit behind the tee in z. The later change
    // turns it into the ball's: for a tee at (0, 1, 0) the player stands at (0, 1, 1) and the ball
    // at (0, 1.5, 0).
    ballSpot = Vector3(tee.x, tee.y, tee.z + 1);
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    playerManager->SetAnimTrigger(PlayerTrigger::Walk);
    co_yield Wait(0.1f);
    playerObject->get_transform()->set_position(ballSpot);
    StartOn(this, CoSetVisiblePlayer());
    ballSpot = Vector3(ballSpot.x, ballSpot.y + 0.5f, ballSpot.z - 1);
    ballManager->get_transform()->set_position(ballSpot);
    ballManager->ballSprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
    // What is left of the last shot is cleared before the collider comes back on, so the ball does
    // not enter the new field already moving.
    ballManager->ballBody->set_velocity(Vector2(0, 0));
    ballManager->ballBody->set_angularVelocity(0.0f);
    ballManager->ballBody->set_gravityScale(ballGravityScale);
    ballManager->ballCollider->set_enabled(true);
    // Needs currentGround already changed, so that the draw avoids the ground now under play.
    PrepareNextField(currentGround);
    TrajectoryManager::instance->SwapDotSet();
    gameManager->ballReady = true;
    ExtraLifeOfferCheck();
    co_yield Wait(1.0f);
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
}

// Moves the old clouds off to the left while fading them, lays out new ones, and lets those glide
// in from the right.
ManagedCoroutine StageManager::CoCloudMove()
{
    Vector3 p(0, 0, 10);
    float elapsed = 0.0f;
    VeltoEngine::Color c(1, 1, 1, 1);
    while (elapsed < 0.5f)
    {
        const float dt = VeltoEngine::Time::get_deltaTime();
        elapsed += dt;
        p.x = VeltoEngine::Mathf::Lerp(p.x, -5.0f, dt * 10.0f);
        cloudLayer->set_position(p);
        // The fade goes by frames while the movement goes by time: ten frames take the alpha from
        // 1 to 0, whatever their length.
        c.a -= 0.1f;
        cloudMaterialA->set_color(c);
        cloudMaterialB->set_color(c);
        co_yield nullptr;
    }
    // The layer is back at its resting place while the clouds are laid out, and only then moved 5
    // to the right, so the glide back to 0 ends with them where they were placed.
    p.x = 0;
    cloudLayer->set_position(p);
    cloudManager->PlaceClouds();
    p.x = 5;
    cloudLayer->set_position(p);
    elapsed = 0.0f;
    while (elapsed < 3.0f)
    {
        const float dt = VeltoEngine::Time::get_deltaTime();
        elapsed += dt;
        p.x = VeltoEngine::Mathf::Lerp(p.x, 0.0f, dt * 1.5f);
        cloudLayer->set_position(p);
        c.a += 0.05f;
        cloudMaterialA->set_color(c);
        cloudMaterialB->set_color(c);
        co_yield nullptr;
    }
}

// Raises the alpha by 0.1 every 0.1 s, so a fade from 0 takes about a second.
ManagedCoroutine StageManager::CoSetVisiblePlayer()
{
    fadeColor = hiddenColor;
    while (fadeColor.a < 1.0f)
    {
        fadeColor.a += 0.1f;
        playerMaterial->set_color(fadeColor);
        co_yield Wait(0.1f);
    }
    // Sums of 0.1 do not hit 1 exactly in floating point, so the final colour is set outright.
    playerMaterial->set_color(opaqueColor);
}

// Showing fades in over several frames, hiding takes effect at once.
void StageManager::SetPlayerVisible(bool visible)
{
    if (visible)
        StartOn(this, CoSetVisiblePlayer());
    else
        playerMaterial->set_color(hiddenColor);
}

// Restores ground, score and clouds of a saved game. It builds no groups, draws no next ground,
// and leaves the ball unseen, without its collider and not marked ready.
void StageManager::ContinueStage()
{
    RaiseOn(uiManager.Get(), RoundEvent::HudEntered);
    currentGround = PlayerPrefs::GetInt(S(kPrefSavedGround), 0);
    // The preference is a file a user may edit: a ground the field does not hold would stop here.
    if (currentGround < 0 || currentGround >= grounds->get_Length())
    {
        VeltoEngine::Debug::LogWarning(ManagedStringNew(
            ("The saved ground " + std::to_string(currentGround) + " is not on the field; the game continues on ground 0").c_str()));
        currentGround = 0;
    }
    gameManager->score = PlayerPrefs::GetInt(S(kPrefSavedScore), 0);
    // A saved score equal to the best means the game was already at its record, so the new-best
    // look is put back in place of the best-score display.
    if (gameManager->score == gameManager->bestScore)
    {
        RoundEventArgs tint;
        tint.screens = uiManager.Get();
        // Channels written on the 0 to 255 scale and divided down to the 0 to 1 the colour type
        // uses; the alpha comes to about 0.9.
        tint.color = VeltoEngine::Color(253 / 255.0f, 246 / 255.0f, 188 / 255.0f, 230 / 255.0f);
        RaiseRoundEvent(RoundEvent::BackgroundTinted, tint);
        particleManager->PlayEffect(1);
        ShowElement(uiManager.Get(), UITYPE::NEW_BEST, true);
        ShowElement(uiManager.Get(), UITYPE::BEST_SCORE, false);
    }
    RaiseOn(uiManager.Get(), RoundEvent::ScoreShown);
    Ref<GroundInfo> ground = CurrentGroundInfo();
    ground->get_gameObject()->SetActive(true);
    ground->get_transform()->set_localPosition(Vector3(0, 0, 0));
    StandDwarfsOn(ground);
    const Vector3 tee = ground->teePoint->get_position();
    // The tee itself, without the half unit of height that NewStage adds.
    ballSpot = tee;
    playerObject->get_transform()->set_position(Vector3(tee.x, tee.y, tee.z + 1));
    ballManager->ballCollider->set_enabled(false);
    ballManager->ballBody->set_velocity(Vector2(0, 0));
    ballManager->ballSprite->set_color(VeltoEngine::Color(0, 0, 0, 0));
    cloudManager->RestoreClouds();
}

// Gives another shot on the same field: ground, wind and stage number stay as they are, and only
// the ball, the aiming dots and the player's pose are reset.
void StageManager::ResetBall()
{
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    BallSteps::PutOnSpot(*ballManager, ballManager->ballBody, ballGravityScale, ballSpot);
    TrajectoryManager::instance->SwapDotSet();
    gameManager->ballReady = true;
    ExtraLifeOfferCheck();
}

// Does nothing on a calm field, so callers need not ask about the wind first.
void StageManager::EnableWindZone()
{
    if (windActive)
        windZone->set_enabled(true);
}

void StageManager::DisableWindZone()
{
    if (windActive)
        windZone->set_enabled(false);
}

Vector3 StageManager::GetStartPosition() { return CurrentGroundInfo()->startPoint->get_position(); }

// True for a point more than 2.5 from the start, or at any distance if it lies lower. From a start
// at the origin, (2, 0, 0) is not away, while (3, 0, 0) and (0, -0.1, 0) are.
bool StageManager::IsAwayFromStart(Vector3 p)
{
    const Vector3 start = GetStartPosition();
    if (Vector3::Distance(p, start) > 2.5f)
        return true;
    return p.y < start.y;
}

// Offers the button only with no lives left, the offer not yet used in this game, and a play count
// of at least 1. ResetBall and CoNextField both ask, so it can appear on the same field or a new
// one.
void StageManager::ExtraLifeOfferCheck()
{
    if (gameManager->lives == 0 && !gameManager->lifeAdUsed && PlayerPrefs::GetInt(S(kPrefPlayCount), 0) >= 1)
        ShowElement(uiManager.Get(), UITYPE::EXTRA_LIFE_BUTTON, true);
}

// A fixed timetable: the banner shows about 1.9 s after the start, the ball is set up at 2.6 s,
// and the banner goes at 4.6 s.
ManagedCoroutine StageManager::CoInitPracticeMode()
{
    practiceMode = true;
    gameManager->gameActive = true;
    TrajectoryManager::instance->ResetGuides();
    RaiseOn(uiManager.Get(), RoundEvent::WindHinted);
    ShowElement(uiManager.Get(), UITYPE::PRACTICE_HUD, true);
    co_yield Wait(0.5f);
    RaiseOn(uiManager.Get(), RoundEvent::PlayModeShown, UI_ANIM_TYPE::PRACTICE);
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    co_yield Wait(0.1f);
    playerManager->SetAnimTrigger(PlayerTrigger::Enter);
    co_yield Wait(1.3f);
    RaiseOn(uiManager.Get(), RoundEvent::PracticeBanner, 0, true);
    co_yield Wait(0.7f);
    // Started on its own, so the banner's time keeps running beside it.
    StartOn(this, CoSetPractice());
    co_yield Wait(2.0f);
    RaiseOn(uiManager.Get(), RoundEvent::PracticeBanner, 0, false);
    co_yield nullptr;
}

// Puts the ball at rest on ballSpot, which must have been set before, and opens it for a shot
// without advancing the stage.
ManagedCoroutine StageManager::CoSetPractice()
{
    cameraMovementManager->following = false;
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    windZone->set_enabled(false);
    // Off while the ball is moved, so that it touches nothing at its old or new place until it has
    // been put down.
    ballManager->ballCollider->set_enabled(false);
    ballManager->ballBody->set_drag(0.0f);
    ballManager->ballBody->set_gravityScale(ballGravityScale);
    ballManager->get_transform()->set_position(ballSpot);
    ballManager->ballCollider->set_enabled(true);
    ballManager->ballBody->set_velocity(Vector2(0, 0));
    ballManager->ballSprite->set_color(VeltoEngine::Color(1, 1, 1, 1));
    ballManager->ballBody->set_angularVelocity(0.0f);
    TrajectoryManager::instance->SwapDotSet();
    gameManager->ballReady = true;
    co_yield nullptr;
}

ManagedCoroutine StageManager::AutoMode()
{
    // One chain at a time: a second chain would overlap the field changes. The chain runs until
    // the scene ends.
    autoModeRunning = true;
    for (;;)
    {
        // Keeps the ball from hitting anything while the field changes; CoNextField turns the
        // collider on again.
        ballManager->ballCollider->set_enabled(false);
        NextField();
        co_yield Wait(4.0f);
    }
}

namespace
{
// Binds the script names to the members. Members not listed, such as CoNextField, CopyRow and
// PrepareNextField, are reached here by plain C++ calls.
ManagedClassRegistration<StageManager, VeltoEngine::MonoBehaviour> s_StageManager(
    GameLiterals::kGameImage, "", "StageManager", [](ManagedClassBuilder<StageManager>& c) {
        c.Field("nextFieldDelay", &StageManager::nextFieldDelay)
            .Field("gameManager", &StageManager::gameManager)
            .Field("uiManager", &StageManager::uiManager)
            .Field("ballManager", &StageManager::ballManager)
            .Field("playerManager", &StageManager::playerManager)
            .Field("cloudManager", &StageManager::cloudManager)
            .Field("particleManager", &StageManager::particleManager)
            .Field("cameraMovementManager", &StageManager::cameraMovementManager)
            .Field("windTutorialManager", &StageManager::windTutorialManager)
            .Field("grounds", &StageManager::grounds)
            .Field("fieldRoot", &StageManager::fieldRoot)
            .Field("storageRoot", &StageManager::storageRoot)
            .Field("playerObject", &StageManager::playerObject)
            .Field("windZone", &StageManager::windZone)
            .Field("playerMaterial", &StageManager::playerMaterial)
            .Field("cloudLayer", &StageManager::cloudLayer)
            .Field("cloudMaterialA", &StageManager::cloudMaterialA)
            .Field("cloudMaterialB", &StageManager::cloudMaterialB)
            .Field("stageNumber", &StageManager::stageNumber)
            .Field("windForce", &StageManager::windForce)
            .Field("perfectShot", &StageManager::perfectShot)
            .Field("windDirection", &StageManager::windDirection)
            .Field("practiceMode", &StageManager::practiceMode)
            .Field("currentGround", &StageManager::currentGround)
            .Field("nextGround", &StageManager::nextGround)
            .Field("ballSpot", &StageManager::ballSpot)
            .Field("windActive", &StageManager::windActive)
            .Field("fieldsPlayed", &StageManager::fieldsPlayed)
            .Field("groups", &StageManager::groups)
            .Field("cursorA", &StageManager::cursorA)
            .Field("cursorB", &StageManager::cursorB)
            .Field("cursorC", &StageManager::cursorC)
            .Field("ballGravityScale", &StageManager::ballGravityScale)
            .Field("slideX", &StageManager::slideX)
            .Field("slideTargetX", &StageManager::slideTargetX)
            .Field("rowIndex", &StageManager::rowIndex)
            .Field("rowLastStage", &StageManager::rowLastStage)
            .Field("groupA", &StageManager::groupA)
            .Field("chanceA", &StageManager::chanceA)
            .Field("groupB", &StageManager::groupB)
            .Field("chanceB", &StageManager::chanceB)
            .Field("groupC", &StageManager::groupC)
            .Field("windChance1", &StageManager::windChance1)
            .Field("windChance2", &StageManager::windChance2)
            .Field("windChance3", &StageManager::windChance3)
            .Field("opaqueColor", &StageManager::opaqueColor)
            .Field("hiddenColor", &StageManager::hiddenColor)
            .Field("fadeColor", &StageManager::fadeColor)
            .Field("autoModeRunning", &StageManager::autoModeRunning)
            .Field("dwarfManager", &StageManager::dwarfManager)
            .Method("Awake", &StageManager::Awake)
            .Method("Update", &StageManager::Update)
            .Method("NewStage", &StageManager::NewStage)
            .Method("ContinueStage", &StageManager::ContinueStage)
            .Method("NextField", &StageManager::NextField)
            .Method("ResetBall", &StageManager::ResetBall)
            .Method("EnableWindZone", &StageManager::EnableWindZone)
            .Method("DisableWindZone", &StageManager::DisableWindZone)
            .Method("GetStartPosition", &StageManager::GetStartPosition)
            .Method("IsAwayFromStart", &StageManager::IsAwayFromStart)
            .Method("SetPlayerVisible", &StageManager::SetPlayerVisible)
            .Method("CoInitPracticeMode", &StageManager::CoInitPracticeMode)
            .Method("CoSetPractice", &StageManager::CoSetPractice);
    });
} // namespace

VELTO_GAME_UNIT(StageManager)
