// The stand-ins' small local file: whether the player is signed in to the game network, the
// achievements earned there and the best score of each leaderboard, kept across runs the way the
// platform keeps them for a device. Text, one record a line, fields split by TAB:
//   VeltoServiceFakes<TAB>1
//   signedin<TAB>0|1
//   achievement<TAB><id><TAB><percent>
//   score<TAB><leaderboard><TAB><score>
// Texts escape backslash, TAB, line feed and carriage return as \\ \t \n \r.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace GameServiceFakes
{
struct StoredServices
{
    bool signedIn = false;
    std::map<std::string, double> achievements;
    std::map<std::string, int64_t> bestScores;
};

// Reads the file's bytes; false (and `out` left empty) when they are not a whole, well-formed
// file of this version. An empty input is a file not written yet: true, empty.
bool ParseStoredServices(const std::string& bytes, StoredServices& out, std::string* error = nullptr);
std::string FormatStoredServices(const StoredServices& stored);

// Reads the file at `path`: a missing file reads as empty; a damaged one is logged and reads as
// empty.
StoredServices LoadStoredServices(const std::string& path);
// Writes beside the file and renames over it; false when that fails, logged with the reason
// unless the folder's refusal was already named (Runtime/Files/LocalFolders.h), and nothing is
// left beside the file.
bool SaveStoredServices(const std::string& path, const StoredServices& stored);
} // namespace GameServiceFakes
