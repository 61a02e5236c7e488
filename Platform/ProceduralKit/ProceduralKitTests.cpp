/*
 * Exercises the kit end to end: a package is written in memory, pushed into a linker, given
 * created outputs with a channel layout, selected, linked, and turned into an engine handle whose
 * inputs, outputs and pixels are checked. The tests share one small package and a guard that owns
 * the linker context and handle. The order matters: an output can be created only over a pushed
 * one, and linking fails until something is selected. Collision records and injected failures live
 * outside any handle, so the tests that use them clear them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"

using namespace ProceduralKit;

namespace
{
// The largest identifier in these two tables is 22, and the tests count on it: the next identifier
// the linker hands out is 23. Adding an entry with a higher one shifts the expected values below.
const PackageOutputSpec kOutputs[] = {{10, kChannelColor, kPatternChecker}, {11, kChannelGray, kPatternGradient}};
const PackageInputSpec kInputs[] = {
    {20, "scale", kInputFloat1, 1, 64, {2, 0, 0, 0}},
    {21, "$time", kInputFloat1, 0, 1000, {0, 0, 0, 0}},
    {22, "$randomseed", kInputInt1, 0, 100, {0, 0, 0, 0}},
};

std::vector<uint8_t> Package()
{
    // The spec holds only pointers, so the counts 2 and 3 must match the arrays.
    PackageGraphSpec graph{"tiles", kOutputs, 2, kInputs, 3};
    return WritePackage(&graph, 1);
}

// Passes each channel of one output straight through. levelsFlag stays 0 from the zero
// initialisation, so the level pairs take effect only once a test sets it to 1.
Shuffle Identity(uint32_t id)
{
    Shuffle s{};
    for (uint32_t k = 0; k < 4; ++k)
        s.entries[k] = {id, k, 0.0f, 1.0f};
    return s;
}

// Global because the callback is a plain function pointer with no user argument to carry a
// destination.
std::vector<std::vector<uint32_t>> g_Collisions;
void RecordCollision(uint32_t kind, uint32_t oldId, uint32_t newId)
{
    g_Collisions.push_back({kind, oldId, newId});
}

struct Linker
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    Linker()
    {
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(0, CreateLinkerContext(&context, kApiVersion, kPlatform));
        EXPECT_EQ(0, SetLinkerCallback(context, kCollisionCallbackSlot, &RecordCollision));
        EXPECT_EQ(0, CreateLinkerHandle(&handle, context));
    }
    ~Linker()
    {
        // The handle was made from the context, so it goes first. Running in a destructor, this
        // also happens when an ASSERT leaves a test early.
        ReleaseLinkerHandle(handle);
        ReleaseLinkerContext(context);
    }
};

// Links output 10 of the package as one created output and makes an engine handle of it.
EngineHandle* LinkChecker(Linker& linker, const Shuffle& layout, uint32_t format, uint32_t* outputId)
{
    std::vector<uint8_t> package = Package();
    EXPECT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
    EXPECT_EQ(0, CreateOutputWithShuffle(linker.handle, outputId, format, 1, 2, &layout));
    EXPECT_EQ(0, SelectOutputs(linker.handle, 2, 0));
    // Selects by the pushed identifier 10, which reaches the created output because its layout
    // reads 10.
    EXPECT_EQ(0, SelectOutputs(linker.handle, 1, 10));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(0, Link(linker.handle, &data, &size));
    EngineHandle* engine = nullptr;
    EXPECT_EQ(0, CreateEngineHandle(&engine, GetDevice(), data, size, nullptr));
    // The caller releases the engine handle. The linked data belongs to the linker's handle, which
    // is why the linker comes from the caller and outlives this function.
    return engine;
}
} // namespace

TEST(ProceduralKit, SecondPushOfOnePackageRenamesEveryIdentifierThroughTheCallback)
{
    // Drops records left by an earlier run in the same process, for instance under gtest's repeat
    // option.
    g_Collisions.clear();
    Linker linker;
    std::vector<uint8_t> package = Package();
    ASSERT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
    EXPECT_TRUE(g_Collisions.empty());
    ASSERT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
    // New identifiers continue from 22 in package order, outputs before inputs: 10 and 11 become
    // 23 and 24, then 20 to 22 become 25 to 27.
    const std::vector<std::vector<uint32_t>> expected = {
        {kCollisionOutput, 10, 23}, {kCollisionOutput, 11, 24}, {kCollisionInput, 20, 25},
        {kCollisionInput, 21, 26},  {kCollisionInput, 22, 27}};
    EXPECT_EQ(expected, g_Collisions);
}

TEST(ProceduralKit, LinkedDataListsTheInputsThatAreNotConstantAndCarriesItsOwnSize)
{
    Linker linker;
    std::vector<uint8_t> package = Package();
    ASSERT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
    const int32_t seed[4] = {7, 0, 0, 0};
    ASSERT_EQ(0, SetConstantInput(linker.handle, 22, seed));
    EXPECT_EQ(kErrorUnknownIdentifier, SetConstantInput(linker.handle, 99, seed));
    uint32_t id = 0;
    Shuffle layout = Identity(10);
    ASSERT_EQ(0, CreateOutputWithShuffle(linker.handle, &id, kFormatRGBA8, 0, 2, &layout));
    EXPECT_EQ(23u, id);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // Creating an output does not select it, so linking at this point still has nothing to link.
    EXPECT_EQ(kErrorNothingSelected, Link(linker.handle, &data, &size));
    ASSERT_EQ(0, SelectOutputs(linker.handle, 1, 10));
    ASSERT_EQ(0, Link(linker.handle, &data, &size));

    EngineHandle* engine = nullptr;
    ASSERT_EQ(0, CreateEngineHandle(&engine, GetDevice(), data, 0, nullptr));
    InputDesc desc;
    std::vector<uint32_t> ids;
    // The first index past the end answers an error and stops the loop. Input 22 was made
    // constant, so only 20 and 21 remain.
    for (uint32_t i = 0; GetInputDesc(engine, i, &desc) == 0; ++i)
        ids.push_back(desc.identifier);
    EXPECT_EQ((std::vector<uint32_t>{20, 21}), ids);
    ASSERT_EQ(1u, GetOutputCount(engine));
    OutputDesc out;
    ASSERT_EQ(0, GetOutputDesc(engine, 0, &out));
    EXPECT_EQ(23u, out.identifier);
    ReleaseEngineHandle(engine);
    // A size that disagrees with the data's own record is refused.
    EXPECT_EQ(kErrorBadData, CreateEngineHandle(&engine, GetDevice(), data, size - 1, nullptr));
}

TEST(ProceduralKit, RendersTheCheckerWithItsLayoutAndInputs)
{
    Linker linker;
    uint32_t id = 0;
    // Alpha from red inverted, in ARGB byte order: A, R, G, B.
    Shuffle layout = Identity(10);
    // Levels (1, 0) invert: red 0 gives alpha 255 and red 1 gives alpha 0. Without levelsFlag the
    // pair would be ignored.
    layout.entries[0] = {10, 0, 1.0f, 0.0f};
    layout.entries[1] = {10, 0, 0.0f, 1.0f};
    layout.entries[2] = {10, 1, 0.0f, 1.0f};
    layout.entries[3] = {10, 2, 0.0f, 1.0f};
    layout.levelsFlag = 1;
    EngineHandle* engine = LinkChecker(linker, layout, kFormatARGB8, &id);
    ASSERT_NE(nullptr, engine);
    std::vector<uint8_t> pixels(ComputeChainBytes(4, 4, 3));
    EXPECT_EQ(4u * 4 * 4 + 2 * 2 * 4 + 4, pixels.size());
    ASSERT_EQ(0, RenderOutput(engine, id, 4, 4, 3, kFormatARGB8, pixels.data(), pixels.size()));
    // Scale 2 on 4 pixels: 2 x 2 cells; pixel (0, 0) is dark, (2, 0) lit.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 0}), std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4));
    // Pixel (2, 0) starts at byte 2 * 4 = 8.
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 255}), std::vector<uint8_t>(pixels.begin() + 8, pixels.begin() + 12));

    // Half a period of "$time" moves the rows by one cell.
    const float time[4] = {0.5f, 0, 0, 0};
    // The 1 is a position in the engine's input list, not an identifier; "$time" is second because
    // no input was made constant here.
    ASSERT_EQ(0, SetInputValue(engine, 1, time));
    std::vector<uint8_t> moved(pixels.size());
    ASSERT_EQ(0, RenderOutput(engine, id, 4, 4, 3, kFormatARGB8, moved.data(), moved.size()));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255, 255}), std::vector<uint8_t>(moved.begin(), moved.begin() + 4));
    EXPECT_EQ(kErrorUnknownIdentifier, RenderOutput(engine, 999, 4, 4, 1, kFormatARGB8, moved.data(), moved.size()));
    // Three levels from 4 x 4 need 64 + 16 + 4 = 84 bytes, so a 10-byte destination is refused.
    EXPECT_EQ(kErrorInvalidArgument, RenderOutput(engine, id, 4, 4, 3, kFormatARGB8, moved.data(), 10));
    ReleaseEngineHandle(engine);
}

TEST(ProceduralKit, RefusesDamagedPackagesAndUnknownOutputs)
{
    std::vector<uint8_t> good = Package();
    struct Case
    {
        const char* what;
        size_t at;
        uint8_t value;
        size_t length;
    };
    const Case cases[] = {
        {"bad magic", 0, 'X', good.size()},
        {"bad version", 4, 9, good.size()},
        {"no graphs", 8, 0, good.size()},
        {"name longer than the data", 12, 0xF0, good.size()},
        {"truncated", 0, 'V', good.size() - 3},
        {"trailing bytes", 0, 'V', good.size() + 1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // Resizing comes before the byte is overwritten; growth is filled with zero, so the last
        // case appends a single 0.
        bytes.resize(c.length, 0);
        bytes[c.at] = c.value;
        // A fresh linker for each case keeps one refused push from influencing the next.
        Linker linker;
        EXPECT_EQ(kErrorBadData, PushAssemblyMemory(linker.handle, bytes.data(), uint32_t(bytes.size()))) << c.what;
    }
    Linker linker;
    ASSERT_EQ(0, PushAssemblyMemory(linker.handle, good.data(), uint32_t(good.size())));
    uint32_t id = 0;
    Shuffle layout = Identity(12);
    EXPECT_EQ(kErrorUnknownIdentifier, CreateOutputWithShuffle(linker.handle, &id, 0, 0, 2, &layout));
    // Output 10 was pushed, but the creation above failed, so no created output reads it.
    EXPECT_EQ(kErrorUnknownIdentifier, SelectOutputs(linker.handle, 1, 10));
    LinkerContext* context = nullptr;
    EXPECT_EQ(kErrorInvalidArgument, CreateLinkerContext(&context, 0x10000, kPlatform));
}

TEST(ProceduralKit, AnInjectedFailureAnswersItsCodeUntilCleared)
{
    // 7 is not one of the kit's own error codes, so seeing it proves the answer was injected. Only
    // output creation is affected; the linker set-up and the push still succeed.
    SetFailure(kCallCreateOutput, 7);
    Linker linker;
    std::vector<uint8_t> package = Package();
    ASSERT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
    uint32_t id = 0;
    Shuffle layout = Identity(10);
    EXPECT_EQ(7, CreateOutputWithShuffle(linker.handle, &id, 0, 0, 2, &layout));
    ClearFailures();
    EXPECT_EQ(0, CreateOutputWithShuffle(linker.handle, &id, 0, 0, 2, &layout));
}

TEST(ProceduralKit, RenderedPixelsAreThePatternAtEachPixelCentre)
{
    const PackageInputSpec inputs[] = {{40, "scale", kInputFloat1, 1, 64, {3, 0, 0, 0}},
                                       {41, "$time", kInputFloat1, 0, 100, {0.3f, 0, 0, 0}},
                                       {42, "tint", kInputFloat4, 0, 1, {0.9f, 0.5f, 0.25f, 0.75f}},
                                       {43, "$randomseed", kInputInt1, 0, 9, {5, 0, 0, 0}}};
    for (uint32_t pattern = 0; pattern < kPatternCount; ++pattern)
        for (uint32_t kind : {uint32_t(kChannelColor), uint32_t(kChannelGray)})
        {
            const PackageOutputSpec output{10, kind, pattern};
            PackageGraphSpec graph{"one", &output, 1, inputs, 4};
            std::vector<uint8_t> package = WritePackage(&graph, 1);
            Linker linker;
            ASSERT_EQ(0, PushAssemblyMemory(linker.handle, package.data(), uint32_t(package.size())));
            uint32_t id = 0;
            Shuffle layout = Identity(10);
            ASSERT_EQ(0, CreateOutputWithShuffle(linker.handle, &id, 0, 1, 2, &layout));
            ASSERT_EQ(0, SelectOutputs(linker.handle, 1, id));
            const uint8_t* data = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(0, Link(linker.handle, &data, &size));
            EngineHandle* engine = nullptr;
            ASSERT_EQ(0, CreateEngineHandle(&engine, GetDevice(), data, size, nullptr));
            // 7 x 5 has unequal sides, so swapping x and y or using a wrong row length would show
            // up.
            std::vector<uint8_t> pixels(ComputeChainBytes(7, 5, 1));
            ASSERT_EQ(0, RenderOutput(engine, id, 7, 5, 1, 0, pixels.data(), pixels.size()));
            // Must repeat the defaults of the inputs above (time 0.3, scale 3, seed 5 and the
            // tint), because the engine renders with those when no value is set.
            PatternParams params{pattern, kind, 0.3f, 3.0f, 5, {0.9f, 0.5f, 0.25f, 0.75f}};
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                {
                    float value[4];
                    // The half-pixel offset samples centres: x = 3 of 7 gives u = 3.5 / 7 = 0.5.
                    EvaluatePattern(params, (x + 0.5f) / 7.0f, (y + 0.5f) / 5.0f, value);
                    // Rounding to a byte can be off by up to 0.5, as with 127.5 stored as 127 or
                    // 128; the extra 0.01 absorbs float error.
                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR(value[k] * 255.0f, pixels[size_t(y * 7 + x) * 4 + k], 0.51f)
                            << pattern << " " << kind << " " << x << "," << y << " " << k;
                }
            ReleaseEngineHandle(engine);
        }
}
