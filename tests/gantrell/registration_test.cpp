#include "tests/gantrell/counters.h"
#include "tests/support/keydacl.h"

namespace {

DWORD ReadDword(const std::wstring& strKey, PCWSTR pszName) {
    return CByteView(ReadValue(strKey, pszName)).Read<DWORD>().value();
}

Strings ReadTitles(PCWSTR pszName) {
    return SplitMultiString(ReadValue(TITLES_KEY, pszName));
}

void SetTitles(PCWSTR pszName, const Strings& titles) {
    MachineKey(TITLES_KEY).SetMultiSZ(pszName, JoinMultiString(titles));
}

}  // namespace

TEST_CASE("a language's key is named in hexadecimal, after the primary language") {
    CHECK(GetLanguageKeyName(0x0809) == L"009");
    CHECK(GetLanguageKeyName(0x040C) == L"00C");
    CHECK(GetLanguageKeyName(0x0411) == L"011");
}

SYSTEM_TEST("installing appends to the machine's titles, and removing restores them") {
    SetLastIndices();
    SetTitles(L"Counter", {L"2", L"1848", L"4", L"1862"});  // texts that look like our indices
    SetTitles(L"Help", {L"3", L"", L"5", L"After an empty text"});
    auto before = ReadPerflib();
    CHECK(g_PerfData.Uninstall() == ERROR_BADKEY);
    CHECK(ReadPerflib() == before);

    REQUIRE(g_PerfData.Install(L"C:\\A folder\\counters.dll") == NO_ERROR);
    CHECK(ReadTitles(L"Counter") == Strings{L"2",    L"1848",
                                            L"4",    L"1862",
                                            L"1848", L"Hardware Input",
                                            L"1850", L"Keystrokes",
                                            L"1852", L"Keystrokes/sec",
                                            L"1854", L"Mouse moves",
                                            L"1856", L"Mouse moves/sec",
                                            L"1858", L"Mouse Clicks",
                                            L"1860", L"Clicks",
                                            L"1862", L"Clicks/sec"});
    CHECK(CByteView(ReadValue(PERFORMANCE_KEY, L"Library")).ReadText() == L"C:\\A folder\\counters.dll");
    CHECK(Dwords{ReadDword(PERFORMANCE_KEY, L"First Counter"), ReadDword(PERFORMANCE_KEY, L"First Help"),
                 ReadDword(PERFORMANCE_KEY, L"Last Counter"), ReadDword(PERFORMANCE_KEY, L"Last Help"),
                 ReadDword(PERFLIB_KEY, L"Last Counter"),
                 ReadDword(PERFLIB_KEY, L"Last Help")} == Dwords{1848, 1849, 1862, 1863, 1862, 1863});

    CHECK(g_PerfData.Uninstall() == NO_ERROR);
    CHECK(ReadPerflib() == before);
    CHECK(!IsRegistered());
}

SYSTEM_TEST("titles that come first are removed too, and a later registration keeps its indices") {
    for (PCWSTR pszName : {L"Last Counter", L"Last Help"})
        RegDeleteValueW(MachineKey(PERFLIB_KEY), pszName);
    for (PCWSTR pszName : {L"Counter", L"Help"})
        RegDeleteValueW(MachineKey(TITLES_KEY), pszName);

    REQUIRE(g_PerfData.Install(L"counters.dll") == NO_ERROR);
    CHECK(ReadTitles(L"Help").at(2) == L"5");
    CHECK(ReadTitles(L"Help").at(3) == L"The number of down and up keystrokes");

    Strings titles = ReadTitles(L"Counter");
    titles.insert(titles.end(), {L"18", L"Later"});
    SetTitles(L"Counter", titles);
    SetLastIndices(18);

    CHECK(g_PerfData.Uninstall() == NO_ERROR);
    CHECK(ReadTitles(L"Counter") == Strings{L"18", L"Later"});
    CHECK(ReadTitles(L"Help").empty());
    CHECK(ReadDword(PERFLIB_KEY, L"Last Counter") == 18);
}

SYSTEM_TEST("titles that cannot be read are left alone, and the error is returned") {
    SetLastIndices();
    Strings before = ReadTitles(L"Counter");
    REQUIRE(!before.empty());
    CAutoRegKey hkeyTitles;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, TITLES_KEY.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    hkeyTitles.Receive(), nullptr);

    SetKeyDacl(hkeyTitles, L"D:(D;;0x1;;;WD)(A;;KA;;;WD)");
    CHECK(g_PerfData.Install(L"counters.dll") == ERROR_ACCESS_DENIED);
    CHECK(ReadDword(PERFORMANCE_KEY, L"Last Help") == 1863);
    CHECK(g_PerfData.Uninstall() == ERROR_ACCESS_DENIED);
    CHECK(IsRegistered());

    SetKeyDacl(hkeyTitles, L"D:(A;;KA;;;WD)");
    CHECK(g_PerfData.Uninstall() == NO_ERROR);
    CHECK(ReadTitles(L"Counter") == before);
}
