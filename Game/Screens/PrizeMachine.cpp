#include "Game/Screens/PrizeMachine.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <map>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "Platform/Managed/ManagedException.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"

using namespace Golf;

namespace
{
constexpr const char* kPrizeMarker = "1";
constexpr const char* kNotUsed = "-1";
constexpr const char* kCostumeName = "Name";
constexpr const char* kCostumeCondition = "Condition";
constexpr const char* kCostumeStorePosition = "StorePosition";
constexpr const char* kCostumeCapsuleRank = "CapsuleRank";
constexpr const char* kCostumeWeight = "Weight";
constexpr const char* kPrizeScene = "Gacha";
// The three animators' draw triggers, the zoom-done and the result triggers.
constexpr const char* kDrawTriggers[3] = {"DrawMain", "DrawSecond", "GachaShare"};
constexpr const char* kZoomDoneTrigger = "ZoomDone";
constexpr const char* kResultTrigger = "Result";

void SetText(const Ref<VeltoEngine::Component>& holder, const std::string& text)
{
    VeltoEngine::CastObject<VeltoEngine::UI::Text>(Ref<ManagedObject>(holder.Get()))->set_text(S(text));
}
const std::string* Cell(int32_t row, const char* column)
{
    if (row < 0 || (size_t)row >= WBManager::costumeTable.size())
        return nullptr;
    return WBManager::costumeTable[(size_t)row].Find(column);
}
std::string CostumeName(int32_t id)
{
    const std::string* name = Cell(id, kCostumeName);
    return name ? *name : std::string();
}
std::string Joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i ? "," : "") + pieces[i];
    return text;
}
void PlayAll(const Ref<VeltoEngine::GameObject>& root, bool clear)
{
    Ref<System::Collections::Generic::List<Ref<VeltoEngine::ParticleSystem>>> systems =
        ManagedNew<System::Collections::Generic::List<Ref<VeltoEngine::ParticleSystem>>>();
    root->GetComponentsInChildren(false, systems);
    for (int32_t i = 0; i < systems->get_Count(); ++i)
    {
        Ref<VeltoEngine::ParticleSystem> system = (*systems)[i];
        if (clear)
            system->Clear(true);
        else
            system->Play(true);
    }
}
} // namespace

void ProbabilityGenerator::Clear()
{
    entries = System::Array<int32_t>::New(0);
    count = 0;
    total = 0;
}

void ProbabilityGenerator::Add(int32_t id, float weight)
{
    const std::optional<int32_t> w = CostumeRules::IntegerWeight(weight);
    if (!w)
        ManagedRaiseFormat("System", "OverflowException", "The prize weight %g is out of range", double(weight));
    if (*w < 0)
        ManagedRaiseFormat("System", "ArgumentException", "The prize weight %g is negative", double(weight));
    if (!entries)
        Clear();
    const int32_t start = count == 0 ? 0 : (*entries)[count * 3 - 1];
    if (int64_t(total) + *w > INT32_MAX || int64_t(start) + *w > INT32_MAX)
        ManagedRaiseFormat("System", "OverflowException", "The prize weights sum past the int32 range");
    total += *w;
    Ref<System::Array<int32_t>> grown = System::Array<int32_t>::New((count + 1) * 3);
    for (int32_t i = 0; i < count * 3; ++i)
        (*grown)[i] = (*entries)[i];
    (*grown)[count * 3] = id;
    (*grown)[count * 3 + 1] = start;
    (*grown)[count * 3 + 2] = start + *w;
    entries = grown;
    ++count;
}

int32_t ProbabilityGenerator::DrawWith(int32_t roll)
{
    int32_t result = -1;
    for (int32_t i = 0; i < count; ++i)
        if ((*entries)[i * 3 + 1] <= roll && roll <= (*entries)[i * 3 + 2])
            result = (*entries)[i * 3];
    return result;
}

int32_t ProbabilityGenerator::Draw()
{
    if (total <= 0)
        return -1;
    return DrawWith(VeltoEngine::Random::Range(0, total));
}

ProbabilityGotchaManager::ProbabilityGotchaManager() { generator = ManagedNew<ProbabilityGenerator>(); }

void ProbabilityGotchaManager::LoadWeights()
{
    generator->Clear();
    weightsLoaded = !WBManager::costumeTable.empty();
    for (size_t row = 0; row < WBManager::costumeTable.size(); ++row)
    {
        const TableRow& costume = WBManager::costumeTable[row];
        const std::string* condition = costume.Find(kCostumeCondition);
        const std::vector<std::string> pieces = CostumeRules::ConditionPieces(condition ? *condition : "");
        if (std::find(pieces.begin(), pieces.end(), kPrizeMarker) == pieces.end())
            continue;
        const std::string* position = costume.Find(kCostumeStorePosition);
        if (position && *position == kNotUsed)
            continue;
        const std::string* weightText = costume.Find(kCostumeWeight);
        const std::optional<float> weight = CostumeRules::ParseWeight(weightText ? *weightText : "");
        if (!weight)
        {
            // A bad row is skipped; the others keep their shares.
            VeltoEngine::Debug::LogError(S("Prize weight of costume " + std::to_string(row) + " is no decimal: '" +
                                           (weightText ? *weightText : "") + "'"));
            continue;
        }
        generator->Add(int32_t(row), *weight);
    }
}

int32_t ProbabilityGotchaManager::Draw()
{
    // The first launch starts this component before any table is read; the weights then come
    // with the first draw, from the table the play scene has loaded.
    if (!weightsLoaded)
        LoadWeights();
    return generator->Draw();
}

void GotchaManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}

void GotchaManager::Awake()
{
    instance = this;
    // The machine is entered from screens whose pause or quit question stops time; its draw plays
    // on scaled time, so the scene starts with time running.
    VeltoEngine::Time::set_timeScale(1.0f);
}

void GotchaManager::Start() { SetCoins(WBManager::UserInt(UserRow::Coins)); }

void GotchaManager::Update()
{
    if (VeltoEngine::Input::GetKeyDown(VeltoEngine::KeyCode(27)) && !isDrawing)
        ReturnToGame();
}

bool GotchaManager::IsOwnedInSave(int32_t id)
{
    const std::vector<std::string> pieces = CostumeRules::OwnedPieces(WBManager::UserValue(UserRow::OwnedCostumes));
    return std::find(pieces.begin(), pieces.end(), std::to_string(id)) != pieces.end();
}

bool GotchaManager::RecordOwned(int32_t id)
{
    if (IsOwnedInSave(id))
        return false;
    std::vector<std::string> pieces = CostumeRules::OwnedPieces(WBManager::UserValue(UserRow::OwnedCostumes));
    pieces.push_back(std::to_string(id));
    if (StoreManager* store = StoreManager::instance.Get())
        store->AddOwned(id);
    WBManager::SaveGachaTable({{(int32_t)UserRow::OwnedCostumes, Joined(pieces)}});
    return true;
}

bool GotchaManager::SaveDrawResult(int32_t id)
{
    if (WBManager::UserValue(UserRow::CostumeId) == std::to_string(id))
        return false;
    WBManager::SaveGachaTable({{(int32_t)UserRow::CostumeId, std::to_string(id)}});
    return true;
}

int32_t GotchaManager::GetCapsuleRank(int32_t id) { return WBManager::CellInt(WBManager::costumeTable, id, kCostumeCapsuleRank); }

void GotchaManager::RefreshCoinsDisplay()
{
    SetText(coinsText, std::to_string(coins));
    drawAgainButton->SetActive(coins > kPrice - 1);
}

void GotchaManager::SetCoins(int32_t value)
{
    coins = value;
    RefreshCoinsDisplay();
    WBManager::SaveTable();
}

void GotchaManager::ShowDrawnCostume(int32_t id)
{
    drawnCostumeId = id;
    if (nameText)
        SetText(nameText, CostumeName(id));
    if (costumeImage)
        if (Ref<VeltoEngine::Sprite> sprite = CostumeGetPopup::CostumeSprite(id))
            VeltoEngine::CastObject<VeltoEngine::UI::Image>(Ref<ManagedObject>(costumeImage.Get()))->set_sprite(sprite);
}

void GotchaManager::Draw()
{
    // No draw below the price, so the coins never go below 0; none while time stands, since its
    // clips would not play and the coins would go for nothing.
    if (coins < kPrice)
        return;
    if (VeltoEngine::Time::get_timeScale() <= 0.0f)
    {
        VeltoEngine::Debug::LogWarning(S("The prize machine does not draw while time is stopped"));
        return;
    }
    Ref<VeltoEngine::GameObject> root = VeltoEngine::GameObject::Find(S(GameLiterals::kPersistentRootName));
    const int32_t id = root->GetComponent<ProbabilityGotchaManager>()->Draw();
    // The coins go only for a costume drawn.
    if (id < 0)
    {
        VeltoEngine::Debug::LogError(S("The prize machine holds no costume to draw"));
        return;
    }
    isDrawing = true;
    thirdAnimator->SetTrigger(S(kDrawTriggers[2]));
    mainAnimator->SetTrigger(S(kDrawTriggers[0]));
    secondAnimator->SetTrigger(S(kDrawTriggers[1]));
    drawButton->GetComponent<VeltoEngine::UI::Selectable>()->set_interactable(false);
    SetCoins(coins - kPrice);
    const int32_t rank = GetCapsuleRank(id);
    if (rank >= 1 && rank <= capsuleTextures->get_Length())
        capsuleMaterial->set_mainTexture((*capsuleTextures)[rank - 1]);
    else
        VeltoEngine::Debug::LogWarning(S("Capsule rank " + std::to_string(rank) + " has no texture; the capsule stays as it is"));
    isNewCostume = !IsOwnedInSave(id);
    newBadge->SetActive(isNewCostume);
    RecordOwned(id);
    ShowDrawnCostume(id);
}

void GotchaManager::OnDrawAnimationEnd()
{
    isDrawing = false;
    drawHint->SetActive(false);
    if (isNewCostume)
        StartOn(this, ShowDwarfCelebrationWithDelay(0.65f));
    mainAnimator->SetTrigger(S(kResultTrigger));
    ShowResult();
}

ManagedCoroutine GotchaManager::ZoomInCamera(float stepWait)
{
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    float size = camera->get_orthographicSize();
    const float aspect = camera->get_aspect();
    const float target = VeltoEngine::Mathf::Approximately(aspect, 1.7777778f)   ? zoomTargetSize16x9
                         : VeltoEngine::Mathf::Approximately(aspect, 1.3333334f) ? zoomTargetSize4x3
                                                                                  : zoomTargetSize;
    for (;;)
    {
        if (size < target)
            co_return;
        size -= zoomStep;
        if (size <= target)
        {
            co_yield Wait(1.0f);
            mainAnimator->SetTrigger(S(kZoomDoneTrigger));
            co_return;
        }
        camera->set_orthographicSize(size);
        co_yield Wait(stepWait);
    }
}

void GotchaManager::StartZoom() { StartOn(this, ZoomInCamera(zoomStepWait)); }

ManagedCoroutine GotchaManager::ShowDwarfCelebrationWithDelay(float delay)
{
    co_yield Wait(delay);
    celebration1->SetActive(true);
    celebration2->SetActive(true);
}

void GotchaManager::ReturnToGame()
{
    if (isNewCostume)
        VeltoEngine::PlayerPrefs::SetString(S(GameLiterals::kPrefNewCostumeBadge), S(GameLiterals::kOnMarker));
    VeltoEngine::PlayerPrefs::SetString(S(GameLiterals::kPrefContinue), S(GameLiterals::kContinueMarker));
    VeltoEngine::Application::LoadLevel(S(GameLiterals::kPlayScene));
}

void GotchaManager::SaveAndReturn()
{
    SaveDrawResult(drawnCostumeId);
    VeltoEngine::PlayerPrefs::SetString(S(GameLiterals::kPrefContinue), S(GameLiterals::kContinueMarker));
    VeltoEngine::Application::LoadLevel(S(GameLiterals::kPlayScene));
}

void GotchaManager::DrawAgain()
{
    drawAgainButton->GetComponent<VeltoEngine::UI::Selectable>()->set_interactable(false);
    VeltoEngine::Application::LoadLevel(S(kPrizeScene));
}

void GotchaManager::ShareResult()
{
    VeltoEngine::Debug::Log(S("Prize machine: share"));
    ShareManager::ShowNativeSharePopupWithImage(S(CostumeGetPopup::kShareTitle), S(CostumeGetPopup::ShareMessage(drawnCostumeId)));
    OPAnalytics::SendEvent(kPrizeShareEvent);
}

void GotchaManager::ShowResult()
{
    resultPanel->SetActive(true);
    SoundManager::PlaySfx(Sfx::Fanfare);
    PlayAll(particleRoot, false);
}

void GotchaManager::HideResult()
{
    if (resultPanel->get_activeSelf())
        resultPanel->SetActive(false);
}

void GotchaManager::ClearParticles() { PlayAll(particleRoot, true); }

void GotchaDwarf::PlayMachineSound() { SoundManager::PlaySfx(Sfx::PrizeMachine); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<ProbabilityGenerator, ManagedObject> s_Generator(kGameImage, "", "ProbabilityGenerator",
    [](ManagedClassBuilder<ProbabilityGenerator>& c) {
        c.Field("entries", &ProbabilityGenerator::entries)
            .Field("count", &ProbabilityGenerator::count)
            .Field("total", &ProbabilityGenerator::total)
            .Method("Clear", &ProbabilityGenerator::Clear)
            .Method("Add", &ProbabilityGenerator::Add)
            .Method("Draw", &ProbabilityGenerator::Draw);
    });
ManagedClassRegistration<ProbabilityGotchaManager, MonoBehaviour> s_Weights(kGameImage, "", "ProbabilityGotchaManager",
    [](ManagedClassBuilder<ProbabilityGotchaManager>& c) {
        c.Field("generator", &ProbabilityGotchaManager::generator)
            .Field("weightsLoaded", &ProbabilityGotchaManager::weightsLoaded)
            .Method("Start", &ProbabilityGotchaManager::Start)
            .Method("LoadWeights", &ProbabilityGotchaManager::LoadWeights)
            .Method("Draw", &ProbabilityGotchaManager::Draw);
    });
ManagedClassRegistration<GotchaManager, MonoBehaviour> s_Gotcha(kGameImage, "", "GotchaManager", [](ManagedClassBuilder<GotchaManager>& c) {
    c.Field("drawnCostumeId", &GotchaManager::drawnCostumeId)
        .Field("coins", &GotchaManager::coins)
        .Field("mainAnimator", &GotchaManager::mainAnimator)
        .Field("secondAnimator", &GotchaManager::secondAnimator)
        .Field("thirdAnimator", &GotchaManager::thirdAnimator)
        .Field("resultPanel", &GotchaManager::resultPanel)
        .Field("capsuleTextures", &GotchaManager::capsuleTextures)
        .Field("capsuleMaterial", &GotchaManager::capsuleMaterial)
        .Field("drawButton", &GotchaManager::drawButton)
        .Field("drawAgainButton", &GotchaManager::drawAgainButton)
        .Field("costumeImage", &GotchaManager::costumeImage)
        .Field("nameText", &GotchaManager::nameText)
        .Field("coinsText", &GotchaManager::coinsText)
        .Field("particleRoot", &GotchaManager::particleRoot)
        .Field("newBadge", &GotchaManager::newBadge)
        .Field("drawHint", &GotchaManager::drawHint)
        .Field("celebration1", &GotchaManager::celebration1)
        .Field("celebration2", &GotchaManager::celebration2)
        .Field("zoomStepWait", &GotchaManager::zoomStepWait)
        .Field("zoomStep", &GotchaManager::zoomStep)
        .Field("zoomTargetSize", &GotchaManager::zoomTargetSize)
        .Field("zoomTargetSize16x9", &GotchaManager::zoomTargetSize16x9)
        .Field("zoomTargetSize4x3", &GotchaManager::zoomTargetSize4x3)
        .Field("isNewCostume", &GotchaManager::isNewCostume)
        .Field("isDrawing", &GotchaManager::isDrawing)
        .StaticField("instance", &GotchaManager::instance)
        .Method("Awake", &GotchaManager::Awake)
        .Method("OnDestroy", &GotchaManager::OnDestroy)
        .Method("Start", &GotchaManager::Start)
        .Method("Update", &GotchaManager::Update)
        .Method("Draw", &GotchaManager::Draw)
        .Method("OnDrawAnimationEnd", &GotchaManager::OnDrawAnimationEnd)
        .Method("ZoomInCamera", &GotchaManager::ZoomInCamera)
        .Method("StartZoom", &GotchaManager::StartZoom)
        .Method("ShowDwarfCelebrationWithDelay", &GotchaManager::ShowDwarfCelebrationWithDelay)
        .Method("ReturnToGame", &GotchaManager::ReturnToGame)
        .Method("SaveAndReturn", &GotchaManager::SaveAndReturn)
        .Method("DrawAgain", &GotchaManager::DrawAgain)
        .Method("ShareResult", &GotchaManager::ShareResult)
        .Method("ShowResult", &GotchaManager::ShowResult)
        .Method("HideResult", &GotchaManager::HideResult)
        .Method("ClearParticles", &GotchaManager::ClearParticles)
        .Method("SetCoins", &GotchaManager::SetCoins)
        .Method("RefreshCoinsDisplay", &GotchaManager::RefreshCoinsDisplay)
        .Method("ShowDrawnCostume", &GotchaManager::ShowDrawnCostume);
});
ManagedClassRegistration<GotchaDwarf, MonoBehaviour> s_Dwarf(kGameImage, "", "GotchaDwarf", [](ManagedClassBuilder<GotchaDwarf>& c) {
    c.Field("gotchaManager", &GotchaDwarf::gotchaManager)
        .Method("StartZoom", &GotchaDwarf::StartZoom)
        .Method("PlayMachineSound", &GotchaDwarf::PlayMachineSound);
});
} // namespace

VELTO_GAME_UNIT(PrizeMachine)
