#include "fenmorrow/regsearch.h"
#include "tests/support/importhook.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

TEST_CASE(
    "each subkey passed over for its path's length answers the user and takes Stop, as a walked key does") {
    // Names of four characters below a path of 255 make paths of 260, one more than a path may hold.
    const std::wstring PARENT = L"Deep\\" + std::wstring(250, L'p');
    CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, PARENT);
    for (int n = 0; n < 100; n++)
        CreateTestKey(hkey, FormatText(L"%04d", n));

    CRegistrySearch search;
    struct {
        int nLooks = 0, nInARow = 0, nMostInARow = 0, nAfterStop = 0;
    } calls;
    CImportHook enumerate(RegEnumKeyExW, [&](auto pfn, auto... arguments) {
        calls.nMostInARow = std::max(calls.nMostInARow, ++calls.nInARow);
        calls.nAfterStop += search.IsCancelled();
        return pfn(arguments...);
    });
    // The user presses Stop halfway through the subkeys.
    CImportHook look(PeekMessageW, [&](auto pfn, auto... arguments) {
        calls.nInARow = 0;
        if (++calls.nLooks == 50)
            search.Cancel();
        return pfn(arguments...);
    });
    CHECK(!search.Search(nullptr, HKEY_CURRENT_USER, PARENT.c_str(), L"none", TRUE, TRUE, TRUE, FALSE));
    CHECK(search.IsCancelled());
    CHECK(calls.nMostInARow == 1);
    CHECK(calls.nAfterStop == 0);
}
