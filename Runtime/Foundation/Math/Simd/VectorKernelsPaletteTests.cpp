// Skinning with a bone palette that is only 4-byte aligned (all a Matrix4x4f asks): SIMD sets pick
// their loads by the palette's alignment, and both kinds must give the reference's result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

namespace
{
// Seven vertices make the SSE skinning loop run six records through its inner path and the seventh
// through its separate last-record path, so both are compared for each palette offset.
constexpr int kBoneCount = 5;
constexpr int kVertexCount = 7;

// A getter that returns null is left out, so the list can be empty. The test then computes the
// reference but compares nothing, and still passes.
std::vector<const VectorKernelSet*> SimdSets()
{
    std::vector<const VectorKernelSet*> sets;
    if (const VectorKernelSet* sse = GetSSEVectorKernels())
        sets.push_back(sse);
    if (const VectorKernelSet* avx2 = GetAVX2VectorKernels())
        sets.push_back(avx2);
    return sets;
}

TEST(VectorKernelPaletteTests, SkinningGivesTheReferenceResultForAlignedAndMisalignedPalettes)
{
    std::mt19937 engine(99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Room for the palette at every 4-byte offset from a 16-byte boundary.
    alignas(16) uint8_t storage[kBoneCount * sizeof(Matrix4x4f) + 16];
    float values[kBoneCount * 16];
    for (float& f : values)
        f = unit(engine);
    for (int bones : {2, 4})
        for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
        {
            const int recordSize =
                channels == kVertexKernelPosition ? 12 : (channels == kVertexKernelPositionNormal ? 24 : 40);
            std::vector<float> input(size_t(kVertexCount * recordSize / 4));
            for (float& f : input)
                f = 2.0f * unit(engine);
            // A record holds all its weights and then all its indices, four bytes each. With 2
            // bones it is 16 bytes, weights at 0 and 4, indices at 8 and 12.
            std::vector<uint8_t> influences(size_t(kVertexCount * 8 * bones));
            for (int v = 0; v < kVertexCount; ++v)
                for (int k = 0; k < bones; ++k)
                {
                    // Weights fall between 0 and 1 and are not normalised. The reference uses them
                    // as stored, so a SIMD set that rescaled them would fail here.
                    const float weight = 0.5f + 0.5f * unit(engine);
                    const uint32_t index = engine() % kBoneCount;
                    std::memcpy(&influences[size_t(8 * bones * v + 4 * k)], &weight, 4);
                    std::memcpy(&influences[size_t(8 * bones * v + 4 * (bones + k))], &index, 4);
                }
            const int member = SkinVerticesIndex(bones, VertexKernelChannels(channels));
            const uint8_t* in = reinterpret_cast<const uint8_t*>(input.data());
            const uint8_t* inEnd = in + kVertexCount * recordSize;
            std::vector<float> expected(input.size());
            // The palette is copied back to offset 0 on each pass because the offset loop below
            // leaves a shifted copy in the same storage. The reference result must exist before
            // that loop starts.
            std::memcpy(storage, values, sizeof(values));
            GetScalarVectorKernels().m_SkinVertices[member](reinterpret_cast<const Matrix4x4f*>(storage), in, inEnd,
                                                            influences.data(), expected.data());
            for (const VectorKernelSet* set : SimdSets())
                for (int offset : {0, 4, 8, 12})
                {
                    SCOPED_TRACE(::testing::Message() << set->m_Name << " " << bones << " bones, channels "
                                                      << channels << ", palette offset " << offset);
                    // The 16 spare bytes cover the largest shift: 12 + 320 palette bytes end at
                    // 332 of 336. In the SSE set, offset 0 selects aligned loads and 4, 8 and 12
                    // select unaligned ones.
                    std::memcpy(storage + offset, values, sizeof(values));
                    std::vector<float> actual(input.size());
                    set->m_SkinVertices[member](reinterpret_cast<const Matrix4x4f*>(storage + offset), in, inEnd,
                                                influences.data(), actual.data());
                    // The tolerance is absolute up to magnitude 1 and relative above it, so an
                    // expected 4.0 allows a difference of 4e-5.
                    for (size_t i = 0; i < actual.size(); ++i)
                        EXPECT_NEAR(actual[i], expected[i], 1e-5f * std::fmax(1.0f, std::fabs(expected[i])))
                            << "word " << i;
                }
        }
}
} // namespace
