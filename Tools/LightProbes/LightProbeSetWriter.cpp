// The light-probe set writer: CGAL's Delaunay cells of the probe positions turned into the stored
// inner and outer cells of a LightProbes object.
#include "Tools/LightProbes/LightProbeSetWriter.h"

#include <cmath>
#include <array>
#include <map>

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_3.h>

namespace
{
typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef CGAL::Triangulation_vertex_base_with_info_3<int, Kernel> VertexBase;
typedef CGAL::Triangulation_data_structure_3<VertexBase> DataStructure;
typedef CGAL::Delaunay_triangulation_3<Kernel, DataStructure> Delaunay;
typedef Delaunay::Cell_handle CellHandle;

double Triple(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return double(Dot(x, Cross(y, z)));
}

// The extrusion of an outer cell: the triangle (V0, V1, V2) moved t along the hull rays (R0, R1,
// R2) holds P when det[A1 - A0, A2 - A0, P - A0] = 0 with Ai = Vi + t Ri, a cubic in t whose
// coefficients are affine in P. Stored as (linear terms, constant) per coefficient: a, b, e of
// t³ + a t² + b t + e (divided by the cubic coefficient), or of a t² + b t + e when the rays are
// parallel enough that there is no cubic term (fourth index -2).
void ComputeOuterCellMatrix(const Vector3f v[3], const Vector3f r[3], LightProbeTetrahedron& cell)
{
    const Vector3f E1 = v[1] - v[0], E2 = v[2] - v[0], D1 = r[1] - r[0], D2 = r[2] - r[0];
    // Each coefficient is N . (P - V0) + k.
    const Vector3f n2 = Cross(D1, D2), n1 = Cross(D1, E2) + Cross(E1, D2), n0 = Cross(E1, E2);
    const double k2 = -Triple(D1, E2, r[0]) - Triple(E1, D2, r[0]);
    const double k1 = -Triple(E1, E2, r[0]);
    const double c3 = -Triple(D1, D2, r[0]);
    const double scale = std::max(double(Magnitude(E1)), double(Magnitude(E2)));
    const bool cubic = std::fabs(c3) > 1e-6 * std::max(scale, 1e-3);
    const double divide = cubic ? c3 : 1.0;
    cell.indices[3] = cubic ? -1 : -2;
    const Vector3f normals[3] = {n2, n1, n0};
    const double constants[3] = {k2, k1, 0.0};
    for (int k = 0; k < 3; ++k)
    {
        cell.matrix[k] = float(normals[k].x / divide);
        cell.matrix[3 + k] = float(normals[k].y / divide);
        cell.matrix[6 + k] = float(normals[k].z / divide);
        cell.matrix[9 + k] = float((constants[k] - double(Dot(normals[k], v[0]))) / divide);
    }
}
} // namespace

bool BuildLightProbeCells(const std::vector<Vector3f>& positions, LightProbeCells& out, std::string& error)
{
    out = LightProbeCells();
    for (const Vector3f& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            error = "a light probe position is not finite";
            return false;
        }
    std::vector<std::pair<Kernel::Point_3, int>> points;
    for (size_t i = 0; i < positions.size(); ++i)
        points.push_back({Kernel::Point_3(positions[i].x, positions[i].y, positions[i].z), int(i)});
    Delaunay delaunay(points.begin(), points.end());
    if (delaunay.dimension() < 3)
    {
        error = "a light probe set needs at least four probes that are not all in one plane";
        return false;
    }

    // Inner cells first, then one outer cell per infinite cell (one per hull triangle).
    std::map<CellHandle, int> inner, outer;
    for (auto c = delaunay.finite_cells_begin(); c != delaunay.finite_cells_end(); ++c)
        inner.emplace(c, int(inner.size()));
    const int innerCount = int(inner.size());
    for (auto c = delaunay.all_cells_begin(); c != delaunay.all_cells_end(); ++c)
        if (delaunay.is_infinite(c))
            outer.emplace(c, innerCount + int(outer.size()));
    const auto indexOf = [&](CellHandle c) {
        auto found = inner.find(c);
        if (found != inner.end())
            return found->second;
        found = outer.find(c);
        return found != outer.end() ? found->second : -1;
    };
    const auto at = [&](Delaunay::Vertex_handle v) { return positions[size_t(v->info())]; };

    out.tetrahedra.resize(inner.size() + outer.size());
    for (const auto& [c, index] : inner)
    {
        LightProbeTetrahedron& cell = out.tetrahedra[size_t(index)];
        Vector3f corners[4];
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = c->vertex(i)->info();
            corners[i] = at(c->vertex(i));
            // CGAL's neighbour i lies across the face opposite vertex i, as the stored cells'.
            cell.neighbors[i] = indexOf(c->neighbor(i));
        }
        LightProbes::ComputeTetrahedronMatrix(corners, cell.matrix);
    }

    // The hull triangles wound with (V2 - V0) x (V1 - V0) pointing out, and each probe's ray the
    // mean of its hull triangles' outward normals.
    std::vector<Vector3f> rays(positions.size(), Vector3f(0, 0, 0));
    std::map<CellHandle, std::array<Delaunay::Vertex_handle, 3>> faces;
    for (const auto& [c, index] : outer)
    {
        const int infinite = c->index(delaunay.infinite_vertex());
        std::array<Delaunay::Vertex_handle, 3> v = {c->vertex((infinite + 1) & 3), c->vertex((infinite + 2) & 3),
                                                    c->vertex((infinite + 3) & 3)};
        const CellHandle inside = c->neighbor(infinite);
        const Vector3f opposite = at(inside->vertex(inside->index(c)));
        if (Dot(opposite - at(v[0]), Cross(at(v[2]) - at(v[0]), at(v[1]) - at(v[0]))) > 0.0f)
            std::swap(v[1], v[2]);
        faces.emplace(c, v);
        const Vector3f normal = NormalizeSafe(Cross(at(v[2]) - at(v[0]), at(v[1]) - at(v[0])));
        for (const auto& vertex : v)
            rays[size_t(vertex->info())] += normal;
    }
    for (Vector3f& ray : rays)
        ray = NormalizeSafe(ray);
    for (const auto& [c, index] : outer)
    {
        const std::array<Delaunay::Vertex_handle, 3>& v = faces[c];
        LightProbeTetrahedron& cell = out.tetrahedra[size_t(index)];
        Vector3f corners[3], cornerRays[3];
        for (int i = 0; i < 3; ++i)
        {
            cell.indices[i] = v[size_t(i)]->info();
            corners[i] = at(v[size_t(i)]);
            cornerRays[i] = rays[size_t(cell.indices[i])];
            // Across the hull edge opposite this corner: the next outer cell.
            cell.neighbors[i] = indexOf(c->neighbor(c->index(v[size_t(i)])));
        }
        cell.neighbors[3] = indexOf(c->neighbor(c->index(delaunay.infinite_vertex())));
        ComputeOuterCellMatrix(corners, cornerRays, cell);
    }
    out.hullRays = rays;
    return true;
}

bool WriteLightProbeSet(const std::vector<Vector3f>& positions, const std::vector<SphericalHarmonicsL2>& coefficients,
                        LightProbes& probes, std::string& error)
{
    LightProbeCells cells;
    if (!BuildLightProbeCells(positions, cells, error))
        return false;
    if (!probes.SetData(cells.tetrahedra, cells.hullRays, positions, coefficients))
    {
        error = "the light probe object refused the cells";
        return false;
    }
    return true;
}
