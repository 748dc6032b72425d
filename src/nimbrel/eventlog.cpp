#include "nimbrel/eventlog.h"

#include <optional>

#include "classlib/common.h"
#include "classlib/registry.h"
#include "classlib/text.h"

namespace {

// A TOKEN_USER with room for the SID that it points to.
union TokenUserBuffer {
    TOKEN_USER user;
    BYTE ab[1024];
};

// No path for an empty name, which would lead to the log's own key, or for one that is too long.
std::optional<std::wstring> GetSourceKeyPath(PCWSTR pszSource) {
    std::wstring strPath =
        FormatText(L"System\\CurrentControlSet\\Services\\EventLog\\Application\\%s", pszSource);
    if (!*pszSource || strPath.size() >= MAX_PATH)
        return std::nullopt;
    return strPath;
}

bool QueryUser(CEventLog::REPORTEVENTUSER user, TokenUserBuffer& buffer) {
    CAutoHandle hToken;
    BOOL fOk = user == CEventLog::REUSER_PROCESS
                   ? OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, hToken.Receive())
                   : OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, hToken.Receive());
    DWORD cb;
    return fOk && GetTokenInformation(hToken, TokenUser, &buffer, sizeof buffer, &cb);
}

}  // namespace

BOOL CEventLog::Install(DWORD dwTypesSupported, PCWSTR pszEventFile, PCWSTR pszParameterFile,
                        DWORD dwCategoryCount, PCWSTR pszCategoryFile) {
    VERIFY(0 !=
           (dwTypesSupported & (EVENTLOG_INFORMATION_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_ERROR_TYPE)));

    std::optional<std::wstring> strKey = GetSourceKeyPath(m_pszAppName);
    CAutoRegKey hkey;
    if (!strKey ||
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, hkey.Receive(), nullptr) != NO_ERROR ||
        SetRegistryDword(hkey, L"TypesSupported", dwTypesSupported) != NO_ERROR)
        return FALSE;

    std::wstring strProgram = GetModulePath();
    auto setFile = [&](PCWSTR pszValue, PCWSTR pszFile) {
        if (!pszFile && (strProgram.empty() || strProgram.size() >= MAX_PATH))
            return false;
        return SetRegistryText(hkey, pszValue, pszFile ? pszFile : strProgram, REG_EXPAND_SZ) == NO_ERROR;
    };
    if (!setFile(L"EventMessageFile", pszEventFile) || !setFile(L"ParameterMessageFile", pszParameterFile))
        return FALSE;
    return dwCategoryCount == 0 || (setFile(L"CategoryMessageFile", pszCategoryFile) &&
                                    SetRegistryDword(hkey, L"CategoryCount", dwCategoryCount) == NO_ERROR);
}

BOOL CEventLog::Uninstall() {
    std::optional<std::wstring> strKey = GetSourceKeyPath(m_pszAppName);
    return strKey && RegDeleteKeyW(HKEY_LOCAL_MACHINE, strKey->c_str()) == NO_ERROR;
}

BOOL CEventLog::ReportEventW(WORD wType, WORD wCategory, DWORD dwEventID, REPORTEVENTUSER user,
                             WORD wNumStrings, PCWSTR* ppszStrings, DWORD cbData, void* pvData) {
    if (m_hEventLog.IsInvalid())
        m_hEventLog = RegisterEventSourceW(nullptr, m_pszAppName);
    if (m_hEventLog.IsInvalid())
        return FALSE;

    TokenUserBuffer buffer{};
    if (user != REUSER_NOTAPPLICABLE && !QueryUser(user, buffer))
        return FALSE;
    return ::ReportEventW(m_hEventLog, wType, wCategory, dwEventID, buffer.user.User.Sid, wNumStrings, cbData,
                          ppszStrings, pvData);
}
