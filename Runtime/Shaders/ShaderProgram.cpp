// Programs and their keyword variants: choosing the variant for the enabled keywords, creating its
// GPU program on first use, and dropping variants the device cannot run.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderValues.h"

namespace
{
// False without a device and with the null renderer. Callers then keep a variant that reports no
// support, instead of dropping it.
bool HasDevice()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device && device->GetRenderer() != kGfxRendererNull;
}

bool Contains(const std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    return std::find(list.begin(), list.end(), set) != list.end();
}

void AddUnique(std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    if (!Contains(list, set))
        list.push_back(set);
}
} // namespace

namespace Prismor
{
// The shader name is taken now because EnsureCreated needs it later, on first use. The pass
// context is stored as a bare pointer and is not owned.
SubProgram::SubProgram(const std::string& text, const PropertyNameSet* context)
    : source(text), shaderName(CurrentShaderName()), passContext(context)
{
    channels.Init();
}

SubProgram::~SubProgram()
{
    // The device that made the program destroys it; once no device is left, the program is deleted
    // directly.
    if (gpuProgram)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DestroyGpuProgram(gpuProgram);
        else
            delete gpuProgram;
    }
}

void DestroySubProgram(SubProgram* subProgram) { delete subProgram; }

// Creates the GPU program on first use; once it exists, further calls return at once. Without a
// device, or when creation fails, the source text stays, so the next call tries again.
void SubProgram::EnsureCreated()
{
    if (gpuProgram)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (!device)
        return;
    GpuProgramCreationOutput output;
    gpuProgram = device->CreateGpuProgram(source.c_str(), output);
    if (gpuProgram)
        device->SetGpuProgramName(gpuProgram, shaderName.c_str());
    // Parameters and channels are taken whenever the device filled them in, even if no program
    // came back.
    if (output.parameters)
        parameters = *output.parameters;
    if (output.channels)
        channels = *output.channels;
    if (gpuProgram)
    {
        // The text is needed only for creation, so it goes once the program exists. The shrink
        // asks for the memory back, which clear alone would keep.
        source.clear();
        source.shrink_to_fit();
        shaderName.clear();
    }
}

// Sets that differ only in keywords 64..127 get the same hash; the full key comparison in Slot
// tells them apart.
uint64_t VariantCache::Hash(const ShaderKeywordSet& key)
{
    uint64_t h = key.words[0] * 4097u + 0x7ED55D16u;
    h = (h ^ (h >> 19) ^ 0xC761C23Cu) * 33u + 0x165667B1u;
    return h;
}

// Answers the entry that holds the key, or the first free one on its probe path. The table size
// must be a power of two, so that the mask works and the growing steps reach every bucket: from
// bucket 5 of 32 the path goes on to 6, 8, 11, 15. At least one entry must be free or the loop
// would not end for a new key; Insert sees to that.
size_t VariantCache::Slot(const ShaderKeywordSet& key) const
{
    const size_t mask = m_Entries.size() - 1;
    size_t bucket = size_t(Hash(key)) & mask;
    for (size_t step = 1;; ++step)
    {
        const Entry& e = m_Entries[bucket];
        if (!e.used || e.key == key)
            return bucket;
        bucket = (bucket + step) & mask;
    }
}

bool VariantCache::Find(const ShaderKeywordSet& key, SubProgram** out) const
{
    const Entry& e = m_Entries[Slot(key)];
    if (!e.used)
        return false;
    *out = e.value;
    return true;
}

void VariantCache::Insert(const ShaderKeywordSet& key, SubProgram* value)
{
    // Keeps the table less than half full: with 32 entries, the insert made while 15 are used
    // doubles it to 64 first. The check comes before the key is looked up, so replacing a value
    // can also grow the table.
    if ((m_Count + 1) * 2 >= m_Entries.size())
    {
        // The old entries are moved out and placed again one by one, because the wider mask
        // changes their buckets and Slot reads m_Entries.
        std::vector<Entry> old;
        old.swap(m_Entries);
        m_Entries.assign(old.size() * 2, Entry{ShaderKeywordSet(), nullptr, false});
        for (const Entry& e : old)
            if (e.used)
                m_Entries[Slot(e.key)] = e;
    }
    Entry& e = m_Entries[Slot(key)];
    if (!e.used)
        ++m_Count;
    e = Entry{key, value, true};
}

// Drops the pointers without deleting the variants, which the program owns. The constructor runs
// this too, so Slot finds a table with a power-of-two size from the start.
void VariantCache::Clear()
{
    m_Entries.assign(32, Entry{ShaderKeywordSet(), nullptr, false});
    m_Count = 0;
}

// The expected count only reserves memory. A negative one is taken as 0, since the cast to size_t
// would turn it into a huge request.
Program::Program(int expectedVariants, int type) : programType(type)
{
    subPrograms.reserve(size_t(std::max(expectedVariants, 0)));
    variantKeywords.reserve(size_t(std::max(expectedVariants, 0)));
}

Program::~Program()
{
    for (SubProgram* s : subPrograms)
        DestroySubProgram(s);
}

// Takes ownership. A variant whose GPU program the device does not support is deleted here and
// only its keywords are remembered, so the caller must not use the pointer afterwards. A variant
// without a GPU program is kept; its support is tested in SelectVariant after creation.
void Program::AddSubProgram(SubProgram* subProgram)
{
    receivedSubPrograms = true;
    if (!subProgram->gpuProgram || subProgram->gpuProgram->IsSupported() || !HasDevice())
    {
        // Both lists must change together: the same index means the same variant in each.
        subPrograms.push_back(subProgram);
        variantKeywords.push_back(subProgram->keywords);
        return;
    }
    AddUnsupportedVariant(subProgram->keywords);
    DestroySubProgram(subProgram);
}

// Scores each variant with one point per requested keyword it has and minus 16 per keyword nobody
// asked for. For a request of POINT and FOG_EXP, a variant with both scores 2, one with POINT 1,
// one with no keywords 0, and one with both plus HDR_ON 2 - 16 = -14. Missing keywords cost
// nothing beyond the lost point. On a tie the lower index wins; -1 means no variant is left.
int Program::ChooseVariant(const ShaderKeywordSet& requested) const
{
    // Words not in use are left out of the score, and the clamp keeps the loop inside the array.
    // With a count of 0 every variant scores 0 and the first supported one is taken.
    const int words = std::clamp(GetGlobalShaderState().keywordWordCount, 0, int(kShaderKeywordWords));
    int best = -1;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < variantKeywords.size(); ++i)
    {
        const ShaderKeywordSet& v = variantKeywords[i];
        if (Contains(unsupportedVariants, v))
            continue;
        int matched = 0, extra = 0;
        for (int w = 0; w < words; ++w)
        {
            matched += std::popcount(v.words[w] & requested.words[w]);
            extra += std::popcount(v.words[w] & ~requested.words[w]);
        }
        const int score = matched - 16 * extra;
        if (best == -1 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// Answers from the cache, or chooses a variant, creates its GPU program and caches the result.
// With status 2 the returned pointer is not null but the variant cannot run, so callers must check
// the status first.
SubProgram* Program::SelectVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& chosen, int& status)
{
    status = 0;
    chosen = requested;
    if (gpuProgramID == -1 && subPrograms.empty())
        return nullptr;
    SubProgram* cached = nullptr;
    if (variantCache.Find(requested, &cached))
    {
        // A cached null means that no variant fits; chosen then stays equal to the request.
        if (cached)
            chosen = cached->keywords;
        return cached;
    }
    const int i = ChooseVariant(requested);
    SubProgram* result = i >= 0 ? subPrograms[size_t(i)] : nullptr;
    if (result)
    {
        chosen = result->keywords;
        result->EnsureCreated();
        if ((!result->gpuProgram || !result->gpuProgram->IsSupported()) && HasDevice())
        {
            // The variant's own set is what ChooseVariant skips and RemoveVariants looks for; the
            // request is noted beside it. Nothing is cached on this path, so the next call chooses
            // anew.
            AddUnsupportedVariant(requested);
            AddUnsupportedVariant(chosen);
            status = 2;
            return result;
        }
    }
    // Keyed by the request, so several requests can lead to one variant. Null is stored too, which
    // saves repeating a search that found nothing.
    variantCache.Insert(requested, result);
    return result;
}

void Program::AddUnsupportedVariant(const ShaderKeywordSet& set) { AddUnique(unsupportedVariants, set); }

void Program::RemoveVariants(const std::vector<ShaderKeywordSet>& sets)
{
    // The cache points at sub-programs that are deleted below, so it is emptied first.
    variantCache.Clear();
    for (const ShaderKeywordSet& set : sets)
    {
        auto found = std::find(variantKeywords.begin(), variantKeywords.end(), set);
        // Normal for a set that was only requested and is no variant's own set.
        if (found == variantKeywords.end())
            continue;
        const size_t i = size_t(found - variantKeywords.begin());
        DestroySubProgram(subPrograms[i]);
        // The last pair fills the gap in both lists, which keeps them parallel but changes the
        // order, so indexes from an earlier ChooseVariant no longer hold.
        subPrograms[i] = subPrograms.back();
        variantKeywords[i] = variantKeywords.back();
        subPrograms.pop_back();
        variantKeywords.pop_back();
    }
}

void Program::UpdateShadowFlag()
{
    hasShadowVariants = false;
    // The mask covers bits 6, 7 and 8: the depth, screen and cube shadow keywords. SHADOWS_OFF at
    // 5 and SHADOWS_SOFT at 9 do not count.
    for (const ShaderKeywordSet& set : variantKeywords)
        if (set.words[0] & (uint64_t(7) << kKeywordShadowsDepth))
            hasShadowVariants = true;
}

void PassState::SetProgram(int slot, Program* program)
{
    // A missing program, or one with no variant left, marks the pass and leaves the slot as it
    // was.
    if (program == nullptr || !program->IsValid())
    {
        hasProgramErrors = true;
        return;
    }
    // Sets this program already lost are collected in the pass, so that RemoveUnsupportedVariants
    // can take them out of the other slots too.
    for (const ShaderKeywordSet& set : program->unsupportedVariants)
        AddUnique(unsupportedVariants, set);
    if (programs[slot])
        programs[slot]->Release();
    programs[slot] = program;
    // The slot holds its own reference, beside the one the caller has.
    program->AddRef();
    program->UpdateShadowFlag();
}

// Takes the collected sets out of every slot, so that the stages keep offering matching variants.
// A program left without variants marks the pass as having errors.
void PassState::RemoveUnsupportedVariants()
{
    if (unsupportedVariants.empty())
        return;
    for (Program* p : programs)
    {
        if (!p)
            continue;
        p->RemoveVariants(unsupportedVariants);
        if (!p->IsValid())
            hasProgramErrors = true;
    }
}

// Chooses one variant per filled slot, all for the same global keywords. When one cannot run, its
// sets are banned in every slot, the variants are removed and the choice starts over. On false,
// out holds the error shader's sub-programs or nulls.
bool PassState::SelectSubPrograms(Velto::Material* material, Pass*, SubProgram* out[kProgramSlotCount],
                                  const GlobalShaderState& global)
{
    const ShaderKeywordSet requested = global.globalKeywords;
    int restarts = 0;
    bool failed = false;
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        out[slot] = nullptr;
        if (!programs[slot])
            continue;
        ShaderKeywordSet chosen;
        int status = 0;
        out[slot] = programs[slot]->SelectVariant(requested, chosen, status);
        if (status != 2)
            continue;
        for (Program* p : programs)
            if (p)
            {
                p->AddUnsupportedVariant(requested);
                p->AddUnsupportedVariant(chosen);
            }
        // The variants that failed go now, before anything is chosen again: nothing chosen so far
        // is kept, and removing them clears the variant caches, so no slot can pick one again.
        for (int i = 0; i < kProgramSlotCount; ++i)
            out[i] = nullptr;
        for (Program* p : programs)
            if (p)
                for (const ShaderKeywordSet& set : p->unsupportedVariants)
                    AddUnique(unsupportedVariants, set);
        RemoveUnsupportedVariants();
        // Ten restarts are allowed; the eleventh failure gives up.
        if (++restarts > 10)
        {
            failed = true;
            break;
        }
        // The loop's increment makes this slot 0.
        slot = -1;
    }
    // A fragment program of kind 6 cannot be used without a vertex variant, so this selection
    // counts as failed although each slot was chosen without error.
    const bool glslWithoutVertex = !out[kProgramSlotVertex] && out[kProgramSlotFragment] &&
                                   out[kProgramSlotFragment]->gpuProgram &&
                                   out[kProgramSlotFragment]->gpuProgram->m_ShaderApiKind == 6;
    if (!failed && !glslWithoutVertex)
        return true;

    for (int i = 0; i < kProgramSlotCount; ++i)
        out[i] = nullptr;
    // Without any shader asset (a bare shader runtime) there is no error shader to load and no
    // shader to reschedule.
    if (!Shader::AnyShaderMade())
        return false;
    Shader* errorShader = Shader::GetErrorShader();
    ShaderData* error = errorShader ? errorShader->GetShaderData() : nullptr;
    if (error && !error->subShaders.empty() && !error->GetActiveSubShader().passes.empty())
    {
        // The error pass is used without keyword matching: the first variant of each program is
        // taken and created if needed.
        Pass* errorPass = error->GetActiveSubShader().passes[0];
        for (int i = 0; i < kProgramSlotCount; ++i)
        {
            Program* p = errorPass->state.programs[i];
            if (p && !p->subPrograms.empty())
            {
                out[i] = p->subPrograms[0];
                out[i]->EnsureCreated();
            }
        }
    }
    Shader* shader = material ? material->GetShaderPPtr().Get() : nullptr;
    // After a restart the pass has lost variants, so support is checked again. Without one, the
    // missing vertex variant is what led here. The shader is null when there is no material.
    if (restarts > 0)
        Shader::ScheduleSupportRecheck(shader);
    else
        Shader::ScheduleDefaultSwitch(shader);
    return false;
}

// Hashes the pass address (8 bytes), the keyword words (16 bytes) and then the parameter values of
// each selected variant. The address makes equal values in two passes hash differently, and also
// ties the result to this run of the process.
int32_t PassState::ComputeParameterHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                                        const GlobalShaderState& global, Velto::Material*)
{
    SubProgram* selected[kProgramSlotCount] = {};
    size_t size = 24;
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if (!programs[slot])
            continue;
        ShaderKeywordSet chosen;
        int status = 0;
        selected[slot] = programs[slot]->SelectVariant(keywords, chosen, status);
        // Unlike SelectSubPrograms, a variant that cannot run is just left out here, with no
        // removal or restart.
        if (status == 2)
            selected[slot] = nullptr;
        if (selected[slot])
        {
            // Finalized before the size is read, so that the buffer fits what is written below.
            selected[slot]->parameters.FinalizeIfChanged();
            size += size_t(selected[slot]->parameters.GetValuesSize());
        }
    }
    // Zero-filled, so bytes that the writer skips cannot change the hash from call to call.
    std::vector<uint8_t> buffer(size, 0);
    const void* self = this;
    memcpy(buffer.data(), &self, 8);
    memcpy(buffer.data() + 8, keywords.words, 16);
    uint8_t* cursor = buffer.data() + 24;
    SheetValues material(sheet), globals(global.globalProperties);
    const ShaderValueSheets sheets = {&material, &globals};
    for (SubProgram* s : selected)
        if (s)
            cursor = WriteProgramParameterValues(s->parameters, sheets, cursor, buffer.data(), nullptr, nullptr);
    return int32_t(MurmurHash2A(buffer.data(), uint32_t(size), 0x9747B28Cu));
}
} // namespace Prismor
