// Shader: the asset that holds a Prismor text and the runtime shader built from it. A shader the
// device cannot run points at the shared default runtime shader, the error shader's.
#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Shaders/ShaderRuntime.h"

class Shader : public TextAsset
{
    VELTO_DECLARE_OBJECT_CLASS(Shader, 48, TextAsset)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    Shader(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void AwakeOnLoadingThread() override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    // Stores and parses the text; true when the result runs (it is not the default).
    bool SetScriptText(const EngineString& text, bool flag) override;
    using TextAsset::SetScriptText;
    const EngineString& GetScriptClassName() const override { return m_ParsedName; }

    void Parse(const char* text, size_t length);
    void FindShadowCasterPass();
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const { return m_ShaderData ? m_ShaderData->activeSubShaderIndex : 0; }
    Prismor::PropertySheet* CreatePropertySheet() const;
    const ShaderChannelBindings* ApplyPass(int subShader, int pass, int32_t key, const Prismor::PropertySheet* sheet,
                                           const GlobalShaderState& global, Velto::Material* material = nullptr);
    // (pass, index); null when the sub-shader casts no shadows.
    std::pair<Prismor::Pass*, int> GetShadowCasterPassToUse(int subShader) const;
    int FindSubShaderWithTagValue(int32_t tag, int32_t value) const;
    bool IsBatchingDisabled(float lodFade) const;
    Prismor::ShaderData* GetShaderData() const { return m_ShaderData; }
    Prismor::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    uint32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    const std::string& GetParsedName() const { return m_ParsedNameStd; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool IsParsePending() const { return m_ParsePending; }

    static int GetGlobalMaximumLOD();
    // Whether a shader asset has been made in this run; until then the shader runtime has no error
    // shader to fall back on.
    static bool AnyShaderMade();
    static Shader* GetErrorShader();
    static Shader* GetClearShader();
    static Prismor::ShaderData* GetDefaultShaderData();
    static void ReleaseDefault();
    static void ReloadAllShaders();
    static void ScheduleDefaultSwitch(Shader* shader);
    static void ScheduleSupportRecheck(Shader* shader);
    static void ApplyScheduledChanges();
    static void EnsureParsed(Shader* shader);
    // Builds a shader from a text at run time (built-in resources, tests).
    static Shader* CreateFromText(const char* text);

private:
    void DropShaderData();
    static void AdoptDefaultShaderData(Prismor::ShaderData* data);
    static void ReplaceBorrowedShaderData(const Prismor::ShaderData* from, Prismor::ShaderData* to);

    Prismor::ShaderData* m_ShaderData;
    Prismor::Pass* m_ShadowCasterPass = nullptr;
    uint32_t m_ShadowCasterPassIndex = 0;
    EngineString m_ParsedName;
    std::string m_ParsedNameStd;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_ParsePending = false;
};

void RegisterClass_Shader();
