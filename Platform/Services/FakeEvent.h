// A notification of a service stand-in: handlers subscribe and get a token, unsubscribe by it, and
// a fire calls the handlers subscribed when it started, in subscription order, skipping any that
// an earlier handler of the same fire unsubscribed. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace GameServiceFakes
{
template<typename... A>
class FakeEvent
{
public:
    using Handler = std::function<void(A...)>;

    int Subscribe(Handler handler)
    {
        m_Handlers.push_back({++m_LastToken, std::move(handler)});
        return m_LastToken;
    }
    // An unknown or already removed token does nothing.
    void Unsubscribe(int token)
    {
        for (size_t i = 0; i < m_Handlers.size(); ++i)
            if (m_Handlers[i].first == token)
            {
                m_Handlers.erase(m_Handlers.begin() + i);
                return;
            }
    }
    void Fire(A... args)
    {
        std::vector<int> tokens;
        for (const auto& entry : m_Handlers)
            tokens.push_back(entry.first);
        for (int token : tokens)
            if (Handler handler = Find(token))
                handler(args...);
    }
    int Count() const { return (int)m_Handlers.size(); }
    void Clear() { m_Handlers.clear(); }

private:
    Handler Find(int token) const
    {
        for (const auto& entry : m_Handlers)
            if (entry.first == token)
                return entry.second;
        return nullptr;
    }

    std::vector<std::pair<int, Handler>> m_Handlers;
    int m_LastToken = 0;
};
} // namespace GameServiceFakes
