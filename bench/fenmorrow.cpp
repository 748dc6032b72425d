#include <iterator>

#include "bench/figure.h"
#include "classlib/text.h"
#include "fenmorrow/regsearch.h"
#include "tests/support/keys.h"

namespace {

constexpr int KEYS_A_GROUP = 100;

// Groups of keys with one string value each; one key a group is a hit.
void PlantTree(PCWSTR pszTree, int nKeys) {
    for (int n = 0; n < nKeys; n++) {
        std::wstring strPath = FormatText(L"%s\\Group %04d\\Key %06d", pszTree, n / KEYS_A_GROUP, n);
        SetTestText(CreateTestKey(HKEY_CURRENT_USER, strPath, REG_OPTION_VOLATILE), L"Setting",
                    n % KEYS_A_GROUP ? L"a text of the usual length" : L"a text with a needle in it");
    }
}

// The least that sees every name and all the data. Returns the number of values.
int Enumerate(HKEY hkeyParent, PCWSTR pszKey) {
    CAutoRegKey hkey;
    RegOpenKeyExW(hkeyParent, pszKey, 0, KEY_READ, hkey.Receive());
    WCHAR szName[MAX_KEY_NAME_CHARS + 1];
    BYTE abData[256];
    int nValues = 0;
    for (;; nValues++) {
        DWORD cch = std::size(szName), cb = sizeof abData;
        if (RegEnumValueW(hkey, nValues, szName, &cch, nullptr, nullptr, abData, &cb))
            break;
    }
    for (DWORD n = 0; RegEnumKeyW(hkey, n, szName, std::size(szName)) == ERROR_SUCCESS; n++)
        nValues += Enumerate(hkey, szName);
    return nValues;
}

double SecondsToSearch(PCWSTR pszTree) {
    CRegistrySearch search;
    return SecondsFor([&] {
        BOOL fOk = search.Search(nullptr, HKEY_CURRENT_USER, pszTree, L"needle", TRUE, TRUE, TRUE, FALSE);
        Ensure(fOk && *search.GetResults(), L"search the whole tree");
    });
}

double SecondsToEnumerate() {
    return SecondsFor([] { Ensure(Enumerate(HKEY_CURRENT_USER, L"Large") == 50'000, L"see every value"); });
}

}  // namespace

int main() {
    PlantTree(L"Large", 50'000);
    PlantTree(L"Small", 5'000);
    auto searchLarge = [] { return SecondsToSearch(L"Large"); };
    ReportAtLeast("fenmorrow: search speed / bare enumeration, 50,000 keys",
                  MedianRatio(SecondsToEnumerate, searchLarge, 3), 0.5);
    ReportAtMost("fenmorrow: cost a key, 50,000 / 5,000",
                 MedianRatio(
                     searchLarge, [] { return 10 * SecondsToSearch(L"Small"); }, 3),
                 1.3);
}
