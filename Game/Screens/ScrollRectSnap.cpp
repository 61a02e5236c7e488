/*
 * Keeps a table of evenly spaced page positions and moves a scroll view's normalized position onto
 * them. StartSnap builds the table from the container's active children and starts the watcher
 * coroutine, and Update calls it again when the active count no longer matches pageCount. The end
 * of a drag, GoToPage and the watcher just set a target and a lerp flag; Update then does the
 * gliding. StartSnap has to run before OnDragEnded, which indexes the table.
 */
#include "Game/Screens/ScrollRectSnap.h"
#include "Game/GameUnit.h"

#include <cmath>
#include <limits>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/ExecuteEvents.h"

using namespace Golf;

namespace
{
}

// Tests each direct child's own active flag, so hiding the container or one of its parents does
// not change the count.
int32_t ScrollRectSnap::ActivePages()
{
    Ref<VeltoEngine::Transform> container = pageContainer->get_transform();
    int32_t active = 0;
    for (int32_t i = 0; i < container->get_childCount(); ++i)
        active += container->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
    return active;
}

float ScrollRectSnap::PagePosition(int32_t index)
{
    // With one page or none the divisor below would be zero or negative.
    if (pageCount <= 1)
        return 0.0f;
    // Out-of-range indices land on the end pages: with five pages, 10 becomes 4 and gives 1.0,
    // while -2 becomes 0 and gives 0.0.
    const int32_t clamped = index < 0 ? 0 : index > pageCount - 1 ? pageCount - 1 : index;
    return float(clamped) / float(pageCount - 1);
}

void ScrollRectSnap::StartSnap()
{
    // A recount comes through here too, so the old watcher is stopped first; otherwise two would
    // run side by side.
    if (watcher)
        StopCoroutine(watcher);
    watcher = nullptr;
    if (get_gameObject()->get_activeInHierarchy())
        watcher = StartCoroutine(Ref<ManagedObject>(CheckVelocityAndSnap().Get()));
    pageCount = ActivePages();
    // Copying the snap flags starts a glide at once on each enabled axis, toward whatever target
    // it holds, which is 0 at first.
    lerpHorizontal = snapHorizontal;
    lerpVertical = snapVertical;
    if (pageCount >= 1)
    {
        // Five pages give a step of 0.25 and positions 0, 0.25, 0.5, 0.75 and 1.
        pageStep = pageCount > 1 ? 1.0f / float(pageCount - 1) : 0.0f;
        pagePositions = System::Array<float>::New(pageCount);
        for (int32_t i = 0; i < pageCount; ++i)
            (*pagePositions)[i] = pageCount > 1 ? float(i) * pageStep : 0.0f;
    }
    else
    {
        // One entry is kept even without active pages, because NearestPage answers 0 at the least
        // and its callers index the table with that.
        pagePositions = System::Array<float>::New(1);
        (*pagePositions)[0] = 0.0f;
    }
}

void ScrollRectSnap::SnapToPage(int32_t index) { scrollRect->set_horizontalNormalizedPosition(PagePosition(index)); }

void ScrollRectSnap::GoToPage(int32_t index)
{
    horizontalTarget = PagePosition(index);
    lerpHorizontal = true;
}

void ScrollRectSnap::OnDragStarted(Ref<VeltoEngine::EventSystems::PointerEventData>)
{
    // A glide left running would have Update pull the view against the drag.
    lerpHorizontal = false;
    lerpVertical = false;
}

void ScrollRectSnap::OnDragEnded()
{
    // An axis needs both the view's scrolling and its own snap flag; the two axes share one
    // position table.
    if (scrollRect->get_horizontal() && snapHorizontal)
    {
        horizontalTarget = (*pagePositions)[NearestPage(pagePositions, scrollRect->get_horizontalNormalizedPosition())];
        lerpHorizontal = true;
    }
    if (scrollRect->get_vertical() && snapVertical)
    {
        verticalTarget = (*pagePositions)[NearestPage(pagePositions, scrollRect->get_verticalNormalizedPosition())];
        lerpVertical = true;
    }
}

int32_t ScrollRectSnap::NearestPage(Ref<System::Array<float>> positions, float value)
{
    int32_t best = 0;
    float distance = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < positions->get_Length(); ++i)
    {
        const float d = std::fabs((*positions)[i] - value);
        // The strict comparison lets the lower page win a tie: 0.125 lies midway between 0 and
        // 0.25 and gives page 0.
        if (d < distance)
        {
            distance = d;
            best = i;
        }
    }
    return best;
}

void ScrollRectSnap::Update()
{
    // The recount comes before the glides, so a page shown or hidden since the last frame is
    // already in the table.
    if (ActivePages() != pageCount)
        StartSnap();
    const float dt = VeltoEngine::Time::get_deltaTime();
    const float elasticity = scrollRect->get_elasticity();
    using VeltoEngine::Mathf;
    if (lerpHorizontal)
    {
        // Moves a fraction of the remaining distance: elasticity 0.1, snapSpeed 1 and a 0.02 s
        // frame give 0.02 of it. The clamp keeps a long frame from overshooting the target.
        const float p = Mathf::Lerp(scrollRect->get_horizontalNormalizedPosition(), horizontalTarget, Mathf::Clamp01(elasticity * 10.0f * snapSpeed * dt));
        scrollRect->set_horizontalNormalizedPosition(p);
        // Fractional steps shrink as they near the target, so the glide ends on approximate
        // equality.
        if (Mathf::Approximately(scrollRect->get_horizontalNormalizedPosition(), horizontalTarget))
            lerpHorizontal = false;
    }
    if (lerpVertical)
    {
        const float p = Mathf::Lerp(scrollRect->get_verticalNormalizedPosition(), verticalTarget, Mathf::Clamp01(elasticity * 10.0f * dt));
        scrollRect->set_verticalNormalizedPosition(p);
        if (Mathf::Approximately(scrollRect->get_verticalNormalizedPosition(), verticalTarget))
            lerpVertical = false;
    }
}

ManagedCoroutine ScrollRectSnap::CheckVelocityAndSnap()
{
    for (;;)
    {
        // Waiting comes first because StartSnap launches this coroutine before it fills the table
        // read below.
        co_yield Wait(0.5f);
        // The threshold is compared with the squared speed, so 100 means slower than 10. At 0 the
        // test cannot pass and the watcher does not snap.
        if (scrollRect->get_velocity().get_sqrMagnitude() < velocityThreshold)
        {
            horizontalTarget = (*pagePositions)[NearestPage(pagePositions, scrollRect->get_horizontalNormalizedPosition())];
            lerpHorizontal = true;
        }
    }
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// Being a namespace-scope object, this registers the class during static initialization. The
// strings are the names scripts see, so renaming a C++ member leaves them as they are.
ManagedClassRegistration<ScrollRectSnap, MonoBehaviour> s_Snap(kGameImage, "", "ScrollRectSnap", [](ManagedClassBuilder<ScrollRectSnap>& c) {
    c.Implements<VeltoEngine::EventSystems::IBeginDragHandler>()
        .Implements<VeltoEngine::EventSystems::IEndDragHandler>()
        .Field("pagePositions", &ScrollRectSnap::pagePositions)
        .Field("pageCount", &ScrollRectSnap::pageCount)
        .Field("pageStep", &ScrollRectSnap::pageStep)
        .Field("scrollRect", &ScrollRectSnap::scrollRect)
        .Field("pageContainer", &ScrollRectSnap::pageContainer)
        .Field("snapSpeed", &ScrollRectSnap::snapSpeed)
        .Field("lerpHorizontal", &ScrollRectSnap::lerpHorizontal)
        .Field("horizontalTarget", &ScrollRectSnap::horizontalTarget)
        .Field("snapHorizontal", &ScrollRectSnap::snapHorizontal)
        .Field("lerpVertical", &ScrollRectSnap::lerpVertical)
        .Field("verticalTarget", &ScrollRectSnap::verticalTarget)
        .Field("snapVertical", &ScrollRectSnap::snapVertical)
        .Field("velocityThreshold", &ScrollRectSnap::velocityThreshold)
        .Method("Start", &ScrollRectSnap::Start)
        .Method("Update", &ScrollRectSnap::Update)
        .Method("StartSnap", &ScrollRectSnap::StartSnap)
        .Method("SnapToPage", &ScrollRectSnap::SnapToPage)
        .Method("GoToPage", &ScrollRectSnap::GoToPage)
        .Method("OnDragStarted", &ScrollRectSnap::OnDragStarted)
        .Method("OnDragEnded", &ScrollRectSnap::OnDragEnded)
        .Method("OnBeginDrag", &ScrollRectSnap::OnBeginDrag)
        .Method("OnEndDrag", &ScrollRectSnap::OnEndDrag)
        .Method("CheckVelocityAndSnap", &ScrollRectSnap::CheckVelocityAndSnap)
        .Method("NearestPage", &ScrollRectSnap::NearestPage);
});
} // namespace

VELTO_GAME_UNIT(ScrollRectSnap)
