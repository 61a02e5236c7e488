// Writes the seed corpus of the stored light probes fuzz target through the engine's own writer,
// behind the byte that picks the read: two cells sharing a face, the same with an open outer
// cell, and a set whose cell names a probe that does not exist.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
LightProbes* TwoCells(bool outer)
{
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                                             Vector3f(1, 1, 1)};
    std::vector<LightProbeTetrahedron> cells;
    const int corners[2][4] = {{0, 1, 2, 3}, {4, 1, 2, 3}};
    for (int c = 0; c < 2; ++c)
    {
        LightProbeTetrahedron cell;
        Vector3f v[4];
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = corners[c][k];
            v[k] = positions[size_t(corners[c][k])];
        }
        LightProbes::ComputeTetrahedronMatrix(v, cell.matrix);
        cell.neighbors[0] = 1 - c;
        cells.push_back(cell);
    }
    std::vector<Vector3f> rays;
    if (outer)
    {
        LightProbeTetrahedron open;
        open.indices[0] = 1;
        open.indices[1] = 4;
        open.indices[2] = 2;
        open.indices[3] = -1;
        open.neighbors[3] = 1;
        open.matrix[9] = 0.5f;
        open.matrix[11] = -1.0f;
        cells.push_back(open);
        cells[1].neighbors[3] = 2;
        rays.assign(positions.size(), Vector3f(0.5f, 0.5f, 0.5f));
    }
    std::vector<SphericalHarmonicsL2> sh(positions.size());
    for (size_t i = 0; i < sh.size(); ++i)
    {
        sh[i].Clear();
        sh[i].SetCoefficient(int(i % 3), 0, 1.0f);
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    probes->SetData(cells, rays, positions, sh);
    LightProbeSetIndex set;
    set.hash.value = Hash128(1, 2);
    set.offset = 0;
    set.size = int32_t(positions.size());
    probes->m_ProbeSets.push_back(set);
    return probes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    KeepRegistrationsLinked({&RegisterClass_LightProbes});
    StartFuzzObjectClasses();
    const std::string folder = argv[1];
    uint8_t selector = 0;
    FuzzWriteSeed(folder + "/inner", &selector, 1, *TwoCells(false));
    selector = 2;
    FuzzWriteSeed(folder + "/outer", &selector, 1, *TwoCells(true));
    // SetData refuses a broken set, so the stored bytes of a sound one are changed instead: the
    // first cell's first index, right after the cell count, becomes 99.
    LightProbes* sound = TwoCells(false);
    std::vector<uint8_t> bytes = FuzzWriteObject(*sound);
    selector = 0;
    bytes.insert(bytes.begin(), selector);
    // Name (4-byte length, padded), then the cell array: count, then indices[0].
    const uint32_t nameLength = uint32_t(bytes[1]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]) << 16 | uint32_t(bytes[4]) << 24;
    const size_t first = 1 + 4 + ((nameLength + 3) & ~3u) + 4;
    if (first + 4 <= bytes.size())
        bytes[first] = 99;
    FILE* f = std::fopen((folder + "/refused").c_str(), "wb");
    if (f)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return 0;
}
