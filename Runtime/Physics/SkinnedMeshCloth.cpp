#include "Runtime/Physics/SkinnedMeshCloth.h"

#include <memory>
#include <unordered_map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"

namespace
{
class SkinnedMeshClothRenderer : public ClothRenderer
{
public:
    explicit SkinnedMeshClothRenderer(SkinnedMeshRenderer& renderer) : m_Renderer(renderer) {}
    Mesh* GetClothMesh() const override { return m_Renderer.GetMesh(); }
    Transform& GetClothRootTransform() const override { return m_Renderer.GetRootBoneOrRenderTransform(); }
    void SetCloth(Cloth* cloth) override { m_Renderer.SetCloth(cloth); }
    // Only a renderer a camera saw (or that keeps current offscreen) is skinned, as for drawing.
    void PrepareClothSkinning() override
    {
        if (m_Renderer.IsInSkinList())
            m_Renderer.PrepareClothSkinning();
    }
    void UploadClothSkinning() override
    {
        if (Cloth* cloth = m_Renderer.GetCloth())
            m_Renderer.ApplyClothResult(AABB(cloth->GetBoundsCenter(), cloth->GetBoundsExtents()));
    }

private:
    SkinnedMeshRenderer& m_Renderer;
};

// The views hold nothing but the renderer, so one left behind by a renderer that went away without
// a cloth serves a later renderer at the same address as well as a new one would.
std::unordered_map<SkinnedMeshRenderer*, std::unique_ptr<SkinnedMeshClothRenderer>>& Views()
{
    static std::unordered_map<SkinnedMeshRenderer*, std::unique_ptr<SkinnedMeshClothRenderer>> views;
    return views;
}

void ReleaseClothOfRenderer(Cloth& cloth)
{
    ClothRenderer* view = cloth.GetRenderer();
    cloth.Release();
    for (auto it = Views().begin(); it != Views().end(); ++it)
        if (it->second.get() == view)
        {
            Views().erase(it);
            break;
        }
}
} // namespace

ClothRenderer* FindSkinnedMeshClothRenderer(GameObject& gameObject)
{
    SkinnedMeshRenderer* renderer = gameObject.QueryComponent<SkinnedMeshRenderer>();
    if (renderer == nullptr)
        return nullptr;
    std::unique_ptr<SkinnedMeshClothRenderer>& view = Views()[renderer];
    if (!view)
        view = std::make_unique<SkinnedMeshClothRenderer>(*renderer);
    return view.get();
}

void InstallSkinnedMeshCloth()
{
    SetSkinnedClothReleaseFunction(&ReleaseClothOfRenderer);
}

void RemoveSkinnedMeshCloth()
{
    SetSkinnedClothReleaseFunction(nullptr);
    Views().clear();
}
