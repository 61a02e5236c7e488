// Fuzz target of the path terrain's stored components: the script fields of a path, a terrain
// and a terrain material are read from the stream form (three uint32-sized parts after byte 0)
// into components of one game object, which is then built: meshes, fill and 2D colliders. Byte
// 0: bit 0 gives the material an edge material with a texture, bit 1 a fill material, bit 2
// makes the build full, bit 3 asks for edge colliders. Refusals are script exceptions or logged
// errors; nothing may abort, and a built mesh's triangles index its vertices.
//
// VELTO_PATHTERRAIN_SEEDS=<folder> writes the seed corpus (built courses and the play scene's
// grounds) there and exits.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PathTerrain/Loam2DT_PathTerrain.h"
#include "PathTerrain/Loam2D_Triangulator.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Texture/Texture.h"
#include "Tools/GameData/GroundPlans.h"

void LinkBindingUnits();
void LinkScriptApiUnits();

namespace
{
namespace VE = VeltoEngine;

constexpr size_t kFuzzFillPoints = 8192;
constexpr double kFuzzGridPoints = 1024;

Ref<VE::Material> g_Edge;
Ref<VE::Material> g_Fill;
int g_Round = 0;

Ref<VE::Material> TexturedMaterial(int width, int height)
{
    Velto::Material* native = Object::Produce<Velto::Material>();
    native->Reset();
    Ref<VE::Material> material(static_cast<VE::Material*>(GetScriptingObject(native)));
    material->set_mainTexture(ManagedNew<VE::Texture2D>(width, height));
    return material;
}

struct Ground
{
    GameObject* native = nullptr;
    Ref<VE::GameObject> object;
    Ref<Loam2D_Path> path;
    Ref<Loam2DT_PathTerrain> terrain;
    Ref<Loam2DT_TerrainMaterial> material;
};

Ground MakeGround()
{
    Ground g;
    g.native = &CreateGameObjectWithComponents("Course", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    g.object = Ref<VE::GameObject>(static_cast<VE::GameObject*>(GetScriptingObject(g.native)));
    g.path = g.object->AddComponent<Loam2D_Path>();
    g.terrain = g.object->AddComponent<Loam2DT_PathTerrain>();
    g.material = g.object->AddComponent<Loam2DT_TerrainMaterial>();
    VELTO_FUZZ_CHECK(g.path && g.terrain && g.material, "the components are added");
    return g;
}

std::vector<uint8_t> Write(ManagedObject* object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, object, object->m_Class, nullptr);
    write.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

void Read(ManagedObject* object, const uint8_t* data, size_t size)
{
    GuardedBuffer stored(data, size, GuardedBuffer::kGuardEnd);
    FuzzReadBlocks blocks(stored.Data(), stored.Size());
    StreamRead read(0);
    read.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
    TransferScriptObject(read, object, object->m_Class, nullptr);
    read.GetCachedReader().End();
}

// Script exceptions are the kit's refusals; anything else escapes and stops the run.
template<typename Call>
void Refusable(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedThrownException&)
    {
    }
}

void CheckMesh(Ground& g)
{
    Ref<VE::Mesh> mesh = g.terrain->GetMeshFilter()->get_sharedMesh();
    if (!VE::Object::op_Implicit(mesh))
        return;
    const int32_t vertices = mesh->get_vertices()->get_Length();
    Ref<System::Array<int32_t>> triangles = mesh->get_triangles();
    for (int32_t i = 0; i < triangles->get_Length(); ++i)
        VELTO_FUZZ_CHECK(triangles->Elements()[i] >= 0 && triangles->Elements()[i] < vertices,
                         "a built triangle indexes the mesh's vertices");
}

void Build(Ground& g, uint8_t flags)
{
    g.terrain->terrainMaterial = g.material;
    if (flags & 1)
        g.material->edgeMaterial = g_Edge;
    if (flags & 2)
        g.material->fillMaterial = g_Fill;
    g.terrain->useEdgeCollider = (flags & 8) != 0;
    // A short stored path may smooth into the most fill points the engine takes (65,536), and a
    // fine fill grid tests each of its up to 16,384 points against every outline point: work of
    // a second in the plain build and minutes under the sanitizers, which says nothing about the
    // reader. Such a path is built unsmoothed, and its grid no finer than kFuzzGridPoints cells
    // over its bounds. The caps themselves are held by the unit tests; a fill of tens of
    // thousands of outline points along near-collinear runs can still cost the engine long.
    Refusable([&] {
        const float split = g.terrain->FillSplitDistance(false);
        Loam::Points fill = g.terrain->GetFillPoints(split);
        if (g.terrain->smoothPath && fill.size() > kFuzzFillPoints)
        {
            g.terrain->smoothPath = false;
            fill = g.terrain->GetFillPoints(split);
        }
        // The grid also splits the outline's edges at its spacing: no more than kFuzzFillPoints.
        const VE::Vector4 bounds = Loam2D_Triangulator::GetBounds(fill);
        const double area = double(bounds.z - bounds.x) * double(bounds.y - bounds.w);
        double perimeter = 0;
        for (size_t i = 0; i + 1 < fill.size(); ++i)
            perimeter += double((fill[i + 1] - fill[i]).get_magnitude());
        if (g.terrain->fillGrid && std::isfinite(area) && std::isfinite(perimeter) && area > 0)
        {
            const float least = static_cast<float>(
                std::max(std::sqrt(area / kFuzzGridPoints), perimeter / double(kFuzzFillPoints)));
            if (!(g.terrain->fillGridSpacing >= least))
                g.terrain->fillGridSpacing = least;
        }
    });
    Refusable([&] { g.terrain->BuildMesh((flags & 4) != 0); });
    CheckMesh(g);
    Refusable([&] { g.terrain->BuildColliders2D(); });
}

void Destroy(Ground& g)
{
    // The meshes a build made are assets of their own: they go with the course.
    if (Ref<VE::Mesh> mesh = g.terrain->GetMeshFilter()->get_sharedMesh(); VE::Object::op_Implicit(mesh))
        VE::Object::DestroyImmediate(mesh);
    DestroyObjectWithRules(g.native, true);
    // The meshes the builds made go too, or a long run fills the registry.
    if (++g_Round % 64 == 0)
        ManagedGCCollect();
}

void WriteSeed(const char* folder, const char* name, uint8_t flags, Ground& g)
{
    const std::vector<uint8_t> parts[] = {Write(g.path.Get()), Write(g.terrain.Get()), Write(g.material.Get())};
    const std::string file = std::string(folder) + "/" + name;
    FILE* out = fopen(file.c_str(), "wb");
    VELTO_FUZZ_CHECK(out, "the seed file opens");
    fputc(flags, out);
    for (const std::vector<uint8_t>& part : parts)
    {
        const uint32_t size = static_cast<uint32_t>(part.size());
        fwrite(&size, 4, 1, out);
        fwrite(part.data(), 1, part.size(), out);
    }
    fclose(out);
}

// Built courses: a closed hill, an open skirt, an inverted cave with a grid, a smooth open run.
void WriteSeeds(const char* folder)
{
    struct Course
    {
        const char* name;
        uint8_t flags;
        bool closed;
        Loam2DT_FillMode mode;
        bool smooth;
        std::vector<VE::Vector2> points;
    } courses[] = {
        {"hill", 7, true, Loam2DT_FillMode::FillClosed, false, {{0, 0}, {0, 3}, {4, 5}, {8, 3}, {8, 0}}},
        {"skirt", 7, false, Loam2DT_FillMode::FillSkirt, false, {{0, 2}, {5, 3}, {10, 2}}},
        {"cave", 15, true, Loam2DT_FillMode::FillInverted, false, {{0, 0}, {6, 0}, {6, 4}, {0, 4}}},
        {"run", 13, false, Loam2DT_FillMode::EdgeOnly, true, {{0, 0}, {3, 1}, {6, 0}, {9, 2}}},
    };
    for (const Course& course : courses)
    {
        Ground g = MakeGround();
        g.path->closed = course.closed;
        g.path->SetVerts(course.points);
        g.terrain->fillMode = course.mode;
        g.terrain->smoothPath = course.smooth;
        g.terrain->fillGrid = true;
        g.terrain->fillGridSpacing = 1.5f;
        g.terrain->terrainMaterial = g.material;
        g.terrain->MatchOverrides();
        g.material->SetDirectionEnabled(Loam2DT_TerrainDirection::Left, true);
        g.material->SetDirectionEnabled(Loam2DT_TerrainDirection::Right, true);
        Build(g, course.flags);
        g.terrain->terrainMaterial = nullptr;
        g.material->edgeMaterial = nullptr;
        g.material->fillMaterial = nullptr;
        WriteSeed(folder, course.name, course.flags, g);
        Destroy(g);
    }
    // The play scene's grounds as the game data writer makes them: the turf's outline over a
    // skirt fill below the view, a strip per direction hung inside the outline.
    const std::vector<groundplans::GroundPlan>& plans = groundplans::PlayGroundPlans();
    for (size_t i = 0; i < plans.size(); ++i)
    {
        Ground g = MakeGround();
        std::vector<VE::Vector2> outline;
        for (const groundplans::Point& p : plans[i].surface)
            outline.push_back(VE::Vector2(p.x, p.y));
        g.path->SetVerts(outline);
        g.terrain->fillMode = Loam2DT_FillMode::FillSkirt;
        g.terrain->skirtY = groundplans::kFillBottom;
        g.terrain->pixelsPerUnit = 32;
        g.terrain->seedPiecesByPosition = true;
        g.terrain->terrainMaterial = g.material;
        g.terrain->MatchOverrides();
        const Loam2DT_TerrainDirection directions[4] = {Loam2DT_TerrainDirection::Top, Loam2DT_TerrainDirection::Left,
                                                        Loam2DT_TerrainDirection::Right, Loam2DT_TerrainDirection::Bottom};
        for (int d = 0; d < 4; ++d)
        {
            Ref<Loam2DT_SegmentDescription> description = ManagedNew<Loam2DT_SegmentDescription>();
            description->direction = directions[d];
            description->body->Elements()[0] = VE::Rect(0, 0, 64, 16);
            description->leftCap = description->rightCap = VE::Rect(0, 0, 8, 16);
            // The inner caps stay texture fractions (of the writer's 64-pixel edge texture).
            description->innerLeftCap = description->innerRightCap = VE::Rect(0, 0, 8 / 64.0f, 16 / 64.0f);
            description->yOffset = 0.25f;
            (*g.material->descriptors)[d] = description;
        }
        WriteSeed(folder, ("ground-" + std::to_string(i)).c_str(), 7, g);
        Destroy(g);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LinkPhysics2DClasses();
    KeepRegistrationsLinked({&RegisterClass_MeshFilter, &RegisterClass_MeshRenderer});
    RegisterPathTerrainClasses();
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    static char folder[] = "/tmp/velto-pathterrain-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, "Assembly-CSharp.dll"});
    Physics2DSettings* settings = Object::Produce<Physics2DSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kPhysics2DSettingsSlot, settings);
    g_Edge = TexturedMaterial(256, 128);
    g_Fill = TexturedMaterial(64, 64);
    ManagedGCHandleNew(g_Edge.Get(), false);
    ManagedGCHandleNew(g_Fill.Get(), false);
    if (const char* seeds = std::getenv("VELTO_PATHTERRAIN_SEEDS"))
    {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    size_t at = 1;
    Ground g = MakeGround();
    ManagedObject* targets[] = {g.path.Get(), g.terrain.Get(), g.material.Get()};
    for (ManagedObject* target : targets)
    {
        if (size - at < 4)
            break;
        uint32_t part = 0;
        memcpy(&part, data + at, 4);
        at += 4;
        const size_t length = part < size - at ? part : size - at;
        Read(target, data + at, length);
        at += length;
    }
    Build(g, flags);
    Destroy(g);
    return 0;
}
