// Sends this program's calls of one imported function to a replacement, until the end of the scope.
#pragma once

#include "tests/support/wait.h"

// The entry of this program's import table that holds a function's address, made writable.
inline void** FindImportSlot(void* pfn) {
    auto pbImage = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto pHeaders =
        reinterpret_cast<IMAGE_NT_HEADERS*>(pbImage + reinterpret_cast<IMAGE_DOS_HEADER*>(pbImage)->e_lfanew);
    IMAGE_DATA_DIRECTORY table = pHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    auto slots = reinterpret_cast<void**>(pbImage + table.VirtualAddress);
    DWORD dwProtection;
    for (size_t n = 0; n < table.Size / sizeof(void*); n++) {
        if (slots[n] == pfn && VirtualProtect(&slots[n], sizeof(void*), PAGE_READWRITE, &dwProtection))
            return &slots[n];
    }
    ThrowTestError(L"the function is not imported");
}

// The replacement is a lambda whose first argument is the function that it replaces.
template <class Replacement, class Result, class... Arguments>
class CImportHook {
public:
    using Function = Result(WINAPI*)(Arguments...);

    CImportHook(Result(WINAPI* pfn)(Arguments...), Replacement replacement)
        : m_pfn(pfn), m_replacement(replacement), m_ppSlot(FindImportSlot(reinterpret_cast<void*>(pfn))) {
        s_pActive = this;
        *m_ppSlot = reinterpret_cast<void*>(Call);
    }

    ~CImportHook() { *m_ppSlot = reinterpret_cast<void*>(m_pfn); }

private:
    static Result WINAPI Call(Arguments... arguments) {
        return s_pActive->m_replacement(s_pActive->m_pfn, arguments...);
    }

    static inline CImportHook* s_pActive;

    Function m_pfn;
    Replacement m_replacement;
    void** m_ppSlot;
};
