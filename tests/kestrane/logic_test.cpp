#include "classlib/autoclose.h"
#include "kestrane/lsastring.h"
#include "kestrane/sidarray.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"

TEST_CASE("an LSA string counts bytes, reuses its buffer and refuses a text beyond 16 bits") {
    CLsaString str(L"");
    CHECK((str.Length == 0 && str.MaximumLength == 2 && str.GetString() == L""s));

    str = L"twenty characters...";
    str = L"ten chars.";
    CHECK((str.Length == 20 && str.MaximumLength == 42 && str.GetString() == L"ten chars."s));

    str = std::wstring(32766, L'x').c_str();
    CHECK(str.Length == 65532);
    str = std::wstring(32767, L'x').c_str();
    CHECK((str.Length == 0 && str.MaximumLength == 0 && !str.GetString()));
}

TEST_CASE("an LSA string copies an unterminated text without reading past it") {
    CGuardedBlock block(CByteView(L"abc", 6));
    LSA_UNICODE_STRING us{6, 6, reinterpret_cast<PWSTR>(block.Data())};
    CLsaString str(L"something longer");
    str = &us;
    CHECK(str.GetString() == L"abc"s);
    CHECK(str.Length == 6);
}

TEST_CASE("packed SIDs follow their pointers in one block") {
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    CAutoSid pLong, pShort;
    AllocateAndInitializeSid(&authority, 5, 21, 1, 2, 3, 500, 0, 0, 0, pLong.Receive());
    AllocateAndInitializeSid(&authority, 1, 18, 0, 0, 0, 0, 0, 0, 0, pShort.Receive());

    const PSID aSids[] = {pLong, pShort};
    CAutoLocal<PSID*> ppPacked(PackSids(aSids));
    CHECK(LocalSize(ppPacked) == 2 * sizeof(PSID) + 28 + 12);
    CHECK(ppPacked[0] == ppPacked + 2);
    CHECK(ppPacked[1] == static_cast<BYTE*>(ppPacked[0]) + 28);
    CHECK((EqualSid(ppPacked[0], pLong) && EqualSid(ppPacked[1], pShort)));
    CHECK(PackSids({}) == nullptr);
}
