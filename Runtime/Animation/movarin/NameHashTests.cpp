// Tests of the animation name hashes against zlib's CRC-32 and of the humanoid curve table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "Runtime/Animation/movarin/NameHash.h"

using namespace movarin;

namespace
{
// Seeded with 0, as zlib expects for a new checksum; strlen keeps the terminator out of the hash.
uint32_t ZlibHash(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(strlen(text))));
}
} // namespace

TEST(NameHashTest, StringToHashIsTheCommonCrc32)
{
    EXPECT_EQ(StringToHash(""), 0u);
    EXPECT_EQ(StringToHash(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(StringToHash("abc"), 0x352441C2u);
    EXPECT_EQ(StringToHash("m_IsActive"), 0x7C5A22F6u);
    EXPECT_EQ(GetCrcTable()[1], 0x77073096u);
    // The lengths are 15, 16, 17 and 8, so the four-byte loop is left with a tail of three, none,
    // one and none. The last text has bytes above 0x7F, which would index wrongly if read as
    // signed.
    for (const char* text : {"Base Layer.Idle", "Hips/Spine/Chest", "material._Color.r", "\xff\x80 bytes"})
        EXPECT_EQ(StringToHash(text), ZlibHash(text)) << text;
}

TEST(NameHashTest, PathHashesJoinNamesBelowTheRootWithSlashes)
{
    // The uninverted register is kept as the parent for "Hand"; passing a finished hash instead
    // would give another result.
    const uint32_t arm = AppendPathHash(kEmptyPathRegister, "Arm");
    EXPECT_EQ(PathHashOfRegister(kEmptyPathRegister), 0u);
    EXPECT_EQ(PathHashOfRegister(arm), StringToHash("Arm"));
    const uint32_t hand = AppendPathHash(arm, "Hand");
    EXPECT_EQ(PathHashOfRegister(hand), ZlibHash("Arm/Hand"));
}

TEST(NameHashTest, HumanCurveTableIsSortedAndFindsComposedNames)
{
    const HumanCurveHash* index = GetHumanCurveHashIndex();
    // Equal neighbours are allowed, since the order is by hash alone.
    for (int i = 1; i < kHumanCurveCount; ++i)
        EXPECT_LE(index[i - 1].hash, index[i].hash);
    // The indices checked are mostly first or last in their group, so a name added or lost in an
    // earlier group shifts them.
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("RootQ.w")), 13);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("MotionT.x")), 0);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("LeftFootT.x")), 14);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("RightHandQ.w")), 41);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("Spine Front-Back")), 42);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("LeftHand.Thumb.1 Stretched")), 94);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("LeftHand.Little.3 Stretched")), 113);
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("RightHand.Little.3 Stretched")), 133);
    // A name outside the table must give -1, not the nearest entry.
    EXPECT_EQ(FindHumanCurveIndex(StringToHash("Tail Wag")), -1);
    EXPECT_STREQ(GetHumanCurveName(93), "Right Hand In-Out");
}
