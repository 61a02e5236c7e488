// The native record of a script CloudServiceConfig, made for one call into the cloud handler: the
// count, the three texts as zero-terminated UTF-8 copies (null for a null text) and the retry
// array's elements by reference (null for a null array). The copies live as long as the holder.
#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Cloud/DataDispatcher.h"

namespace VeltoEngine
{
namespace Cloud
{
namespace Service
{
struct CloudServiceConfig;
}
}
}

struct CloudServiceConfigRecord
{
    int32_t maxEventsPerRequest = 0;
    const char* sessionHeaderKey = nullptr;
    const char* eventsKey = nullptr;
    const char* uploadUrl = nullptr;
    const int32_t* retrySchedule = nullptr;
    // Not in the script record: the array's length, so the elements are never read past.
    int32_t retryCount = 0;
};

class CloudServiceConfigHolder
{
public:
    explicit CloudServiceConfigHolder(const VeltoEngine::Cloud::Service::CloudServiceConfig& config);
    const CloudServiceConfigRecord& Record() const { return m_Record; }

private:
    std::unique_ptr<char[]> m_Texts[3];
    CloudServiceConfigRecord m_Record;
};

// The handler's configuration from the record: a null text keeps the handler's default.
VeltoEngine::CloudWebService::ServiceConfiguration ServiceConfigurationOfRecord(const CloudServiceConfigRecord& record);
