// An engine's work and its peer's, back to back in every iteration, so that their ratio holds
// when a shared machine's speed drifts between benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The two take turns at going first, so neither always finds the other's lines in the caches.
// The reported time is the engine's alone (register with UseManualTime); the counter is the
// engine's time over the peer's.
template<typename Engine, typename Peer>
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
            const auto start = std::chrono::steady_clock::now();
            if (engineTurn)
                engine();
            else
                peer();
            benchmark::ClobberMemory();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
