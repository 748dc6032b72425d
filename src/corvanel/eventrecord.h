// What the monitor needs of an EVENTLOGRECORD, copied out without trusting its offsets, counts or
// terminators.
#pragma once

#include "classlib/byteview.h"

struct EventRecord {
    DWORD dwTimeGenerated = 0;
    DWORD dwEventID = 0;
    WORD wType = 0;
    WORD wCategory = 0;
    std::wstring strSource{};
    std::wstring strComputer{};
    std::vector<std::wstring> inserts{};
};

// A text ends with the bytes at the latest, and an insertion string that begins beyond them does not exist.
EventRecord ParseRecord(CByteView bytes);
