// The allocator of view identifiers: the server hands out batches of identifiers to each player
// (and to itself); a client allocates from the batches it received and asks for more while fewer
// than the minimum are free.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Clear(50, 100, 0, 0); }

    // Forgets every batch.
    void Clear(uint32_t batchSize, uint32_t minimumAvailable, int serverPlayer, int ownPlayer);

    // Server: the next batch belongs to player; its index.
    uint32_t AssignBatch(int player);
    // Client: a batch the server gave this peer.
    void AddOwnBatch(uint32_t batchIndex);
    // The next free allocated identifier (the zero identifier when none is free). A server with
    // none left assigns itself a new batch.
    NetworkViewID AllocateViewID();
    // How many batches to request now (counting those still unanswered), and their bookkeeping.
    uint32_t BatchesToRequest() const;
    void AddRequestedBatches(uint32_t count) { m_RequestedBatches += count; }
    void AnswerRequestedBatch()
    {
        if (m_RequestedBatches > 0)
            --m_RequestedBatches;
    }

    // The player index owning id: the server's for scene identifiers; -1 when unknown.
    int FindOwner(const NetworkViewID& id) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    uint32_t GetFreeCount() const;
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }

private:
    struct FreeRange
    {
        uint32_t first;
        uint32_t count;
    };
    void AddFreeRange(uint32_t first);

    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumAvailable = 100;
    int m_ServerPlayer = 0;
    int m_OwnPlayer = 0;
    uint32_t m_RequestedBatches = 0;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<FreeRange> m_Free;
    // Server: batch index to player index, in order of assignment.
    std::vector<int> m_BatchOwners;
};
