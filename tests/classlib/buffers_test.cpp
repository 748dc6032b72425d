#include "classlib/growbuf.h"
#include "classlib/printbuf.h"
#include "classlib/registry.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR OVERFLOW_TEXT[] = L"CPrintBuf attempted to go over the maximum size.";

size_t CommittedPages(const CPrintBuf& buf) {
    MEMORY_BASIC_INFORMATION mbi;
    VirtualQuery(buf.GetText(), &mbi, sizeof mbi);
    return mbi.State == MEM_COMMIT ? mbi.RegionSize / 4096 : 0;
}

}  // namespace

TEST_CASE("a print buffer commits pages as its text reaches them") {
    CPrintBuf buf(128 * 1024 * 1024);
    CHECK(CommittedPages(buf) == 1);
    CHECK(buf.Print(L"") == 0);
    CHECK(buf.Print(L"%s %S %c", L"wide", "narrow", L'\x20AC') == 13);
    CHECK(buf.GetText() == L"wide narrow \x20AC"s);

    std::wstring strLong(5000, L'x');
    CHECK(buf.Print(L"%s", strLong.c_str()) == 5000);
    CHECK(buf.GetText() + 13 == strLong);
    CHECK(CommittedPages(buf) == 3);

    buf.Clear();
    CHECK(CommittedPages(buf) == 1);
    CHECK_FALSE(buf.PrintError(0x20001234));
    CHECK(buf.PrintError(ERROR_ACCESS_DENIED));
    CHECK(buf.GetText() == L"Error 5: Access denied.\r\n"s);
}

TEST_CASE("a print buffer refuses what does not fit and keeps its text") {
    for (auto [cbReserve, cchMax] : {std::pair{1024, 2047}, {5000, 4095}, {65536, 32767}}) {
        CAPTURE(cbReserve);
        CPrintBuf buf(cbReserve);
        std::wstring strFull(cchMax, L'x');
        buf.Print(L"a");
        CHECK_FALSE(buf.TryPrint(L"%s", strFull.c_str()));
        CHECK(CatchFailure([&] { buf.Print(L"%s and more", strFull.c_str()); }) == OVERFLOW_TEXT);
        CHECK(buf.GetText() == L"a"s);

        buf.Clear();
        CHECK(buf.Print(L"%s", strFull.c_str()) == cchMax);
        CHECK(buf.Print(L"") == 0);
        CHECK_FALSE(buf.TryPrint(L"y"));
        CHECK(buf.GetText() == strFull);
    }
}

TEST_CASE("a print buffer reports a bad argument as it does an overflow") {
    CPrintBuf buf;
    CHECK(CatchFailure([&] { buf.Print(L"text %s", reinterpret_cast<PCWSTR>(16)); }) == OVERFLOW_TEXT);
    CHECK(buf.GetText() == L""s);
}

TEST_CASE("a growable buffer follows the size that a call asks for") {
    CGrowBuf<WCHAR, 2> buf;
    CHECK((buf.GetSize() == 0 && buf.Data() == nullptr));

    std::vector<DWORD> offered;
    auto need = [&](DWORD cchNeeded) {
        offered.clear();
        auto call = [&] {
            offered.push_back(std::exchange(*buf.SizePtr(), cchNeeded));
            return offered.back() < cchNeeded ? ERROR_MORE_DATA : NO_ERROR;
        };
        return GrowAndRetry(call, buf);
    };

    CHECK(need(300) == NO_ERROR);
    CHECK(offered == std::vector<DWORD>{0, 300});
    CHECK(HeapSize(GetProcessHeap(), 0, buf.Data()) == 600);
    CHECK(need(10) == NO_ERROR);
    CHECK(buf.GetSize() == 300);

    // Twice this wraps round to 16 bytes.
    CHECK(need(0x80000008) == ERROR_MORE_DATA);
    CHECK(buf.GetSize() == 300);

    CHECK(GrowAndRetry([] { return ERROR_INSUFFICIENT_BUFFER; }, buf) == ERROR_INSUFFICIENT_BUFFER);
    CHECK((buf.SetSize(0) == 0 && buf.Data() == nullptr));
}

TEST_CASE("a byte view reads nothing beyond its end") {
    CGuardedBlock block(CByteView("a\0\0\0b\0c\0d", 9));
    CByteView view = block.View();
    CHECK(view.Read<WORD>(7) == 'd' << 8);
    CHECK_FALSE(view.Read<WORD>(8));
    CHECK_FALSE(view.Slice(2, SIZE_MAX));
    CHECK(view.From(SIZE_MAX).Size() == 0);
    CHECK(SplitMultiString(view) == Strings{L"a", L"bc"});
}

TEST_CASE("registry values and formatted texts come whole whatever their size") {
    for (size_t cch : {0, 127, 128, 256, 50'000}) {
        std::wstring strText(cch, L'x');
        RegistryValue value;
        REQUIRE(SetRegistryText(HKEY_CURRENT_USER, L"Text", strText) == NO_ERROR);
        REQUIRE(QueryRegistryValue(HKEY_CURRENT_USER, L"Text", value) == NO_ERROR);
        CHECK(value.data.size() == (cch + 1) * sizeof(WCHAR));
        CHECK(FormatText(L"%s", CByteView(value.data).ReadText().c_str()) == strText);
    }
}
