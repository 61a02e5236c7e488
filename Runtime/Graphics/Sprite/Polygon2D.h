// Polygon2D: an ordered list of closed paths (the last point joins the first), in the local
// space of their owner; the 2D polygon collider keeps its outline in one, and sprites fill one
// from the outline of their opaque pixels.
#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Sprite;

class Polygon2D
{
public:
    typedef std::vector<Vector2f> Path;

    // One path, the square (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();
    void Reset();
    void Clear() { m_Paths.clear(); }

    // Callers pass count >= 0; new paths are empty.
    void SetPathCount(int count);
    int GetPathCount() const { return int(m_Paths.size()); }
    // Index 0 on a polygon without paths adds the path; any other index outside the paths logs
    // "Failed setting path. Index is out of bounds." and changes nothing.
    void SetPath(int index, const Vector2f* points, int count);
    void SetPath(int index, const Path& path) { SetPath(index, path.data(), int(path.size())); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    int GetTotalPointCount() const;

    // Paths from the sprite's outline (alpha above 200, holes, extrude 0, detail 0.25), moved by
    // offset; the list is emptied first.
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset);

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    std::vector<Path> m_Paths;
};
