// Who a token, a thread or a pipe's client is.
#include "standin/identity.h"

STANDIN BOOL WINAPI Standin_GetTokenInformation(HANDLE hToken, TOKEN_INFORMATION_CLASS nClass, void* pv,
                                                DWORD cb, DWORD* pcbNeeded) {
    std::optional<UserMark> mark = nClass == TokenUser ? ReadUserMark(hToken) : std::nullopt;
    if (!mark)
        return GetTokenInformation(hToken, nClass, pv, cb, pcbNeeded);

    struct Answer {
        TOKEN_USER user;
        UserSid sid;
    }* pAnswer = static_cast<Answer*>(pv);
    *pcbNeeded = sizeof(Answer);
    if (cb < sizeof(Answer))
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    *pAnswer = {{{&pAnswer->sid, 0}}, mark->sid};
    return TRUE;
}

STANDIN BOOL WINAPI Standin_GetUserNameW(PWSTR pszName, DWORD* pcchName) {
    CAutoHandle hToken;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, hToken.Receive()) &&
        (GetLastError() != ERROR_NO_TOKEN ||
         !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, hToken.Receive())))
        return FALSE;

    std::optional<UserMark> mark = ReadUserMark(hToken);
    if (!mark)
        return GetUserNameW(pszName, pcchName);

    std::wstring strName = FindNamedUser(&mark->sid).value_or(L"");
    if (std::exchange(*pcchName, strName.size() + 1) <= strName.size())
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    wcscpy(pszName, strName.c_str());
    return TRUE;
}

STANDIN BOOL WINAPI Standin_PrivilegeCheck(HANDLE hToken, PRIVILEGE_SET* pPrivileges, BOOL* pfHeld) {
    if (!PrivilegeCheck(hToken, pPrivileges, pfHeld))
        return FALSE;
    if (std::optional<UserMark> mark = ReadUserMark(hToken); mark && !mark->fPrivileged)
        *pfHeld = FALSE;
    return TRUE;
}

bool HoldsPrivilege(HANDLE hToken, PCWSTR pszPrivilege) {
    PRIVILEGE_SET privileges{1, PRIVILEGE_SET_ALL_NECESSARY, {}};
    BOOL fHeld = FALSE;
    return LookupPrivilegeValueW(nullptr, pszPrivilege, &privileges.Privilege[0].Luid) &&
           Standin_PrivilegeCheck(hToken, &privileges, &fHeld) && fHeld;
}

// Wine's gives the server its own token. This takes a copy of the client process's, as it is now.
STANDIN BOOL WINAPI Standin_ImpersonateNamedPipeClient(HANDLE hPipe) {
    ULONG nProcessId;
    if (!GetNamedPipeClientProcessId(hPipe, &nProcessId))
        return FALSE;
    CAutoHandle hProcess(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, nProcessId)), hToken;
    return hProcess.IsValid() &&
           OpenProcessToken(hProcess, TOKEN_QUERY | TOKEN_DUPLICATE, hToken.Receive()) &&
           ImpersonateLoggedOnUser(hToken);
}
