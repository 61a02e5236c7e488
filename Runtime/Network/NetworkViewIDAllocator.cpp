/*
 * Turns batch indexes into ranges of identifiers and gives these out one at a time. Batch n starts
 * at n * m_BatchSize, so FindOwner gets back to the batch by division alone, and peers must agree
 * on the batch size. On the server AssignBatch records an owner for each index, and AllocateViewID
 * draws a new batch itself when m_Free runs dry; on a client m_Free grows only through
 * AddOwnBatch.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Clear(uint32_t batchSize, uint32_t minimumAvailable, int serverPlayer, int ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_RequestedBatches = 0;
    m_OwnBatches.clear();
    m_Free.clear();
    m_BatchOwners.clear();
}

uint32_t NetworkViewIDAllocator::AssignBatch(int player)
{
    m_BatchOwners.push_back(player);
    return uint32_t(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::AddOwnBatch(uint32_t batchIndex)
{
    // A batch added twice would put its range in m_Free twice and give out the same identifiers
    // again.
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batchIndex) != m_OwnBatches.end())
        return;
    m_OwnBatches.push_back(batchIndex);
    // Identifier 0 is the zero identifier; a batch past the 29-bit form cannot be written.
    const uint64_t first = uint64_t(batchIndex) * m_BatchSize;
    // With batches of 50 the last index that fits is 10737417, whose range ends at 536870900. The
    // 64-bit product keeps a large index from wrapping round to a small identifier.
    if (m_BatchSize == 0 || first + m_BatchSize > (1u << 29))
        return;
    AddFreeRange(uint32_t(first));
}

void NetworkViewIDAllocator::AddFreeRange(uint32_t first)
{
    // Identifier 0 would read back as the zero identifier: batch 0 starts at 1.
    if (first == 0)
        m_Free.push_back(FreeRange{1, m_BatchSize - 1});
    else
        m_Free.push_back(FreeRange{first, m_BatchSize});
}

uint32_t NetworkViewIDAllocator::GetFreeCount() const
{
    uint32_t count = 0;
    for (const FreeRange& range : m_Free)
        count += range.count;
    return count;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    for (;;)
    {
        // A range used up by the previous call is dropped here, as is the empty range that batch 0
        // leaves when the batch size is 1.
        while (!m_Free.empty() && m_Free.front().count == 0)
            m_Free.erase(m_Free.begin());
        if (!m_Free.empty())
            break;
        // The server hands batches to itself through the owner table, like to any player.
        if (m_OwnPlayer != m_ServerPlayer || m_BatchSize == 0)
            return NetworkViewID();
        const uint32_t batch = AssignBatch(m_OwnPlayer);
        const uint64_t first = uint64_t(batch) * m_BatchSize;
        if (first + m_BatchSize > (1u << 29))
            return NetworkViewID();
        AddFreeRange(uint32_t(first));
    }
    FreeRange& range = m_Free.front();
    NetworkViewID id;
    id.id = range.first++;
    --range.count;
    return id;
}

uint32_t NetworkViewIDAllocator::BatchesToRequest() const
{
    if (m_BatchSize == 0 || m_OwnPlayer == m_ServerPlayer)
        return 0;
    const uint64_t have = uint64_t(GetFreeCount()) + uint64_t(m_RequestedBatches) * m_BatchSize;
    if (have >= m_MinimumAvailable)
        return 0;
    // Rounds up: with 30 free, none requested, a minimum of 100 and batches of 50, (70 + 49) / 50
    // asks for 2.
    return uint32_t((m_MinimumAvailable - have + m_BatchSize - 1) / m_BatchSize);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.isSceneID)
        return m_ServerPlayer;
    const uint32_t batch = m_BatchSize == 0 ? 0 : id.id / m_BatchSize;
    // A peer with no batches in m_OwnBatches answers from the owner table: with batches of 50,
    // identifier 120 is looked up at index 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayer;
    return m_ServerPlayer;
}
