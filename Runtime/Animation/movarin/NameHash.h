// Animation name hashes: the CRC-32 that names every state, parameter, transform path and field,
// the incremental path hash, and the 134 humanoid curve names with their sorted hash index.
#pragma once

#include <cstddef>
#include <cstdint>

namespace movarin
{
constexpr int kHumanCurveCount = 134;
constexpr int kHumanCurveNameLength = 128;
// Register of the empty path: the root of a hierarchy.
constexpr uint32_t kEmptyPathRegister = 0xFFFFFFFFu;

// Fills the table once; later calls do nothing. Hashing builds it on first use as well.
void BuildCrcTable();
bool IsCrcTableBuilt();
const uint32_t* GetCrcTable();

// The CRC-32 of the name's bytes; 0 for null or "".
uint32_t StringToHash(const char* name);
uint32_t StringToHash(const char* bytes, size_t length);

// Continues a path register with "/" (unless it is the empty path's) and the child's name.
uint32_t AppendPathHash(uint32_t parentRegister, const char* name);
// Continues a register with raw bytes, without a separator.
uint32_t AppendHashBytes(uint32_t hashRegister, const char* bytes, size_t length);
inline uint32_t PathHashOfRegister(uint32_t hashRegister) { return ~hashRegister; }

// The humanoid curve names: motion 0-6, root 7-13, goals 14-41, body muscles 42-93, fingers 94-133.
void BuildHumanCurveNameTable();
const char* GetHumanCurveName(int index);
// The curve index whose name has this hash, -1 when none; builds the table when needed.
int32_t FindHumanCurveIndex(uint32_t hash);

struct HumanCurveHash
{
    int32_t index;
    uint32_t hash;
};
// The 134 pairs in ascending unsigned hash order.
const HumanCurveHash* GetHumanCurveHashIndex();

// The names the curve names are made of.
constexpr int kHumanBoneCount = 24;
constexpr int kBodyMuscleCount = 52;
constexpr int kFingerCount = 5;
constexpr int kPhalanxCount = 3;
constexpr int kFingerMuscleCount = 4;
constexpr int kHandBoneCount = 15;
constexpr int kHandMuscleCount = 20;
const char* GetHumanBoneName(int bone);
const char* GetBodyMuscleName(int muscle);
const char* GetFingerName(int finger);
const char* GetPhalanxName(int phalanx);
const char* GetFingerMuscleName(int muscle);
} // namespace movarin
