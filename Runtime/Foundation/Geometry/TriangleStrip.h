// Triangle strips: counting the real triangles of a 16-bit strip and expanding it into a triangle list.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// Triangles with two equal indices are skipped; odd positions swap their first two indices to keep the winding.
int CountStripTriangles(const uint16_t* strip, int count);
// out needs room for 3 × CountStripTriangles indices.
void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out);
void AppendStripAsTriangleList(const uint16_t* strip, int count, dynamic_array<uint32_t>& triangles);
