// Writes the seed corpus of the cookedmeshes fuzz target with the kit's own cooking
// (fuzz_cookedmeshes_seeds <corpus/cookedmeshes>, run once; committed).
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/fuzz/CookedMeshKit.h"

using namespace CookedMeshFuzz;

namespace
{
// Puts the path byte in front of the body, which is the layout the fuzz target splits again. A
// file that can't be opened is skipped without a message.
void Save(const std::string& folder, const char* name, uint8_t path, const std::vector<uint8_t>& body)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (file == nullptr)
        return;
    std::fputc(path, file);
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
}

// Builds the body for paths 2 and 3: a two-byte count, the points, then the indices. The cube with
// its faces gives 2 + 8 * 12 + 36 * 2 = 170 bytes.
std::vector<uint8_t> Arrays(const std::vector<PhysicsKit::Vec3>& points, const std::vector<uint16_t>& indices)
{
    // Low byte first, as the target reads it; two bytes can hold at most 65535 points.
    std::vector<uint8_t> bytes = {uint8_t(points.size() & 0xFF), uint8_t(points.size() >> 8)};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(points.data());
    bytes.insert(bytes.end(), p, p + points.size() * 12);
    const uint8_t* i = reinterpret_cast<const uint8_t*>(indices.data());
    bytes.insert(bytes.end(), i, i + indices.size() * 2);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    Kit& kit = GetKit();
    // Bit 0 of a corner's index picks the sign of x, bit 1 of y and bit 2 of z, so corner 5 is (1,
    // -1, 1).
    const std::vector<PhysicsKit::Vec3> cube = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                                {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    // Two triangles for each of the six sides, 36 indices in all.
    const std::vector<uint16_t> faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ByteSink triangles;
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = cube.data();
    desc.pointCount = uint32_t(cube.size());
    desc.triangles = faces.data();
    desc.triangleCount = uint32_t(faces.size() / 3);
    kit.cooking->cookTriangleMesh(desc, triangles);
    Save(folder, "triangle-block", 0, triangles.data);
    ByteSink hull;
    PhysicsKit::ConvexMeshDesc convex;
    convex.points = cube.data();
    convex.pointCount = uint32_t(cube.size());
    kit.cooking->cookConvexMesh(convex, hull);
    Save(folder, "convex-block", 1, hull.data);
    Save(folder, "triangle-arrays", 2, Arrays(cube, faces));
    Save(folder, "convex-arrays", 3, Arrays(cube, {}));
    return 0;
}
