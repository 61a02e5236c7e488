// An engine's work and its peer's, back to back in every iteration, so that their ratio holds
// when a shared machine's speed drifts between benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

// The calling thread's processor time, for work whose waits (on the GPU, say) are not its cost.
struct ThreadCpuClock
{
    static double Seconds()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
};

struct WallClock
{
    static double Seconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// The two take turns at going first, so neither always finds the other's lines in the caches.
// The reported time is the engine's alone (register with UseManualTime); the counter is the
// engine's time over the peer's, both read on Clock.
template<typename Clock = WallClock, typename Engine, typename Peer>
void RunPaired(benchmark::State& state, const char* counter, Engine engine, Peer peer)
{
    double engineSeconds = 0.0, peerSeconds = 0.0;
    bool engineFirst = false;
    for (auto _ : state)
    {
        double engineTurnSeconds = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool engineTurn = (turn == 0) == engineFirst;
            const double start = Clock::Seconds();
            if (engineTurn)
                engine();
            else
                peer();
            benchmark::ClobberMemory();
            const double seconds = Clock::Seconds() - start;
            if (engineTurn)
                engineTurnSeconds = seconds;
            else
                peerSeconds += seconds;
        }
        engineFirst = !engineFirst;
        engineSeconds += engineTurnSeconds;
        state.SetIterationTime(engineTurnSeconds);
    }
    state.counters[counter] = peerSeconds > 0.0 ? engineSeconds / peerSeconds : 0.0;
}

// RunPaired with an untimed step before each pair, for work that consumes what it is given (records
// that a frame integrates and frees).
template<typename Clock = WallClock, typename Prepare, typename Engine, typename Peer>
void RunPairedPrepared(benchmark::State& state, const char* counter, Prepare prepare, Engine engine, Peer peer)
{
    double engineSeconds = 0.0, peerSeconds = 0.0;
    bool engineFirst = false;
    for (auto _ : state)
    {
        prepare();
        double engineTurnSeconds = 0.0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool engineTurn = (turn == 0) == engineFirst;
            const double start = Clock::Seconds();
            if (engineTurn)
                engine();
            else
                peer();
            benchmark::ClobberMemory();
            const double seconds = Clock::Seconds() - start;
            if (engineTurn)
                engineTurnSeconds = seconds;
            else
                peerSeconds += seconds;
        }
        engineFirst = !engineFirst;
        engineSeconds += engineTurnSeconds;
        state.SetIterationTime(engineTurnSeconds);
    }
    state.counters[counter] = peerSeconds > 0.0 ? engineSeconds / peerSeconds : 0.0;
}
