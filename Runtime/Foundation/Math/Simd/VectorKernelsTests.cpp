// Tests of the vector kernel sets: every SIMD set against the scalar reference on random data, the
// fixed cases every set must give exactly, and that nothing is read or written past a record.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

namespace
{
// A stray write that happens to store this same value goes unnoticed.
constexpr uint8_t kGuardByte = 0xA5;
// A 32-byte store that starts right at the end of the output still lands wholly inside the guard,
// so it is detected without corrupting other memory.
constexpr size_t kGuardSize = 32;

// Memory that ends right before an inaccessible page: a kernel reading past the end faults.
class GuardedBuffer
{
public:
    // Rounds the size up to whole pages and adds one that is made inaccessible. With 4096-byte
    // pages and size 40, 8192 bytes are mapped and the data starts at 4056, so its last byte
    // touches the protected page. Reads before the start are not caught.
    explicit GuardedBuffer(size_t size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_MappedSize = (size + page - 1) / page * page + page;
        m_Mapping = static_cast<uint8_t*>(
            mmap(nullptr, m_MappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(m_Mapping, MAP_FAILED);
        mprotect(m_Mapping + m_MappedSize - page, page, PROT_NONE);
        m_Data = m_Mapping + m_MappedSize - page - size;
    }
    // The stored size includes the protected page, so the whole mapping is released at once.
    ~GuardedBuffer() { munmap(m_Mapping, m_MappedSize); }
    // A copy would unmap the same pages a second time. Declaring these also removes the implicit
    // moves, so a buffer stays where it was constructed.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* Data() { return m_Data; }

private:
    uint8_t* m_Mapping = nullptr;
    size_t m_MappedSize = 0;
    uint8_t* m_Data = nullptr;
};

// Output with guard bytes after it.
struct OutputBuffer
{
    // The payload starts out filled with the guard byte too, so a word that the reference writes
    // and the tested kernel skips shows up as a mismatch. Size 0 leaves nothing but guard bytes.
    explicit OutputBuffer(size_t size) : m_Size(size), m_Bytes(size + kGuardSize, kGuardByte) {}
    uint8_t* Data() { return m_Bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = m_Size; i < m_Bytes.size(); ++i)
            if (m_Bytes[i] != kGuardByte)
                return false;
        return true;
    }
    size_t m_Size;
    std::vector<uint8_t> m_Bytes;
};

// The fixed seed makes each new instance repeat the same sequence, so a failure can be reproduced.
class Random
{
public:
    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    // The distribution includes its upper bound, hence n - 1. n must be at least 1, since 0 would
    // wrap round to the largest uint32_t.
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_Engine); }
    // Writes whole floats, so one to three bytes left over at the end stay untouched. Finite
    // values also keep NaN out of the inputs.
    void Fill(uint8_t* p, size_t bytes, float lo = -2.0f, float hi = 2.0f)
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            const float f = Range(lo, hi);
            std::memcpy(p + i, &f, 4);
        }
    }
    // All 16 elements are random, the bottom row included, so a product that assumes 0, 0, 0, 1
    // there does not match the reference.
    Matrix4x4f Matrix()
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = Range(-1.0f, 1.0f);
        return m;
    }

private:
    std::mt19937 m_Engine{12345};
};

float FloatAt(const uint8_t* p, size_t word)
{
    float f;
    std::memcpy(&f, p + 4 * word, 4);
    return f;
}

// Computed words within 1e-5 (relative above 1), copied words bit for bit.
::testing::AssertionResult RecordsMatch(const uint8_t* actual, const uint8_t* expected, size_t bytes,
                                        const std::vector<bool>& computedWord, size_t recordSize)
{
    // Each word is mapped to its place in the record: with 40-byte records, word 23 is word 3 of
    // record 2. The first mismatch ends the comparison.
    for (size_t word = 0; word < bytes / 4; ++word)
    {
        const size_t inRecord = word % (recordSize / 4);
        const float a = FloatAt(actual, word), e = FloatAt(expected, word);
        const bool computed = computedWord[inRecord];
        // A NaN in a computed word makes this comparison false, so it is reported as a mismatch.
        // Copied words are compared as bytes, which also tells 0.0 from -0.0.
        const bool same = computed ? std::fabs(a - e) <= 1e-5f * std::fmax(1.0f, std::fabs(e))
                                   : std::memcmp(actual + 4 * word, expected + 4 * word, 4) == 0;
        if (!same)
            return ::testing::AssertionFailure() << "record " << word / (recordSize / 4) << " word " << inRecord
                                                 << ": " << a << " expected " << e;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatricesMatch(const Matrix4x4f* actual, const Matrix4x4f* expected, size_t count)
{
    // Each matrix is treated as a 64-byte record of 16 computed words, so the record number in a
    // failure message is the matrix's index in the array.
    const std::vector<bool> all(16, true);
    return RecordsMatch(reinterpret_cast<const uint8_t*>(actual), reinterpret_cast<const uint8_t*>(expected),
                        64 * count, all, 64);
}

// Which words of a stream output record the kernel computes (position, normal, tangent xyz).
std::vector<bool> StreamComputedWords(int channels, int extraBytes)
{
    // The order must follow the output record. Position, normal and tangent with 8 extra bytes
    // give 3 + 3 computed, 2 copied, 3 computed and 1 copied: 12 words, matching the 48-byte
    // output.
    std::vector<bool> words;
    words.insert(words.end(), 3, true);
    if (channels >= kVertexKernelPositionNormal)
        words.insert(words.end(), 3, true);
    words.insert(words.end(), size_t(extraBytes / 4), false);
    if (channels == kVertexKernelPositionNormalTangent)
    {
        words.insert(words.end(), 3, true);
        words.push_back(false);
    }
    return words;
}

// Position takes 12 bytes, the normal 12 more and the four-float tangent 16 more.
int ChannelBytes(int channels)
{
    return channels == kVertexKernelPosition ? 12 : (channels == kVertexKernelPositionNormal ? 24 : 40);
}

// Indexed by the channel value, so the order has to follow the enumeration.
const char* const kChannelNames[] = {"P", "PN", "PNT"};

// A vertex stream laid out as position [normal] [extra] [tangent] [padding], or with the extra bytes
// in a stream of their own with the same stride.
struct StreamLayout
{
    int channels;
    int extraBytes;
    int padding;
    bool separateExtra;

    // The extra stream shares the vertex stride, so it must hold the extra bytes too.
    int Stride() const
    {
        // Positions with 20 extra bytes in their own stream and 4 bytes of padding have 12 bytes
        // of fields, but the stride becomes 20 + 4 = 24. Interleaved, the same layout would need
        // 32 + 4 = 36.
        const int fields = 12 + (channels >= kVertexKernelPositionNormal ? 12 : 0) +
                           (separateExtra ? 0 : extraBytes) + (channels == kVertexKernelPositionNormalTangent ? 16 : 0);
        return (separateExtra && extraBytes > fields ? extraBytes : fields) + padding;
    }
    int ExtraOffset() const { return separateExtra ? 0 : 12 + (channels >= kVertexKernelPositionNormal ? 12 : 0); }
    // Assumes that a normal is present, so the result has meaning only for the layout with a
    // tangent.
    int TangentOffset() const { return 24 + (separateExtra ? 0 : extraBytes); }
    int OutputSize() const { return ChannelBytes(channels) + extraBytes; }
};

// Runs one stream member over a freshly filled, guarded input.
struct StreamRun
{
    // When the extra bytes are interleaved, the second buffer is a one-byte placeholder that Run
    // never passes on. The input is filled once, so successive runs with different kernels read
    // the same data.
    StreamRun(const StreamLayout& layout, int count, Random& random)
        : m_Layout(layout), m_Count(count), m_Input(size_t(layout.Stride()) * count),
          m_Extra(layout.separateExtra ? size_t(layout.Stride()) * count : 1)
    {
        random.Fill(m_Input.Data(), size_t(layout.Stride()) * count);
        if (layout.separateExtra)
            random.Fill(m_Extra.Data(), size_t(layout.Stride()) * count);
    }

    OutputBuffer Run(TransformVertexStreamFunc* kernel, const Matrix4x4f& matrix)
    {
        OutputBuffer out(size_t(m_Layout.OutputSize()) * m_Count);
        const uint8_t* in = m_Input.Data();
        // Null goes to the kernel for a field the layout lacks, here and for the tangent below, so
        // a kernel that reads it anyway faults.
        const uint8_t* extra = m_Layout.extraBytes == 0 ? nullptr
                               : m_Layout.separateExtra ? m_Extra.Data()
                                                        : in + m_Layout.ExtraOffset();
        const uint8_t* tangent =
            m_Layout.channels == kVertexKernelPositionNormalTangent ? in + m_Layout.TangentOffset() : nullptr;
        // Input ends exactly at the protected page. With no padding, the last field of the last
        // record touches that page, which leaves a wide load no room to overrun.
        kernel(in, in + m_Layout.Stride() * m_Count, extra, &matrix, out.Data(), m_Layout.Stride(), tangent);
        return out;
    }

    StreamLayout m_Layout;
    int m_Count;
    GuardedBuffer m_Input;
    GuardedBuffer m_Extra;
};

// The scalar set is tested as well. Comparing it with itself proves little, but the cases with
// fixed expected values check it independently.
std::vector<const VectorKernelSet*> AllSets()
{
    std::vector<const VectorKernelSet*> sets = {&GetScalarVectorKernels()};
    if (const VectorKernelSet* sse = GetSSEVectorKernels())
        sets.push_back(sse);
    if (const VectorKernelSet* avx2 = GetAVX2VectorKernels())
        sets.push_back(avx2);
    return sets;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so a dash in a
// set's name has to be replaced.
std::string SetName(const ::testing::TestParamInfo<const VectorKernelSet*>& info)
{
    std::string name = info.param->m_Name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// GoogleTest constructs a fresh fixture for each test, so m_Random restarts from its seed and each
// set receives the same data in a given test.
class VectorKernelSetTests : public ::testing::TestWithParam<const VectorKernelSet*>
{
protected:
    const VectorKernelSet& Set() const { return *GetParam(); }
    const VectorKernelSet& Reference() const { return GetScalarVectorKernels(); }
    Random m_Random;
};

TEST_P(VectorKernelSetTests, MatrixKernelsMatchReferenceAndAllowAliasing)
{
    const Matrix4x4f a = m_Random.Matrix(), b = m_Random.Matrix();
    Matrix4x4f expected, actual;

    Set().m_CopyMatrix4x4(&a, &actual);
    EXPECT_EQ(std::memcmp(&a, &actual, 64), 0);

    Reference().m_MultiplyMatrices4x4(&a, &b, &expected);
    Set().m_MultiplyMatrices4x4(&a, &b, &actual);
    EXPECT_TRUE(MatricesMatch(&actual, &expected, 1));
    // The output now starts as one of the inputs. A kernel that stored a result column before it
    // had finished reading that input would give a different product here.
    actual = a;
    Set().m_MultiplyMatrices4x4(&actual, &b, &actual);
    EXPECT_TRUE(MatricesMatch(&actual, &expected, 1)) << "out aliasing a";
    actual = b;
    Set().m_MultiplyMatrices4x4(&a, &actual, &actual);
    EXPECT_TRUE(MatricesMatch(&actual, &expected, 1)) << "out aliasing b";

    // The transpose runs in place. Elements are moved without arithmetic, so exact equality is
    // required.
    Matrix4x4f transposed = a;
    Set().m_TransposeMatrix4x4(&transposed, &transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(transposed.Get(r, c), a.Get(c, r));
}

TEST_P(VectorKernelSetTests, ProductAppliesRightFactorFirst)
{
    // Translate·scale takes (1, 1, 1) to (2, 4, 8) and then to (3, 6, 11). The reversed product
    // translates first, to (2, 3, 4), and then scales to (4, 12, 32). These small integers are
    // exact in float, so no tolerance is needed.
    Matrix4x4f translate, scale, product;
    translate.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    scale.SetScale(Vector3f(2.0f, 4.0f, 8.0f));
    Set().m_MultiplyMatrices4x4(&translate, &scale, &product);
    const Vector3f p = product.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(p, Vector3f(3.0f, 6.0f, 11.0f));

    Set().m_MultiplyMatrices4x4(&scale, &translate, &product);
    EXPECT_EQ(product.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(4.0f, 12.0f, 32.0f));
}

TEST_P(VectorKernelSetTests, MatrixArraysMatchReferenceAndStopAtCount)
{
    constexpr size_t kCount = 7;
    // The extra element leaves room for a sentinel right after the results, even at the full
    // count. a has it too because it is later copied to form the in-place array.
    std::vector<Matrix4x4f> a(kCount + 1), b(kCount), expected(kCount + 1), actual(kCount + 1);
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = m_Random.Matrix();
        b[i] = m_Random.Matrix();
    }
    const Matrix4x4f base = m_Random.Matrix();
    const Matrix4x4f sentinel = m_Random.Matrix();

    // The full count runs last, so expected still holds the results with the base when the product
    // order is checked after the loop.
    for (size_t count : {size_t(1), kCount})
    {
        actual[count] = sentinel;
        Reference().m_MultiplyMatrixArrayPairs4x4(a.data(), b.data(), expected.data(), count);
        Set().m_MultiplyMatrixArrayPairs4x4(a.data(), b.data(), actual.data(), count);
        EXPECT_TRUE(MatricesMatch(actual.data(), expected.data(), count)) << "pairs, count " << count;
        EXPECT_EQ(std::memcmp(&actual[count], &sentinel, 64), 0) << "pairs wrote past count " << count;

        Reference().m_MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), expected.data(), count);
        // Output and a share one array here. The copy keeps a itself intact for the next count and
        // for the final check.
        std::vector<Matrix4x4f> inPlace = a;
        inPlace[count] = sentinel;
        Set().m_MultiplyMatrixArrayWithBase4x4(&base, inPlace.data(), b.data(), inPlace.data(), count);
        EXPECT_TRUE(MatricesMatch(inPlace.data(), expected.data(), count)) << "with base in place, count " << count;
        EXPECT_EQ(std::memcmp(&inPlace[count], &sentinel, 64), 0) << "with base wrote past count " << count;
    }

    // (base·a)·b, not base·(b·a) or the like.
    Matrix4x4f t, direct;
    // Rebuilds the first result from two single products, which checks the reference's own array
    // kernel rather than the tested set.
    Reference().m_MultiplyMatrices4x4(&base, &a[0], &t);
    Reference().m_MultiplyMatrices4x4(&t, &b[0], &direct);
    EXPECT_TRUE(MatricesMatch(&expected[0], &direct, 1));
}

TEST_P(VectorKernelSetTests, StreamMembersMatchReferenceWithoutTouchingPastTheEnd)
{
    // Each layout is tried interleaved without padding, interleaved with 8 bytes of it, and with a
    // separate extra stream. A count of 1 makes the first record the last one too; 2 and 9 add
    // records that have a successor.
    for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
        for (int extraBytes = 0; extraBytes <= kTransformVertexStreamMaxExtraBytes; extraBytes += 4)
            for (const auto& [padding, separateExtra] : {std::pair{0, false}, {8, false}, {4, true}})
                for (int count : {1, 2, 9})
                {
                    const StreamLayout layout = {channels, extraBytes, padding, separateExtra};
                    const int index = TransformVertexStreamIndex(VertexKernelChannels(channels), extraBytes);
                    SCOPED_TRACE(::testing::Message() << kChannelNames[channels] << " E=" << extraBytes << " stride "
                                                      << layout.Stride() << (separateExtra ? " separate extra" : "")
                                                      << " count " << count);
                    StreamRun run(layout, count, m_Random);
                    const Matrix4x4f matrix = m_Random.Matrix();
                    // Both runs use the same input and matrix but write to buffers of their own,
                    // so any difference comes from the kernel.
                    OutputBuffer expected = run.Run(Reference().m_TransformVertexStream[index], matrix);
                    OutputBuffer actual = run.Run(Set().m_TransformVertexStream[index], matrix);
                    EXPECT_TRUE(actual.GuardIntact());
                    EXPECT_TRUE(RecordsMatch(actual.Data(), expected.Data(), actual.m_Size,
                                             StreamComputedWords(channels, extraBytes), size_t(layout.OutputSize())));
                }
}

// With the identity every member writes its fields back in table order: the table layout callers index.
TEST_P(VectorKernelSetTests, StreamMembersUnderIdentityWritePositionNormalExtraTangent)
{
    // Relies on a default-constructed Matrix4x4f being the identity.
    const Matrix4x4f identity;
    for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
        for (int extraBytes = 0; extraBytes <= kTransformVertexStreamMaxExtraBytes; extraBytes += 4)
        {
            // Without padding the stride equals the output size, so a whole input record can be
            // compared with its output in one memcmp. Multiplying by one and adding zeros leaves a
            // nonzero finite value unchanged.
            const StreamLayout layout = {channels, extraBytes, 0, false};
            SCOPED_TRACE(::testing::Message() << kChannelNames[channels] << " E=" << extraBytes);
            StreamRun run(layout, 3, m_Random);
            OutputBuffer out = run.Run(
                Set().m_TransformVertexStream[TransformVertexStreamIndex(VertexKernelChannels(channels), extraBytes)],
                identity);
            EXPECT_TRUE(out.GuardIntact());
            for (int v = 0; v < 3; ++v)
            {
                // Position [normal] [extra] [tangent] is also the input order of this layout.
                const uint8_t* in = run.m_Input.Data() + v * layout.Stride();
                EXPECT_EQ(std::memcmp(out.Data() + v * layout.OutputSize(), in, size_t(layout.OutputSize())), 0)
                    << "vertex " << v;
            }
        }
}

TEST_P(VectorKernelSetTests, StreamTranslationMovesOnlyPositionsAndScaleIsNotRenormalised)
{
    const StreamLayout layout = {kVertexKernelPositionNormalTangent, 0, 0, false};
    StreamRun run(layout, 2, m_Random);
    const float in[10] = {1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    // Replaces the second of the two 40-byte records with known values; the first stays random.
    // The known vertex is thus the last record, the one that ends at the protected page.
    std::memcpy(run.m_Input.Data() + 40, in, 40);
    TransformVertexStreamFunc* kernel = Set().m_TransformVertexStream[TransformVertexStreamIndex(
        kVertexKernelPositionNormalTangent, 0)];

    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10.0f, 20.0f, 30.0f));
    OutputBuffer moved = run.Run(kernel, translate);
    // The position (1, 2, 3) moves by (10, 20, 30), while the normal and tangent must come out bit
    // for bit as they went in.
    const float movedExpected[10] = {11.0f, 22.0f, 33.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(std::memcmp(moved.Data() + 40, movedExpected, 40), 0);

    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    OutputBuffer scaled = run.Run(kernel, scale);
    // Normal and tangent come out with length 2, which shows that nothing normalises them, and the
    // tangent's w stays -1 instead of being scaled.
    const float scaledExpected[10] = {2.0f, 4.0f, 6.0f, 0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(std::memcmp(scaled.Data() + 40, scaledExpected, 40), 0);
}

// Position, colour and the 8 copied bytes make 24, a normal adds 12 and a tangent 16.
constexpr int kSpriteOutputSize[3] = {24, 36, 52};

// Only the position needs a tolerance. Normal and tangent are matrix elements copied or negated
// without rounding, so they must match the reference exactly, as must the colour and the two
// copied floats.
std::vector<bool> SpriteComputedWords(int member)
{
    std::vector<bool> words = {true, true, true};
    if (member >= kVertexKernelPositionNormal)
        words.insert(words.end(), 3, false);
    words.insert(words.end(), 3, false);
    if (member == kVertexKernelPositionNormalTangent)
        words.insert(words.end(), 4, false);
    return words;
}

TEST_P(VectorKernelSetTests, SpriteMembersMatchReference)
{
    // Four different bytes, so a swapped channel order would show in the comparison.
    const Color32 color(0x12, 0x34, 0x56, 0x78);
    for (int member = 0; member < kTransformSpriteVerticesCount; ++member)
        for (int count : {1, 2, 7})
        {
            SCOPED_TRACE(::testing::Message() << "member " << member << " count " << count);
            GuardedBuffer input(size_t(20 * count));
            m_Random.Fill(input.Data(), size_t(20 * count));
            const Matrix4x4f matrix = m_Random.Matrix();
            OutputBuffer expected(size_t(kSpriteOutputSize[member] * count));
            OutputBuffer actual(expected.m_Size);
            Reference().m_TransformSpriteVertices[member](input.Data(), input.Data() + 20 * count, &matrix,
                                                          expected.Data(), color);
            Set().m_TransformSpriteVertices[member](input.Data(), input.Data() + 20 * count, &matrix, actual.Data(),
                                                    color);
            EXPECT_TRUE(actual.GuardIntact());
            EXPECT_TRUE(RecordsMatch(actual.Data(), expected.Data(), actual.m_Size, SpriteComputedWords(member),
                                     size_t(kSpriteOutputSize[member])));
        }
}

TEST_P(VectorKernelSetTests, SpriteWithNormalAndTangentUnderIdentity)
{
    // These values are exact in binary, so the fields can be compared as bytes.
    const float in[5] = {1.5f, -2.0f, 0.25f, 0.125f, 0.75f};
    GuardedBuffer input(20);
    std::memcpy(input.Data(), in, 20);
    const Matrix4x4f identity;
    OutputBuffer out(52);
    Set().m_TransformSpriteVertices[kVertexKernelPositionNormalTangent](input.Data(), input.Data() + 20, &identity,
                                                                        out.Data(), Color32(1, 2, 3, 4));
    EXPECT_TRUE(out.GuardIntact());
    const float position[3] = {1.5f, -2.0f, 0.25f}, normal[3] = {0.0f, 0.0f, -1.0f}, uv[2] = {0.125f, 0.75f};
    const float tangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    const uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(out.Data(), position, 12), 0);
    // Compared as floats, not bytes: negating the identity's zeros gives -0.0, which equals 0.0
    // but has different bits.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FloatAt(out.Data() + 12, size_t(i)), normal[i]) << "normal " << i;
    EXPECT_EQ(std::memcmp(out.Data() + 24, rgba, 4), 0);
    EXPECT_EQ(std::memcmp(out.Data() + 28, uv, 8), 0);
    EXPECT_EQ(std::memcmp(out.Data() + 36, tangent, 16), 0);
}

// Influences for count vertices over boneCount bones, weights summing to 1.
std::vector<uint8_t> RandomInfluences(int bones, int count, uint32_t boneCount, Random& random)
{
    // One bone stores just its index; otherwise each bone takes 4 bytes of weight and 4 of index,
    // so 4 bones need 32 bytes.
    const int size = bones == 1 ? 4 : 8 * bones;
    std::vector<uint8_t> influences(size_t(size * count));
    for (int v = 0; v < count; ++v)
    {
        uint8_t* record = influences.data() + v * size;
        float weight[4] = {};
        float sum = 0.0f;
        // The sum must be complete before any weight is divided by it. Raw weights 0.2 and 0.6 add
        // up to 0.8 and are stored as 0.25 and 0.75.
        for (int k = 0; k < bones; ++k)
            sum += weight[k] = random.Range(0.0f, 1.0f);
        for (int k = 0; k < bones; ++k)
        {
            // Indices are drawn independently, so one vertex can name the same bone twice and the
            // kernel has to add both shares.
            const uint32_t index = random.Below(boneCount);
            if (bones == 1)
                std::memcpy(record, &index, 4);
            else
            {
                weight[k] /= sum;
                std::memcpy(record + 4 * k, &weight[k], 4);
                std::memcpy(record + 4 * bones + 4 * k, &index, 4);
            }
        }
    }
    return influences;
}

// Word 9 is the tangent's w, which skinning copies, so it must match bit for bit.
std::vector<bool> SkinComputedWords(int channels)
{
    std::vector<bool> words(size_t(ChannelBytes(channels) / 4), true);
    if (channels == kVertexKernelPositionNormalTangent)
        words[9] = false;
    return words;
}

TEST_P(VectorKernelSetTests, SkinMembersMatchReferenceWithoutTouchingPastTheEnd)
{
    constexpr uint32_t kBoneCount = 6;
    std::vector<Matrix4x4f> boneMatrices(kBoneCount);
    for (Matrix4x4f& m : boneMatrices)
        m = m_Random.Matrix();
    for (int bones : {1, 2, 4})
        for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
            for (int count : {1, 2, 9})
            {
                SCOPED_TRACE(::testing::Message() << bones << " bones " << kChannelNames[channels] << " count " << count);
                const int recordSize = ChannelBytes(channels);
                const int index = SkinVerticesIndex(bones, VertexKernelChannels(channels));
                GuardedBuffer input(size_t(recordSize * count));
                m_Random.Fill(input.Data(), size_t(recordSize * count));
                const std::vector<uint8_t> influenceData = RandomInfluences(bones, count, kBoneCount, m_Random);
                // The influences also end at a protected page, so a load that runs past the last
                // weight or index faults just as one past the last vertex does.
                GuardedBuffer influences(influenceData.size());
                std::memcpy(influences.Data(), influenceData.data(), influenceData.size());
                OutputBuffer expected(size_t(recordSize * count)), actual(size_t(recordSize * count));
                Reference().m_SkinVertices[index](boneMatrices.data(), input.Data(), input.Data() + recordSize * count,
                                                  influences.Data(), expected.Data());
                Set().m_SkinVertices[index](boneMatrices.data(), input.Data(), input.Data() + recordSize * count,
                                            influences.Data(), actual.Data());
                EXPECT_TRUE(actual.GuardIntact());
                EXPECT_TRUE(RecordsMatch(actual.Data(), expected.Data(), actual.m_Size, SkinComputedWords(channels),
                                         size_t(recordSize)));
            }
}

// Two PNT vertices on different bones, skinned with 1 and 2 bones, checked against the matrices directly.
TEST_P(VectorKernelSetTests, SkinWeightsAreUsedAsStored)
{
    Matrix4x4f boneMatrices[2];
    boneMatrices[0].SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    boneMatrices[1].SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    boneMatrices[1].SetPosition(Vector3f(-1.0f, 0.5f, 0.0f));
    const float vertices[20] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f,
                                0.5f, -2.0f, 4.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // The two arrays choose the same bone for each vertex, bone 1 and then bone 0, so
    // one[v].boneIndex picks the right matrix for checking both results.
    const SkinInfluence1 one[2] = {{1}, {0}};
    // Same bone twice with weights summing to 1, then weights summing to 0.75.
    const SkinInfluence2 two[2] = {{{0.25f, 0.75f}, {1, 1}}, {{0.5f, 0.25f}, {0, 0}}};

    float single[20], blended[20];
    Set().m_SkinVertices[SkinVerticesIndex(1, kVertexKernelPositionNormalTangent)](boneMatrices, vertices,
                                                                                   vertices + 20, one, single);
    Set().m_SkinVertices[SkinVerticesIndex(2, kVertexKernelPositionNormalTangent)](boneMatrices, vertices,
                                                                                   vertices + 20, two, blended);
    for (int v = 0; v < 2; ++v)
    {
        const Matrix4x4f& m = boneMatrices[one[v].boneIndex];
        const float* in = vertices + 10 * v;
        // Blending one bone with itself gives (w0 + w1)·M, so each computed word is scaled by that
        // sum. Vertex 1 moves from (0.5, -2, 4) to (1.5, 0, 7), and the weights' sum of 0.75 makes
        // it (1.125, 0, 5.25).
        const float scale = two[v].weight[0] + two[v].weight[1];
        const Vector3f p = m.MultiplyPoint3(Vector3f(in)), n = m.MultiplyVector3(Vector3f(in + 3)),
                       t = m.MultiplyVector3(Vector3f(in + 6));
        const float expected[10] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, in[9]};
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_NEAR(single[10 * v + i], expected[i], 1e-6f) << "vertex " << v << " word " << i;
            // The tangent's w is copied rather than blended, so the weight sum must not affect it.
            const float weighted = i == 9 ? in[9] : expected[i] * scale;
            EXPECT_NEAR(blended[10 * v + i], weighted, 1e-5f) << "vertex " << v << " word " << i;
        }
    }
}

TEST_P(VectorKernelSetTests, EmptyRangesWriteNothing)
{
    // Begin and end are the same pointer, which makes the range empty. The pointers are still
    // valid memory, so this test detects stray writes, not reads.
    alignas(16) uint8_t input[64] = {};
    const Matrix4x4f matrix;
    const Matrix4x4f bones[1];
    const SkinInfluence4 influence = {};
    for (int i = 0; i < kTransformVertexStreamCount; ++i)
    {
        // A zero-sized output is all guard, so a write of even one record from its start is
        // noticed.
        OutputBuffer out(0);
        Set().m_TransformVertexStream[i](input, input, input, &matrix, out.Data(), 64, input);
        EXPECT_TRUE(out.GuardIntact()) << "stream member " << i;
    }
    for (int i = 0; i < kTransformSpriteVerticesCount; ++i)
    {
        OutputBuffer out(0);
        Set().m_TransformSpriteVertices[i](input, input, &matrix, out.Data(), Color32());
        EXPECT_TRUE(out.GuardIntact()) << "sprite member " << i;
    }
    for (int i = 0; i < kSkinVerticesCount; ++i)
    {
        // A kernel that handles its last record apart from its loop must return early on an empty
        // range, or it would process a record that does not exist.
        OutputBuffer out(0);
        Set().m_SkinVertices[i](bones, input, input, &influence, out.Data());
        EXPECT_TRUE(out.GuardIntact()) << "skin member " << i;
    }
}

// One instance of each test is created for each set this processor offers. A set whose getter
// returns null has no instances, rather than failing ones.
INSTANTIATE_TEST_SUITE_P(AllSets, VectorKernelSetTests, ::testing::ValuesIn(AllSets()), SetName);

TEST(VectorKernelTableTests, IndicesFollowTableOrderAndRefuseUncoveredLayouts)
{
    // The index is six entries per channel kind plus extraBytes / 4: a normal with 12 bytes gives
    // 6 + 3 = 9, a tangent with 20 gives 12 + 5 = 17. Sizes past the maximum or not a multiple of
    // four give -1, which callers must check before indexing.
    EXPECT_EQ(TransformVertexStreamIndex(kVertexKernelPosition, 0), 0);
    EXPECT_EQ(TransformVertexStreamIndex(kVertexKernelPositionNormal, 12), 9);
    EXPECT_EQ(TransformVertexStreamIndex(kVertexKernelPositionNormalTangent, 20), 17);
    EXPECT_EQ(TransformVertexStreamIndex(kVertexKernelPosition, 24), -1);
    EXPECT_EQ(TransformVertexStreamIndex(kVertexKernelPosition, 6), -1);
    // Bone counts 1, 2 and 4 take rows 0, 1 and 2 of three channel kinds each, so 2 bones with a
    // normal give 3 + 1 = 4. Three bones have no row and give -1.
    EXPECT_EQ(SkinVerticesIndex(1, kVertexKernelPosition), 0);
    EXPECT_EQ(SkinVerticesIndex(2, kVertexKernelPositionNormal), 4);
    EXPECT_EQ(SkinVerticesIndex(4, kVertexKernelPositionNormalTangent), 8);
    EXPECT_EQ(SkinVerticesIndex(3, kVertexKernelPosition), -1);
}

TEST(VectorKernelTableTests, ChosenSetIsTheWidestThisProcessorRuns)
{
    // The order of preference is AVX2, SSE, scalar. Sets are compared by address, so each getter
    // has to return the same object on each call.
    const VectorKernelSet* expected = GetAVX2VectorKernels();
    if (!expected)
        expected = GetSSEVectorKernels();
    if (!expected)
        expected = &GetScalarVectorKernels();
    EXPECT_EQ(&GetVectorKernels(), expected);

    // Checks the free functions, which take no set argument. Element (1, 2) lies off the diagonal,
    // so a plain copy in place of a transpose would be noticed.
    const Matrix4x4f a = Random().Matrix();
    Matrix4x4f copy, transposed;
    CopyMatrix4x4(&a, &copy);
    TransposeMatrix4x4(&a, &transposed);
    EXPECT_EQ(std::memcmp(&a, &copy, 64), 0);
    EXPECT_EQ(transposed.Get(1, 2), a.Get(2, 1));
}
} // namespace
