// The effects' drawing helpers.
#include "ImageEffects/ImageEffectHelpers.h"

#include <algorithm>
#include <cmath>

#include "ImageEffects/EffectRegistration.h"
#include "ImageEffects/ImageEffectsLibrary.h"
#include "ScriptApi/Attributes/Attributes.h"

namespace VeltoStandardAssets
{
namespace ImageEffects
{
// Holds static drawing helpers and a builder that cuts a screen-sized grid into several meshes.
// The drawing helpers set the material's inputs, then blit or draw quads by hand. The grid builder
// keeps its finished meshes in static members, apart for quads and triangles, and hands the same
// array to its callers until it is released or rebuilt. Filling a mesh is a separate step that can
// reuse its arrays from one mesh to the next. The registrations at the end expose these helpers to
// the managed class system.
void ImageEffects::RenderDistortion(Ref<VE::Material> material, Ref<VE::RenderTexture> source,
                                    Ref<VE::RenderTexture> destination, float angle, VE::Vector2 center, VE::Vector2 radius)
{
    // A source stored upside down turns the other way about the mirrored centre.
    if (source->get_texelSize().y < 0.0f)
    {
        // Both changes must come before the matrix, centre and angle are set, as all three use
        // them. A centre at y = 0.3 becomes 0.7 and an angle of 30 becomes -30. The parameters are
        // copies, so the caller's values stay as they were.
        center.y = 1.0f - center.y;
        angle = -angle;
    }
    const VE::Matrix4x4 rotation =
        VE::Matrix4x4::TRS(VE::Vector3(0, 0, 0), VE::Quaternion::Euler(0, 0, angle), VE::Vector3(1, 1, 1));
    material->SetMatrix(Str("_RotationMatrix"), rotation);
    material->SetVector(Str("_CenterRadius"), VE::Vector4(center.x, center.y, radius.x, radius.y));
    // Euler takes the angle in degrees, while this value goes to the shader in radians: 90 arrives
    // as about 1.5708. The matrix only turns about the origin, which is why the centre is passed
    // separately.
    material->SetFloat(Str("_Angle"), angle * 0.017453292f);
    VE::Graphics::Blit(Ref<VE::Texture>(source.Get()), destination, material);
}

void ImageEffects::BlitPlain(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    VE::Graphics::Blit(Ref<VE::Texture>(source.Get()), destination);
}

void ImageEffects::BlitMaterial(Ref<VE::Material> material, Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination)
{
    VE::Graphics::Blit(Ref<VE::Texture>(source.Get()), destination, material);
}

// Only logs a message. Neither target is read or written, so destination gets no image from here.
void PostEffectsHelper::OnRenderImage(Ref<VE::RenderTexture>, Ref<VE::RenderTexture>)
{
    VE::Debug::Log(Ref<ManagedObject>(Str("PostEffectsHelper draws nothing itself: OnRenderImage is not used").Get()));
}

// Draws the source on a plane in front of the camera, sized to fill its view at the given
// distance. The identity matrix makes the vertices camera-space positions, and the camera's own
// projection puts them on screen, so a distance outside its clip planes would cut the quad away.
void PostEffectsHelper::DrawCameraPlane(Ref<VE::RenderTexture> source, Ref<VE::RenderTexture> destination,
                                        Ref<VE::Material> material, Ref<VE::Camera> camera, float distance)
{
    VE::RenderTexture::set_active(destination);
    material->SetTexture(Str("_MainTex"), Ref<VE::Texture>(source.Get()));
    VE::GL::PushMatrix();
    VE::GL::LoadIdentity();
    VE::GL::LoadProjectionMatrix(camera->get_projectionMatrix());
    const float half = camera->get_fieldOfView() * 0.5f * 0.017453292f;
    const float cot = std::cos(half) / std::sin(half);
    // Half the size of the view at that distance. With a 90 degree field of view, aspect 2 and
    // distance 5, cot is 1, so x = 10 and y = 5. z is negative because camera space looks down its
    // negative z axis.
    const float x = camera->get_aspect() / cot * distance, y = distance / cot, z = -distance;
    // Every pass draws the whole quad into the same destination. _MainTex stays the source
    // throughout, so a later pass draws over an earlier one and does not receive its result as
    // input.
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        VE::GL::Begin(VE::GL::QUADS);
        // v runs against y here: the bottom corners take 1 and the top ones 0. DrawQuad does the
        // same, unlike GlobalFog::FrustumQuadBlit, where v rises with y.
        VE::GL::TexCoord2(0, 1);
        VE::GL::Vertex3(-x, -y, z);
        VE::GL::TexCoord2(1, 1);
        VE::GL::Vertex3(x, -y, z);
        VE::GL::TexCoord2(1, 0);
        VE::GL::Vertex3(x, y, z);
        VE::GL::TexCoord2(0, 0);
        VE::GL::Vertex3(-x, y, z);
        VE::GL::End();
    }
    VE::GL::PopMatrix();
}

void PostEffectsHelper::DrawBorder(Ref<VE::RenderTexture> destination, Ref<VE::Material> material)
{
    DrawBorderQuads(destination, material);
}

// The bounds are fractions of the target, given as both x values and then both y values. 0, 0.5,
// 0, 1 covers the left half, with the whole source squeezed into it. As in DrawCameraPlane, each
// pass of the material draws the quad once.
void PostEffectsHelper::DrawQuad(float x1, float x2, float y1, float y2, Ref<VE::RenderTexture> source,
                                 Ref<VE::RenderTexture> destination, Ref<VE::Material> material)
{
    VE::RenderTexture::set_active(destination);
    material->SetTexture(Str("_MainTex"), Ref<VE::Texture>(source.Get()));
    VE::GL::PushMatrix();
    VE::GL::LoadOrtho();
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        VE::GL::Begin(VE::GL::QUADS);
        VE::GL::TexCoord2(0, 1);
        VE::GL::Vertex3(x1, y1, 0.1f);
        VE::GL::TexCoord2(1, 1);
        VE::GL::Vertex3(x2, y1, 0.1f);
        VE::GL::TexCoord2(1, 0);
        VE::GL::Vertex3(x2, y2, 0.1f);
        VE::GL::TexCoord2(0, 0);
        VE::GL::Vertex3(x1, y2, 0.1f);
        VE::GL::End();
    }
    VE::GL::PopMatrix();
}

// False when there is no array or when any slot is empty or its mesh destroyed. An array of length
// zero counts as ready, since the loop finds nothing missing.
template<int E, int M>
bool GridMeshes<E, M>::MeshesReady()
{
    if (!meshes.Get())
        return false;
    for (int32_t i = 0; i < meshes->get_Length(); ++i)
        if (!Alive((*meshes.Get())[i]))
            return false;
    return true;
}

// Destroys the shared meshes, so arrays handed out earlier by MeshesForGrid are left with empty
// slots. builtCellCount keeps its value, but the null array makes MeshesReady fail, and the next
// request builds again even for the same size.
template<int E, int M>
void GridMeshes<E, M>::ReleaseMeshes()
{
    if (!meshes.Get())
        return;
    for (int32_t i = 0; i < meshes->get_Length(); ++i)
    {
        DestroyIfAlive((*meshes.Get())[i]);
        (*meshes.Get())[i] = Ref<VE::Mesh>();
    }
    meshes = Ref<System::Array<Ref<VE::Mesh>>>();
}

namespace
{
// The arrays one grid mesh is filled from. Every mesh of a grid but the last has the same cell
// count, and a mesh copies what it is given, so those meshes share one set of arrays; the corners
// and indices depend on the count alone, so they are written only when the arrays are made.
struct GridArrays
{
    Ref<System::Array<VE::Vector3>> vertices;
    Ref<System::Array<VE::Vector2>> uvs, uvs2;
    Ref<System::Array<int32_t>> indices;
    // -1 matches no real cell count, so the first fill makes its arrays.
    int32_t count = -1;
};

// Makes one mesh for the cells from first to first + count - 1. All E vertices of a cell share one
// position; the first uv set tells the corners apart and the second holds the cell's place in the
// grid. The array set passed in may be new or left from an earlier mesh, and is remade only when
// the count differs.
template<int E>
Ref<VE::Mesh> FillGridMesh(GridArrays& a, int32_t count, int32_t first, int32_t totalWidth, int32_t totalHeight)
{
    Ref<VE::Mesh> mesh = ManagedNew<VE::Mesh>();
    SetHideFlags(mesh, kEffectHideFlags);
    const bool fresh = a.count != count;
    if (fresh)
    {
        // The count is widened before multiplying, so the size is worked out in 64 bits.
        a.vertices = System::Array<VE::Vector3>::New(int64_t(count) * E);
        a.uvs = System::Array<VE::Vector2>::New(int64_t(count) * E);
        a.uvs2 = System::Array<VE::Vector2>::New(int64_t(count) * E);
        a.indices = System::Array<int32_t>::New(int64_t(count) * (E == 4 ? 6 : 3));
        a.count = count;
    }
    VE::Vector3* vertices = a.vertices->Elements();
    VE::Vector2* uvs = a.uvs->Elements();
    VE::Vector2* uvs2 = a.uvs2->Elements();
    int32_t* indices = a.indices->Elements();
    const VE::Vector2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The cell's column and row counted along rather than divided out of its number each time,
    // for the grids the effects build (a division per cell took as long as the stores).
    const bool counted = first >= 0 && totalWidth > 0;
    int32_t column = counted ? first % totalWidth : 0, row = counted ? first / totalWidth : 0;
    for (int32_t k = 0; k < count; ++k)
    {
        if (!counted)
        {
            column = (first + k) % totalWidth;
            row = (first + k) / totalWidth;
        }
        else if (k > 0 && ++column == totalWidth)
        {
            // Reached when stepping along the row hits its end. The k > 0 test keeps the first
            // cell where the division put it. With width 4 and first = 7, the cells start at
            // column 3, row 1 and go on to column 0, row 2.
            column = 0;
            ++row;
        }
        // In a grid 4 wide and 2 high, cell 5 is column 1, row 1, so x = 0.25 and y = 0.5, and its
        // vertices sit at (-0.5, 0, 1). Neither value reaches 1, because they mark the cell's low
        // corner.
        const float x = float(column) / float(totalWidth);
        const float y = float(row) / float(totalHeight);
        const int32_t v = k * E;
        for (int32_t c = 0; c < E; ++c)
        {
            vertices[v + c] = VE::Vector3(2 * x - 1, 2 * y - 1, 1);
            uvs2[v + c] = VE::Vector2(x, y);
        }
        // Positions and cell places differ from mesh to mesh and are written above; what follows
        // can be kept from the last fill.
        if (!fresh)
            continue;
        for (int32_t c = 0; c < E; ++c)
            uvs[v + c] = corners[c];
        int32_t* ix = indices + (E == 4 ? k * 6 : k * 3);
        if (E == 4)
        {
            // Two triangles sharing the edge between corners 1 and 2. Cell 1 starts at vertex 4
            // and index 6, and gets 4, 5, 6, 5, 6, 7.
            const int32_t order[6] = {0, 1, 2, 1, 2, 3};
            for (int32_t i = 0; i < 6; ++i)
                ix[i] = v + order[i];
        }
        else
            for (int32_t i = 0; i < 3; ++i)
                ix[i] = v + i;
    }
    // The vertices go in first, because the indices refer to them and both uv sets must match
    // their number.
    mesh->set_vertices(a.vertices);
    mesh->set_triangles(a.indices);
    mesh->set_uv(a.uvs);
    mesh->set_uv2(a.uvs2);
    return mesh;
}
} // namespace

template<int E, int M>
Ref<System::Array<Ref<VE::Mesh>>> GridMeshes<E, M>::MeshesForGrid(int32_t totalWidth, int32_t totalHeight)
{
    const int32_t total = totalWidth * totalHeight;
    if (MeshesReady() && builtCellCount == total)
        return meshes;
    builtCellCount = total;
    // 1920 x 1080 is 2073600 cells, which at 10833 a mesh makes 192 slots: 191 full meshes and a
    // last one of 4497 cells. A negative total is held at zero slots.
    const int32_t slots = std::max(int32_t(std::ceil(float(total) / float(M))), 0);
    meshes = System::Array<Ref<VE::Mesh>>::New(slots);
    GridArrays arrays;
    // Both limits matter, since the slot count comes from float arithmetic. The first stops when
    // no cells are left, the second keeps the index inside the array.
    for (int32_t i = 0; int64_t(i) * M < total && i < slots; ++i)
    {
        const int32_t count = int32_t(std::floor(std::clamp(float(total - i * M), 0.0f, float(M))));
        (*meshes.Get())[i] = FillGridMesh<E>(arrays, count, i * M, totalWidth, totalHeight);
    }
    return meshes;
}

// Builds a single mesh with arrays of its own. It is not put in the shared array, so ReleaseMeshes
// will not destroy it and the caller has to look after it.
template<int E, int M>
Ref<VE::Mesh> GridMeshes<E, M>::BuildGridMesh(int32_t count, int32_t first, int32_t totalWidth, int32_t totalHeight)
{
    GridArrays arrays;
    return FillGridMesh<E>(arrays, count, first, totalWidth, totalHeight);
}

// The template bodies are in this source file, so other units can link only against the sizes
// instantiated here, which must match the bases of Quads and Triangles. 10833 quads need 43332
// vertices and 64998 indices; 21666 triangles need 64998 of each.
template struct GridMeshes<4, 10833>;
template struct GridMeshes<3, 21666>;

namespace
{
ManagedClassRegistration<ImageEffects> s_ImageEffects(
    kImageEffectsImageName, kImageEffectsNamespace, "ImageEffects", [](ManagedClassBuilder<ImageEffects>& c) {
        Menu(c, "");
        auto obsolete = [](const char* message) {
            return ManagedNew<System::ObsoleteAttribute>(Ref<ManagedString>(ManagedStringNew(message))).Get();
        };
        // Each obsolete mark belongs to the Method just before it, so RenderDistortion carries
        // none.
        c.Method("RenderDistortion", &ImageEffects::RenderDistortion)
            .Method("BlitPlain", &ImageEffects::BlitPlain)
            .Attribute(ManagedClassOf<System::ObsoleteAttribute>(), obsolete("Use Graphics.Blit(source,dest) instead"))
            .Method("BlitMaterial", &ImageEffects::BlitMaterial)
            .Attribute(ManagedClassOf<System::ObsoleteAttribute>(),
                       obsolete("Use Graphics.Blit(source, destination, material) instead"));
    });

ManagedClassRegistration<PostEffectsHelper, VE::MonoBehaviour> s_PostEffectsHelper(
    kImageEffectsImageName, kImageEffectsNamespace, "PostEffectsHelper", [](ManagedClassBuilder<PostEffectsHelper>& c) {
        c.Attribute<VE::ExecuteInEditMode>();
        RequireCamera(c);
        c.Method("OnRenderImage", &PostEffectsHelper::OnRenderImage)
            .Method("DrawCameraPlane", &PostEffectsHelper::DrawCameraPlane)
            .Method("DrawBorder", &PostEffectsHelper::DrawBorder)
            .Method("DrawQuad", &PostEffectsHelper::DrawQuad);
    });

// Serves both grid types, because T::meshes and the rest resolve to the members of T's own
// GridMeshes base. Each type therefore registers its own static array and count.
template<typename T>
void GridClass(ManagedClassBuilder<T>& c)
{
    c.StaticField("meshes", &T::meshes)
        .StaticField("builtCellCount", &T::builtCellCount)
        .Method("MeshesReady", &T::MeshesReady)
        .Method("ReleaseMeshes", &T::ReleaseMeshes)
        .Method("MeshesForGrid", &T::MeshesForGrid)
        .Method("BuildGridMesh", &T::BuildGridMesh);
}
ManagedClassRegistration<Quads> s_Quads(kImageEffectsImageName, kImageEffectsNamespace, "Quads",
                                                        [](ManagedClassBuilder<Quads>& c) { GridClass(c); });
ManagedClassRegistration<Triangles> s_Triangles(kImageEffectsImageName, kImageEffectsNamespace, "Triangles",
                                                               [](ManagedClassBuilder<Triangles>& c) { GridClass(c); });
} // namespace
} // namespace ImageEffects
} // namespace VeltoStandardAssets

VELTO_IMAGE_EFFECTS_UNIT(ImageEffectHelpers)
