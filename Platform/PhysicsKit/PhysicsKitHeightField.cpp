// Height fields over Bullet's terrain shape. The kit keeps the caller's samples row-major and a
// copy of the heights in the order Bullet reads them (row along x, column along z). Bullet's terrain
// centres itself on its box, so a height-field shape is a compound of one child placed back at the
// grid's corner: sample (0, 0) at height 0 sits at the shape's origin.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
namespace
{
// Enough for a terrain of 8192 x 8192 samples; Bullet indexes the grid with an int.
constexpr uint64_t kMostSamples = uint64_t(1) << 26;

// How Bullet splits every cell, chosen from the cells' tessellation bits. Bullet's patterns that
// alternate the diagonal are not used: its ray casts and its contacts alternate them differently.
enum Subdivision : uint8_t
{
    kSplitOther = 0,  // every cell from (row + 1, column) to (row, column + 1)
    kSplitFirst = 1,  // every cell from (row, column) to (row + 1, column + 1)
};

const char* DescProblem(const HeightFieldDesc& desc)
{
    if (desc.nbRows < 2 || desc.nbColumns < 2)
        return "at least 2 rows and 2 columns are needed";
    if (uint64_t(desc.nbRows) * desc.nbColumns > kMostSamples)
        return "more samples than the kit's limit of 8192 x 8192";
    if (desc.samples == nullptr)
        return "no samples";
    if (uint64_t(desc.sampleCount) != uint64_t(desc.nbRows) * desc.nbColumns)
        return "the sample count is not rows x columns";
    if (desc.sampleStride < sizeof(HeightFieldSample))
        return "the sample stride is smaller than a sample";
    if (desc.format != kHeightFieldS16TM)
        return "the format is not known";
    if ((desc.flags & ~uint16_t(kHeightFieldNoBoundaryEdges)) != 0)
        return "the flags hold unknown bits";
    if (!std::isfinite(desc.thickness) || !std::isfinite(desc.convexEdgeThreshold) || desc.convexEdgeThreshold < 0.0f)
        return "the thickness or the convex edge threshold is not finite";
    return nullptr;
}

// A compound of one terrain child that frees the child with itself.
class HeightFieldCollisionShape : public btCompoundShape
{
public:
    explicit HeightFieldCollisionShape(btHeightfieldTerrainShape* terrain, const btTransform& place)
        : btCompoundShape(false, 1), m_Terrain(terrain)
    {
        addChildShape(place, terrain);
    }
    ~HeightFieldCollisionShape() override { delete m_Terrain; }

private:
    btHeightfieldTerrainShape* m_Terrain;
};
} // namespace

struct HeightField::Data
{
    uint32_t rows = 0, columns = 0;
    KitVector<HeightFieldSample> samples;
    // Heights at column x rows + row, as Bullet reads them.
    KitVector<short> heights;
    int16_t minimum = 0, maximum = 0;
    Subdivision split = kSplitOther;
    uint16_t flags = 0;
    float thickness = -1.0f, convexEdgeThreshold = 0.0f;
    uint32_t references = 1;

    bool FirstDiagonal() const { return split == kSplitFirst; }
};

bool HeightFieldDesc::isValid() const { return DescProblem(*this) == nullptr; }

HeightField* Physics::createHeightField(const HeightFieldDesc& desc)
{
    if (const char* problem = DescProblem(desc))
    {
        m_Foundation->error(kInvalidParameter, __FILE__, __LINE__, "createHeightField: %s (%u rows, %u columns, %u samples)",
                            problem, desc.nbRows, desc.nbColumns, desc.sampleCount);
        return nullptr;
    }
    HeightField::Data* data = KitNew<HeightField::Data>();
    data->rows = desc.nbRows;
    data->columns = desc.nbColumns;
    data->flags = desc.flags;
    data->thickness = desc.thickness;
    data->convexEdgeThreshold = desc.convexEdgeThreshold;
    data->samples.resize(desc.sampleCount);
    const unsigned char* source = static_cast<const unsigned char*>(desc.samples);
    for (uint32_t i = 0; i < desc.sampleCount; ++i)
        std::memcpy(&data->samples[i], source + size_t(i) * desc.sampleStride, sizeof(HeightFieldSample));
    data->heights.resize(desc.sampleCount);
    data->minimum = data->maximum = data->samples[0].height;
    // Bullet splits all cells one way: the way the cells' bits say, or most of them.
    uint32_t first = 0, cells = 0;
    for (uint32_t row = 0; row < data->rows; ++row)
        for (uint32_t column = 0; column < data->columns; ++column)
        {
            const HeightFieldSample& sample = data->samples[size_t(row) * data->columns + column];
            data->heights[size_t(column) * data->rows + row] = sample.height;
            data->minimum = sample.height < data->minimum ? sample.height : data->minimum;
            data->maximum = sample.height > data->maximum ? sample.height : data->maximum;
            if (row + 1 == data->rows || column + 1 == data->columns)
                continue;
            const bool bit = sample.tessellationFlag();
            ++cells;
            first += bit;
        }
    data->split = 2 * first >= cells ? kSplitFirst : kSplitOther;
    if (first != 0 && first != cells)
        m_Foundation->error(kDebugWarning, __FILE__, __LINE__,
                            "createHeightField: cells split along both diagonals; every cell takes the one %u of %u "
                            "cells have",
                            data->split == kSplitFirst ? first : cells - first, cells);
    return KitNew<HeightField>(data);
}

uint32_t HeightField::getNbRows() const { return m_Data->rows; }
uint32_t HeightField::getNbColumns() const { return m_Data->columns; }
uint16_t HeightField::getFlags() const { return m_Data->flags; }
float HeightField::getThickness() const { return m_Data->thickness; }
float HeightField::getConvexEdgeThreshold() const { return m_Data->convexEdgeThreshold; }

uint32_t HeightField::saveCells(HeightFieldSample* buffer, uint32_t bufferSize) const
{
    const uint32_t count = bufferSize < m_Data->samples.size() ? bufferSize : uint32_t(m_Data->samples.size());
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = m_Data->samples[i];
    return count;
}

float HeightField::getHeight(uint32_t row, uint32_t column) const
{
    if (row >= m_Data->rows || column >= m_Data->columns)
        return 0.0f;
    return float(m_Data->samples[size_t(row) * m_Data->columns + column].height);
}

namespace
{
// The cell under grid coordinates (row, column), the last row and column taken by the cell before
// them, and the point's place in it; false outside the grid.
struct GridCell
{
    uint32_t r, c;
    float fr, fc;
};
bool CellAt(const HeightField::Data& d, float row, float column, GridCell& cell)
{
    if (!(row >= 0.0f) || !(column >= 0.0f) || row > float(d.rows - 1) || column > float(d.columns - 1))
        return false;
    cell.r = uint32_t(row);
    cell.c = uint32_t(column);
    cell.r = cell.r + 1 >= d.rows ? d.rows - 2 : cell.r;
    cell.c = cell.c + 1 >= d.columns ? d.columns - 2 : cell.c;
    cell.fr = row - float(cell.r);
    cell.fc = column - float(cell.c);
    return true;
}
} // namespace

float HeightField::getHeight(float row, float column) const
{
    const Data& d = *m_Data;
    GridCell cell;
    if (!CellAt(d, row, column, cell))
        return 0.0f;
    const uint32_t r = cell.r, c = cell.c;
    const float fr = cell.fr, fc = cell.fc;
    const float h00 = getHeight(r, c), h10 = getHeight(r + 1, c), h01 = getHeight(r, c + 1),
                h11 = getHeight(r + 1, c + 1);
    if (d.FirstDiagonal())
        return fr >= fc ? h00 + fr * (h10 - h00) + fc * (h11 - h10) : h00 + fc * (h01 - h00) + fr * (h11 - h01);
    return fr + fc <= 1.0f ? h00 + fr * (h10 - h00) + fc * (h01 - h00)
                           : h11 + (1.0f - fr) * (h01 - h11) + (1.0f - fc) * (h10 - h11);
}

bool HeightFieldTriangleAt(const HeightField& field, float row, float column, btVector3 (&corners)[3])
{
    const HeightField::Data& d = field.data();
    GridCell cell;
    if (!CellAt(d, row, column, cell))
        return false;
    const uint32_t r = cell.r, c = cell.c;
    const float fr = cell.fr, fc = cell.fc;
    auto corner = [&](uint32_t dr, uint32_t dc) {
        return btVector3(float(r + dr), field.getHeight(r + dr, c + dc), float(c + dc));
    };
    // The same halves getHeight interpolates over.
    if (d.FirstDiagonal())
    {
        corners[0] = corner(0, 0);
        corners[1] = fr >= fc ? corner(1, 0) : corner(0, 1);
        corners[2] = corner(1, 1);
    }
    else if (fr + fc <= 1.0f)
    {
        corners[0] = corner(0, 0);
        corners[1] = corner(1, 0);
        corners[2] = corner(0, 1);
    }
    else
    {
        corners[0] = corner(1, 1);
        corners[1] = corner(0, 1);
        corners[2] = corner(1, 0);
    }
    return true;
}

uint8_t HeightField::getTriangleMaterialIndex(uint32_t triangleIndex) const
{
    const uint32_t cellsPerRow = m_Data->columns - 1;
    const uint32_t cell = triangleIndex / 2;
    if (cell >= (m_Data->rows - 1) * cellsPerRow)
        return kHeightFieldMaterialHole;
    const HeightFieldSample& sample =
        m_Data->samples[size_t(cell / cellsPerRow) * m_Data->columns + cell % cellsPerRow];
    return (triangleIndex & 1u) ? sample.material1() : sample.material0();
}

void HeightFieldRange(const HeightField& field, int16_t& lowest, int16_t& highest)
{
    lowest = field.data().minimum;
    highest = field.data().maximum;
}

uint32_t HeightField::getReferenceCount() const { return m_Data->references; }
void HeightField::acquireReference() { ++m_Data->references; }

void HeightField::release()
{
    if (--m_Data->references != 0)
        return;
    KitDelete(m_Data);
    KitDelete(this);
}

Geometry Geometry::HeightFieldGeometry(HeightField& field, float heightScale, float rowScale, float columnScale)
{
    Geometry g;
    g.type = kGeometryHeightField;
    g.heightField = &field;
    g.heightScale = heightScale;
    g.rowScale = rowScale;
    g.columnScale = columnScale;
    return g;
}

btCollisionShape* MakeHeightFieldShape(const Geometry& geometry)
{
    const HeightField::Data& d = geometry.heightField->data();
    const float low = float(d.minimum) * geometry.heightScale, high = float(d.maximum) * geometry.heightScale;
    btHeightfieldTerrainShape* terrain = new btHeightfieldTerrainShape(
        int(d.rows), int(d.columns), d.heights.data(), geometry.heightScale, low, high, 1, d.FirstDiagonal());
    terrain->setLocalScaling(btVector3(geometry.rowScale, 1.0f, geometry.columnScale));
    // Bullet's grid is centred on its box; put its corner back at the shape's origin.
    btTransform place;
    place.setIdentity();
    place.setOrigin(btVector3(0.5f * float(d.rows - 1) * geometry.rowScale, 0.5f * (low + high),
                              0.5f * float(d.columns - 1) * geometry.columnScale));
    return new HeightFieldCollisionShape(terrain, place);
}
} // namespace PhysicsKit
