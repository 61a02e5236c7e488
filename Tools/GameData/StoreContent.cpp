// The play canvas's store, costume pop-up and snapshot, wired to their classes: the store's slot
// list (one slot per offered costume) on a paged scroll view inside the store panel, its texts,
// marks and buttons; the pop-up's texts and buttons in the costume panel; the snapshot's picture
// on the result screen and its pop-up parts in the snapshot panel.
#include "Tools/GameData/StoreContent.h"

#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/ScrollRectSnap.h"
#include "Game/Screens/SnapshotCanvas.h"
#include "Game/Screens/StoreManager.h"
#include "Tools/GameData/ClickButton.h"
#include "UI/Controls/ScrollRect.h"

namespace
{
using GO = WriterCanvasMaker::GO;
using Golf::PlayCanvas::Ink;
using Golf::PlayCanvas::Theme;
using Golf::PlayCanvas::White;
using VeltoEngine::Color;

constexpr int kSlots = 12;

::GameObject& Native(const GO& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }
GO Child(const GO& parent, const char* name) { return parent->get_transform()->Find(ManagedStringNew(name))->get_gameObject(); }
Ref<VeltoEngine::RectTransform> Rect(const GO& go)
{
    return VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
}
GO Hidden(WriterCanvasMaker& m, const GO& go)
{
    m.SetActive(go, false);
    return go;
}
} // namespace

void AddStoreContent(SceneBuilder& b, const Ref<Golf::UIManager>& ui, const Ref<Golf::Snapshot>& snapshot)
{
    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks);
    const GO canvas = ui->pausePanel->get_transform()->get_parent()->get_gameObject();

    // The snapshot.
    const GO snapshotPanel = Child(canvas, "SnapshotPanel");
    Golf::SnapshotCanvas::Build(m, canvas, snapshotPanel, snapshotPanel->GetComponent<VeltoEngine::UI::Image>(), ui, snapshot,
                                [&b](const GO& go) { return b.Script<VeltoEngine::UI::RawImage>(Native(go)); });

    // The store: its manager on an object of the canvas (so it lives with the scene), the panel's parts.
    const GO panel = Child(canvas, "StorePanel");
    Ref<Golf::StoreManager> store = b.Script<Golf::StoreManager>(Native(m.Node("Store", canvas, 0, 0, 1, 1)));
    store->storePanel = panel;
    store->currentColour = Theme();
    store->ownedColour = Ink();
    store->lockedColour = Color(0.6f, 0.6f, 0.6f, 1);
    const GO view = m.Node("StoreView", panel, 0, 40, 520, 120);
    const GO content = m.Node("StoreList", view, 0, 0, 45.0f * kSlots, 60);
    store->listContent = content;
    for (int i = 0; i < kSlots; ++i)
    {
        const GO slot = m.Node(("Slot" + std::to_string(i)).c_str(), content, -247.5f + 45.0f * float(i), 0, 40, 40);
        Ref<Golf::CostumeObject> item = b.Script<Golf::CostumeObject>(Native(slot));
        item->itemImage = m.AddImage(slot, Color(0.85f, 0.85f, 0.85f, 1));
        const GO mark = Hidden(m, m.Node("Special", slot, 14, 14, 12, 12));
        item->specialMark = Ref<VeltoEngine::UI::Graphic>(m.AddImage(mark, Theme()).Get());
        m.AddAnimator(slot);
        m.SetActive(slot, false);
    }
    Ref<VeltoEngine::UI::ScrollRect> scroll = b.Script<VeltoEngine::UI::ScrollRect>(Native(view));
    scroll->m_Content = Rect(content);
    scroll->m_Vertical = false;
    Ref<Golf::ScrollRectSnap> snap = b.Script<Golf::ScrollRectSnap>(Native(view));
    snap->scrollRect = scroll;
    snap->pageContainer = Ref<VeltoEngine::Component>(content->get_transform().Get());
    snap->velocityThreshold = 100.0f;
    store->snapper = snap;

    store->countText = m.AddText(m.Node("StoreCount", panel, 200, 230, 160, 40), "", 26, Ink());
    store->nameText = m.AddText(m.Node("CostumeName", panel, 0, 110, 500, 50), "", 34, Ink());
    const GO preview = m.Node("CenterPreview", panel, 0, -60, 160, 160);
    store->centerPreview = preview;
    store->centerImage = m.AddImage(preview, White());
    store->specialMark = Ref<VeltoEngine::UI::Graphic>(m.AddImage(Hidden(m, m.Node("CenterSpecial", preview, 60, 60, 30, 30)), Theme()).Get());
    store->pictureFrame = Hidden(m, m.Node("PictureFrame", panel, -200, -60, 100, 100));
    store->pictureImage = m.AddImage(store->pictureFrame, White());
    store->challengeMark = Hidden(m, m.Node("ChallengeMark", panel, 200, -20, 40, 40));
    m.AddImage(store->challengeMark, Color(0.95f, 0.6f, 0.2f, 1));
    store->scoreMark = Hidden(m, m.Node("ScoreMark", panel, 200, -80, 40, 40));
    store->scoreMarkGraphic = Ref<VeltoEngine::UI::Graphic>(m.AddImage(store->scoreMark, Color(0.3f, 0.6f, 0.95f, 1)).Get());
    const Ref<VeltoEngine::Object> target(store.Get());
    store->wearButton = Hidden(m, ClickButton(m, b, panel, "WearButton", "WEAR", -130, -200, 220, 80, target, "OnWearButton"));
    m.AddAnimator(store->wearButton);
    store->shareButton = Hidden(m, ClickButton(m, b, panel, "ShareButton", "SHARE", 130, -200, 220, 80, target, "OnShareButton"));
    m.AddAnimator(store->shareButton);
    store->challengeLockPanel = Hidden(m, ClickButton(m, b, panel, "ChallengeLock", "LOCKED", 0, -200, 300, 80, target, "OnLockedButton"));
    store->scoreLockPanel = Hidden(m, ClickButton(m, b, panel, "ScoreLock", "", 0, -200, 480, 80, target, "OnLockedButton"));
    store->conditionText = m.AddText(m.Node("Condition", store->scoreLockPanel, 0, 0, 460, 70), "", 24, White());
    ClickButton(m, b, panel, "StoreClose", "CLOSE", 0, -290, 220, 70, target, "OnCloseButton");

    // The costume pop-up.
    const GO costumePanel = Child(canvas, "CostumeGetPanel");
    Ref<Golf::CostumeGetPopup> popup = b.Script<Golf::CostumeGetPopup>(Native(m.Node("CostumeGet", canvas, 0, 0, 1, 1)));
    popup->popupPanel = Ref<VeltoEngine::Component>(costumePanel->get_transform().Get());
    popup->animator = m.AddAnimator(costumePanel);
    popup->nameText = m.AddText(m.Node("CostumeName", costumePanel, 0, 100, 500, 60), "", 40, Ink());
    popup->costumeImage = m.AddImage(m.Node("CostumeImage", costumePanel, 0, -20, 160, 160), White());
    popup->conditionText = m.AddText(m.Node("Condition", costumePanel, 0, -130, 500, 50), "", 26, Ink());
    popup->particleRoot = m.Node("Particles", costumePanel, 0, 0, 1, 1);
    const Ref<VeltoEngine::Object> popupTarget(popup.Get());
    ClickButton(m, b, costumePanel, "CostumeShare", "SHARE", -130, -210, 220, 70, popupTarget, "OnShareButton");
    ClickButton(m, b, costumePanel, "CostumeClose", "CLOSE", 130, -210, 220, 70, popupTarget, "OnCloseButton");
}
