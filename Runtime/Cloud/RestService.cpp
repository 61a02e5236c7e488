/*
 * Passes HTTP requests from a worker thread to the main thread, where the WWW objects live, and
 * brings the results back. A request becomes a shared exchange in a locked list; the pump creates
 * its WWW, copies the finished response out, publishes done and wakes a waiter. The service and
 * the list each hold the exchange, so either can let go first. Results may be read only after done
 * is seen, and a cancel travels the other way as a flag. The raw header text is parsed when the
 * caller asks for it.
 */
#include "Runtime/Cloud/RestService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Runtime/Web/WWW.h"

namespace VeltoEngine
{
namespace CloudWebService
{
// Compares byte ranges itself because the C library's toupper depends on the locale and is
// undefined for negative char values.
std::string ToUpper(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

// Leaves value untouched when nothing is found. "ETag" finds a key "ETAG" on the second lookup,
// but a key stored as "etag" is not found by it.
bool FindHeader(const HeaderMap& headers, const std::string& name, std::string& value)
{
    if (headers.empty())
        return false;
    auto found = headers.find(name);
    if (found == headers.end())
        found = headers.find(ToUpper(name));
    if (found == headers.end())
        return false;
    value = found->second;
    return true;
}

namespace
{
// Gives 0 unless the text starts with a digit. The bound stops long runs before they overflow:
// "99999999" ends at 999999 after six digits.
int LeadingNumber(const char* text)
{
    if (*text < '0' || *text > '9')
        return 0;
    long value = 0;
    for (; *text >= '0' && *text <= '9' && value < 100000; ++text)
        value = value * 10 + (*text - '0');
    return int(value);
}

// "HTTP/1.1 304 Not Modified": the leading number of the second word.
int StatusOfLine(const std::string& line)
{
    // A line such as "HTTP/1.1" has no second word and gives 0, which ParseResponseHeaders turns
    // into 200 if there is no error text.
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return 0;
    size_t start = line.find_first_not_of(' ', blank);
    return start == std::string::npos ? 0 : LeadingNumber(line.c_str() + start);
}
} // namespace

// Adds to the caller's map without clearing it, and a repeated name keeps its last value. The
// status is always set anew.
bool ParseResponseHeaders(const std::string& headerText, const char* errorText, HeaderMap& headers, int& status)
{
    status = 0;
    bool anyLine = false;
    bool first = true;
    size_t at = 0;
    while (at < headerText.size())
    {
        size_t end = headerText.find('\n', at);
        if (end == std::string::npos)
            end = headerText.size();
        std::string line = headerText.substr(at, end - at);
        // For a last line without a line feed this steps one past the end, which ends the loop.
        at = end + 1;
        anyLine = true;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first)
        {
            first = false;
            if (line.compare(0, 4, "HTTP") == 0)
            {
                status = StatusOfLine(line);
                headers["STATUS"] = line;
                continue;
            }
            // No continue here: the line goes on to the split below, which stores "HTTP/1.1 201
            // Created" under "STATUS" too. The 8 skips "Status: ".
            if (line.compare(0, 12, "Status: HTTP") == 0)
                status = StatusOfLine(line.substr(8));
        }
        // The first ": " splits the line, so "X-Two: a: b" keeps "a: b" as its value.
        size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        headers[ToUpper(line.substr(0, separator))] = line.substr(separator + 2);
    }
    if (errorText && *errorText)
        status = LeadingNumber(errorText);
    else if (status == 0)
        status = 200;
    return anyLine;
}

// One request and its response, shared by the service and the main thread. The request fields are
// filled before the exchange enters the list and are not changed afterwards.
class WWWExchange
{
public:
    std::string url;
    HeaderMap headers;
    std::vector<uint8_t> body;

    // Written by the main thread before done is published, read after.
    std::string headerText, errorText;
    bool hasError = false;
    std::vector<uint8_t> data;
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    // The web queue waits on these for done.
    std::mutex doneMutex;
    std::condition_variable doneSignal;

    // Main thread only.
    WWW* www = nullptr;
};

namespace
{
// Guards the list alone; the exchanges themselves are handed over through done and cancelled.
std::mutex g_ExchangeMutex;
// A static inside the function is built on first use, so the order of static initialisation does
// not matter.
std::vector<std::shared_ptr<WWWExchange>>& Exchanges()
{
    static std::vector<std::shared_ptr<WWWExchange>> exchanges;
    return exchanges;
}
} // namespace

// Works on a copy of the list so that no WWW call runs under the lock and StartRequest is not held
// up. The copied pointers also keep each exchange alive if its service drops it meanwhile.
void PumpWWWExchanges()
{
    std::vector<std::shared_ptr<WWWExchange>> current;
    {
        std::lock_guard<std::mutex> lock(g_ExchangeMutex);
        if (Exchanges().empty())
            return;
        current = Exchanges();
    }
    std::vector<WWWExchange*> finished;
    for (const std::shared_ptr<WWWExchange>& exchange : current)
    {
        // Tested before the WWW is made, so a request cancelled while still queued is never sent.
        if (exchange->cancelled.load(std::memory_order_acquire))
        {
            if (exchange->www)
            {
                exchange->www->Cancel();
                exchange->www->Release();
                exchange->www = nullptr;
            }
            finished.push_back(exchange.get());
            continue;
        }
        if (!exchange->www)
            exchange->www = WWW::Create(exchange->url.c_str(), exchange->body.data(), int(exchange->body.size()),
                                        exchange->headers);
        WWW* www = exchange->www;
        if (!www->IsDone())
            continue;
        exchange->headerText = www->GetResponseHeaderText();
        const char* error = www->GetError();
        exchange->hasError = error != nullptr;
        exchange->errorText = error ? error : "";
        www->BeginDataAccess();
        const uint8_t* bytes = www->GetData();
        if (bytes)
            exchange->data.assign(bytes, bytes + www->GetReceivedBytes());
        www->EndDataAccess();
        www->Release();
        exchange->www = nullptr;
        {
            // The store needs the lock: otherwise it could fall between a waiter's test of done
            // and its sleep, and that waiter would miss the signal and sleep until its timeout.
            std::lock_guard<std::mutex> lock(exchange->doneMutex);
            exchange->done.store(true, std::memory_order_release);
        }
        exchange->doneSignal.notify_all();
        finished.push_back(exchange.get());
    }
    if (finished.empty())
        return;
    // New exchanges may have joined while the lock was free, so the finished ones are looked up by
    // address, not by position.
    std::lock_guard<std::mutex> lock(g_ExchangeMutex);
    auto& all = Exchanges();
    for (WWWExchange* gone : finished)
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->get() == gone)
            {
                all.erase(it);
                break;
            }
}

// A cancelled exchange still counts until the next pump removes it.
int GetWWWExchangeCount()
{
    std::lock_guard<std::mutex> lock(g_ExchangeMutex);
    return int(Exchanges().size());
}

// Only raises the flag, since the WWW must be released on the main thread; the list keeps the
// exchange until the pump has done so.
void RestService::Cancel()
{
    if (!m_Exchange)
        return;
    m_Exchange->cancelled.store(true, std::memory_order_release);
    m_Exchange.reset();
}

bool RestService::StartRequest(const std::string& url, const HeaderMap& headers, const void* body, size_t length)
{
    Cancel();
    auto exchange = std::make_shared<WWWExchange>();
    exchange->url = url;
    exchange->headers = headers;
    if (body && length)
        exchange->body.assign(static_cast<const uint8_t*>(body), static_cast<const uint8_t*>(body) + length);
    {
        // Listed last, because the pump may pick the exchange up at once and must find it
        // complete.
        std::lock_guard<std::mutex> lock(g_ExchangeMutex);
        Exchanges().push_back(exchange);
    }
    m_Exchange = exchange;
    return true;
}

bool RestService::IsDone() { return m_Exchange && m_Exchange->done.load(std::memory_order_acquire); }

// Must not be called on the thread that pumps: done could not be set during the wait, which would
// just time out. The predicate covers spurious wake-ups and a done set just before the lock.
bool RestService::WaitUntilDone(double seconds)
{
    if (!m_Exchange)
        return false;
    WWWExchange& exchange = *m_Exchange;
    if (exchange.done.load(std::memory_order_acquire))
        return true;
    std::unique_lock<std::mutex> lock(exchange.doneMutex);
    return exchange.doneSignal.wait_for(lock, std::chrono::duration<double>(seconds),
                                        [&exchange] { return exchange.done.load(std::memory_order_acquire); });
}

// Points into the exchange, so Cancel or the next StartRequest ends its life. A finished response
// without bytes may give null as well; IsDone tells the two apart.
const uint8_t* RestService::GetResponseData(size_t& length)
{
    length = 0;
    if (!IsDone())
        return nullptr;
    length = m_Exchange->data.size();
    return m_Exchange->data.data();
}

bool RestService::GetResponseHeaders(HeaderMap& headers, int& status)
{
    if (!IsDone())
        return false;
    return ParseResponseHeaders(m_Exchange->headerText, m_Exchange->hasError ? m_Exchange->errorText.c_str() : nullptr,
                                headers, status);
}
} // namespace CloudWebService
} // namespace VeltoEngine
