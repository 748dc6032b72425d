#pragma once

#include <windows.h>

#include <vector>

// Bytes that do not repeat, so that a block in the wrong place shows.
inline std::vector<BYTE> MakeNoise(size_t cb) {
    std::vector<BYTE> bytes(cb);
    DWORD nState = cb;
    for (BYTE& b : bytes)
        b = (nState = nState * 1664525 + 1013904223) >> 24;
    return bytes;
}
