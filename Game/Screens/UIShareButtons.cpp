// The share buttons: the score, the practice and round replays (with their metadata), the
// recording service's view and the screenshot.
#include "Game/Screens/UIButtonGroups.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;

const char* const kShareFirstText = "Golf";
const int32_t kShareEventValue = 1;
const char* const kNoWindText = "No wind";
const char* const kWindDirectionTexts[2] = {"Left", "Right"};

std::string WindText(const Ref<StageManager>& stage)
{
    if (stage->windForce == 0.0f)
        return kNoWindText;
    return stage->windDirection == 1 ? kWindDirectionTexts[1] : stage->windDirection == 0 ? kWindDirectionTexts[0] : "";
}
int32_t WindLevel(float force)
{
    return force == 50.0f ? 1 : force == 75.0f ? 2 : force == 100.0f ? 3 : 0;
}

// The practice replay: shared with its stage and wind, or the service's view when nothing records.
void SharePracticeReplay(UIManager& ui)
{
    Sound(Sfx::Tap);
    // A one-shot handler: it takes itself off when the view closes.
    ScreenCalls::RecorderAddViewClosed();
    if (!ClipshareSDK::IsRecording())
    {
        ScreenCalls::RecorderShowMainView();
        return;
    }
    ClipshareSDK::StopRecording();
    ScreenCalls::RecorderSetMetadata("stage", std::to_string(ui.stageManager->stageNumber));
    ScreenCalls::RecorderSetMetadata("wind", WindText(ui.stageManager));
    ScreenCalls::RecorderSetMetadata("windLevel", std::to_string(WindLevel(ui.stageManager->windForce)));
    ScreenCalls::RecorderSetMetadata("game", "practice");
    ScreenCalls::RecorderShowSharingView();
}

// The name of the costume the player wears, from the costume table ("" when it is not there).
std::string WornCostumeName()
{
    const std::string costume = WBManager::UserValue(UserRow::CostumeId);
    std::string costumeName;
    for (const TableRow& entry : WBManager::costumeTable)
    {
        const std::string* id = entry.Find(kCostumeIdColumn);
        const std::string* costumeNameCell = entry.Find("Name");
        if (id && *id == costume && costumeNameCell)
            costumeName = *costumeNameCell;
    }
    return costumeName;
}

void ShareRoundReplay(UIManager& ui)
{
    Sound(Sfx::Tap);
    ScreenCalls::RecorderSetMetadata("score", std::to_string(ui.gameManager->score));
    ScreenCalls::RecorderSetMetadata("best", std::to_string(ui.gameManager->bestScore));
    ScreenCalls::RecorderSetMetadata("game", "round");
    ScreenCalls::RecorderSetMetadata("costume", WornCostumeName());
    ScreenCalls::RecorderShowSharingView();
    // Added once: added on every press, one upload would run it as many times.
    if (!UIManager::uploadHandlerAdded)
    {
        UIManager::uploadHandlerAdded = true;
        ScreenCalls::RecorderAddUploadComplete();
    }
}
} // namespace

bool ShareButtons::Release(UIManager& ui, Button button)
{
    switch (button)
    {
    case Button::ShareScore:
        ShareManager::ShowNativeSharePopupWithImage(S(kShareFirstText),
                                                    S("I scored " + std::to_string(ui.gameManager->score) + " holes in golf!"));
        OPAnalytics::SendEvent(kShareEventValue);
        Sound(Sfx::Tap);
        return true;
    case Button::ShareReplayStage:
        SharePracticeReplay(ui);
        return true;
    case Button::RecordingService: case Button::RecordingResult:
        Sound(Sfx::Tap);
        ScreenCalls::RecorderShowMainView();
        return true;
    case Button::ShareReplayScore:
        ShareRoundReplay(ui);
        return true;
    case Button::ShareScreenshot:
        Sound(Sfx::Tap);
        ScreenCalls::SnapshotFinal(ui.snapshot);
        return true;
    default:
        return false;
    }
}

VELTO_GAME_UNIT(UIShareButtons)
