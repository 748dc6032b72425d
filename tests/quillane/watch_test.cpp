#include "quillane/keywatch.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

namespace {

unsigned RunWork(std::function<void()>* pWork) {
    (*pWork)();
    return 0;
}

}  // namespace

TEST_CASE("each type is shown in its own way, and nothing is read beyond the data") {
    const struct {
        DWORD dwType;
        CByteView data;
        PCWSTR pszShown;
    } CASES[] = {
        {REG_SZ, {L"text", 10}, L"text"},
        {REG_EXPAND_SZ, {L"%windir%", 18}, L"%windir%"},
        {REG_MULTI_SZ, {L"one\0two\0", 18}, L"one"},
        {REG_LINK, {L"unended", 14}, L"unended"},
        {REG_RESOURCE_LIST, {L"odd", 5}, L"od"},
        {REG_SZ, {}, L""},
        {REG_BINARY, {"\x01\xFF", 2}, L"01 FF "},
        {REG_DWORD, {"\xEF\xCD\xAB\x01", 4}, L"0x01abcdef"},
        {REG_DWORD, {"\x07", 1}, L"0x00000007"},
        {REG_DWORD, {}, L"0x00000000"},
        {REG_DWORD_BIG_ENDIAN, {"1234", 4}, L"Unknown type"},
        {REG_QWORD, {"12345678", 8}, L"Unknown type"},
        {REG_NONE, {}, L"Unknown type"},
    };
    // The first value leaves its characters in the buffer that the second is read into.
    CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, L"Types");
    SetTestText(hkey, L"", L"left over from before");
    for (const auto& [dwType, data, pszShown] : CASES) {
        SetTestValue(hkey, L"v", dwType, data);
        CHECK(ListValues(hkey) == L"\tleft over from before\r\nv\t"s + pszShown);
    }
}

TEST_CASE("a long name and large data hide no value after them") {
    const std::wstring NAME(MAX_VALUE_NAME_CHARS, L'a'), DATA(100'000, L't');
    CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, L"Large");
    SetTestText(hkey, NAME, L"1");
    SetTestText(hkey, L"b", DATA);
    SetTestText(hkey, L"c", L"3");
    CHECK(ListValues(hkey) ==
          NAME + L"\t1\r\nb\t" + DATA.substr(0, MAX_SHOWN_CHARS) + L"... (200002 bytes in all)\r\nc\t3");
}

TEST_CASE("a listing keeps to its bounds, cuts whole characters and says what it leaves out") {
    // A character in two halves sits where a long text is cut.
    const std::wstring SPLIT = std::wstring(MAX_SHOWN_CHARS - 1, L'x') + L"\U0001F600 and on";
    const std::wstring LAST_SHOWN = FormatText(L"FF ... (%lu bytes in all)", 9u << 20);
    const struct {
        PCWSTR pszShape;
        std::function<void(HKEY)> plant;
        std::wstring strShown;  // the listing's end
    } CASES[] = {
        {L"split", [&](HKEY hkey) { SetTestText(hkey, L"v", SPLIT); },
         L"v\t" + SPLIT.substr(0, MAX_SHOWN_CHARS - 1) + L"... (2066 bytes in all)"},
        // Two values of 9 MB take a listing past what it reads.
        {L"read",
         [&](HKEY hkey) {
             const std::vector<BYTE> DATA(9 << 20, 0xFF);
             SetTestValue(hkey, L"a", REG_BINARY, DATA);
             SetTestValue(hkey, L"b", REG_BINARY, DATA);
             SetTestText(hkey, L"c", L"small");
         },
         LAST_SHOWN + L"\r\nb\t(9437184 bytes, not read)\r\nc\tsmall"},
        {L"many",
         [&](HKEY hkey) {
             for (int n = 0; n < 20'000; n++)
                 SetRegistryDword(hkey, FormatText(L"%05d", n).c_str(), n);
         },
         L"\r\n... (20000 values in all)"},
    };
    for (const auto& [pszShape, plant, strShown] : CASES) {
        CAPTURE(ToNarrow(pszShape));
        CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, L"Shapes\\"s + pszShape);
        plant(hkey);
        std::wstring strListing = ListValues(hkey);
        CHECK(strListing.size() <= 32 * 1024 + 30);
        CHECK(strListing.ends_with(strShown));
    }
}

TEST_CASE("a change made before the watcher is back in its wait is shown, and one in a subkey is not") {
    CAutoRegKey hkey = CreateTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Race");
    CAutoRegKey hkeyBelow = CreateTestKey(hkey, L"Below");
    std::atomic<int> nListings = 0;
    CWatcherThread thread;
    std::function<void()> work = [&] {
        WatchKey(L"SOFTWARE\\Race", thread, [&](const std::wstring& strListing) {
            SetRegistryText(strListing.empty() ? hkey : hkeyBelow, L"v", std::to_wstring(++nListings));
        });
    };
    thread.Start<RunWork>(&work);
    CHECK(Eventually([&] { return nListings >= 2; }));
    CHECK(!Eventually([&] { return nListings > 2; }, 300));
    thread.Stop();
}

TEST_CASE("a listing ends as soon as its caller gives up") {
    CAutoRegKey hkey = CreateTestKey(HKEY_CURRENT_USER, L"Stopping");
    for (PCWSTR pszName : {L"a", L"b", L"c"})
        SetTestText(hkey, pszName, L"1");
    int nAsked = 0;
    CHECK(ListValues(hkey, [&] { return ++nAsked > 2; }) == L"a\t1\r\nb\t1");
}

TEST_CASE("a watcher can be stopped before it has begun, while it never has to wait, and while it sends") {
    HWND hwnd = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (BOOL fSignalled : {FALSE, TRUE}) {
        CAutoHandle hEvent(CreateEventW(nullptr, TRUE, fSignalled, nullptr));
        SetWindowTextW(hwnd, L"");
        CWatcherThread thread;
        std::function<void()> work = [&] {
            do
                SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"sent"));
            while (thread.WaitForSignal(hEvent));
        };
        thread.Start<RunWork>(&work);
        thread.Stop();
        CHECK(GetTextOf(hwnd) == L"sent");
    }
    DestroyWindow(hwnd);
}
