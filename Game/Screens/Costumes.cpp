/*
 * Turns play events into costume unlocks and applies the worn costume to the scene. A round event
 * reaches CheckCondition, Count works out a number for it, and CheckUnlock compares that number
 * with the condition table, then records, saves and announces what is newly earned. Wearing is a
 * separate path: Wear reads a costume's colour set and effect from the costume table and pushes
 * textures, colours and particles into shared materials and the particle and ball managers. Events
 * find the two components through static references set in Awake, and Count also needs the
 * hashtable made there.
 */
#include "Game/Screens/Costumes.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include <algorithm>
#include <string>

#include "Game/DeveloperLog.h"
#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/BallManager.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/WBManager.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedObjects.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using VeltoEngine::Color;

// Column keys of the costume and condition tables, the value key of a check, the not-used marker.
constexpr const char* kCostumeColourSet = "ColourSet";
// The cell is an index into the setColours and setTextures arrays, so a new colour set needs an
// entry in each of them.
constexpr const char* kCostumeEffect = "Effect";
// Offered tests this cell to decide whether a costume may be unlocked by play.
constexpr const char* kCostumeStorePosition = "StorePosition";
constexpr const char* kConditionValue1 = "Value1";
constexpr const char* kConditionCostume = "CostumeId";
// Count stores the number under this key and CheckUnlock reads it back, so both must use the same
// one.
constexpr const char* kValueKey = "value";
constexpr const char* kNotUsed = "-1";


// Scales byte channels to the engine's 0 to 1 range: 255 becomes 1.0 and 51 becomes 0.2.
Color ToColor(const CostumeRules::Rgba& c) { return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

using Condition = COSTUME_UNLOCK_CONDITION_TYPE;

// Names a condition for the developer log in CheckUnlock; a number outside the cases gives "NONE"
// instead of failing.
const char* TypeName(int32_t type)
{
    switch (static_cast<Condition>(type))
    {
    case Condition::HOLE_STREAK: return "HOLE_STREAK";
    case Condition::SECOND_OUT_AREA: return "SECOND_OUT_AREA";
    case Condition::SPECIAL_AREA: return "SPECIAL_AREA";
    case Condition::WATER_HAZARD: return "WATER_HAZARD";
    case Condition::TOTAL_HOLES: return "TOTAL_HOLES";
    case Condition::STREAK_SCORE: return "STREAK_SCORE";
    default: return "NONE";
    }
}

// Parses the saved list into ids. A piece that is no integer raises a FormatException, which
// CheckCondition catches and logs, so in that case the check ends before anything is unlocked or
// written.
std::vector<int32_t> SavedOwned()
{
    const std::string text = WBManager::UserValue(UserRow::OwnedCostumes);
    const std::optional<std::vector<int32_t>> ids = CostumeRules::OwnedIds(text);
    // The dereference below relies on the raise leaving the function when ids is empty.
    if (!ids)
        ManagedRaiseFormat("System", "FormatException", "The owned costumes hold a piece that is no integer: '%s'", text.c_str());
    return *ids;
}

// False for a negative id, for one past the end of the costume table, for a row without a
// StorePosition cell and for a cell that reads "-1". The range test comes first because the id
// indexes the table directly.
bool Offered(int32_t id)
{
    if (id < 0 || (size_t)id >= WBManager::costumeTable.size())
        return false;
    const std::string* position = WBManager::costumeTable[(size_t)id].Find(kCostumeStorePosition);
    return position && *position != kNotUsed;
}

// Builds one log line from the class name and the message, in the form "System.FormatException:
// message".
std::string ExceptionText(const ManagedThrownException& thrown)
{
    ManagedObject* exception = thrown.GetException();
    return std::string(ManagedClassGetFullName(exception->m_Class).c_str()) + ": " +
           ManagedStringToCpp(ManagedExceptionGetMessage(exception)).c_str();
}
} // namespace

void ConditionCostumeManager::Awake()
{
    // The latest component to wake takes over the static reference.
    Instance = this;
    conditionValues = ManagedNew<System::Collections::Hashtable>();
}

void ConditionCostumeManager::OnDestroy()
{
    // Clears the reference only if it still points here; a successor that has already woken keeps
    // its place.
    if (Instance.Get() == this)
        Instance = nullptr;
}

void ConditionCostumeManager::CheckCondition(COSTUME_UNLOCK_CONDITION_TYPE type, int32_t value)
{
    // A damaged table ends the check only; the play event that raised it goes on.
    try
    {
        // The cast drops the enum type because Count is also registered as a managed method and
        // takes plain integers.
        Instance->Count(static_cast<int32_t>(type), value);
    }
    catch (const ManagedThrownException& thrown)
    {
        VeltoEngine::Debug::LogError(S("Costume unlock check stopped: " + ExceptionText(thrown)));
    }
}

// Turns one event into the number its condition is compared with, then runs the unlock check. The
// streak and the hazard count live on this component, so they start at zero again with a new one.
void ConditionCostumeManager::Count(int32_t type, int32_t value)
{
    int32_t counted = 0;
    switch (static_cast<Condition>(type))
    {
    case Condition::HOLE_STREAK:
        // A zero breaks the streak and ends here without a check. Values 1, 1, 0, 1 therefore
        // count 1, 2, nothing, 1.
        if (value == 0)
        {
            consecutiveCount = 0;
            return;
        }
        counted = ++consecutiveCount;
        break;
    // The value is turned round: 1 is counted as 2, and 3 as 0.
    case Condition::SECOND_OUT_AREA: counted = 3 - value; break;
    // The number is a placeholder, since Candidates does not compare it for this condition.
    case Condition::SPECIAL_AREA: counted = 1; break;
    // Grows by one with each event whatever the value holds, and no case here resets it.
    case Condition::WATER_HAZARD: counted = ++eventCount; break;
    case Condition::TOTAL_HOLES:
    case Condition::STREAK_SCORE: counted = value; break;
    default: return;
    }
    // The same hashtable serves each check. Adding a key that is already present throws, so the
    // old entry must go first.
    conditionValues->Clear();
    // The number is boxed as an int32, the type CheckUnlock assumes when it unboxes it.
    conditionValues->Add(S(kValueKey), Ref<ManagedObject>(ManagedBox(ManagedClassOfValue<int32_t>(), &counted)));
    CostumeManager::CheckUnlock(type, conditionValues);
}

// Finds the rule of a condition and returns the costume ids of those of its rows that the number
// meets. An unknown type matches no rule and gives an empty list.
std::vector<int32_t> CostumeManager::Candidates(int32_t type, int32_t counted)
{
    struct Rule
    {
        Condition type;
        // Row numbers in the condition table. They are fixed in code, so moving rows in the table
        // means changing them here too.
        std::vector<int32_t> rows;
        // True when the number must equal the threshold, false when reaching or passing it is
        // enough.
        bool equality;
    };
    // With equality a rising count meets its row at one value only, while the other rules keep
    // matching past the threshold and leave it to CheckUnlock to skip owned costumes.
    static const Rule kRules[] = {{Condition::HOLE_STREAK, {3, 4}, false},     {Condition::SECOND_OUT_AREA, {5}, true},
                                  {Condition::SPECIAL_AREA, {6}, false},       {Condition::WATER_HAZARD, {7}, true},
                                  {Condition::TOTAL_HOLES, {9, 10}, false},    {Condition::STREAK_SCORE, {11, 12, 13}, false}};
    // This condition is met by the event alone, so its threshold cell is not read.
    const bool anyValue = type == static_cast<int32_t>(Condition::SPECIAL_AREA);
    std::vector<int32_t> ids;
    for (const Rule& rule : kRules)
    {
        if (static_cast<int32_t>(rule.type) != type)
            continue;
        for (int32_t row : rule.rows)
        {
            const int32_t threshold = anyValue ? 0 : WBManager::CellInt(WBManager::conditionTable, row, kConditionValue1);
            // If rows 9 and 10 held 50 and 100, a TOTAL_HOLES count of 60 would meet row 9 but not
            // row 10. A WATER_HAZARD count of 6 against a threshold of 5 is not met, because that
            // rule wants equality.
            const bool met = anyValue || (rule.equality ? counted == threshold : threshold <= counted);
            if (met)
                ids.push_back(WBManager::CellInt(WBManager::conditionTable, row, kConditionCostume));
        }
    }
    return ids;
}

// Reads the number from the hashtable, gathers the candidates and unlocks those not owned yet. One
// event can unlock several costumes, in table row order.
void CostumeManager::CheckUnlock(int32_t type, Ref<System::Collections::Hashtable> values)
{
    const std::vector<int32_t> owned = SavedOwned();
    if (DeveloperLogWanted())
        VeltoEngine::Debug::Log(S(std::string("Costume condition: ") + TypeName(type)));
    Ref<ManagedObject> boxed = values->get_Item(S(kValueKey));
    // A missing entry counts as 0. The cast reads the box as an int32, so callers must not store
    // another integer type.
    const int32_t counted = boxed ? *static_cast<int32_t*>(ManagedUnbox(boxed.Get())) : 0;
    std::vector<int32_t> candidates = Candidates(type, counted);
    // Drops rows that name no costume and costumes that are not offered, so neither can reach the
    // saved list.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [](int32_t id) { return id == -1 || !Offered(id); }),
                     candidates.end());
    for (int32_t id : candidates)
    {
        // The owned list was read once before the loop. RecordOwned reads the saved text afresh,
        // so two unlocks from one event are both kept.
        if (std::find(owned.begin(), owned.end(), id) != owned.end())
            continue;
        // The unlock and its badge are recorded here, so a pop-up the screen controller refuses
        // loses only the announcement, never the costume.
        RecordOwned(id);
        VeltoEngine::PlayerPrefs::SetString(S(GameLiterals::kPrefNewCostumeBadge), S(GameLiterals::kOnMarker));
        // The pop-up gets its costume before the UI manager is asked to open it.
        if (CostumeGetPopup::Instance)
            CostumeGetPopup::Instance->SetCostume(id);
        else
            VeltoEngine::Debug::LogError(S("There is no costume pop-up to announce costume " + std::to_string(id)));
        GameManager::instance->uiManager->OpenPopup(POPUP_TYPE::COSTUME_GET);
    }
}

// Appends the id to the saved comma list, then updates the store and saves. An id already listed
// returns early, so it is neither written twice nor passed to the store again.
bool CostumeManager::RecordOwned(int32_t id)
{
    std::vector<std::string> pieces = CostumeRules::OwnedPieces(WBManager::UserValue(UserRow::OwnedCostumes));
    const std::string text = std::to_string(id);
    if (std::find(pieces.begin(), pieces.end(), text) != pieces.end())
        return false;
    pieces.push_back(text);
    std::string joined;
    // The first piece takes no comma: pieces 0 and 3 with new id 5 give "0,3,5", and an empty list
    // gives just "5".
    for (size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? "," : "") + pieces[i];
    WBManager::SetUserValue(UserRow::OwnedCostumes, joined);
    // A scene may have no store. When there is one, its own list must learn of the costume as
    // well.
    if (StoreManager* store = StoreManager::instance.Get())
        store->AddOwned(id);
    // Comes after the row is set, so the save includes the new list.
    WBManager::SaveUserData();
    return true;
}

void CostumeManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}

void CostumeManager::ApplySavedCostume()
{
    const int32_t id = WBManager::UserInt(UserRow::CostumeId);
    // White removes an earlier tint, so the costume texture shows its own colours.
    costumeMaterial->set_color(Color(1, 1, 1, 1));
    Wear(id);
}

// Wears the costume first, so currentCostumeId already holds the new id when the save runs.
void CostumeManager::SetCostume(int32_t id)
{
    Wear(id);
    WBManager::SaveUserData();
}

// Applies a costume in full. The id is both an index into costumeTextures and a row of the costume
// table, so the two must keep the same order.
void CostumeManager::Wear(int32_t id)
{
    currentCostumeId = id;
    costumeMaterial->set_mainTexture((*costumeTextures)[id]);
    // From here s picks from the colour set arrays and e from the effect arrays. Costumes that
    // share a set or an effect share those entries.
    const int32_t s = WBManager::CellInt(WBManager::costumeTable, id, kCostumeColourSet);
    const int32_t e = WBManager::CellInt(WBManager::costumeTable, id, kCostumeEffect);
    setColourMaterialA->set_color((*setColoursA)[s]);
    setTextureMaterial1->set_mainTexture((*setTextures1)[s]);
    setTextureMaterial2->set_mainTexture((*setTextures2)[s]);
    setTextureMaterial3->set_mainTexture((*setTextures3)[s]);
    setTextureMaterial4->set_mainTexture((*setTextures4)[s]);
    setColourMaterialB->set_color((*setColoursB)[s]);
    effectTextureMaterial1->set_mainTexture((*effectTextures1)[e]);
    effectTextureMaterial2->set_mainTexture((*effectTextures2)[e]);
    // Must come before ApplyEffect: it stops the running background effect, and in the other order
    // it would stop the one just started.
    ApplyColourSet(s);
    ApplyEffect(e);
}

// Steps the costume texture through the first three entries, 0 to 1 to 2 and back to 0, and then
// waits a frame. A texture outside those three is left as it is, and currentCostumeId does not
// change.
ManagedCoroutine CostumeManager::CoSetCostume()
{
    Ref<VeltoEngine::Texture> current = costumeMaterial->get_mainTexture();
    for (int32_t i = 0; i < 3; ++i)
        if (current.Get() == (*costumeTextures)[i].Get())
        {
            costumeMaterial->set_mainTexture((*costumeTextures)[(i + 1) % 3]);
            // Without the break the new texture would match on the next pass and be moved on
            // again.
            break;
        }
    co_yield nullptr;
}

// Ends the old background effect and spreads the set's two colours: the first goes to the
// tintParticles systems, the second to the tint materials and the single tintParticle.
void CostumeManager::ApplyColourSet(int32_t set)
{
    VeltoEngine::Debug::Log(S("Costume colour set: " + std::to_string(set)));
    particleManager->StopEffect();
    const Color first = ToColor(CostumeRules::FirstColour(set));
    const Color second = ToColor(CostumeRules::SecondColour(set));
    for (int32_t i = 0; i < tintParticles->get_Length(); ++i)
        (*tintParticles)[i]->set_startColor(first);
    for (int32_t i = 0; i < tintMaterials->get_Length(); ++i)
        (*tintMaterials)[i]->set_color(second);
    tintParticle->set_startColor(second);
    // The third colour comes from the scene's own array, not from CostumeRules, so the set must be
    // a valid index there too.
    setColourMaterialC->set_color((*setColoursC)[set]);
}

// Clears the previous costume's effects, then starts the background and the ball trail of the new
// one. Either may be absent, marked by a negative index.
void CostumeManager::ApplyEffect(int32_t effect)
{
    // Each trail is switched off and brought back under this object, which also takes the old one
    // off the ball.
    for (int32_t i = 0; i < ballEffects->get_Length(); ++i)
    {
        (*ballEffects)[i]->get_gameObject()->SetActive(false);
        (*ballEffects)[i]->get_transform()->SetParent(get_transform());
    }
    // Cleared before the choice, so a costume without a trail leaves the ball manager with no
    // particles to drive.
    ballManager->ballParticles = nullptr;
    const CostumeRules::Effect chosen = CostumeRules::EffectOf(effect);
    if (chosen.background >= 0)
        particleManager->PlayEffect(chosen.background);
    if (chosen.trail < 0)
        return;
    Ref<VeltoEngine::ParticleSystem> trail = (*ballEffects)[chosen.trail];
    trail->get_transform()->SetParent(ballEffectParent);
    // Set after the parent changes, because a local position is measured from the current parent.
    trail->get_transform()->set_localPosition(ballEffectOffset);
    trail->get_gameObject()->SetActive(true);
    ballManager->ballParticles = trail;
    ballManager->ballParticleRate = chosen.multiplier;
    // The trail is active but emits nothing yet; the ball manager holds it together with its rate.
    trail->set_emissionRate(0.0f);
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<ConditionCostumeManager, MonoBehaviour> s_Conditions(kGameImage, "", "ConditionCostumeManager",
    [](ManagedClassBuilder<ConditionCostumeManager>& c) {
        // The managed name CheckCondition is bound to Count, not to the static wrapper, so a call
        // by that name does not pass through the wrapper's catch.
        c.Field("consecutiveCount", &ConditionCostumeManager::consecutiveCount)
            .Field("eventCount", &ConditionCostumeManager::eventCount)
            .Field("conditionValues", &ConditionCostumeManager::conditionValues)
            .StaticField("Instance", &ConditionCostumeManager::Instance)
            .Method("Awake", &ConditionCostumeManager::Awake)
            .Method("OnDestroy", &ConditionCostumeManager::OnDestroy)
            .Method("CheckCondition", &ConditionCostumeManager::Count);
    });
// Makes the fields and methods reachable by name. Wear, RecordOwned and Candidates are left out
// and can be called from C++ only.
ManagedClassRegistration<CostumeManager, MonoBehaviour> s_Costumes(kGameImage, "", "CostumeManager", [](ManagedClassBuilder<CostumeManager>& c) {
    c.Field("particleManager", &CostumeManager::particleManager)
        .Field("ballManager", &CostumeManager::ballManager)
        .Field("ballEffectParent", &CostumeManager::ballEffectParent)
        .Field("ballEffects", &CostumeManager::ballEffects)
        .Field("currentCostumeId", &CostumeManager::currentCostumeId)
        .Field("costumeMaterial", &CostumeManager::costumeMaterial)
        .Field("setColourMaterialA", &CostumeManager::setColourMaterialA)
        .Field("setTextureMaterial1", &CostumeManager::setTextureMaterial1)
        .Field("setTextureMaterial2", &CostumeManager::setTextureMaterial2)
        .Field("setTextureMaterial3", &CostumeManager::setTextureMaterial3)
        .Field("setTextureMaterial4", &CostumeManager::setTextureMaterial4)
        .Field("setColourMaterialB", &CostumeManager::setColourMaterialB)
        .Field("effectTextureMaterial1", &CostumeManager::effectTextureMaterial1)
        .Field("effectTextureMaterial2", &CostumeManager::effectTextureMaterial2)
        .Field("tintMaterials", &CostumeManager::tintMaterials)
        .Field("setColourMaterialC", &CostumeManager::setColourMaterialC)
        .Field("costumeTextures", &CostumeManager::costumeTextures)
        .Field("setColoursA", &CostumeManager::setColoursA)
        .Field("setTextures1", &CostumeManager::setTextures1)
        .Field("setTextures2", &CostumeManager::setTextures2)
        .Field("setTextures3", &CostumeManager::setTextures3)
        .Field("setTextures4", &CostumeManager::setTextures4)
        .Field("setColoursB", &CostumeManager::setColoursB)
        .Field("effectTextures1", &CostumeManager::effectTextures1)
        .Field("effectTextures2", &CostumeManager::effectTextures2)
        .Field("setColoursC", &CostumeManager::setColoursC)
        .Field("tintParticles", &CostumeManager::tintParticles)
        .Field("tintParticle", &CostumeManager::tintParticle)
        .Field("ballEffectOffset", &CostumeManager::ballEffectOffset)
        .StaticField("instance", &CostumeManager::instance)
        .Method("Awake", &CostumeManager::Awake)
        .Method("OnDestroy", &CostumeManager::OnDestroy)
        .Method("CheckUnlock", &CostumeManager::CheckUnlock)
        .Method("ApplySavedCostume", &CostumeManager::ApplySavedCostume)
        .Method("SetCostume", &CostumeManager::SetCostume)
        .Method("CoSetCostume", &CostumeManager::CoSetCostume)
        .Method("ApplyColourSet", &CostumeManager::ApplyColourSet)
        .Method("ApplyEffect", &CostumeManager::ApplyEffect);
});
} // namespace

namespace
{
// Connects the round events to the two components. Events not listed here are ignored.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    switch (event)
    {
        case RoundEvent::CostumeCondition:
            // For this event args.value carries the condition type and args.detail the number to
            // count.
            ConditionCostumeManager::CheckCondition(static_cast<COSTUME_UNLOCK_CONDITION_TYPE>(args.value), args.detail);
            return;
        case RoundEvent::CostumeWorn:
            if (CostumeManager::instance)
                CostumeManager::instance->ApplySavedCostume();
            return;
        case RoundEvent::RoundOver:
            // Writes the worn costume into the event's arguments for whoever reads them next, or 0
            // when the scene has no costume manager.
            if (args.flag)
                args.costume = CostumeManager::instance ? CostumeManager::instance->currentCostumeId : 0;
            return;
        default: return;
    }
}
// The comma expression subscribes during static initialisation and yields true, so the constant
// exists just to run the call once.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Costumes, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(Costumes)
