// What the grounds' turf should cover in a written frame of the golf bundle, from their plans: in
// each column, turf (the edge's grass or the fill's earth) from the outline down to the frame's
// bottom edge and none above the outline. A frame is explained by a ground placed at some offset
// on the field and the ground 20 units to its right (a slide shows both), at the offset where the
// plans agree with the frame best.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Tools/GameData/GroundPlans.h"
#include "Tools/GameData/PlayerRunSupport.h"

namespace turfcoverage
{
using groundplans::GroundPlan;
using playerrun::Picture;
using playerrun::Rgb;

// The grounds' spacing on the field.
constexpr float kGroundSpacing = 20.0f;

// A box of the field, in world units.
struct Box
{
    float x0, x1, y0, y1;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where the camera looks from (its size script shows 8.88905 units each side of its middle), the
// rows at the top the HUD's bar covers, and the boxes of the field where something stands in
// front of the turf in every frame (the dwarfs, a title card's button).
struct View
{
    float cameraX = 0, cameraY = 0;
    int topRows = 0;
    std::vector<Box> covers;
    bool Covered(float x, float y) const
    {
        for (const Box& b : covers)
            if (b.Holds(x, y))
                return true;
        return false;
    }

    float PixelsPerUnit(const Picture& frame) const { return frame.width / (2 * 8.88905f); }
    float WorldX(const Picture& frame, int column) const
    {
        return cameraX + (column + 0.5f - frame.width * 0.5f) / PixelsPerUnit(frame);
    }
    int Row(const Picture& frame, float y) const
    {
        return int(std::floor(frame.height * 0.5f - (y - cameraY) * PixelsPerUnit(frame)));
    }
};

// The turf's colours (the edge's two grass bands and the fill's two earths), also under the white
// flash of a failed shot as it fades (up to a quarter white).
inline bool IsTurf(Rgb p)
{
    static const Rgb kTurf[] = {{70, 160, 60}, {90, 175, 70}, {120, 88, 54}, {111, 81, 50}};
    for (const Rgb& t : kTurf)
    {
        const float r = (p.r - t.r) / (255.0f - t.r), g = (p.g - t.g) / (255.0f - t.g), b = (p.b - t.b) / (255.0f - t.b);
        const float low = std::min({r, g, b}), high = std::max({r, g, b});
        if (low >= -0.07f && high <= 0.25f && high - low <= 0.08f)
            return true;
    }
    return false;
}

// The cup's dark grey, also under the flash.
inline bool IsCup(Rgb p)
{
    return p.r < 100 && p.g < 100 && p.b < 100 && std::abs(p.r - p.g) < 15 && std::abs(p.g - p.b) < 15;
}

struct Tally
{
    int checked = 0, wrong = 0;
    void Add(const Tally& t) { checked += t.checked, wrong += t.wrong; }
    double WrongShare() const { return checked ? double(wrong) / checked : 1.0; }
};

// A plan's outline every hundredth of a unit, and where the samples may go: clear of the ground's
// ends, of steep stretches (where a column's samples would fall on the slope's strip), of the tee,
// where the figure and the ball stand, and of a waterfall's foam; the edge's grass is not looked
// for under the sand and rough zones, which are drawn over it. Across the cup's walls, where the
// frame tells best where the ground stands, the cup's middle height must show the cup inside and
// turf beside it.
class Outline
{
public:
    explicit Outline(const GroundPlan& plan) : m_CupMiddle(plan.holeY - groundplans::kCupDepth * 0.5f)
    {
        using groundplans::SurfaceY;
        for (int i = 0; i <= kSteps; ++i)
        {
            const float local = groundplans::kLeftX + i / 100.0f, surface = SurfaceY(plan, local);
            const bool steep =
                std::fabs(SurfaceY(plan, local - 0.3f) - surface) > 0.2f || std::fabs(SurfaceY(plan, local + 0.3f) - surface) > 0.2f;
            const bool falls = plan.waterfall && std::fabs(local - groundplans::kFallsX) < groundplans::kFallsHalfWidth + 0.4f;
            const auto in = [local](groundplans::Span s) { return s.Used() && local >= s.x0 - 0.2f && local <= s.x1 + 0.2f; };
            m_Y.push_back(surface);
            m_Usable.push_back(!steep && !falls && local > groundplans::kLeftX + 0.3f && local < groundplans::kRightX - 0.3f &&
                               std::fabs(local + 5.0f) >= 1.6f);
            m_Zone.push_back(in(plan.zoneA) || in(plan.zoneB));
            const float fromHole = std::fabs(local - plan.holeX);
            m_Cup.push_back(falls ? 0 : fromHole < plan.cupHalfWidth - 0.08f ? 1 : fromHole > plan.cupHalfWidth + 0.08f && fromHole < plan.cupHalfWidth + 0.35f ? 2 : 0);
        }
    }
    // The outline's height at local x, false where no sample goes; zone: a zone is drawn there.
    bool At(float local, float& surface, bool& zone) const
    {
        const int i = Index(local);
        if (i < 0 || !m_Usable[size_t(i)])
            return false;
        surface = m_Y[size_t(i)];
        zone = m_Zone[size_t(i)];
        return true;
    }
    // At the cup's middle height at local x: 1 the cup must show, 2 turf, 0 no sample.
    int Cup(float local) const
    {
        const int i = Index(local);
        return i < 0 ? 0 : m_Cup[size_t(i)];
    }
    float CupMiddle() const { return m_CupMiddle; }

private:
    static constexpr int kSteps = 2000;
    int Index(float local) const
    {
        const int i = int(std::lround((local - groundplans::kLeftX) * 100.0f));
        return i < 0 || i > kSteps ? -1 : i;
    }
    std::vector<float> m_Y;
    std::vector<bool> m_Usable, m_Zone;
    std::vector<uint8_t> m_Cup;
    float m_CupMiddle = 0;
};

// One ground's samples in a frame, its origin at x on the field: in every fourth column of a
// portrait frame (every second at half size) over its outline, a point 0.3 above the outline that
// must not be turf, and points that must be: 0.25 under it (the edge's grass, but in a zone), 1
// under it (the fill's earth) and on the frame's bottom row; none where something covers the turf.
inline Tally Check(const Picture& frame, const View& view, const Outline& outline, float x)
{
    Tally tally;
    const int step = std::max(1, frame.width / 160);
    for (int column = step / 2; column < frame.width; column += step)
    {
        const float world = view.WorldX(frame, column);
        const auto sample = [&](float y, bool turf, bool cup = false) {
            const int row = view.Row(frame, y);
            if (row < view.topRows || row >= frame.height || view.Covered(world, y))
                return;
            const Rgb p = frame.At(column, row);
            ++tally.checked;
            tally.wrong += cup ? !IsCup(p) : IsTurf(p) != turf;
        };
        if (const int cup = outline.Cup(world - x))
            sample(outline.CupMiddle(), true, cup == 1);
        float surface;
        bool zone;
        if (!outline.At(world - x, surface, zone))
            continue;
        sample(surface + 0.3f, false);
        if (!zone)
            sample(surface - 0.25f, true);
        sample(surface - 1.0f, true);
        const int bottom = frame.height - 2;
        ++tally.checked;
        tally.wrong += !IsTurf(frame.At(column, bottom));
    }
    return tally;
}

struct Explanation
{
    // The grounds (indices into the plans) at the offset and 20 units right of it, -1 for none
    // in view, and the ground that fills the view's middle.
    int left = -1, right = -1, middle = -1;
    float offset = 0;
    Tally tally;
    bool AtRest() const { return std::fabs(offset) < 0.11f || std::fabs(offset + kGroundSpacing) < 0.11f; }
};

// The best explanation of the frame with a ground at an offset from low to high (0.05 apart) and
// the next one to its right.
inline Explanation Search(const Picture& frame, const View& view, const std::vector<Outline>& outlines, float low, float high)
{
    Explanation best;
    best.tally.wrong = 1 << 30;
    for (float offset = low; offset <= high + 1e-4f; offset += 0.05f)
    {
        Explanation e;
        e.offset = offset;
        for (int side = 0; side < 2; ++side)
        {
            const float x = offset + side * kGroundSpacing;
            int chosen = -1;
            Tally least;
            for (size_t k = 0; k < outlines.size(); ++k)
            {
                const Tally t = Check(frame, view, outlines[k], x);
                if (t.checked > 0 && (chosen < 0 || t.wrong < least.wrong || (t.wrong == least.wrong && t.checked > least.checked)))
                    chosen = int(k), least = t;
            }
            (side == 0 ? e.left : e.right) = chosen;
            e.tally.Add(least);
        }
        if (e.tally.wrong < best.tally.wrong || (e.tally.wrong == best.tally.wrong && e.tally.checked > best.tally.checked))
            best = e;
    }
    const float middle = view.cameraX - best.offset;
    best.middle = std::fabs(middle) <= groundplans::kRightX ? best.left : best.right;
    return best;
}

// The frame explained by the plans: with a ground anywhere on a slide (from the field's origin to
// 20 to its left) and the next one to its right, but at rest (at the origin, which the slide stops
// short of by up to 0.05) when that explains it as well: a flat ground shifted matches one whose
// cup lies elsewhere, and at rest they are told apart. The samples do not tell a ground at rest
// from one a few pixels short of it at the slide's end.
inline Explanation Explain(const Picture& frame, const View& view, const std::vector<GroundPlan>& plans)
{
    std::vector<Outline> outlines;
    for (const GroundPlan& plan : plans)
        outlines.emplace_back(plan);
    const Explanation rest = Search(frame, view, outlines, -0.05f, 0.1f);
    const Explanation any = Search(frame, view, outlines, -kGroundSpacing - 0.1f, 0.1f);
    return rest.tally.checked > 0 && rest.tally.wrong <= any.tally.wrong ? rest : any;
}
} // namespace turfcoverage
