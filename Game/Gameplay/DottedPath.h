// The dotted path of an aim, drawn every drag frame by the round's aiming and the tutorial's. Each
// dot's Transform and GameObject are looked up once and kept (again only for a slot whose dot was
// replaced), and the path's direction is worked out once per draw instead of once per dot.
#pragma once

#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/RoundRules.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Physics/Physics.h"

namespace Golf
{
class DottedPath
{
public:
    typedef System::Array<Ref<PointInfo>> DotSet;

    // Draws the path of an aim of velocity v from origin over the dots: floor(speed) + 13 of them
    // show, the rest hide. The camera follows the highest dot that stood above 3.6 before this
    // draw, or stops following when none did. cutHere(position) ends the path at a dot: it and
    // every later dot hide and *stop is set. With stop given, a draw that finds it set draws nothing.
    template<class CameraMover, class CutHere>
    void Draw(const Ref<DotSet>& dots, VeltoEngine::Vector3 origin, VeltoEngine::Vector2 v, bool pushAim,
              const Ref<CameraMover>& camera, bool* stop, CutHere&& cutHere)
    {
        const float speed = v.get_magnitude();
        const float step = speed * 0.005f;
        const RoundRules::PathDirection direction = RoundRules::PathDirectionOf(VeltoEngine::Mathf::Atan2(v.y, v.x));
        const int32_t visibleLast = RoundRules::LastVisibleDot(speed);
        float t = 0.01f;
        float followY = -10.0f;
        const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
        const int32_t count = dots->get_Length();
        Ref<PointInfo>* slots = dots.Get()->Elements();
        Ref<ManagedObject>* cached = Cache(dots.Get());
        for (int32_t i = 0; i < count && !(stop && *stop); ++i)
        {
            Ref<ManagedObject>* dot = cached + 3 * i;
            if (dot[0].Get() != static_cast<ManagedObject*>(slots[i].Get())) [[unlikely]]
                Refresh(dot, slots[i]);
            const Ref<VeltoEngine::Transform> transform = static_cast<VeltoEngine::Transform*>(dot[1].Get());
            const Ref<VeltoEngine::GameObject> object = static_cast<VeltoEngine::GameObject*>(dot[2].Get());
            if (i > visibleLast)
            {
                object->SetActive(false);
                continue;
            }
            const float y = transform->get_position().y;
            if (y > 3.6f && y > followY)
            {
                camera->aimView = true;
                camera->FollowTarget(transform, camera->defaultSize);
                followY = y;
            }
            if ((i == visibleLast || i == count - 1) && followY == -10.0f)
                camera->following = false;
            const RoundRules::Point2 p = RoundRules::TrajectoryPoint({origin.x, origin.y}, speed, direction, t, g, pushAim);
            const VeltoEngine::Vector3 position(p.x, p.y, -1.0f);
            transform->set_position(position);
            if (cutHere(position))
            {
                for (int32_t k = i; k < count; ++k)
                {
                    Ref<ManagedObject>* later = cached + 3 * k;
                    if (later[0].Get() != static_cast<ManagedObject*>(slots[k].Get()))
                        Refresh(later, slots[k]);
                    Ref<VeltoEngine::GameObject>(static_cast<VeltoEngine::GameObject*>(later[2].Get()))->SetActive(false);
                }
                if (stop)
                    *stop = true;
                break;
            }
            object->SetActive(true);
            t += step;
        }
    }

private:
    // The cache of a dot set, three entries a dot: the dot last seen in its slot, its Transform
    // and its GameObject. A managed array, so the collector keeps the cached wrappers alive. The
    // two sets an aim swaps between keep a cache each.
    struct SetCache
    {
        Ref<DotSet> set;
        Ref<System::Array<Ref<ManagedObject>>> entries;
    };

    Ref<ManagedObject>* Cache(DotSet* set);
    // Looks the dot's Transform and GameObject up (a null dot raises, as using it would).
    static void Refresh(Ref<ManagedObject>* entry, const Ref<PointInfo>& dot);

    SetCache m_Sets[2];
    int32_t m_LastUsed = 0;
};
} // namespace Golf
