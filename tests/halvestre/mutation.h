// Seeded damage to a sound block of bytes.
#pragma once

#include <windows.h>

#include <iterator>
#include <random>
#include <vector>

// Overwrites a few bytes, often with values that make extreme offsets and counts, and may cut the end off.
inline std::vector<BYTE> Mutate(std::vector<BYTE> bytes, std::minstd_rand& random) {
    constexpr BYTE EXTREMES[] = {0, 1, 3, 0x7F, 0x80, 0xFF};
    for (int nChanges = 1 + random() % 6; nChanges > 0; nChanges--) {
        BYTE b = random() % 2 ? EXTREMES[random() % std::size(EXTREMES)] : random();
        for (size_t n = random() % bytes.size(), cb = 1 + random() % 4; cb > 0 && n < bytes.size(); cb--)
            bytes[n++] = b;
    }
    if (random() % 3 == 0)
        bytes.resize(random() % bytes.size());
    return bytes;
}
