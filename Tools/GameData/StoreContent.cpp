// The play canvas's store, costume pop-up and snapshot, wired to their classes: the store's slot
// list (one slot per offered costume) on a paged scroll view inside the store panel with
// the centre area that tells the store which slot is in the middle, its texts, lock pictures,
// marks and buttons, and the locked material on costumes not yet owned; the pop-up's texts and buttons in the costume panel; the snapshot's picture
// on the result screen and its pop-up parts in the snapshot panel.
#include "Tools/GameData/StoreContent.h"

#include "Game/Gameplay/AreaTriggers.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/RectSize.h"
#include "Game/Screens/ScrollRectSnap.h"
#include "Game/Screens/SnapshotCanvas.h"
#include "Game/Screens/StoreManager.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/ClickButton.h"
#include "Tools/GameData/CostumeImagesContent.h"
#include "UI/Controls/ScrollRect.h"

namespace
{
using GO = WriterCanvasMaker::GO;
using Golf::PlayCanvas::Ink;
using Golf::PlayCanvas::Theme;
using Golf::PlayCanvas::White;
using VeltoEngine::Color;

constexpr int kSlots = 12;
constexpr float kSlotSize = 100.0f;
constexpr float kSlotStep = 130.0f;
constexpr float kViewWidth = 640.0f;
constexpr float kViewHeight = 140.0f;
constexpr float kCentreWidth = 20.0f;

::GameObject& Native(const GO& go) { return *static_cast<::GameObject*>(go->m_CachedPtr); }
GO Child(const GO& parent, const char* name) { return parent->get_transform()->Find(ManagedStringNew(name))->get_gameObject(); }
Ref<VeltoEngine::RectTransform> Rect(const GO& go)
{
    return VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
}
Ref<VeltoEngine::Sprite> Wrapped(::Sprite& sprite) { return SceneBuilder::Wrap<VeltoEngine::Sprite>(sprite); }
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
    Golf::SnapshotCanvas::Build(m, canvas, ui, snapshot, [&b](const GO& go) { return b.Script<VeltoEngine::UI::RawImage>(Native(go)); });

    // The store: its manager on an object of the canvas (so it lives with the scene), the panel's parts.
    const GO panel = Child(canvas, "StorePanel");
    // As wide as the screen, so the list's slots leave the screen at its edges.
    Rect(panel)->set_sizeDelta(VeltoEngine::Vector2(640, 880));
    panel->GetComponent<VeltoEngine::UI::Image>()->m_Color = Color(0.96f, 0.98f, 1.0f, 1);
    Rect(Child(panel, "Title"))->set_anchoredPosition(VeltoEngine::Vector2(-60, 370));
    Ref<Golf::StoreManager> store = b.Script<Golf::StoreManager>(Native(m.Node("Store", canvas, 0, 0, 1, 1)));
    store->storePanel = panel;
    store->currentColour = Theme();
    store->ownedColour = Ink();
    store->lockedColour = Color(0.6f, 0.6f, 0.6f, 1);
    const StoreLockLook look = MakeStoreLockLook(b);
    const Ref<VeltoEngine::Material> locked = SceneBuilder::Wrap<VeltoEngine::Material>(*look.lockedMaterial);
    store->lockedMaterial = locked;

    // The list: a view across the panel whose content puts page i in the middle at normalized
    // position i / (slots - 1), the slots kSlotStep apart. It has no mask: the large preview takes
    // the centred slot's material, which under a mask would be the mask's stencil copy.
    const GO view = m.Node("StoreView", panel, 0, -40, kViewWidth, kViewHeight);
    m.AddImage(view, Color(0.86f, 0.92f, 0.96f, 1));
    // The centre's place in the list, the size of a slot, where the centred slot gives way to
    // the large preview.
    const GO centreFrame = m.Node("CenterFrame", view, 0, 0, 1, 1);
    m.AddImage(centreFrame, Color(Theme().r, Theme().g, Theme().b, 0.35f));
    const float contentWidth = kViewWidth + kSlotStep * float(kSlots - 1);
    const GO content = m.Node("StoreList", view, (contentWidth - kViewWidth) * 0.5f, 0, contentWidth, kViewHeight);
    store->listContent = content;
    for (int i = 0; i < kSlots; ++i)
    {
        const GO slot = m.Node(("Slot" + std::to_string(i)).c_str(), content, -contentWidth * 0.5f + kViewWidth * 0.5f + kSlotStep * float(i), 0,
                               kSlotSize, kSlotSize);
        Ref<Golf::CostumeObject> item = b.Script<Golf::CostumeObject>(Native(slot));
        item->itemImage = m.AddImage(slot, White());
        item->lockedMaterial = locked;
        const GO mark = Hidden(m, m.Node("Special", slot, 38, 38, 24, 24));
        item->specialMark = Ref<VeltoEngine::UI::Graphic>(m.AddImage(mark, Theme()).Get());
        m.AddAnimator(slot);
        // What the centre area meets.
        BoxCollider2D& box = b.Add<BoxCollider2D>(Native(slot));
        box.SetSize(Vector2f(kSlotSize, kSlotSize));
        box.SetIsTrigger(true);
        m.SetActive(slot, false);
    }
    b.Script<Golf::RectSize>(Native(centreFrame))->source = Rect(Child(content, "Slot0"));
    // The centre area: a thin trigger across the middle of the view, on a body that the physics
    // steps (a contact needs one) and that neither falls, turns nor sleeps.
    const GO centre = m.Node("CenterArea", view, 0, 0, kCentreWidth, kSlotSize);
    b.Script<Golf::CenterArea>(Native(centre));
    BoxCollider2D& centreBox = b.Add<BoxCollider2D>(Native(centre));
    centreBox.SetSize(Vector2f(kCentreWidth, kSlotSize));
    centreBox.SetIsTrigger(true);
    Rigidbody2D& centreBody = b.Add<Rigidbody2D>(Native(centre));
    centreBody.SetGravityScale(0.0f);
    centreBody.SetSleepingMode(kSleepingDisabled);
    centreBody.SetConstraints(kLockX | kLockY | kLockAngle);

    Ref<VeltoEngine::UI::ScrollRect> scroll = b.Script<VeltoEngine::UI::ScrollRect>(Native(view));
    scroll->m_Content = Rect(content);
    scroll->m_Vertical = false;
    Ref<Golf::ScrollRectSnap> snap = b.Script<Golf::ScrollRectSnap>(Native(view));
    snap->scrollRect = scroll;
    snap->pageContainer = Ref<VeltoEngine::Component>(content->get_transform().Get());
    // The resting watcher snaps; a glide after every refresh would pull the worn costume's page
    // back to the first one.
    snap->snapHorizontal = false;
    snap->velocityThreshold = 400.0f;
    store->snapper = snap;

    store->countText = m.AddText(m.Node("StoreCount", panel, 200, 370, 160, 50), "", 30, Ink());
    store->nameText = m.AddText(m.Node("CostumeName", panel, 0, 290, 500, 50), "", 38, Ink());
    const GO preview = m.Node("CenterPreview", panel, 0, 140, 190, 190);
    store->centerPreview = preview;
    store->centerImage = m.AddImage(preview, White());
    store->specialMark = Ref<VeltoEngine::UI::Graphic>(m.AddImage(Hidden(m, m.Node("CenterSpecial", preview, 75, 75, 36, 36)), Theme()).Get());
    store->pictureFrame = Hidden(m, m.Node("PictureFrame", panel, -205, 140, 120, 120));
    m.AddImage(store->pictureFrame, Ink());
    store->pictureImage = m.AddImage(m.Node("Picture", store->pictureFrame, 0, 0, 110, 110), White());
    store->challengeMark = Hidden(m, m.Node("ChallengeMark", panel, 205, 175, 64, 64));
    m.AddImage(store->challengeMark, White())->m_Sprite = Wrapped(*look.padlock);
    store->scoreMark = Hidden(m, m.Node("ScoreMark", panel, 205, 105, 64, 64));
    Ref<VeltoEngine::UI::Image> badge = m.AddImage(store->scoreMark, White());
    badge->m_Sprite = Wrapped(*look.scoreBadge);
    store->scoreMarkGraphic = Ref<VeltoEngine::UI::Graphic>(badge.Get());
    const Ref<VeltoEngine::Object> target(store.Get());
    store->wearButton = Hidden(m, ClickButton(m, b, panel, "WearButton", "WEAR", -130, -200, 220, 80, target, "OnWearButton"));
    m.AddAnimator(store->wearButton);
    store->shareButton = Hidden(m, ClickButton(m, b, panel, "ShareButton", "SHARE", 130, -200, 220, 80, target, "OnShareButton"));
    m.AddAnimator(store->shareButton);
    store->challengeLockPanel = Hidden(m, ClickButton(m, b, panel, "ChallengeLock", "LOCKED", 0, -200, 300, 80, target, "OnLockedButton"));
    m.AddImage(m.Node("Padlock", store->challengeLockPanel, -115, 0, 50, 50), White())->m_Sprite = Wrapped(*look.padlock);
    store->scoreLockPanel = Hidden(m, ClickButton(m, b, panel, "ScoreLock", "", 0, -200, 520, 80, target, "OnLockedButton"));
    m.AddImage(m.Node("Padlock", store->scoreLockPanel, -225, 0, 50, 50), White())->m_Sprite = Wrapped(*look.padlock);
    store->conditionText = m.AddText(m.Node("Condition", store->scoreLockPanel, 25, 0, 440, 70), "", 26, White());
    ClickButton(m, b, panel, "StoreClose", "CLOSE", 0, -340, 220, 70, target, "OnCloseButton");

    // The costume pop-up.
    const GO costumePanel = Child(canvas, "CostumeGetPanel");
    // The panel goes under the manager's object, whose animator scales it in and out; the exit's
    // last event (HidePanel) reaches the manager there.
    const GO popupObject = m.Node("CostumeGet", canvas, 0, 0, 1, 1);
    Ref<Golf::CostumeGetPopup> popup = b.Script<Golf::CostumeGetPopup>(Native(popupObject));
    Native(costumePanel).FindTransform()->SetParent(Native(popupObject).FindTransform(), SetParentMode::LocalPositionStays);
    popup->popupPanel = Ref<VeltoEngine::Component>(costumePanel->get_transform().Get());
    popup->animator = m.AddStateAnimator(popupObject, screenclips::kCostumePopupController,
                                         {"Idle", screenclips::kPopupShow, screenclips::kPopupHide});
    popup->nameText = m.AddText(m.Node("CostumeName", costumePanel, 0, 100, 500, 60), "", 40, Ink());
    popup->costumeImage = m.AddImage(m.Node("CostumeImage", costumePanel, 0, -20, 160, 160), White());
    popup->conditionText = m.AddText(m.Node("Condition", costumePanel, 0, -130, 500, 50), "", 26, Ink());
    popup->particleRoot = m.Node("Particles", costumePanel, 0, 0, 1, 1);
    const Ref<VeltoEngine::Object> popupTarget(popup.Get());
    ClickButton(m, b, costumePanel, "CostumeShare", "SHARE", -130, -210, 220, 70, popupTarget, "OnShareButton");
    ClickButton(m, b, costumePanel, "CostumeClose", "CLOSE", 130, -210, 220, 70, popupTarget, "OnCloseButton");
}
