#include "fenmorrow/regwalk.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

namespace {

// Notes each visit as "<depth> <key path>" or "<depth> =<value name>", and stops at one of them.
class CRecorder : public CRegWalk {
public:
    Strings visits;
    std::wstring strStopAt;

    BOOL Record(const std::wstring& strSubkey, BOOL fRecurse = TRUE, PCWSTR pszMachine = nullptr) {
        visits.clear();
        return Walk(pszMachine, HKEY_CURRENT_USER, strSubkey.c_str(), fRecurse);
    }

private:
    WALK_STEP OnKey(PCWSTR pszPath, int nDepth, BOOL fRecurse) override {
        visits.push_back(FormatText(L"%d %s", nDepth, pszPath));
        return visits.back() == strStopAt ? WALK_STOP : CRegWalk::OnKey(pszPath, nDepth, fRecurse);
    }

    WALK_STEP OnValue(HKEY hkey, PCWSTR pszName, int nDepth) override {
        visits.push_back(FormatText(L"%d =%s", nDepth, pszName));
        return visits.back() == strStopAt ? WALK_STOP : CRegWalk::OnValue(hkey, pszName, nDepth);
    }
};

}  // namespace

TEST_CASE("the walk takes a key, its values and its subkeys in turn, stops when told, and leaks no key") {
    SetTestText(CreateTestKey(HKEY_CURRENT_USER, L"T\\a\\x"), L"", L"");
    SetTestText(CreateTestKey(HKEY_CURRENT_USER, L"T\\b"), L"w", L"");
    SetTestText(CreateTestKey(HKEY_CURRENT_USER, L"T"), L"v", L"");
    const Strings ALL{L"0 T", L"0 =v", L"1 T\\a", L"2 T\\a\\x", L"2 =", L"1 T\\b", L"1 =w"};

    CRecorder walker;
    CHECK(walker.Record(L"T"));
    CHECK(walker.visits == ALL);
    CHECK(walker.Record(L"T", FALSE));
    CHECK(walker.visits == Strings{L"0 T", L"1 T\\a", L"2 T\\a\\x", L"1 T\\b"});

    int nHandles = CountHandles(GetCurrentProcessId());
    for (auto it = ALL.begin(); it != ALL.end(); ++it) {
        walker.strStopAt = *it;
        CHECK(!walker.Record(L"T"));
        CHECK(walker.visits == Strings(ALL.begin(), it + 1));
    }
    CHECK(CountHandles(GetCurrentProcessId()) == nHandles);

    walker.strStopAt = L"1 T";
    CHECK(!walker.Record(L""));
    CHECK(walker.visits.front() == L"0 ");
}

TEST_CASE("a missing start key is visited, and a machine out of reach is not") {
    CRecorder walker;
    CHECK(walker.Record(L"Missing"));
    CHECK(walker.visits == Strings{L"0 Missing"});
    CHECK(!walker.Record(L"Software", TRUE, L"\\\\nowhere"));
    CHECK(walker.visits.empty());
}

TEST_CASE("neither the longest value name nor a path that is too long hides what follows") {
    const std::wstring NAME(MAX_VALUE_NAME_CHARS, L'n'), FITS = L"Long\\" + std::wstring(254, L'a');
    CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, L"Long");
    SetTestText(hkey, NAME, L"");
    SetTestText(hkey, L"z", L"");
    CreateTestKey(HKEY_CURRENT_USER, FITS + L"\\below");
    CreateTestKey(HKEY_CURRENT_USER, FITS + L'a');
    CreateTestKey(hkey, L"z");

    CRecorder walker;
    CHECK(walker.Record(L"Long"));
    CHECK(walker.visits == Strings{L"0 Long", L"0 =" + NAME, L"0 =z", L"1 " + FITS, L"1 Long\\z"});
    CHECK(walker.Record(std::wstring(999, L's')));
    CHECK(walker.visits.empty());
}
