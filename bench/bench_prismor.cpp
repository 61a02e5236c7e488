// Parse speed of Prismor shader text: a generated 1 MB shader parsed whole, beside fread of the
// same bytes from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Two timings share one generated text: the first call to ShaderText sets up the memory manager,
// static setups and builtin shader keywords through Start, then builds the string once. Both
// benchmarks call it before their timed loop, so neither setup nor generation is counted. Each
// reports bytes processed from the same text size, which makes the two rates directly comparable.
struct Start
{
    Start()
    {
        GetMemoryManager().ThreadInitialize(0);
        RunStaticSetups();
        InitBuiltinShaderKeywords();
    }
};

const std::string& ShaderText()
{
    // Must stay above the text: function statics initialize in order on the first call, so the
    // engine is ready before anything is parsed.
    static Start start;
    static const std::string text = [] {
        std::string t = "Shader \"Bench/Generated\" {\nProperties {\n";
        for (int i = 0; i < 64; ++i)
            t += "    _Color" + std::to_string(i) + " (\"Color\", Color) = (1, 0.5, 0.25, 1)\n";
        t += "    _MainTex (\"Base\", 2D) = \"white\" { }\n}\n";
        // Size ends the loop, not a count, so the text passes 1,048,576 bytes by part of the last
        // SubShader plus the Fallback line. The index keeps blocks distinct: i = 0 gives LOD 100
        // and pass P0.
        for (int i = 0; t.size() < (1u << 20); ++i)
        {
            t += "SubShader {\n    Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n    LOD " +
                 std::to_string(100 + i) + "\n    Pass {\n        Name \"P" + std::to_string(i) +
                 "\"\n        ZWrite On ZTest LEqual Cull Back Blend SrcAlpha OneMinusSrcAlpha\n"
                 "        Material { Diffuse [_Color0] Ambient (1, 1, 1, 1) Shininess 0.5 }\n"
                 "        Stencil { Ref 1 Comp Always Pass Replace }\n"
                 "        Program \"vp\" { SubProgram { Bind \"vertex\" Vertex Vector 0 [_Color1] "
                 "Matrix 4 [_Object2World] \"vs code /* comment */ with text\" } }\n"
                 "        SetTexture [_MainTex] { Combine texture * primary Double, texture }\n"
                 "    }\n}\n";
        }
        t += "Fallback \"Diffuse\"\n}\n";
        return t;
    }();
    return text;
}

void BM_ParsePrismorText(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        // The caller owns the result; the delete below is inside the loop, so freeing the tree is
        // timed too.
        Prismor::ParserShader* shader = Prismor::ParseShaderText(text.data(), text.size(), 4, errors);
        if (!shader)
            state.SkipWithError("the generated text did not parse");
        benchmark::DoNotOptimize(shader);
        delete shader;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParsePrismorText)->Unit(benchmark::kMillisecond);

void BM_FreadSameBytes(benchmark::State& state)
{
    const std::string& text = ShaderText();
    // A writable array, because mkstemp replaces the X's in place and remove needs the final name.
    char path[] = "/tmp/bench_prismor_XXXXXX";
    int fd = mkstemp(path);
    FILE* file = fdopen(fd, "w+b");
    fwrite(text.data(), 1, text.size(), file);
    std::string buffer(text.size(), '\0');
    for (auto _ : state)
    {
        // Returns to the start for each pass, and is also the repositioning a stream needs between
        // writing and reading.
        rewind(file);
        size_t read = fread(buffer.data(), 1, buffer.size(), file);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
    }
    fclose(file);
    remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);
} // namespace
