#include "classlib/apierror.h"
#include "classlib/autoclose.h"
#include "classlib/edge.h"
#include "classlib/iocp.h"
#include "classlib/securityinfo.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"

const PCWSTR g_pszErrorCaption = L"Common Error";

namespace {

std::vector<INT_PTR> g_closed;

void RecordClose(HANDLE h) {
    g_closed.push_back(reinterpret_cast<INT_PTR>(h));
    SetLastError(ERROR_INVALID_HANDLE);
}

struct CBareSecurityInfo : CSecurityInformationBase {
    explicit CBareSecurityInfo(bool& fDeleted) : m_fDeleted(fDeleted) {}
    ~CBareSecurityInfo() override { m_fDeleted = true; }

    STDMETHODIMP GetObjectInformation(PSI_OBJECT_INFO) override { return E_NOTIMPL; }
    STDMETHODIMP GetSecurity(SECURITY_INFORMATION, PSECURITY_DESCRIPTOR*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP SetSecurity(SECURITY_INFORMATION, PSECURITY_DESCRIPTOR) override { return E_NOTIMPL; }
    STDMETHODIMP GetAccessRights(const GUID*, DWORD, PSI_ACCESS*, ULONG*, ULONG*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP MapGeneric(const GUID*, UCHAR*, ACCESS_MASK*) override { return E_NOTIMPL; }

    bool& m_fDeleted;
};

}  // namespace

TEST_CASE("an assertion runs its condition once, and a failed one names its place") {
    int n = 0;
    VERIFY(++n == 1);
    std::wstring strText = CatchFailure([&] { VERIFY(++n == 1); });
    CHECK(strText == FormatText(L"File tests/classlib/common_test.cpp, line %d : ++n == 1", __LINE__ - 1));
    CHECK(n == 2);

    CHECK(CatchFailure([] { AssertFailed("f", 1, std::string(400, 'x').c_str()); }).size() == 255);
}

TEST_CASE("the fault guard resumes, abandons, nests and lets exceptions through") {
    CGuardedBlock block(1);
    volatile BYTE* pbBeyond = block.Data() + 1;
    auto fault = [&] { *pbBeyond = 7; };

    CHECK(CatchAll([] {}));
    CHECK_FALSE(CatchAll(fault));
    CHECK_FALSE(CatchAll([] { throw 1; }));
    CHECK_THROWS_AS(GuardFaults([] { throw 1; }, [](auto*) { return EXCEPTION_EXECUTE_HANDLER; }), int);

    bool fWentOn = false;
    CHECK_FALSE(CatchAll([&] {
        GuardFaults(fault, [](auto*) { return EXCEPTION_CONTINUE_SEARCH; });
        fWentOn = true;
    }));
    CHECK_FALSE(fWentOn);

    CHECK(GuardFaults(fault, [&](auto*) {
        VirtualAlloc(block.Data() + 1, 1, MEM_COMMIT, PAGE_READWRITE);
        return EXCEPTION_CONTINUE_EXECUTION;
    }));
    CHECK(block.Data()[1] == 7);
}

TEST_CASE("a holder closes each value once and keeps the last error") {
    using CHolder = CAutoClose<HANDLE, RecordClose, -1>;
    SetLastError(ERROR_ACCESS_DENIED);
    {
        CHolder failed(INVALID_HANDLE_VALUE), holder;
        holder = LongToHandle(1);
        holder = LongToHandle(2);
        holder.Close();
        holder.Close();
        *holder.Receive() = LongToHandle(3);
        CHolder heir(std::move(holder));
    }
    DWORD dwErr = GetLastError();
    CHECK(dwErr == ERROR_ACCESS_DENIED);
    CHECK(g_closed == std::vector<INT_PTR>{1, 2, 3});
}

TEST_CASE("a completion port hands back what was posted and refuses a failed handle") {
    CIOCP iocp(-1);
    iocp.Create(0);
    OVERLAPPED overlapped, *po;
    ULONG_PTR nKey;
    DWORD cb;
    iocp.PostStatus(7, 9, &overlapped);
    REQUIRE(iocp.GetStatus(&nKey, &cb, &po, 0));
    CHECK((nKey == 7 && cb == 9 && po == &overlapped));
    CHECK_FALSE(iocp.GetStatus(&nKey, &cb, &po, 0));
    CHECK(CatchFailure([&] { iocp.AssociateHandle(INVALID_HANDLE_VALUE, 1); }).ends_with(L" : fOk"));
}

TEST_CASE("a security-information object counts its references") {
    bool fDeleted = false;
    ISecurityInformation* psi = new CBareSecurityInfo(fDeleted);
    void* pv;
    for (const IID& iid : {IID_IUnknown, IID_ISecurityInformation})
        CHECK((psi->QueryInterface(iid, &pv) == S_OK && pv == psi));
    CHECK((psi->QueryInterface(IID_IDispatch, &pv) == E_NOINTERFACE && pv == nullptr));

    for (ULONG cRefLeft : {2, 1, 0}) {
        CHECK_FALSE(fDeleted);
        CHECK(psi->Release() == cRefLeft);
    }
    CHECK(fDeleted);
}

TEST_CASE("the error box names the call, then gives the system's text for the code when it has one") {
    constexpr DWORD NO_TEXT = 0x2000ABCD;  // the customer bit: no code of the system's own
    Ensure(GetSystemErrorText(NO_TEXT).empty() && !GetSystemErrorText(RPC_S_SERVER_UNAVAILABLE).empty(),
           L"find a code with a text and one without");
    CAutoClose<HWND, DestroyWindow> hwndOwner(
        CreateWindowW(L"STATIC", L"Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    struct {
        DWORD dwErr;
        std::wstring strLast;
        HWND hwndOwner;
    } const CASES[] = {
        {RPC_S_SERVER_UNAVAILABLE, L"Error 1722: " + GetSystemErrorText(RPC_S_SERVER_UNAVAILABLE), nullptr},
        {NO_TEXT, L"", hwndOwner},
    };
    for (const auto& c : CASES) {
        MessageBoxText box;
        CBackground user([&] { box = AnswerBoxOf(GetCurrentProcessId()); });
        ReportApiError(L"LsaOpenPolicy", c.dwErr, c.hwndOwner);
        user.Join();
        CHECK(box.strCaption == L"Common Error");
        CHECK(box.strText ==
              L"The Function:  LsaOpenPolicy\r\nCaused the following error - \r\n" + c.strLast);
        CHECK(box.hwndOwner == c.hwndOwner);
    }
}

TEST_CASE("a long text shows the part that matters, and is marked wherever it is cut") {
    const std::wstring TEXT = std::wstring(1500, L'a') + L"Rose" + std::wstring(1496, L'b');
    const std::wstring PAIR = L"\U0001F600";
    // Cut at either side, a pair of surrogates goes whole or not at all.
    const std::wstring SPLIT_BEFORE =
        std::wstring(489, L'a') + PAIR + std::wstring(509, L'a') + L"Rose" + std::wstring(1000, L'b');
    const std::wstring SPLIT_AFTER =
        std::wstring(1000, L'a') + L"Rose" + std::wstring(509, L'b') + PAIR + L"b";
    const struct {
        std::wstring strText;
        size_t nAt;
        std::wstring strShown;
    } CASES[] = {
        {L"a short Rose", 8, L"a short Rose"},
        {TEXT, 0, TEXT.substr(0, MAX_SHOWN_CHARS) + L"... (6002 bytes in all)"},
        {TEXT, 1500, L"..." + TEXT.substr(990, MAX_SHOWN_CHARS) + L"... (6002 bytes in all)"},
        {TEXT, TEXT.size() - 4,
         L"..." + TEXT.substr(TEXT.size() - MAX_SHOWN_CHARS) + L" (6002 bytes in all)"},
        {SPLIT_BEFORE, 1000,
         L"..." + SPLIT_BEFORE.substr(491, MAX_SHOWN_CHARS - 1) + L"... (4010 bytes in all)"},
        {SPLIT_AFTER, 1000,
         L"..." + SPLIT_AFTER.substr(490, MAX_SHOWN_CHARS - 1) + L"... (3034 bytes in all)"},
    };
    for (const auto& test : CASES) {
        INFO(test.nAt);
        DWORD cbWhole = (test.strText.size() + 1) * sizeof(WCHAR);
        CHECK(ShowCutAround(test.strText, test.nAt, 4, cbWhole) == test.strShown);
    }
}
