// A plain view of pixel rows in memory in one of the texture formats, rows top-down from data:
// what the device reads pixels back into. The image classes above the device hand theirs over as
// this record.
#pragma once

#include <cstdint>

struct ImageView
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t format = 0;
    uint8_t* data = nullptr;

    uint8_t* GetRowPtr(int row) const { return data + int64_t(row) * rowBytes; }
};
