// The job scheduler's web side: one HTTP request at a time through the player's WWW, its raw
// response header text turned into a status and a header map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VeltoEngine
{
namespace CloudWebService
{
// Byte-wise key order, as the script layer's web headers.
typedef std::map<std::string, std::string> HeaderMap;

// ASCII a-z to A-Z; every other byte unchanged.
std::string ToUpper(const std::string& text);
// The exact name first, then its upper-cased form (parsed response keys are upper case).
bool FindHeader(const HeaderMap& headers, const std::string& name, std::string& value);
// Lines split at "\n"; a first line starting "HTTP" (or "Status: HTTP", as the player's WWW
// writes it) gives the status and is kept under "STATUS"; other lines are "name: value" with an
// upper-cased name. An error text overrides the status with its leading number (0 without
// one); without one a status still 0 becomes 200. False for an empty header text.
bool ParseResponseHeaders(const std::string& headerText, const char* errorText, HeaderMap& headers, int& status);

class IRestService
{
public:
    virtual void Cancel() = 0;
    // A non-empty body makes a POST, else a GET.
    virtual bool StartRequest(const std::string& url, const HeaderMap& headers, const void* body, size_t length) = 0;
    virtual bool IsDone() = 0;
    // Waits up to seconds for the request to end; true when it has. A service that cannot wait
    // answers at once (CanWait false), and its caller sleeps between polls instead.
    virtual bool WaitUntilDone(double seconds)
    {
        (void)seconds;
        return IsDone();
    }
    virtual bool CanWait() const { return false; }
    // The bytes stay valid while the request is held.
    virtual const uint8_t* GetResponseData(size_t& length) = 0;
    virtual bool GetResponseHeaders(HeaderMap& headers, int& status) = 0;
    virtual ~IRestService() {}
};

class WWWExchange;

// The player's WWW may only be made, pumped and released on the main thread, while this
// service runs on the web queue: each request is an exchange that the main thread starts and
// harvests in PumpWWWExchanges (the handler's per-frame update; tests call it in their waits).
class RestService : public IRestService
{
public:
    ~RestService() override { Cancel(); }
    void Cancel() override;
    bool StartRequest(const std::string& url, const HeaderMap& headers, const void* body, size_t length) override;
    bool IsDone() override;
    // Woken by the main thread's harvest of the exchange.
    bool WaitUntilDone(double seconds) override;
    bool CanWait() const override { return true; }
    const uint8_t* GetResponseData(size_t& length) override;
    bool GetResponseHeaders(HeaderMap& headers, int& status) override;

private:
    std::shared_ptr<WWWExchange> m_Exchange;
};

// Main thread: starts queued exchanges, copies out the finished ones and releases their WWW.
void PumpWWWExchanges();
// Exchanges queued or running (a test's wait ends when it is 0).
int GetWWWExchangeCount();
} // namespace CloudWebService
} // namespace VeltoEngine
