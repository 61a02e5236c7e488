#include "Runtime/GI/GIMetaPass.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace GIMetaPass
{
void DilateAndDownsample(const uint8_t* image, int width, int height, int downsampleCount, int dilationPasses,
                         uint8_t* destination, const GIEcmData* charts)
{
    if (!image || !destination || width <= 0 || height <= 0)
        return;
    const size_t texels = size_t(width) * size_t(height);
    std::vector<uint8_t> a(image, image + texels * 4), b(texels * 4, 0);
    // A chart map of another size cannot be matched to the texels: none is used.
    const uint32_t* chart =
        charts && charts->data && charts->width == width && charts->height == height ? charts->data : nullptr;
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t at = size_t(y) * size_t(width) + size_t(x);
                uint8_t* out = &b[at * 4];
                const uint8_t* in = &a[at * 4];
                if (in[3] != 0)
                {
                    memcpy(out, in, 4);
                    continue;
                }
                float sum[3] = { 0, 0, 0 }, alpha = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const size_t there = size_t(ny) * size_t(width) + size_t(nx);
                        if (chart && chart[there] != chart[at])
                            continue;
                        const uint8_t* t = &a[there * 4];
                        if (t[3] == 0)
                            continue;
                        const float w = float(t[3]) / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += w * (float(t[c]) / 255.0f);
                        alpha += w;
                        ++n;
                    }
                if (n == 0)
                {
                    memset(out, 0, 4);
                    continue;
                }
                const float inverse = 1.0f / alpha;
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(sum[c] * inverse * 255.0f);
                out[3] = uint8_t(alpha * (1.0f / float(n)) * 255.0f);
            }
        a.swap(b);
    }
    int w = width, h = height;
    for (int i = 0; i < downsampleCount && w > 1 && h > 1; ++i)
    {
        const int hw = w / 2, hh = h / 2;
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    auto at = [&](int px, int py) { return unsigned(a[(size_t(py) * size_t(w) + size_t(px)) * 4 + size_t(c)]); };
                    const unsigned total = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                           at(2 * x + 1, 2 * y + 1);
                    a[(size_t(y) * size_t(hw) + size_t(x)) * 4 + size_t(c)] = uint8_t(total >> 2);
                }
        w = hw;
        h = hh;
    }
    memcpy(destination, a.data(), size_t(w) * size_t(h) * 4);
}
}  // namespace GIMetaPass

int FindMetaPass(const Velto::Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (!data || data->subShaders.empty())
        return -1;
    const Prismor::SubShader& sub = data->GetActiveSubShader();
    for (int i = int(sub.passes.size()) - 1; i >= 0; --i)
        if (sub.passes[size_t(i)] && sub.passes[size_t(i)]->state.lightMode == Prismor::kLightModeMeta)
            return i;
    return -1;
}

Object* FindObjectOfExactClass(int32_t instanceID, int classID)
{
    Object* object = PPtrToObject(instanceID);
    return object && object->GetClassIDVirtual() == classID ? object : nullptr;
}
