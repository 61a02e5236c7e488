// Benchmark: 10,000 light-probe lookups of moving objects, each walk starting from the object's
// cell of the frame before, beside a linear scan of every cell with the same barycentric test.
// Both give the same cell and weights (checked before timing); the walk's mean steps are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Lighting/LightProbes.h"
#include "bench/BenchPaired.h"

namespace
{
// The number of objects moved and looked up in one frame, and the length of the position, velocity
// and hint arrays.
const int kObjects = 10000;

// A grid of n³ cubes, each split into six tetrahedra around its main diagonal (a conforming
// split), neighbours found through shared faces.
struct ProbeGrid
{
    // Corner (x, y, z) sits at index x + side * (y + side * z); the push order in the constructor
    // must keep to that formula.
    std::vector<Vector3f> positions;
    // Six consecutive cells per cube; neighbour links are indices into this vector, so its order
    // must not change once they are set.
    std::vector<LightProbeTetrahedron> cells;

    explicit ProbeGrid(int n)
    {
        const int side = n + 1;
        for (int z = 0; z < side; ++z)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    positions.push_back(Vector3f(float(x), float(y), float(z)));
        // With n = 1, side is 2 and corner (1, 0, 1) gives 1 + 2 * (0 + 2 * 1) = 5.
        const auto at = [side](int x, int y, int z) { return x + side * (y + side * z); };
        // The six paths from corner 0 to corner 7 of a cube, one axis at a time.
        const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        // Maps a face, as its three sorted corner indices, to the first cell that had it and the
        // number of the corner opposite. An inner face turns up twice and is linked the second
        // time; one on the outside turns up once, and its neighbour slot keeps the value it had in
        // the new cell.
        std::map<std::array<int, 3>, std::pair<int, int>> faces;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    for (const auto& order : orders)
                    {
                        int c[3] = {x, y, z};
                        int v[4];
                        v[0] = at(c[0], c[1], c[2]);
                        for (int s = 0; s < 3; ++s)
                        {
                            // Each step moves one unit along one axis. In the first cube of a grid
                            // with n = 1, order {1, 0, 2} visits corners 0, 2, 3 and 7. All six
                            // cells of a cube share its first and last corner, which is the
                            // diagonal.
                            ++c[order[s]];
                            v[s + 1] = at(c[0], c[1], c[2]);
                        }
                        LightProbeTetrahedron cell;
                        Vector3f corners[4];
                        for (int k = 0; k < 4; ++k)
                        {
                            cell.indices[k] = v[k];
                            corners[k] = positions[size_t(v[k])];
                        }
                        // Weights() measures from corner 3 and gives one weight per entry of
                        // indices, so the corners must be passed here in that same order.
                        LightProbes::ComputeTetrahedronMatrix(corners, cell.matrix);
                        // The cell is pushed only after its faces are handled, so the present size
                        // is the index it will get.
                        const int index = int(cells.size());
                        for (int k = 0; k < 4; ++k)
                        {
                            // Face k is the one without corner k, so neighbors[k] lies across from
                            // corner k: for corners 0, 2, 3, 7 and k = 0 the face is 2, 3, 7.
                            std::array<int, 3> face;
                            for (int j = 0, f = 0; j < 4; ++j)
                                if (j != k)
                                    face[size_t(f++)] = v[j];
                            // Two cells may list a shared face in different orders; sorting gives
                            // both the same key.
                            std::sort(face.begin(), face.end());
                            auto it = faces.find(face);
                            if (it == faces.end())
                                faces[face] = {index, k};
                            else
                            {
                                // The link is set on both sides. The earlier cell is already in
                                // the vector, while this one is still the local copy.
                                cell.neighbors[k] = it->second.first;
                                cells[size_t(it->second.first)].neighbors[it->second.second] = index;
                            }
                        }
                        cells.push_back(cell);
                    }
    }
};

// Multiplies the offset from corner 3 by the cell's 3x3 matrix, stored column by column, to get
// three weights. At corner 3 itself the offset is zero and the weights are 0, 0, 0, 1. The weights
// are written even when the point is outside.
bool Weights(const LightProbeTetrahedron& cell, const std::vector<Vector3f>& positions, const Vector3f& p, float w[4])
{
    const Vector3f d = p - positions[size_t(cell.indices[3])];
    const float* M = cell.matrix;
    w[0] = M[0] * d.x + M[3] * d.y + M[6] * d.z;
    w[1] = M[1] * d.x + M[4] * d.y + M[7] * d.z;
    w[2] = M[2] * d.x + M[5] * d.y + M[8] * d.z;
    w[3] = 1.0f - w[0] - w[1] - w[2];
    // Zero counts as inside, so a point on a shared face belongs to both cells.
    return w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f;
}

// Returns the lowest index whose cell holds the point, or -1, in which case w holds the weights of
// the last cell tried.
int LinearScan(const std::vector<LightProbeTetrahedron>& cells, const std::vector<Vector3f>& positions,
               const Vector3f& p, float w[4])
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (Weights(cells[i], positions, p, w))
            return int(i);
    return -1;
}

void StartClasses()
{
    // The benchmark function is entered again for each grid size, but the class system is started
    // just once.
    static bool s_Started = false;
    if (!s_Started)
    {
        s_Started = true;
        StartClassSystem(&CreateMessageHandler);
    }
}

void BM_LightProbeLookups(benchmark::State& state)
{
    StartClasses();
    const int n = int(state.range(0));
    ProbeGrid grid(n);
    std::vector<SphericalHarmonicsL2> sh(grid.positions.size());
    for (SphericalHarmonicsL2& s : sh)
        s.Clear();
    LightProbes* probes = Object::Produce<LightProbes>();
    probes->SetData(grid.cells, {}, grid.positions, sh);

    // Objects drift through the grid; each keeps its cell between frames.
    std::vector<Vector3f> positions(kObjects), velocity(kObjects);
    // No cell is known at first. The timed walk passes each entry by reference, so the cell found
    // in one frame is the start of the next.
    std::vector<int> hints(kObjects, -1);
    std::srand(7);
    const auto random = [] { return float(std::rand()) / float(RAND_MAX); };
    for (int i = 0; i < kObjects; ++i)
    {
        // Positions start between 0.01 and 0.98 * n + 0.01, inside the grid: up to 0.99 for n = 1
        // and 9.81 for n = 10.
        positions[size_t(i)] = Vector3f(random(), random(), random()) * (float(n) * 0.98f) + Vector3f(0.01f, 0.01f, 0.01f);
        // Each component is at most 0.025 a frame, so crossing a cube of side 1 takes 40 frames or
        // more.
        velocity[size_t(i)] = (Vector3f(random(), random(), random()) - Vector3f(0.5f, 0.5f, 0.5f)) * 0.05f;
    }
    // Reflects an object at the walls: at 0.005 with velocity -0.02 it is put back to 0.01 and its
    // velocity becomes 0.02. The clamp keeps each point inside the grid, where some cell holds it.
    const auto move = [&] {
        for (int i = 0; i < kObjects; ++i)
        {
            Vector3f& p = positions[size_t(i)];
            p += velocity[size_t(i)];
            for (int a = 0; a < 3; ++a)
                if (p[a] < 0.01f || p[a] > float(n) - 0.01f)
                {
                    velocity[size_t(i)][a] = -velocity[size_t(i)][a];
                    p[a] = std::min(std::max(p[a], 0.01f), float(n) - 0.01f);
                }
        }
    };
    // Both find the same cell and weights.
    for (int i = 0; i < 200; ++i)
    {
        float a[4], b[4], t = 0;
        // A copy of the hint, so the check leaves the timed walk's starting state as it was.
        int steps = 0, index = hints[size_t(i)];
        probes->FindTetrahedron(positions[size_t(i)], index, a, t, steps);
        const int scanned = LinearScan(grid.cells, grid.positions, positions[size_t(i)], b);
        if (index != scanned || std::fabs(a[0] - b[0]) > 1e-5f || std::fabs(a[3] - b[3]) > 1e-5f)
        {
            float wa[4];
            // On a shared face both cells hold the point: the weights must agree in that cell.
            if (scanned < 0 || index < 0 || !Weights(grid.cells[size_t(index)], grid.positions, positions[size_t(i)], wa))
                state.SkipWithError("the walk and the scan disagree");
        }
    }
    long long steps = 0, lookups = 0;
    float sink = 0.0f;
    RunPaired(
        state, "walk/scan",
        [&] {
            // Only the walk's body moves the objects; the scan then looks up the positions it
            // finds.
            move();
            for (int i = 0; i < kObjects; ++i)
            {
                float w[4], t = 0;
                int s = 0;
                probes->FindTetrahedron(positions[size_t(i)], hints[size_t(i)], w, t, s);
                steps += s;
                sink += w[0];
            }
            lookups += kObjects;
        },
        [&] {
            for (int i = 0; i < kObjects; ++i)
            {
                float w[4];
                // Scaled down so that the index hardly changes the sum, yet both results are used
                // and the scan cannot be dropped.
                sink += float(LinearScan(grid.cells, grid.positions, positions[size_t(i)], w)) * 1e-9f + w[0];
            }
        });
    benchmark::DoNotOptimize(sink);
    state.counters["cells"] = double(grid.cells.size());
    state.counters["mean steps"] = lookups ? double(steps) / double(lookups) : 0.0;
    DeleteObject(probes);
}
} // namespace

// 1, 6 and 10 cubes a side: 6, 1,296 and 6,000 cells.
BENCHMARK(BM_LightProbeLookups)->Arg(1)->Arg(6)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
