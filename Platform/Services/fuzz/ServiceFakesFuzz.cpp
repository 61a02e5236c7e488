// Arbitrary bytes as the service stand-ins' local file: a file that reads must write back to text
// that reads to the same records, and a damaged one must read as empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Services/ServiceFakesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace GameServiceFakes;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StoredServices stored;
    if (!ParseStoredServices(bytes, stored))
    {
        if (stored.signedIn || !stored.achievements.empty() || !stored.bestScores.empty())
            std::abort();
        return 0;
    }
    StoredServices again;
    if (!ParseStoredServices(FormatStoredServices(stored), again) || again.signedIn != stored.signedIn ||
        again.achievements != stored.achievements || again.bestScores != stored.bestScores)
        std::abort();
    return 0;
}
