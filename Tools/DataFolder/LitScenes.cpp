// The lit levels of LitScenes.h, made through the engine's own classes and written by their
// transfer functions; their shaders are the built-in lit ones, stored with the level's assets.
#include "Tools/DataFolder/LitScenes.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <functional>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Platform/GIKit/GIKitData.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/FlaresAndHalos/HaloManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer/MeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/LightProbes/LightProbeSetWriter.h"
#include "Tools/DataFolder/LevelContent.h"
#include "Tools/DataFolder/SceneShaderText.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace LitScene;

namespace
{
constexpr float kPi = 3.14159265f;

// A mesh of flat faces: each face four corners with its normal, two triangles.
Mesh& MakeFacedMesh(const char* name, const std::vector<Vector3f>& corners, const std::vector<Vector3f>& normals,
                    LevelContent& made)
{
    // The number of normals decides the number of faces, so corners must hold exactly four points
    // for each normal, in the same order. The mesh joins the assets at once and belongs to the
    // level from then on.
    Mesh* mesh = Object::Produce<Mesh>();
    made.assets.push_back(mesh);
    mesh->SetName(name);
    std::vector<Vector3f> perVertex;
    std::vector<int32_t> indices;
    for (size_t face = 0; face < normals.size(); ++face)
    {
        // Faces share no vertices, which keeps each one flat: the second face starts at vertex 4
        // and gets the indices 4, 5, 6, 6, 5, 7.
        const int32_t base = int32_t(face * 4);
        for (int i = 0; i < 4; ++i)
            perVertex.push_back(normals[face]);
        // The two triangles share the edge between corners 1 and 2 and wind the same way. Corners
        // must therefore come in zigzag order (two on one side, then two on the other), not around
        // the outline.
        for (int32_t i : {0, 1, 2, 2, 1, 3})
            indices.push_back(base + i);
    }
    mesh->SetVertices(corners.data(), uint32_t(corners.size()));
    mesh->SetNormals(perVertex.data(), uint32_t(perVertex.size()));
    mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

// The unit quad in x, y facing -z (front faces wind clockwise seen from -z).
Mesh& MakeWallMesh(LevelContent& made)
{
    // Seen from the camera's side, the first triangle runs bottom left, top left, bottom right,
    // which is clockwise.
    return MakeFacedMesh("Wall", {Vector3f(-0.5f, -0.5f, 0), Vector3f(-0.5f, 0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0)},
                         {Vector3f(0, 0, -1)}, made);
}

// The unit cube about the origin, every face wound clockwise seen from outside.
Mesh& MakeBoxMesh(LevelContent& made)
{
    // Faces come out in the order -x, +x, -y, +y, -z, +z with four corners each.
    // MakeLightmappedBoxMesh lays its coordinates over these corners, so a change of the corner
    // order here must be made there too.
    std::vector<Vector3f> corners, normals;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            // Multiplying u by -sign mirrors the corner order between opposite sides; without it
            // one face of each pair would wind the wrong way. For the -z face, axis is 2 and sign
            // is -1, so u is +x and v is +y, and the corners run as they do on the wall quad.
            const Vector3f n = axes[axis] * sign;
            // u and v span the face so that (-u-v, -u+v, u-v, u+v) winds clockwise from outside.
            const Vector3f u = axes[(axis + 1) % 3] * -sign, v = axes[(axis + 2) % 3];
            const Vector3f centre = n * 0.5f;
            corners.push_back(centre - u * 0.5f - v * 0.5f);
            corners.push_back(centre - u * 0.5f + v * 0.5f);
            corners.push_back(centre + u * 0.5f - v * 0.5f);
            corners.push_back(centre + u * 0.5f + v * 0.5f);
            normals.push_back(n);
        }
    return MakeFacedMesh("Box", corners, normals, made);
}

// The unit-diameter sphere, rings of quads between the poles, normals outward.
Mesh& MakeSphereMesh(LevelContent& made)
{
    // Both loops include their end value, giving 17 rows of 25 vertices, 425 in all. The last
    // column repeats the positions of the first, so the quads close the sphere without wrapping an
    // index.
    const int rings = 16, segments = 24;
    std::vector<Vector3f> vertices, normals;
    std::vector<int32_t> indices;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // theta runs from the top pole to the bottom one and phi goes once around the y axis.
            // At r 0 the sine is 0, so the whole row falls on the pole and one triangle of each
            // quad below it has no area.
            const float theta = kPi * float(r) / float(rings), phi = 2.0f * kPi * float(s) / float(segments);
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            // The sphere is centred on the origin, so a vertex is its own unit normal times the
            // radius 0.5. Callers scale by the diameter they want.
            vertices.push_back(n * 0.5f);
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // a is a vertex on row r and b the one straight below it, 25 further on. For r 1 and s
            // 2, a is 27 and b is 52, giving the triangles 27, 28, 52 and 52, 28, 53, clockwise
            // from outside.
            const int32_t a = r * (segments + 1) + s, b = a + segments + 1;
            for (int32_t i : {a, a + 1, b, b, a + 1, b + 1})
                indices.push_back(i);
        }
    // Neighbouring quads share vertices and normals here, which makes the shading smooth;
    // MakeFacedMesh gives every face its own and cannot be used for this.
    Mesh* mesh = Object::Produce<Mesh>();
    made.assets.push_back(mesh);
    mesh->SetName("Sphere");
    mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return *mesh;
}

// The colour of the light probe around the normal, from the probe SH the forward loop sets for a
// renderer that uses probes, times the material's colour.
const char* const kProbeLitStage = R"(#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
OUT highp vec3 v_Normal;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Normal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz + vec3(0.0, 0.0, 1e-6));
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 velto_SHAr;
uniform highp vec4 velto_SHAg;
uniform highp vec4 velto_SHAb;
VARY highp vec3 v_Normal;
void main()
{
    highp vec4 n = vec4(normalize(v_Normal), 1.0);
    highp vec3 sh = max(vec3(dot(velto_SHAr, n), dot(velto_SHAg, n), dot(velto_SHAb, n)), vec3(0.0));
    FRAGCOLOR = vec4(_Color.rgb * sh, 1.0);
}
#endif
)";

// The stage text is written with OUT and VARY, and the two sets of defines turn them into out and
// in or into varying, so one body serves both GLSL dialects. IN and FRAGCOLOR are not among these
// defines and have to come from the shared shader text. In the stage, the fourth component of n is
// 1, which adds the constant term of the harmonics, and the tiny z added to the normal keeps
// normalize away from a zero length when the mesh's normal is zero.
std::string ProbeLitShaderText()
{
    return ForwardBaseShaderText("Scene/Probe Lit", kProbeLitStage, "#define OUT out\n#define VARY in\n",
                                 "#define OUT varying\n#define VARY varying\n");
}

// The realtime lightmap at the mesh's second coordinates placed by the renderer's tiling and
// offset, decoded from our kit's RGBM (range 8), times the material's colour.
const char* const kRealtimeLitStage = R"(#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velto_DynamicLightmapST;
OUT highp vec2 v_Lightmap;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Lightmap = velto_DynamicLightmapST.zw + _glesMultiTexCoord1.xy * velto_DynamicLightmapST.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform sampler2D velto_DynamicLightmap;
VARY highp vec2 v_Lightmap;
void main()
{
    highp vec4 rgbm = TEXTURE(velto_DynamicLightmap, v_Lightmap);
    FRAGCOLOR = vec4(min(_Color.rgb * rgbm.rgb * rgbm.a * 8.0, vec3(1.0)), 1.0);
}
#endif
)";

// Works as ProbeLitShaderText does, with one more macro because the texture lookup is named
// differently in the two dialects. The stage multiplies colour by alpha and by 8, so a texel of
// 0.5 with alpha 0.25 gives 1.0; brighter results are cut to 1.
std::string RealtimeLitShaderText()
{
    return ForwardBaseShaderText("Scene/Realtime Lit", kRealtimeLitStage,
                                 "#define OUT out\n#define VARY in\n#define TEXTURE texture\n",
                                 "#define OUT varying\n#define VARY varying\n#define TEXTURE texture2D\n");
}

// Null means that the text was not found or did not make a shader. Nothing has been added to the
// assets in that case, and the callers turn it into their own error.
Shader* MakeBuiltinShader(const char* resource, const char* name, LevelContent& made)
{
    const char* text = FindBuiltinShaderText(resource);
    Shader* shader = text ? Shader::CreateFromText(text) : nullptr;
    if (shader)
    {
        // The qualified call picks NamedObject's SetName whatever Shader itself declares under
        // that name.
        shader->NamedObject::SetName(name);
        made.assets.push_back(shader);
    }
    return shader;
}

// A null shader gives a null material, which MakeMeshObject accepts. The shader has to be among
// the assets already: it then comes before its material in the list, and deletion in reverse order
// takes the material first.
Velto::Material* MakeMaterial(Shader* shader, const char* name, const ColorRGBA& colour, LevelContent& made)
{
    Velto::Material* material = shader ? Velto::Material::CreateMaterial(shader, 0) : nullptr;
    if (!material)
        return nullptr;
    made.assets.push_back(material);
    material->SetName(name);
    // Static, so the property name is looked up once and reused for all later materials.
    static const FastPropertyName kColor("_Color");
    material->SetColor(kColor, colour);
    return material;
}

// The component list ends at the first null, so passing null as second leaves an object with a
// Transform and one more component. The new object goes to the end of made.gameObjects, where the
// deferred levels find their camera.
GameObject& MakeGameObject(const char* name, const char* first, const char* second, const Vector3f& position,
                           LevelContent& made)
{
    GameObject& go = CreateGameObjectWithComponents(name, "Transform", first, second, nullptr);
    made.gameObjects.push_back(&go);
    go.FindTransform()->SetLocalPosition(position);
    return go;
}

// The renderer comes back so that callers can set its rotation, lightmap or probe use, none of
// which is set here. One mesh and one material may serve many objects.
MeshRenderer& MakeMeshObject(const char* name, Mesh& mesh, Velto::Material* material, const Vector3f& position,
                             const Vector3f& scale, LevelContent& made)
{
    GameObject& go = MakeGameObject(name, "MeshFilter", "MeshRenderer", position, made);
    go.FindTransform()->SetLocalScale(scale);
    // Mesh and material are referred to by instance ID, and AddLevel maps the IDs of made.assets
    // to places in the shared file. Both must therefore be in that list by the time the level is
    // written.
    go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    // The slot has to exist before slot 0 can be filled; with a null material it stays as
    // SetMaterialCount left it.
    renderer.SetMaterialCount(1);
    if (material)
        renderer.SetMaterial(material->GetInstanceID(), 0);
    return renderer;
}

// renderingPath is 0 for the vertex-lit level, 1 for the forward ones, 2 for deferred lighting and
// 3 for deferred shading. extraComponent adds one more component to the camera object, as the
// flares need.
void MakeCamera(int renderingPath, LevelContent& made, const char* extraComponent = nullptr)
{
    GameObject& go = MakeGameObject("Main Camera", "Camera", extraComponent, Vector3f(0, 0, kCameraZ), made);
    Camera& camera = *go.QueryComponent<Camera>();
    // Every level starts out orthographic; the two deferred ones switch to perspective after this
    // returns.
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kOrthographicSize);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetNear(0.3f);
    camera.SetFar(40.0f);
    camera.SetRenderingPath(renderingPath);
}

// Makes a white light of intensity 1 with shadows on, and returns it so that the caller can change
// what differs. A light that should cast no shadow has its m_Shadows.m_Type set to 0 by the
// caller.
Light& MakeLight(const char* name, int type, const Vector3f& position, const Quaternionf& rotation, LevelContent& made)
{
    GameObject& go = MakeGameObject(name, "Light", nullptr, position, made);
    go.FindTransform()->SetLocalRotation(rotation);
    Light& light = *go.QueryComponent<Light>();
    // Range and spot angle are filled in for each type, so a caller need only touch the ones its
    // light is tested with.
    light.m_Type = type;
    light.m_Color = ColorRGBA(1, 1, 1, 1);
    light.m_Intensity = 1.0f;
    light.m_Range = 20.0f;
    light.m_SpotAngle = 90.0f;
    light.m_Shadows.m_Type = 1;
    light.m_Shadows.m_Strength = kShadowStrength;
    return light;
}

// No ambient light: a pixel's colour is its lights' alone.
void MakeRenderSettings(LevelContent& made)
{
    RenderSettings* settings = Object::Produce<RenderSettings>();
    // Reset fills in the defaults, so it has to come before the ambient colours are set. All three
    // of them are cleared, which leaves no ambient light from above, the sides or below.
    settings->Reset();
    settings->SetName("RenderSettings");
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor = ColorRGBA(0, 0, 0, 1);
    // BuildFlaresAndHalosScene takes the settings back from the end of this list, so nothing may
    // be pushed after them here.
    made.sceneObjects.push_back(settings);
}

// Hard shadows at every quality level (the player picks its level by platform), close fit.
void AdjustQuality(const std::vector<Object*>& managers, bool shadowsOff)
{
    // Changes the managers it is given, in place, and adds nothing to the level. Without a
    // QualitySettings in the list it does nothing and reports nothing.
    for (Object* manager : managers)
        if (manager->IsDerivedFrom<QualitySettings>())
            for (QualitySetting& level : static_cast<QualitySettings*>(manager)->GetLevels())
            {
                level.shadows = shadowsOff ? 0 : 1;
                level.shadowDistance = 30.0f;
                level.shadowProjection = 0;
                level.shadowCascades = 1;
                // Enough for three lights at once, the largest number any of these levels makes.
                level.pixelLightCount = 4;
            }
}

// The unit quad scaled to 12 by 8 at z 0, facing the camera. The wall is at the origin's depth, so
// a negative z elsewhere is the distance in front of it.
void AddWall(Shader* diffuse, LevelContent& made)
{
    Mesh& wall = MakeWallMesh(made);
    MakeMeshObject("Wall", wall, MakeMaterial(diffuse, "Wall", ColorRGBA(1, 1, 1, 1), made), Vector3f(0, 0, 0),
                   Vector3f(12, 8, 1), made);
}

// The light option picks one light or all three; its value was checked when the options were
// taken, so one of the branches below always applies.
bool BuildShadowedScene(const LitSceneOptions& options, const std::vector<Object*>& managers, LevelContent& made,
                        std::string& error)
{
    // Made first, so that a failure returns before any quality level is changed.
    Shader* diffuse = MakeBuiltinShader("Normal-Diffuse.shader", "Legacy Shaders/Diffuse", made);
    if (!diffuse)
    {
        error = "the built-in lit shader could not be made";
        return false;
    }
    AdjustQuality(managers, options.shadowsOff);
    MakeRenderSettings(made);
    MakeCamera(1, made);
    AddWall(diffuse, made);
    Mesh& box = MakeBoxMesh(made);
    // The box fills y 0 to 1 and z -1.5 to -0.5, leaving half a unit between it and the wall for
    // the shadow to be seen. Under the directional light a point lands as far down as it is in
    // front of the wall: the front bottom edge at y -1.5, the back top edge at y 0.5.
    MakeMeshObject("Box", box, MakeMaterial(diffuse, "Box", ColorRGBA(0.2f, 0.4f, 1, 1), made), Vector3f(0, 0.5f, -1),
                   Vector3f(1, 1, 1), made);
    const bool all = options.light == "all";
    // Straight down the view at 45 degrees from above; the spot and point lights above and in
    // front, the spot aimed at the wall below the box.
    if (all || options.light == "directional")
        MakeLight("Directional Light", Light::kDirectional, Vector3f(0, 5, -5),
                  AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 4), made);
    // A positive turn about x tips +z downwards. From (0, 4, -4) the light falls 4.5 while it
    // travels 4 forward, about 48 degrees, and meets the wall at y -0.5, half a unit below the
    // box.
    if (all || options.light == "spot")
        MakeLight("Spot Light", Light::kSpot, Vector3f(0, 4, -4),
                  AxisAngleToQuaternion(Vector3f(1, 0, 0), std::atan2(4.5f, 4.0f)), made);
    // A point light shines in all directions, so its rotation does not matter.
    if (all || options.light == "point")
        MakeLight("Point Light", Light::kPoint, Vector3f(0, 4, -4), Quaternionf::identity(), made);
    return true;
}

// Two boxes share one mesh and one material; what sets them apart is that one is turned and the
// other has a lightmap index.
bool BuildVertexLitScene(const std::vector<Object*>& managers, LevelContent& made, std::string& error)
{
    Shader* vertexLit = MakeBuiltinShader("Normal-VertexLit.shader", "Legacy Shaders/VertexLit", made);
    if (!vertexLit)
    {
        error = "the built-in vertex-lit shader could not be made";
        return false;
    }
    // Shadows are off here whatever the lights ask for, because the quality levels rule them out.
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(0, made);
    AddWall(vertexLit, made);
    Mesh& box = MakeBoxMesh(made);
    Velto::Material* white = MakeMaterial(vertexLit, "Box", ColorRGBA(1, 1, 1, 1), made);
    MeshRenderer& turned = MakeMeshObject("Turned Box", box, white, Vector3f(-1, 0, -2), Vector3f(1, 1, 1), made);
    // MakeMeshObject sets no rotation, so it is set afterwards. Turned by 45 degrees, the face
    // that looked along -z looks along (-0.71, 0, -0.71), straight against the light. The face
    // that looked along +x now looks along (0.71, 0, -0.71), at a right angle to the light, and
    // gets nothing from it.
    turned.GetGameObject().FindTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPi / 4));
    // Along +x and into the view: square onto the box's left face.
    MakeLight("Directional Light", Light::kDirectional, Vector3f(-5, 0, -5),
              AxisAngleToQuaternion(Vector3f(0, 1, 0), kPi / 4), made);

    // A lightmap entry with a texture makes the second box lightmapped.
    Texture2D* lightmap = Object::Produce<Texture2D>(MemoryLabel::Texture);
    // The texture is an asset and goes into the shared file, while the settings that refer to it
    // are a scene object; the reference between them works through the instance ID.
    made.assets.push_back(lightmap);
    lightmap->Reset();
    lightmap->SetName("Lightmap-0");
    lightmap->InitTexture(4, 4, kTexFormatRGBA32);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    lightmaps->SetName("LightmapSettings");
    LightmapData entry;
    entry.m_Lightmap = PPtr<Texture2DRef>(lightmap->GetInstanceID());
    lightmaps->m_Lightmaps.push_back(entry);
    made.sceneObjects.push_back(lightmaps);
    MeshRenderer& baked = MakeMeshObject("Lightmapped Box", box, white, Vector3f(kLightmappedBox.x, kLightmappedBox.y, -2),
                                         Vector3f(1, 1, 1), made);
    // The first argument is the position in m_Lightmaps, where the only entry is number 0. Another
    // entry pushed before it would move it.
    baked.SetLightmapIndex(0, 0);
    return true;
}

// Two spheres stand between red and blue probes, so each shows which side's probes its renderer
// was given.
bool BuildProbeLitScene(const std::vector<Object*>& managers, LevelContent& made, std::string& error)
{
    Shader* probeLit = Shader::CreateFromText(ProbeLitShaderText().c_str());
    if (!probeLit)
    {
        error = "the probe-lit shader could not be made";
        return false;
    }
    // Named and listed here because this shader is made from its own text and does not pass
    // through MakeBuiltinShader.
    probeLit->NamedObject::SetName("Scene-ProbeLit");
    made.assets.push_back(probeLit);
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(1, made);

    // Red probes on the left face of the cube, blue ones on the right.
    std::vector<Vector3f> positions;
    std::vector<SphericalHarmonicsL2> coefficients;
    // The three low bits of i choose the sign of x, y and z, which gives the eight corners of a
    // cube. With i 5, bits 0 and 2 are set, so the probe is at (+, -, +).
    for (int i = 0; i < 8; ++i)
    {
        const float x = i & 1 ? kProbeCorner : -kProbeCorner;
        positions.push_back(Vector3f(x, i & 2 ? kProbeCorner : -kProbeCorner, i & 4 ? kProbeCorner : -kProbeCorner));
        SphericalHarmonicsL2 sh;
        sh.Clear();
        // Only coefficient 0 is set, in channel 0 (red) where x is negative and in channel 2
        // (blue) elsewhere. The light is therefore the same from every direction, and it changes
        // only along x.
        sh.SetCoefficient(x < 0 ? 0 : 2, 0, 0.4f);
        coefficients.push_back(sh);
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    probes->SetName("LightProbes");
    // Listed before it is filled, so that it is still handed over for deletion when
    // WriteLightProbeSet fails.
    made.assets.push_back(probes);
    if (!WriteLightProbeSet(positions, coefficients, *probes, error))
        return false;
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    lightmaps->SetName("LightmapSettings");
    // The scene finds its probes through the lightmap settings, so this object is needed although
    // the level has no lightmap.
    lightmaps->m_LightProbes = PPtr<LightProbesReference>(probes->GetInstanceID());
    made.sceneObjects.push_back(lightmaps);

    Mesh& sphere = MakeSphereMesh(made);
    Velto::Material* white = MakeMaterial(probeLit, "Probe Lit", ColorRGBA(1, 1, 1, 1), made);
    for (const WallPoint& at : {kRedSideSphere, kBlueSideSphere})
    {
        // The mesh has diameter 1, so a scale of 1.2 gives a radius of 0.6.
        MeshRenderer& renderer = MakeMeshObject("Sphere", sphere, white, Vector3f(at.x, at.y, 0), Vector3f(1.2f, 1.2f, 1.2f), made);
        // Without this the renderer would not ask for probes, and the harmonics its shader reads
        // would not be set for it.
        renderer.m_LightProbeUsage = 1;
    }
    return true;
}
// A soft white disc filling the texture, its edge fading out: the flare elements' image.
Texture2D& MakeFlareTexture(LevelContent& made)
{
    // Pixels are pushed row by row, so the loops must keep y outside and x inside.
    const int size = 64;
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    made.assets.push_back(texture);
    texture->Reset();
    texture->SetName("Flare Disc");
    texture->InitTexture(size, size, kTexFormatRGBA32);
    std::vector<Color32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Takes the middle of each pixel and maps the texture to -1 to 1: x 0 gives about
            // -0.98 and x 63 about 0.98, so the disc is symmetric.
            const float dx = (float(x) + 0.5f) / size * 2 - 1, dy = (float(y) + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Full brightness up to two thirds of the radius, then a straight fade to 0 at the
            // edge: r 0.9 gives 0.3, stored as 76. The clamp keeps the value within a byte, both
            // in the middle and in the corners, where r is above 1.
            const uint8_t v = uint8_t(255.0f * std::clamp((1.0f - r) * 3.0f, 0.0f, 1.0f));
            pixels.push_back(Color32(v, v, v, v));
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return *texture;
}

// No shader is made here, so nothing can fail and there is no error to pass back.
bool BuildFlaresAndHalosScene(const std::vector<Object*>& managers, LevelContent& made)
{
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    // A fast fade: the flare is at full brightness by the first frames the player writes.
    static_cast<RenderSettings*>(made.sceneObjects.back())->m_FlareFadeSpeed = 100.0f;
    HaloManager* halos = Object::Produce<HaloManager>();
    halos->Reset();
    made.sceneObjects.push_back(halos);
    // The camera needs a FlareLayer for lens flares to be drawn in its picture.
    MakeCamera(1, made, "FlareLayer");

    // The halo's size is the render settings' halo strength (0.5) times the range.
    Light& halo = MakeLight("Halo Light", Light::kPoint, Vector3f(kHaloLight.x, kHaloLight.y, 0), Quaternionf::identity(), made);
    halo.m_Color = ColorRGBA(1.0f, 0.6f, 0.2f, 1);
    // Turns the size formula around: for a halo of radius 1 the range has to be 2.
    halo.m_Range = kHaloRadius / 0.5f;
    halo.m_Shadows.m_Type = 0;
    halo.m_DrawHalo = true;

    Flare* flare = Object::Produce<Flare>();
    made.assets.push_back(flare);
    flare->Reset();
    flare->SetName("Flare Row");
    // The texture is made inside this call and joins the assets after the flare itself. The order
    // does no harm, because the flare holds only its instance ID.
    flare->m_FlareTexture = PPtr<FlareTextureReference>(MakeFlareTexture(made).GetInstanceID());
    flare->m_TextureLayout = 2; // one image filling the texture
    flare->m_UseFog = false;
    // One element for each position, all alike except for where they stand along the flare's row.
    for (float position : kFlareElementPositions)
    {
        FlareElement element;
        element.m_Position = position;
        // Half size = size x camera depth x 0.01, the camera 10 units away.
        element.m_Size = kFlareElementRadius / (-kCameraZ * 0.01f);
        element.m_Color = ColorRGBA(1, 1, 1, 1);
        flare->m_Elements.push_back(element);
    }
    Light& flared = MakeLight("Flare Light", Light::kPoint, Vector3f(kFlareLight.x, kFlareLight.y, 0), Quaternionf::identity(), made);
    flared.m_Color = ColorRGBA(0.3f, 0.8f, 1.0f, 1);
    // The flare does not depend on this light reaching anything: the level has no surface to
    // light.
    flared.m_Range = 1.0f;
    flared.m_Shadows.m_Type = 0;
    flared.m_Flare = PPtr<FlareReference>(flare->GetInstanceID());
    return true;
}
// The white wall lit by a red, a green and a blue point light through the deferred lighting path
// (a perspective camera: orthographic ones stay forward).
bool BuildDeferredLightingScene(const std::vector<Object*>& managers, LevelContent& made, std::string& error)
{
    Shader* diffuse = MakeBuiltinShader("Normal-Diffuse.shader", "Legacy Shaders/Diffuse", made);
    if (!diffuse)
    {
        error = "the built-in lit shader could not be made";
        return false;
    }
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(2, made);
    // The camera is the last game object only until the next one is made, so this has to stay
    // ahead of AddWall.
    Camera& camera = *made.gameObjects.back()->QueryComponent<Camera>();
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    AddWall(diffuse, made);
    // All three stand 1 unit in front of the wall with a range of 3, so each reaches a circle of
    // radius about 2.8 on it. Red and green are 6 apart and do not meet; blue is about 4.2 from
    // either and overlaps both.
    const struct
    {
        const char* name;
        Vector3f position;
        ColorRGBA colour;
    } lights[] = {{"Red Light", Vector3f(-3, -1, -1), ColorRGBA(1, 0, 0, 1)},
                  {"Green Light", Vector3f(3, -1, -1), ColorRGBA(0, 1, 0, 1)},
                  {"Blue Light", Vector3f(0, 2, -1), ColorRGBA(0, 0, 1, 1)}};
    for (const auto& l : lights)
    {
        Light& light = MakeLight(l.name, Light::kPoint, l.position, Quaternionf::identity(), made);
        light.m_Color = l.colour;
        light.m_Range = 3.0f;
        // MakeLight turned shadows on, so each light has them turned off again.
        light.m_Shadows.m_Type = 0;
    }
    return true;
}

// Four vertical bars, opaque and clear in turn in the alpha the light pass reads: a spot light's
// cookie.
Texture2D& MakeBarsCookie(LevelContent& made)
{
    // The size is a multiple of 4, so the bars come out equally wide.
    const int size = 16;
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    made.assets.push_back(texture);
    texture->Reset();
    texture->SetName("Bars Cookie");
    texture->InitTexture(size, size, kTexFormatRGBA32);
    std::vector<Color32> pixels;
    // Columns 0 to 3 and 8 to 11 are opaque, 4 to 7 and 12 to 15 clear. The colour is white
    // throughout, so the bars exist in alpha alone.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(Color32(255, 255, 255, (x / 4) % 2 == 0 ? 255 : 0));
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    return *texture;
}

// The white wall through the deferred shading path: a red point light, a green spot light whose
// cookie casts bars, and a dim blue directional light. No device of the player offers that path, so
// the player draws it through the forward path (without the cookie); tests force the path.
bool BuildDeferredShadingScene(const std::vector<Object*>& managers, LevelContent& made, std::string& error)
{
    Shader* diffuse = MakeBuiltinShader("Normal-Diffuse.shader", "Legacy Shaders/Diffuse", made);
    if (!diffuse)
    {
        error = "the built-in lit shader could not be made";
        return false;
    }
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(3, made);
    // Taken from the end of the list before AddWall adds another object, as in the deferred
    // lighting level.
    Camera& camera = *made.gameObjects.back()->QueryComponent<Camera>();
    camera.SetOrthographic(false);
    camera.SetFov(60.0f);
    AddWall(diffuse, made);
    Light& point = MakeLight("Red Light", Light::kPoint, Vector3f(-3, -1, -1), Quaternionf::identity(), made);
    point.m_Color = ColorRGBA(1, 0, 0, 1);
    point.m_Range = 3.0f;
    point.m_Shadows.m_Type = 0;
    // Unturned, the light looks along +z and meets the wall at (2, 0), 3 units away and well
    // within its range of 8.
    Light& spot = MakeLight("Green Spot", Light::kSpot, Vector3f(2, 0, -3), Quaternionf::identity(), made);
    spot.m_Color = ColorRGBA(0, 1, 0, 1);
    spot.m_Range = 8.0f;
    spot.m_SpotAngle = 60.0f;
    spot.m_Shadows.m_Type = 0;
    // The cookie belongs to this light alone; the texture joins the assets while the reference is
    // being made.
    spot.m_Cookie = PPtr<CookieTextureReference>(MakeBarsCookie(made).GetInstanceID());
    // Unturned as well, so it strikes the wall head on. A directional light shines alike
    // everywhere, whatever its position; at 0.3 it tints the wall without hiding the other two.
    Light& sun = MakeLight("Blue Sun", Light::kDirectional, Vector3f(0, 0, -5), Quaternionf::identity(), made);
    sun.m_Color = ColorRGBA(0, 0, 0.3f, 1);
    sun.m_Shadows.m_Type = 0;
    return true;
}

// The view direction mirrored about the normal, looked up in the renderer's first reflection
// probe (a low-range cube: no decoding).
const char* const kMirrorStage = R"(#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
OUT highp vec3 v_World;
OUT highp vec3 v_Normal;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_World = (_Object2World * _glesVertex).xyz;
    v_Normal = (_Object2World * vec4(_glesNormal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceCameraPos;
uniform lowp samplerCube velto_SpecCube0;
VARY highp vec3 v_World;
VARY highp vec3 v_Normal;
void main()
{
    highp vec3 view = normalize(v_World - _WorldSpaceCameraPos.xyz);
    highp vec3 mirrored = reflect(view, normalize(v_Normal));
    FRAGCOLOR = vec4(TEXCUBE(velto_SpecCube0, mirrored).rgb * _Color.rgb, 1.0);
}
#endif
)";

// The walls' colours by the side they close (+x, -x, +y, -y, +z).
const ColorRGBA kRoomWallColours[5] = {ColorRGBA(0, 1, 0, 1), ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 1, 1),
                                       ColorRGBA(1, 1, 0, 1), ColorRGBA(1, 1, 1, 1)};
// Used twice, and the two must agree: the sphere is put in this layer, and the probe's culling
// mask leaves the layer out.
constexpr uint32_t kMirrorLayer = 8;

// A mirror sphere in a room of coloured walls, its reflections from the room's realtime probe,
// which renders every frame and leaves the sphere's layer out (the sphere encloses it).
bool BuildReflectionBoxScene(const std::vector<Object*>& managers, LevelContent& made, std::string& error)
{
    // The wall's stage text is given no defines of its own; the mirror's needs names for its
    // outputs, inputs and cube lookup in both dialects.
    Shader* flat = Shader::CreateFromText(ForwardBaseShaderText("Scene/Room Wall", kUnlitColourStage, "", "").c_str());
    Shader* mirror = Shader::CreateFromText(
        ForwardBaseShaderText("Scene/Mirror", kMirrorStage, "#define OUT out\n#define VARY in\n#define TEXCUBE texture\n",
                              "#define OUT varying\n#define VARY varying\n#define TEXCUBE textureCube\n")
            .c_str());
    // Whichever shader was made is listed before the check below, so that it is still deleted when
    // the other one failed.
    for (Shader* shader : {flat, mirror})
        if (shader)
            made.assets.push_back(shader);
    if (!flat || !mirror)
    {
        error = "the room's shaders could not be made";
        return false;
    }
    // The names are set only now, since either pointer may have been null until the check.
    flat->NamedObject::SetName("Scene-RoomWall");
    mirror->NamedObject::SetName("Scene-Mirror");
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(1, made);

    // Each wall the unit quad turned so that its plane faces the room's centre (the walls draw both sides).
    Mesh& wall = MakeWallMesh(made);
    // The walls are unit quads, so this is their scale, and also the size of the probe's box
    // further down.
    const float side = 2 * kRoomHalf;
    // face is the index into kRoomWallColours. There is no wall towards -z: the camera looks in
    // through that side, and the probe sees its black background there. The quad faces -z, so a
    // quarter turn about y makes the right wall face -x, into the room, and the opposite turn does
    // the same for the left one.
    const struct
    {
        const char* name;
        int face;
        Vector3f position;
        Quaternionf rotation;
    } walls[] = {{"Right Wall", 0, Vector3f(kRoomHalf, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), kPi / 2)},
                 {"Left Wall", 1, Vector3f(-kRoomHalf, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), -kPi / 2)},
                 {"Ceiling", 2, Vector3f(0, kRoomHalf, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), -kPi / 2)},
                 {"Floor", 3, Vector3f(0, -kRoomHalf, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2)},
                 {"Back Wall", 4, Vector3f(0, 0, kRoomHalf), Quaternionf::identity()}};
    // Every wall gets a material of its own, because the colour is kept in the material.
    for (const auto& w : walls)
    {
        MeshRenderer& renderer =
            MakeMeshObject(w.name, wall, MakeMaterial(flat, w.name, kRoomWallColours[w.face], made), w.position,
                           Vector3f(side, side, 1), made);
        renderer.GetGameObject().FindTransform()->SetLocalRotation(w.rotation);
    }

    GameObject& probeObject = MakeGameObject("Room Probe", "ReflectionProbe", nullptr, Vector3f(0, 0, 0), made);
    // The probe stands at the centre of both the room and the sphere. If it saw the sphere, the
    // surface around it would hide the walls.
    ReflectionProbe& probe = *probeObject.QueryComponent<ReflectionProbe>();
    probe.m_Mode = 1;
    probe.m_RefreshMode = 1;
    probe.m_TimeSlicingMode = 2;
    probe.m_Resolution = 16;
    // The mirror shader uses the sampled colour as it is, so the cube must not hold values that
    // need decoding.
    probe.m_HDR = false;
    probe.m_ClearFlags = Camera::kSolidColor;
    probe.m_BackGroundColor = ColorRGBA(0, 0, 0, 1);
    probe.m_NearClip = 0.1f;
    probe.m_FarClip = 20.0f;
    // Clears bit 8 and sets the others, which gives 0xFFFFFEFF.
    probe.m_CullingMask.m_Bits = ~(1u << kMirrorLayer);
    probe.m_BoxSize = Vector3f(side, side, side);

    Mesh& sphere = MakeSphereMesh(made);
    // The sphere mesh has diameter 1, so the scale is twice the wanted radius.
    MeshRenderer& ball = MakeMeshObject("Mirror Sphere", sphere, MakeMaterial(mirror, "Mirror", ColorRGBA(1, 1, 1, 1), made),
                                        Vector3f(0, 0, 0), Vector3f(1, 1, 1) * (2 * kMirrorRadius), made);
    // Lets the renderer use reflection probes; its shader reads the first one it is given.
    ball.m_ReflectionProbeUsage = 1;
    ball.GetGameObject().SetLayer(kMirrorLayer);
    // Realtime probes update at whichever quality level the player picks.
    for (Object* manager : managers)
        if (manager->IsDerivedFrom<QualitySettings>())
            for (QualitySetting& level : static_cast<QualitySettings*>(manager)->GetLevels())
                level.realtimeReflectionProbes = true;
    return true;
}
// Points on the front face (z -1.5) of the box standing there: count x count at the middles
// of equal squares, facing the camera, row by row from the bottom left.
std::vector<GIKit::SurfacePoint> FrontFacePoints(const WallPoint& box, int count)
{
    // Each sample is the middle of its square: with count 3 the offsets from the box's centre are
    // about -0.33, 0 and 0.33. The face is at z -1.5 because the unit boxes of this level stand at
    // z -1.
    std::vector<GIKit::SurfacePoint> points;
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x)
            points.push_back({{box.x - 0.5f + (float(x) + 0.5f) / float(count),
                               box.y - 0.5f + (float(y) + 0.5f) / float(count), -1.5f},
                              {0, 0, -1}});
    return points;
}

// A system's texels: its box's front face inside a ring of texels on no surface.
std::vector<GIKit::SurfacePoint> SystemTexels(const WallPoint& box)
{
    // Half of what the face leaves over, on each side. The difference has to be even, or the
    // halves would not add up to the block's size.
    const int ring = (kRealtimeGISystemSize - kRealtimeGIFaceTexels) / 2;
    const std::vector<GIKit::SurfacePoint> face = FrontFacePoints(box, kRealtimeGIFaceTexels);
    // Starts with every texel zeroed, which marks it as lying on no surface; the loop then fills
    // in the inner square alone. In a system of 8 with a face of 6 the ring is 1, and the first
    // face texel goes to index 1 * 8 + 1 = 9.
    std::vector<GIKit::SurfacePoint> texels(size_t(kRealtimeGISystemSize) * kRealtimeGISystemSize, GIKit::SurfacePoint{});
    for (int y = 0; y < kRealtimeGIFaceTexels; ++y)
        for (int x = 0; x < kRealtimeGIFaceTexels; ++x)
            texels[size_t(y + ring) * kRealtimeGISystemSize + size_t(x + ring)] =
                face[size_t(y) * kRealtimeGIFaceTexels + size_t(x)];
    return texels;
}

// A kit container of the kind; a core carries the system's GUID, environment resolution, size and
// texels, an input workspace the points of its box's face.
std::vector<uint8_t> GIContainer(GIKit::DataKind kind, const Hash128& guid, const WallPoint& box)
{
    // Value-initialised, so fields not set below are zero. The object only points at its blocks;
    // the data behind them must last until WriteDataObject has copied it.
    GIKit::DataObject object{};
    object.kind = kind;
    const int32_t albedoSize[2] = {kRealtimeGISystemSize, kRealtimeGISystemSize};
    // Written for every kind, and before SetCoreInfo, which then has the last word on a core's
    // header.
    std::memcpy(object.header, albedoSize, sizeof(albedoSize));
    if (kind == GIKit::kRadSystemCoreKind)
        GIKit::SetCoreInfo(object, guid, 8, kRealtimeGISystemSize, kRealtimeGISystemSize);
    static uint8_t block[4] = {1, 2, 3, 4};
    // Gives every block some data first, so that none is left empty; block 0 is replaced below for
    // the kinds that carry points.
    for (GIKit::DataBlock& b : object.blocks)
        b = {block, 4, 0, 5};
    std::vector<GIKit::SurfacePoint> points;
    if (kind == GIKit::kRadSystemCoreKind)
        points = SystemTexels(box);
    else if (kind == GIKit::kInputWorkspaceKind)
        points = FrontFacePoints(box, 3);
    // The first call, without a buffer, returns the size needed, and the second fills the buffer.
    // The parentheses matter: braces would make a vector of one byte holding that number.
    std::vector<uint8_t> pointBlock(GIKit::WriteSurfacePointBlock(points.data(), int32_t(points.size()), nullptr));
    GIKit::WriteSurfacePointBlock(points.data(), int32_t(points.size()), pointBlock.data());
    // Kinds without points keep the block set above.
    if (!points.empty())
        object.blocks[0] = {pointBlock.data(), int32_t(pointBlock.size()), 0, 5};
    // Sized and then written in two calls, as the point block was.
    std::vector<uint8_t> bytes(GIKit::WriteDataObject(object, nullptr));
    GIKit::WriteDataObject(object, bytes.data());
    return bytes;
}

// The box with lightmap coordinates 0 to 1 across every face, the front face's along +x and +y.
Mesh& MakeLightmappedBoxMesh(LevelContent& made)
{
    // Extends the plain box, which already has its vertices in place.
    Mesh& box = MakeBoxMesh(made);
    std::vector<float> uvs;
    for (int face = 0; face < 6; ++face)
        for (float uv : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f})
            uvs.push_back(uv);
    // Channel 1 is the second set of coordinates, the one the realtime-lit vertex stage reads. Six
    // faces give 48 numbers, which is 24 pairs, one for each vertex.
    box.SetUv(1, uvs.data(), 2, uint32_t(uvs.size() / 2));
    return box;
}

// Copies the numbers in the machine's own byte order, four bytes each, so {4, 7} becomes 8 bytes.
std::vector<uint8_t> GIWords(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

// Every file a system's load reads, in the folder the player looks in for the first level.
void AddRealtimeGIData(DataFolderOptions& options)
{
    // Runs while the options are taken, before the level is built. The two agree because both take
    // their hashes from RealtimeGISystemHash and their boxes from kRealtimeGIBoxes.
    for (int i = 0; i < kRealtimeGISystemCount; ++i)
    {
        // Files are named by the radiosity hash; the core's GUID is the system's input hash.
        const Hash128 hash = RealtimeGISystemHash(i, true), guid = RealtimeGISystemHash(i, false);
        // Adds one file under the name that hash and kind give. The bytes are moved in, so the
        // caller's vector is not copied.
        const auto put = [&](const char* kind, std::vector<uint8_t> bytes) {
            options.dataFiles.emplace_back("GI/mainData/" + GetGIDataFilePath(hash, GetGIDataFileExtension(kind).c_str()),
                                           std::move(bytes));
        };
        // Three of the files are containers made for the same GUID and box; the other three are
        // short rows of numbers, the same for every system.
        put("iws", GIContainer(GIKit::kInputWorkspaceKind, guid, kRealtimeGIBoxes[i]));
        put("vis", GIWords({4, 7}));
        put("rsc", GIContainer(GIKit::kRadSystemCoreKind, guid, kRealtimeGIBoxes[i]));
        put("taw", GIContainer(GIKit::kTextureAlbedoWorkspaceKind, guid, kRealtimeGIBoxes[i]));
        put("rnt", GIWords({1, 1, 9}));
        put("ecm", GIWords({1, 1, 0}));
    }
}

// Builds the boxes together with the mapping that ties each renderer to its system and each system
// to a block of the atlas.
bool BuildRealtimeGIScene(const LitSceneOptions& options, const std::vector<Object*>& managers, LevelContent& made,
                          std::string& error)
{
    Shader* realtimeLit = Shader::CreateFromText(RealtimeLitShaderText().c_str());
    if (!realtimeLit)
    {
        error = "the realtime-lit shader could not be made";
        return false;
    }
    realtimeLit->NamedObject::SetName("Scene-RealtimeLit");
    made.assets.push_back(realtimeLit);
    AdjustQuality(managers, true);
    MakeRenderSettings(made);
    MakeCamera(1, made);
    // Every light points along +z, at the boxes' front faces.
    Light* light = nullptr;
    // Any other value, including all, gets the single directional light of the else branch; only
    // red changes its colour.
    if (options.light == "point" || options.light == "spot")
    {
        const bool spot = options.light == "spot";
        // The position is chosen as a plain array of three numbers, so both light types can share
        // the call below.
        const float* at = spot ? kRealtimeGISpotLight : kRealtimeGIPointLight;
        light = &MakeLight(spot ? "Spot Light" : "Point Light", spot ? Light::kSpot : Light::kPoint,
                           Vector3f(at[0], at[1], at[2]), Quaternionf::identity(), made);
        light->m_Range = spot ? 10.0f : kRealtimeGIPointRange;
        light->m_SpotAngle = kRealtimeGISpotAngle;
        light->m_Intensity = kRealtimeGIShapedLightIntensity;
    }
    else
    {
        light = &MakeLight("Directional Light", Light::kDirectional, Vector3f(0, 0, -5), Quaternionf::identity(), made);
        light->m_Color = options.light == "red" ? ColorRGBA(1, 0, 0, 1) : ColorRGBA(1, 1, 1, 1);
        light->m_Intensity = kRealtimeGILightIntensity;
    }
    // Set after the branches because it holds for whichever light was made.
    light->m_Shadows.m_Type = 0;

    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    lightmaps->SetName("LightmapSettings");
    lightmaps->m_GISettings.m_EnableRealtimeLightmaps = true;
    made.sceneObjects.push_back(lightmaps);
    // A reference into the settings already listed above, so everything added to it from here on
    // belongs to the object that is written.
    RealtimeGISceneMapping& mapping = lightmaps->GetRealtimeGISceneMapping();
    RealtimeGISystemAtlasInformation atlas;
    atlas.atlasSize = kRealtimeGIAtlasSize;
    atlas.atlasHash.value = Hash128(0x61, 0x7A);
    // The systems are numbered from 0 in this one atlas, and each of them gives atlasIndex 0.
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);

    Mesh& box = MakeLightmappedBoxMesh(made);
    Velto::Material* white = MakeMaterial(realtimeLit, "Realtime Lit", ColorRGBA(1, 1, 1, 1), made);
    // One renderer and one system are pushed on every turn, so number i is the same box in both
    // lists. A box with two renderers would break rendererIndex below.
    for (int i = 0; i < kRealtimeGISystemCount; ++i)
    {
        const WallPoint at = kRealtimeGIBoxes[i];
        MeshRenderer& renderer = MakeMeshObject("Realtime Lit Box", box, white, Vector3f(at.x, at.y, -1),
                                                Vector3f(1, 1, 1), made);
        // Each box is one system, a block of the atlas's first row of blocks; its face reaches the
        // block's inner texels, so that the filtering at its edges stays inside the block.
        const float atlas = float(kRealtimeGIAtlasSize);
        // From here to the end of the loop body, atlas is the size as a float and hides the record
        // above.
        const float ring = float(kRealtimeGISystemSize - kRealtimeGIFaceTexels) / 2.0f;
        const float face = float(kRealtimeGIFaceTexels) / atlas;
        renderer.m_LightmapIndexDynamic = 0;
        // Scale in x and y, offset in z and w, as the shader applies them. In an atlas of 32 with
        // blocks of 8 and faces of 6, box 1 gets the scale 0.1875 and the offsets 9/32 and 1/32,
        // so its face covers texels 9 to 15 of the block from 8 to 16.
        renderer.m_LightmapTilingOffsetDynamic =
            Vector4f(face, face, (float(kRealtimeGISystemSize * i) + ring) / atlas, ring / atlas);
        RealtimeGIRendererInformation record;
        record.renderer = PPtr<Object>(renderer.GetInstanceID());
        // The renderer fills its system alone, so within the system it is neither scaled nor
        // moved.
        record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        record.systemId = i;
        record.instanceHash.value = Hash128(0x200 + uint64_t(i), 1);
        mapping.m_Renderers.push_back(record);
        RealtimeGISystemInformation system;
        system.rendererIndex = uint32_t(i);
        system.rendererSize = 1;
        system.atlasIndex = 0;
        // In texels, unlike the offset above, which is a fraction of the atlas. All blocks lie in
        // one row, so the atlas must be at least the number of systems times the block size wide.
        system.atlasOffsetX = kRealtimeGISystemSize * i;
        system.inputSystemHash.value = RealtimeGISystemHash(i, false);
        // Must be the hash the data files are named by, or the load would look for other files.
        system.radiositySystemHash.value = RealtimeGISystemHash(i, true);
        mapping.m_Systems.push_back(system);
    }
    // Comes last, as the lookup is built from the lists filled above.
    BuildSceneMappingLookup(mapping);
    return true;
}

} // namespace

// Gives each system two different hashes: system 1 has 0x9101 with 2 for the radiosity hash and
// with 1 for the input hash.
Hash128 RealtimeGISystemHash(int system, bool radiosity)
{
    return Hash128(0x9100 + uint64_t(system), radiosity ? 2 : 1);
}

// A name added here also needs a branch in both chains of LitSceneDataFolderOptions. Both end in
// the vertex-lit level, so a forgotten one would quietly be written as that level.
bool IsLitSceneName(const std::string& name)
{
    return name == "vertex-lit" || name == "realtime-gi" || name == "realtime-gi-damaged" || name == "shadowed" ||
           name == "probe-lit" || name == "flares-halos" || name == "deferred-lighting" || name == "deferred-shading" ||
           name == "reflection-box";
}

bool LitSceneDataFolderOptions(const LitSceneOptions& scene, DataFolderOptions& options, std::string& error)
{
    // Both checks come before the first change to options, so a false return leaves them as they
    // were.
    if (!IsLitSceneName(scene.scene))
    {
        error = "unknown scene '" + scene.scene + "' (vertex-lit, realtime-gi, realtime-gi-damaged, shadowed, probe-lit, flares-halos, deferred-lighting, deferred-shading or reflection-box)";
        return false;
    }
    // Compares the first 11 characters, the length of "realtime-gi", so the damaged variant counts
    // too. Only for these levels are white and red accepted as lights; the light is checked for
    // the other levels even where they do not use it.
    const bool colourName = scene.scene.compare(0, 11, "realtime-gi") == 0 && (scene.light == "white" || scene.light == "red");
    if (!colourName && scene.light != "all" && scene.light != "directional" && scene.light != "spot" && scene.light != "point")
    {
        error = "unknown light '" + scene.light + "' (directional, spot, point or all)";
        return false;
    }
    options.bundleIdentifier = "com.velto.litscene";
    options.scenes = {scene.scene == "shadowed"       ? "Levels/Shadowed.scene"
                      : scene.scene == "probe-lit"    ? "Levels/ProbeLit.scene"
                      : scene.scene == "realtime-gi"  ? "Levels/RealtimeGI.scene"
                      : scene.scene == "realtime-gi-damaged" ? "Levels/RealtimeGIDamaged.scene"
                      : scene.scene == "flares-halos" ? "Levels/FlaresAndHalos.scene"
                      : scene.scene == "deferred-lighting" ? "Levels/DeferredLighting.scene"
                      : scene.scene == "deferred-shading" ? "Levels/DeferredShading.scene"
                      : scene.scene == "reflection-box" ? "Levels/ReflectionBox.scene"
                                                      : "Levels/VertexLit.scene"};
    // Both realtime names get the same data files and the same level; they differ only in the
    // scene path above.
    if (scene.scene.compare(0, 11, "realtime-gi") == 0)
        AddRealtimeGIData(options);
    // The writer runs later, so it keeps its own copy of the scene options; a reference could
    // outlive what it refers to.
    options.sceneWriter = [scene](SerializedFileWriter& file, int64_t& local, SerializedFileWriter& shared, int32_t,
                                  const std::vector<Object*>& managers, std::vector<Object*>& owned, std::string& failure) {
        LevelContent made;
        const bool built = scene.scene == "shadowed"       ? BuildShadowedScene(scene, managers, made, failure)
                           : scene.scene == "probe-lit"    ? BuildProbeLitScene(managers, made, failure)
                           : scene.scene.compare(0, 11, "realtime-gi") == 0 ? BuildRealtimeGIScene(scene, managers, made, failure)
                           : scene.scene == "flares-halos" ? BuildFlaresAndHalosScene(managers, made)
                           : scene.scene == "deferred-lighting" ? BuildDeferredLightingScene(managers, made, failure)
                           : scene.scene == "deferred-shading" ? BuildDeferredShadingScene(managers, made, failure)
                           : scene.scene == "reflection-box" ? BuildReflectionBoxScene(managers, made, failure)
                                                           : BuildVertexLitScene(managers, made, failure);
        // Runs even when the build failed, because this is what hands the objects made so far to
        // owned for deletion. The result is returned only afterwards.
        AddLevel(file, local, shared, made, owned);
        return built;
    };
    return true;
}
