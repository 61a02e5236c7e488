// The skinned-bar level of SkinnedBarScene.h, made through the engine's own classes and written by
// their transfer functions. Its flat shader is stored with the level's assets.
#include "Tools/DataFolder/SkinnedBarScene.h"

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/DataFolder/SceneShaderText.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace SkinnedBarScene;

namespace
{
constexpr float kPi = 3.14159265f;

// The stage passes no varyings, so both sets of extra defines are empty.
std::string FlatShaderText() { return ForwardBaseShaderText("Scene/Skinned Flat", kUnlitColourStage, "", ""); }

// kColumns columns of two vertices (bottom, top) along x; the first half follows bone 0, the rest
// bone 1. Bone 1's bind pose takes the bar's frame to the bone's, at x = kLength / 2.
Mesh& MakeBarMesh(LevelContent& made)
{
    Mesh* mesh = Object::Produce<Mesh>();
    made.assets.push_back(mesh);
    mesh->SetName("Skinned Bar");
    std::vector<Vector3f> vertices, normals;
    std::vector<BoneInfluence> skin;
    // Column c gives vertices 2c (bottom) and 2c + 1 (top); the triangles and blend shapes below
    // rely on that numbering. With 21 columns over length 2 the spacing is 0.1. Dividing by
    // kColumns - 1 needs at least two columns.
    for (int c = 0; c < kColumns; ++c)
        for (int row = 0; row < 2; ++row)
        {
            const float x = kLength * float(c) / float(kColumns - 1);
            vertices.push_back(Vector3f(x, row ? kHalfWidth : -kHalfWidth, 0));
            normals.push_back(Vector3f(0, 0, -1));
            // Each vertex follows one bone at weight 1, with no blending at the joint. Column 10
            // lies exactly at x = 1 and stays with bone 0; columns 11 to 20 go to bone 1.
            skin.push_back(BoneInfluence{{1, 0, 0, 0}, {x <= kLength / 2 ? 0 : 1, 0, 0, 0}});
        }
    mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetSkin(skin.data(), uint32_t(skin.size()));
    std::vector<int32_t> triangles;
    for (int c = 0; c + 1 < kColumns; ++c)
    {
        // For c = 0 the corners are 0, 1, 2, 3 and the triangles (0, 2, 1) and (1, 2, 3), which
        // share the edge 1-2 and wind the same way.
        const int a = 2 * c, b = a + 1, d = a + 2, e = a + 3;
        for (int i : {a, d, b, b, d, e})
            triangles.push_back(i);
    }
    mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    // The inverse of bone 1's unturned place in the bar. The point (2, 0) becomes (1, 0) in the
    // bone's frame, turns by 45 degrees to about (0.71, 0.71) and lands at (1.71, 0.71) in the
    // bar's frame. Without this offset the far half would turn about the bar's start.
    poses[1].SetTranslate(Vector3f(-kLength / 2, 0, 0));
    mesh->SetBindPoses(poses, 2);
    // The hashed paths follow the bone order of the bind poses and match the parenting BuildLevel
    // sets up, with Bone1 under Bone0.
    const uint32_t hashes[2] = {GetNameCrc32("Bone0"), GetNameCrc32("Bone0/Bone1")};
    mesh->SetBoneNameHashes(hashes, 2);
    mesh->SetRootBoneNameHash(hashes[0]);

    // Two channels of one frame each at full weight 100: "bulge" moves every top vertex up,
    // "pinch" the last column's two vertices towards the middle.
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[2] = {"bulge", "pinch"};
    for (int i = 0; i < 2; ++i)
    {
        MeshBlendShapeChannel channel;
        channel.name = names[i];
        channel.nameHash = GetNameCrc32(names[i]);
        // With one frame per channel, frame i belongs to channel i, so fullWeights and the shapes
        // pushed below must keep the order of names.
        channel.frameIndex = i;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100);
    }
    // Both shapes share one vertex list and each names its range in it: bulge takes entries 0 to
    // 20, pinch 21 and 22. The vertices must be pushed in that same order.
    MeshBlendShape bulge;
    bulge.firstVertex = 0;
    bulge.vertexCount = uint32_t(kColumns);
    bulge.hasNormals = true;
    shapes.shapes.push_back(bulge);
    for (int c = 0; c < kColumns; ++c)
    {
        BlendShapeVertex v;
        v.vertex = Vector3f(0, kBulge, 0);
        // The offsets stay in the bar's plane, so the normals need no change.
        v.normal = v.tangent = Vector3f(0, 0, 0);
        v.index = uint32_t(2 * c + 1);
        shapes.vertices.push_back(v);
    }
    MeshBlendShape pinch;
    pinch.firstVertex = uint32_t(kColumns);
    pinch.vertexCount = 2;
    pinch.hasNormals = true;
    shapes.shapes.push_back(pinch);
    for (int row = 0; row < 2; ++row)
    {
        BlendShapeVertex v;
        // Row 0 is the bottom and moves up, row 1 moves down: at full weight the end's y values go
        // from -0.2 and 0.2 to -0.1 and 0.1. The vertices are 40 and 41.
        v.vertex = Vector3f(0, row ? -kPinch : kPinch, 0);
        v.normal = v.tangent = Vector3f(0, 0, 0);
        v.index = uint32_t(2 * (kColumns - 1) + row);
        shapes.vertices.push_back(v);
    }
    mesh->RecalculateBounds();
    return *mesh;
}

GameObject& MakeGameObject(const char* name, const char* component, LevelContent& made)
{
    // The null ends the list of component names. When component is itself null, the list stops
    // after "Transform", which is how the bones are made.
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", component, nullptr);
    made.gameObjects.push_back(&go);
    return go;
}

bool BuildLevel(LevelContent& made, std::string& error)
{
    Shader* flat = Shader::CreateFromText(FlatShaderText().c_str());
    if (!flat)
    {
        error = "the skinned bar's flat shader could not be made";
        return false;
    }
    flat->NamedObject::SetName("Scene-SkinnedFlat");
    // Recorded as soon as it exists, so a later failure in this function still leaves the shader
    // in made for the caller.
    made.assets.push_back(flat);
    Velto::Material* white = Velto::Material::CreateMaterial(flat, 0);
    if (!white)
    {
        error = "the skinned bar's material could not be made";
        return false;
    }
    made.assets.push_back(white);
    white->SetName("Skinned Bar");
    static const FastPropertyName kColor("_Color");
    white->SetColor(kColor, ColorRGBA(1, 1, 1, 1));
    Mesh& mesh = MakeBarMesh(made);

    GameObject& bar = MakeGameObject("Skinned Bar", "SkinnedMeshRenderer", made);
    bar.FindTransform()->SetLocalPosition(Vector3f(kOriginX, 0, 0));
    GameObject& bone0 = MakeGameObject("Bone0", nullptr, made);
    GameObject& bone1 = MakeGameObject("Bone1", nullptr, made);
    bone0.FindTransform()->SetParent(bar.FindTransform());
    bone0.FindTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    bone1.FindTransform()->SetParent(bone0.FindTransform());
    // Cancels bone 1's bind pose of -kLength / 2, so without the turn below the far half would lie
    // exactly in line with the near half.
    bone1.FindTransform()->SetLocalPosition(Vector3f(kLength / 2, 0, 0));
    // The angle is in radians, 45 degrees being about 0.785. A positive turn about z takes +x
    // towards +y, which bends the far half up.
    bone1.FindTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kBendDegrees * kPi / 180.0f));
    SkinnedMeshRenderer& renderer = *bar.QueryComponent<SkinnedMeshRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(white->GetInstanceID(), 0);
    renderer.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    // The order must match the bind poses and the bone indices stored in the mesh: 0 is bone0, 1
    // is bone1.
    renderer.SetBones({PPtr<Transform>(bone0.FindTransform()), PPtr<Transform>(bone1.FindTransform())});
    // Indices follow the mesh's channels: 0 is bulge, whose full weight lifts the top row from y =
    // 0.2 to 0.3 before skinning, and 1 is pinch.
    renderer.SetBlendShapeWeight(0, 100.0f);
    renderer.SetBlendShapeWeight(1, 0.0f);

    GameObject& cameraObject = MakeGameObject("Main Camera", "Camera", made);
    SetUpPictureCamera(cameraObject, kCameraZ, kOrthographicSize).SetRenderingPath(1);
    return true;
}
} // namespace

DataFolderOptions SkinnedBarDataFolderOptions()
{
    DataFolderOptions options;
    options.bundleIdentifier = "com.velto.skinnedbar";
    options.scenes = {"Levels/SkinnedBar.scene"};
    options.sceneWriter = [](SerializedFileWriter& scene, int64_t& local, SerializedFileWriter& shared, int32_t,
                             const std::vector<Object*>&, std::vector<Object*>& owned, std::string& error) {
        LevelContent made;
        const bool built = BuildLevel(made, error);
        // Runs even when BuildLevel failed, so the objects made up to that point are still handed
        // on; the failure is reported through built afterwards.
        AddLevel(scene, local, shared, made, owned);
        return built;
    };
    return options;
}
