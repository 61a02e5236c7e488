// A stable sort that allocates nothing for the short runs a raycast sorts for every pointer; long
// runs take std::stable_sort. For a strict weak ordering both give the same order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace VeltoEngine
{
namespace UI
{
constexpr std::ptrdiff_t kInsertionSortLimit = 32;

template<typename T, typename Less>
void StableSortShort(T* first, T* last, Less less)
{
    if (last - first > kInsertionSortLimit)
    {
        std::stable_sort(first, last, less);
        return;
    }
    if (last - first < 2)
        return;
    for (T* i = first + 1; i < last; ++i)
    {
        if (!less(*i, *(i - 1)))
            continue;
        T value = std::move(*i);
        T* j = i;
        do
        {
            *j = std::move(*(j - 1));
            --j;
        } while (j > first && less(value, *(j - 1)));
        *j = std::move(value);
    }
}
} // namespace UI
} // namespace VeltoEngine
