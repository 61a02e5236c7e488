#include "Game/GameCallLog.h"
#include "Game/GameUnit.h"

#include <algorithm>

namespace GameCallLog
{
namespace
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> calls;
    return calls;
}
} // namespace

void Record(const std::string& call)
{
    // Bounded: a long-running player would otherwise grow it for ever.
    if (Log().size() >= 4096)
        Log().erase(Log().begin(), Log().begin() + 2048);
    Log().push_back(call);
}
const std::vector<std::string>& Calls() { return Log(); }
void Clear() { Log().clear(); }
bool Has(const std::string& call) { return std::find(Log().begin(), Log().end(), call) != Log().end(); }
} // namespace GameCallLog

VELTO_GAME_UNIT(GameCallLog)
