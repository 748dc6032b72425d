#include "standin/identity.h"
#include "classlib/impersonation.h"
#include "tests/support/test.h"

TEST_CASE("a named user's token keeps its name through duplication, for as long as it is impersonated") {
    const std::wstring strSelf = GetThreadUserName();
    CAutoHandle hToken = CreateUserToken(L"Alice"), hCopy;
    CHECK(!DuplicateToken(hToken, SecurityDelegation, hCopy.Receive()));
    REQUIRE(DuplicateTokenEx(hToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenImpersonation,
                             hCopy.Receive()));
    {
        CImpersonation alice(hCopy);
        CHECK(alice.IsActive());
        CHECK(GetThreadUserName() == L"Alice");
    }
    CHECK(GetThreadUserName() == strSelf);
}
