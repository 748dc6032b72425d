// Asking for a long list part by part, from its start.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// askForPart(position) asks for the part at a position and moves it on to the next part; the last answer is
// returned. A system that hands back a position that it was given before would send the same parts for ever,
// so the list then ends with ERROR_MORE_DATA.
template <class Position, class AskForPart>
DWORD AskForAllParts(AskForPart askForPart) {
    std::vector<Position> asked;
    Position next = 0;
    DWORD dwErr;
    do {
        asked.push_back(next);
        dwErr = askForPart(next);
    } while (dwErr == ERROR_MORE_DATA && std::ranges::find(asked, next) == asked.end());
    return dwErr;
}
