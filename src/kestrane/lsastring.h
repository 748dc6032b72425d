// An LSA_UNICODE_STRING that owns its text and keeps it terminated. It has that structure's layout, so one
// object or an array of them can be handed to the LSA.
#pragma once

#include <windows.h>

#include <ntsecapi.h>

#include <string_view>

class CLsaString {
public:
    CLsaString() { Reset(TRUE); }
    explicit CLsaString(PCWSTR psz) : CLsaString() { Set(psz); }
    ~CLsaString() { Reset(FALSE); }

    CLsaString(const CLsaString&) = delete;
    CLsaString& operator=(const CLsaString&) = delete;

    CLsaString& operator=(PCWSTR psz);
    CLsaString& operator=(const LSA_UNICODE_STRING* pus);

    // Empties the string. fFirstTime says that the members hold nothing yet.
    void Reset(BOOL fFirstTime);

    // Makes room for cb bytes. The text is lost if the buffer has to grow.
    BOOL Reserve(USHORT cb);

    // A text that does not fit, into memory or into a 16-bit byte count, leaves the string empty.
    void Set(PCWSTR psz);
    void Set(const LSA_UNICODE_STRING* pus);

    PWSTR GetString() const { return Buffer; }
    LSA_UNICODE_STRING* ForLsa() { return reinterpret_cast<LSA_UNICODE_STRING*>(this); }

    USHORT Length;  // in bytes, without the terminator
    USHORT MaximumLength;
    PWSTR Buffer;

private:
    void Assign(std::wstring_view text);
};
