/*
 * Holds a polygon as a list of point paths that callers size and fill one by one, or that is
 * rebuilt from a sprite, whose outline code writes back through SetPathCount and SetPath.
 */
#include "Runtime/Graphics/Sprite/Polygon2D.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Sprite/Sprite.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    m_Paths.assign(1, Path{Vector2f(-1.0f, -1.0f), Vector2f(-1.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, -1.0f)});
}

void Polygon2D::SetPathCount(int count)
{
    m_Paths.resize(count < 0 ? 0 : size_t(count));
}

void Polygon2D::SetPath(int index, const Vector2f* points, int count)
{
    // Lets a caller set a single outline on an empty polygon without calling SetPathCount first.
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back();
    else if (index < 0 || index >= int(m_Paths.size()))
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    if (points == nullptr || count <= 0)
        m_Paths[size_t(index)].clear();
    else
        m_Paths[size_t(index)].assign(points, points + count);
}

int Polygon2D::GetTotalPointCount() const
{
    int total = 0;
    for (const Path& path : m_Paths)
        total += int(path.size());
    return total;
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset)
{
    m_Paths.clear();
    // The sprite may return without writing anything; the polygon then stays without paths.
    sprite.GenerateOutline(200, true, *this, 0, 0.25f);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& point : path)
            point = point + offset;
}
