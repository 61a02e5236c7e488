// The result labels: eight hidden panels under the play canvas's holder of them (PlayCanvas.h)
// between the new-best text and the result buttons, each under an origin of its own that the label
// manager places in its slots (kResultLabelSlots, the panels' places) and gives the badge. The
// gift-ready, video, prize-machine and rate labels are buttons of their rows (their relays carry
// the rows' names); the gift timer, the video's reward and the coins needed have texts the label
// manager writes.
#include "Tools/GameData/ResultLabelsContent.h"

#include <string>
#include <tuple>
#include <utility>

#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/UIButtonNames.h"
#include "Tools/GameData/CanvasMaker.h"

namespace
{
using GO = WriterCanvasMaker::GO;
using Golf::PlayCanvas::Ink;
using Golf::PlayCanvas::Panel;
using Golf::PlayCanvas::Theme;

::GameObject& Native(const GO& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }
} // namespace

void AddResultLabels(SceneBuilder& b, const Ref<Golf::UIManager>& ui)
{
    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks);
    const Ref<VeltoEngine::Transform> canvas = ui->pausePanel->get_transform()->get_parent();
    const GO holder = canvas->Find(ManagedStringNew(Golf::PlayCanvas::kResultLabelsPath))->get_gameObject();
    Ref<Golf::LabelInfo> info = b.Script<Golf::LabelInfo>(Native(holder));

    // A hidden label: its origin, which the label manager moves and shows, and under it the panel
    // with its caption; row > 0 makes the panel that row's button.
    const auto label = [&](const char* name, const char* caption, int32_t row) {
        const GO go = m.Node((std::string(name) + "Slot").c_str(), holder, -kResultLabelPanelX, kResultLabelSlots[1] - kResultLabelPanelY, 1, 1);
        const GO panel = m.Node(name, go, kResultLabelPanelX, kResultLabelPanelY, 440, 50);
        m.AddImage(panel, Panel());
        Ref<VeltoEngine::UI::Text> text = m.AddText(m.Node("Text", panel, 0, 0, 430, 44), caption, 26, row > 0 ? Theme() : Ink());
        if (row > 0)
        {
            Ref<Golf::UIButtonRelay> relay = m.AddRelay(panel);
            relay->uiManager = ui;
            relay->buttonName = ManagedStringNew(Golf::kButtonNames[row - 1]);
        }
        m.SetActive(go, false);
        return std::make_pair(go->get_transform(), text);
    };
    info->giftReadyLabel = label("GiftReadyLabel", "A GIFT IS READY: OPEN IT", 12).first;
    std::tie(info->giftTimerLabel, info->giftTimerText) = label("GiftTimerLabel", "0 h 0 min", 0);
    info->adReadyLabel = label("AdReadyLabel", "A VIDEO FOR FREE COINS", 6).first;
    std::tie(info->adRewardLabel, info->adRewardText) = label("AdRewardLabel", "+0", 0);
    info->gachaLabel = label("PrizeMachineLabel", "TO THE PRIZE MACHINE", 7).first;
    info->rateLabel = label("RateLabel", "RATE THE GAME", 8).first;
    info->rateThanksLabel = label("RateThanksLabel", "THANK YOU!", 0).first;
    std::tie(info->coinsNeededLabel, info->coinsNeededText) = label("CoinsNeededLabel", "500 coins to the prize machine", 0);
}
