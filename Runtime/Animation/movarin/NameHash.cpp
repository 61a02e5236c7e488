// Animation name hashes: the CRC table, the name and path hashes and the humanoid curve table.
#include "Runtime/Animation/movarin/NameHash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace movarin
{
namespace
{
// Entry i is the register left after feeding byte i to a zero register in reflected bit order.
// BuildCrcTable is its sole writer.
uint32_t s_CrcTable[256];
// The tables of the same CRC advanced by one, two and three further zero bytes, which let the
// hash take four bytes per step.
uint32_t s_SliceTables[3][256];
// Set last in BuildCrcTable, once all four tables are filled. It is a plain bool with no lock, so
// the first build must be over before a second thread hashes.
bool s_CrcTableBuilt = false;

// The row number is the curve index, so the order in which BuildHumanCurveNameTable adds names is
// part of the contract.
char s_CurveNames[kHumanCurveCount][kHumanCurveNameLength];
// Sorted by hash, so a position here is not a curve index; each entry's index field leads back to
// its row in s_CurveNames.
HumanCurveHash s_CurveHashes[kHumanCurveCount];
bool s_CurveTableBuilt = false;

// Positions matter: kGoalBones picks feet and hands by number, and GetHumanBoneName indexes
// directly.
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

// Entry m becomes curve 42 + m, so inserting or reordering a muscle renumbers the curves after it.
const char* const kMuscleNames[kBodyMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// The fastest-changing part of a finger curve's index: "LeftHand.Thumb.1 Stretched" is 94 and
// "LeftHand.Thumb.Spread" is 95.
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Mirrors all 32 bits, so 0x04C11DB7 becomes 0xEDB88320.
uint32_t Reverse32(uint32_t value)
{
    uint32_t result = 0;
    for (int bit = 0; bit < 32; ++bit)
        result |= ((value >> bit) & 1u) << (31 - bit);
    return result;
}

// Mirrors the low eight bits only, so 0x01 becomes 0x80; higher input bits are dropped.
uint32_t Reverse8(uint32_t value)
{
    uint32_t result = 0;
    for (int bit = 0; bit < 8; ++bit)
        result |= ((value >> bit) & 1u) << (7 - bit);
    return result;
}

// Building here also fills s_SliceTables, so a hash must call this before it reads them.
inline const uint32_t* Table()
{
    if (!s_CrcTableBuilt)
        BuildCrcTable();
    return s_CrcTable;
}
} // namespace

void BuildCrcTable()
{
    if (s_CrcTableBuilt)
        return;
    // The MSB-first CRC of each byte over 0x04C11DB7, bit-reversed, stored at the reversed byte:
    // the reflected table of the common CRC-32.
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = 0;
        for (int bit = 7; bit >= 0; --bit)
        {
            // Bits are fed from the top one down. The register's top bit has to be read before the
            // shift drops it; the polynomial is applied when it differs from the input bit.
            const uint32_t input = (i >> bit) & 1u;
            const uint32_t out = crc >> 31;
            crc <<= 1;
            if (out ^ input)
                crc ^= 0x04C11DB7u;
        }
        // For i = 1 only the last bit is set, so crc ends as 0x04C11DB7 and 0xEDB88320 is stored
        // at entry 0x80.
        s_CrcTable[Reverse8(i)] = Reverse32(crc);
    }
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = s_CrcTable[i];
        for (uint32_t slice = 0; slice < 3; ++slice)
        {
            // One table step with a zero byte. Each pass starts from the previous result, so slice
            // 0 is one zero byte further on and slice 2 is three. This needs s_CrcTable complete,
            // hence the second loop.
            crc = s_CrcTable[crc & 0xFFu] ^ (crc >> 8);
            s_SliceTables[slice][i] = crc;
        }
    }
    s_CrcTableBuilt = true;
}

bool IsCrcTableBuilt() { return s_CrcTableBuilt; }

const uint32_t* GetCrcTable() { return Table(); }

// Works on the raw register, with no inversion at either end, so a hash can be continued piece by
// piece with the same result as one call over the joined bytes.
uint32_t AppendHashBytes(uint32_t hashRegister, const char* bytes, size_t length)
{
    const uint32_t* table = Table();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    for (; length >= 4; length -= 4, p += 4)
    {
        // Assembled byte by byte, so the input needs no alignment and the result does not depend
        // on the host's byte order.
        hashRegister ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        // The first byte of the group has three more behind it and takes slice 2; the last has
        // none and takes the plain table.
        hashRegister = s_SliceTables[2][hashRegister & 0xFFu] ^ s_SliceTables[1][(hashRegister >> 8) & 0xFFu] ^
                       s_SliceTables[0][(hashRegister >> 16) & 0xFFu] ^ table[hashRegister >> 24];
    }
    // The remaining zero to three bytes. "m_IsActive" has ten, so it takes two steps of four and
    // two single ones.
    for (; length > 0; --length, ++p)
        hashRegister = table[(hashRegister ^ *p) & 0xFFu] ^ (hashRegister >> 8);
    return hashRegister;
}

uint32_t StringToHash(const char* bytes, size_t length)
{
    // The CRC of no bytes is also 0, so this agrees with PathHashOfRegister(kEmptyPathRegister).
    if (bytes == nullptr || length == 0)
        return 0;
    return ~AppendHashBytes(0xFFFFFFFFu, bytes, length);
}

uint32_t StringToHash(const char* name)
{
    return name ? StringToHash(name, strlen(name)) : 0;
}

uint32_t AppendPathHash(uint32_t parentRegister, const char* name)
{
    // Below the root no slash is added: "Arm" hashes as "Arm", and "Hand" below it as "Arm/Hand".
    if (parentRegister != kEmptyPathRegister)
        parentRegister = AppendHashBytes(parentRegister, "/", 1);
    return name ? AppendHashBytes(parentRegister, name, strlen(name)) : parentRegister;
}

// These lookups answer an index out of range with "", never null, so the result can be printed or
// compared directly.
const char* GetHumanBoneName(int bone) { return bone >= 0 && bone < kHumanBoneCount ? kBoneNames[bone] : ""; }
const char* GetBodyMuscleName(int muscle) { return muscle >= 0 && muscle < kBodyMuscleCount ? kMuscleNames[muscle] : ""; }
const char* GetFingerName(int finger) { return finger >= 0 && finger < kFingerCount ? kFingerNames[finger] : ""; }
const char* GetPhalanxName(int phalanx) { return phalanx >= 0 && phalanx < kPhalanxCount ? kPhalanxNames[phalanx] : ""; }
const char* GetFingerMuscleName(int muscle)
{
    return muscle >= 0 && muscle < kFingerMuscleCount ? kFingerMuscleNames[muscle] : "";
}

void BuildHumanCurveNameTable()
{
    if (s_CurveTableBuilt)
        return;
    BuildCrcTable();
    int index = 0;
    // Cuts a text to 127 characters plus the terminator. The index is not checked, so the groups
    // must add up to kHumanCurveCount: 14 + 4 * 7 + 52 + 2 * 5 * 4 = 134.
    auto add = [&](const char* text) { snprintf(s_CurveNames[index++], kHumanCurveNameLength, "%s", text); };
    static const char* const kMotionRoot[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                              "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                              "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
    for (const char* name : kMotionRoot)
        add(name);
    // LeftFoot, RightFoot, LeftHand and RightHand, seven names each: LeftFootT.x lands at 14 and
    // RightHandQ.w at 41.
    static const int kGoalBones[] = {5, 6, 17, 18};
    for (int bone : kGoalBones)
    {
        char text[kHumanCurveNameLength];
        for (const char* axis : {".x", ".y", ".z"})
        {
            snprintf(text, sizeof(text), "%sT%s", kBoneNames[bone], axis);
            add(text);
        }
        for (const char* axis : {".x", ".y", ".z", ".w"})
        {
            snprintf(text, sizeof(text), "%sQ%s", kBoneNames[bone], axis);
            add(text);
        }
    }
    for (const char* muscle : kMuscleNames)
        add(muscle);
    // The nesting sets the index: 94 + 20 * hand + 4 * finger + muscle, so "RightHand.Little.3
    // Stretched" is 94 + 20 + 16 + 3 = 133.
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : kFingerNames)
            for (const char* muscle : kFingerMuscleNames)
            {
                char text[kHumanCurveNameLength];
                snprintf(text, sizeof(text), "%s%s.%s", hand, finger, muscle);
                add(text);
            }

    for (int i = 0; i < kHumanCurveCount; ++i)
        s_CurveHashes[i] = HumanCurveHash{i, StringToHash(s_CurveNames[i])};
    // Stable, so names with equal hashes would keep their curve order and a lookup would find the
    // lower index.
    std::stable_sort(s_CurveHashes, s_CurveHashes + kHumanCurveCount,
                     [](const HumanCurveHash& a, const HumanCurveHash& b) { return a.hash < b.hash; });
    s_CurveTableBuilt = true;
}

const char* GetHumanCurveName(int index)
{
    BuildHumanCurveNameTable();
    return index >= 0 && index < kHumanCurveCount ? s_CurveNames[index] : "";
}

const HumanCurveHash* GetHumanCurveHashIndex()
{
    BuildHumanCurveNameTable();
    return s_CurveHashes;
}

// Scans the entries in turn and does not rely on their order.
int32_t FindHumanCurveIndex(uint32_t hash)
{
    BuildHumanCurveNameTable();
    for (const HumanCurveHash& entry : s_CurveHashes)
        if (entry.hash == hash)
            return entry.index;
    return -1;
}
} // namespace movarin
