// Tlsf: a two-level segregated fit heap over one caller-provided memory block: first- and
// second-level bitmaps find a free block in constant time, and neighbours merge on free.
// 8-byte granularity, 32 subdivisions per power of two, blocks up to 4 GiB. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct TlsfControl* TlsfHandle;

namespace Tlsf
{
// Bytes the control structure takes at the start of the block.
uint64_t ControlSize();
// The smallest block TlsfCreate accepts: control structure plus the smallest pool.
uint64_t MinimumCreateSize();

// Builds a heap with its control structure at the start of memory and the rest as its pool.
// A block below MinimumCreateSize is refused (null) with a console line.
TlsfHandle Create(void* memory, uint64_t bytes);

void* Malloc(TlsfHandle heap, uint64_t size);
// Any positive alignment; the leading gap is split off as a free block.
void* Memalign(TlsfHandle heap, uint64_t alignment, uint64_t size);
void Free(TlsfHandle heap, void* pointer);
// Grows or shrinks a block where it lies; false (block unchanged) when the neighbour cannot give room.
bool ResizeInPlace(TlsfHandle heap, void* pointer, uint64_t size);
// Usable bytes of a block.
uint64_t BlockSize(const void* pointer);

// Checks bitmaps, free lists and every physical block; answers the number of faults found.
int32_t Check(TlsfHandle heap);
// Calls the visitor for every block of the pool, in address order.
typedef void (*Walker)(void* pointer, uint64_t size, bool used, void* user);
void WalkPool(TlsfHandle heap, Walker walker, void* user);
}
