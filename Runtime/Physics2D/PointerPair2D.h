// 2D physics: an ordered pair of pointers as a hash key (contact records by collider pair,
// trigger overlaps by fixture pair); the maker puts the pair in its order.
#pragma once

#include <cstddef>
#include <cstdint>

template<typename T>
struct PointerPair2D
{
    const T* first;
    const T* second;
    bool operator==(const PointerPair2D& other) const { return first == other.first && second == other.second; }

    struct Hash
    {
        size_t operator()(const PointerPair2D& key) const
        {
            const uint64_t a = uint64_t(uintptr_t(key.first));
            const uint64_t b = uint64_t(uintptr_t(key.second));
            return size_t((a * 0x9E3779B97F4A7C15ull) ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
        }
    };
};
