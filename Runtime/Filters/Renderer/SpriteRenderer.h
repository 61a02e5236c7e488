// Renderers: the sprite renderer (class 212): one sprite tinted by a colour, streamed through
// the device's dynamic vertex buffer alone or in dynamic batches of consecutive sprites.
#pragma once

#include <vector>

#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Graphics/Sprite/Sprite.h"

enum { kSpriteBatchMaxIndices = 2048 };

class SpriteRenderer : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(SpriteRenderer, 212, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit SpriteRenderer(MemoryLabel label);
    ~SpriteRenderer() override;

    static void InitializeClass();
    static void CleanupClass();
    // The built-in "Sprites-Default.mat"; null until the class's hook at the end of engine
    // graphics start-up has asked the lookup the layer with the built-in resources installs.
    static void SetDefaultSpriteMaterial(PPtr<Velto::Material> material);
    static PPtr<Velto::Material> GetDefaultSpriteMaterial();
    typedef Velto::Material* (*DefaultMaterialLookup)();
    static void SetDefaultSpriteMaterialLookup(DefaultMaterialLookup lookup);

    void Awake(int awakeMode) override;
    void SmartReset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;

    void Render(int subsetIndex, const ShaderChannelBindings& channels) override;
    bool CanJoinDynamicBatch() const override { return true; }
    // Every change of what its record holds goes through a setter, a transfer or Awake.
    bool ReportsRenderDataChanges() const override { return true; }
    void RenderMultiple(const RenderNode* nodes, int count, const ShaderChannelBindings& channels) override;
    // The sprite's instance ID and the device colour; final, so RenderMultiple reads them inline.
    bool GetRenderInstanceValues(RenderInstanceValues& out) const final;

    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    void SetColor(const ColorRGBA& color)
    {
        m_Color = color;
        RenderDataChanged();
    }
    const ColorRGBA& GetColor() const { return m_Color; }
    void UpdateTextureProperties();

    // The tint as device bytes, converted to linear in linear colour space.
    uint32_t GetDeviceColor() const;
    // Channel mask and stride of the drawn vertices for a pass reading sourceMask.
    static uint32_t GetChannelMask(uint32_t sourceMask);
    // The index totals of the batches the last RenderMultiple drew, for tests.
    static const std::vector<uint32_t>& GetLastBatchIndexTotals();

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
};

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color", 0x200000);
    transfer.Align();
}

struct RectTransformSpriteInfo;
// What the rect transform's smart reset asks of the game object's sprite renderer (installed
// with SetFindSpriteForRectFunction); false without a sprite renderer.
bool FindSpriteForRectTransform(GameObject& gameObject, RectTransformSpriteInfo& info);

void RegisterClass_SpriteRenderer();
