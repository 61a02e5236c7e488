// ProceduralMaterial: a material whose textures the procedural-texture system generates from a
// package graph ("prototype") and the material's input values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"
#include "Runtime/Shaders/Material.h"

// Declares the material's stored settings next to the run-time state derived from them. The stored
// part goes through Transfer; ResolveReferences then fills the package pointer, texture cache and
// image entries, so these are stale after a stored reference changes until it runs again. Linked
// data is separate and may be shared with other materials.
class SubstanceArchive;
class Image;

enum ProceduralMaterialFlags : uint32_t
{
    kProceduralGenerateAtLoad = 0x1,
    kProceduralAnimated = 0x4,
    // Set by Clone and cleared by CloneOutputs; while it is set, the outputs still belong to the
    // source material.
    kProceduralCloneOutputs = 0x8,
    kProceduralConstantSizeAndSeed = 0x20,
    kProceduralRequested = 0x40,
    kProceduralKeepLinkedInPackage = 0x80,
    kProceduralBroken = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralRemoved = 0x4000,
    // Set when an input changes under loading behavior 4 or 5, and dropped by every Transfer.
    kProceduralInputsStale = 0x10000,
};

// One entry per image input: its texture (not owned) and what the generator keeps for it.
struct SubstanceImageInput
{
    Texture2D* texture = nullptr;
    // Owned: deleted by the material's destructor.
    Image* image = nullptr;
    uint8_t* block = nullptr; // 32 bytes, zeroed
    // Owned, and freed under the Substance memory label, so it must be allocated under that label
    // too.
    uint8_t* buffer = nullptr;
};

class ProceduralMaterial : public Velto::Material
{
    VELTO_DECLARE_OBJECT_CLASS(ProceduralMaterial, 185, Velto::Material)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit ProceduralMaterial(MemoryLabel label);
    ~ProceduralMaterial() override;

    static ProceduralMaterial* Create(int awakeMode, MemoryLabel label = MemoryLabel::BaseObject);

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    // Empty on purpose of order: resolving and queueing happen in Awake.
    void AwakeOnLoadingThread() override {}

    // Null until a link has succeeded and again after ReleaseLinkedData, so callers must not keep
    // the handle across a relink.
    ProceduralKit::EngineHandle* GetSubstanceHandle() const { return m_LinkedData ? m_LinkedData->handle : nullptr; }
    bool IsLinked() const { return GetSubstanceHandle() != nullptr; }
    void ResolveReferences();
    void ResolveAlphaSourceUIDs();
    ProceduralMaterial* Clone();
    void CloneOutputs();
    void RebuildTextures();
    void UpdateAnimation(float time);
    void SetInputValue(const std::string& name, const float value[4]);
    void ApplyInputValue(const std::string& name, const SubstanceValue& value);
    void ReleaseLinkedData();
    static void ReloadAll(bool unload, bool reload);

    SubstanceInput* FindInput(const std::string& name);
    const std::vector<ProceduralTexture*>& GetTextures() const { return m_TextureCache; }

    // Stored.
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::string m_PrototypeName;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    SubstanceHash m_Hash;
    int32_t m_AnimationUpdateRate = 42;
    uint32_t m_Flags = 0;
    // Awake queues every value but 0 and 5. With 3 no package is needed and nothing is generated
    // in play mode; 4 and 5 mark inputs stale on a change.
    int32_t m_LoadingBehavior = 1;

    // Run-time.
    SubstanceArchive* m_Package = nullptr;
    // Counted through its shares field; dropping the pointer without ReleaseLinkedData would leak
    // the block.
    SubstanceLinkedData* m_LinkedData = nullptr;
    // Same order as m_Textures, not owned, and may hold nulls when a reference failed to resolve.
    std::vector<ProceduralTexture*> m_TextureCache;
    std::vector<SubstanceImageInput> m_ImageInputs;
    float m_LastAnimationTime = 0.0f;
    int32_t m_LoadBatch = 0;
};

// The process-wide input lock (recursive).
Mutex& GetSubstanceInputLock();

void RegisterClass_ProceduralMaterial();
