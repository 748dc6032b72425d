// The parts of a service's configuration that Wine forgets: its dependencies and its failure actions.
#include "standin/services.h"

namespace {

constexpr WCHAR REBOOT_MESSAGE_VALUE[] = L"Stand-in reboot message";
constexpr WCHAR COMMAND_VALUE[] = L"Stand-in failure command";

// Both records and their texts go into one block of the caller's.
class CReply {
public:
    CReply(void* pvBlock, size_t cbUsed) : m_pbNext(static_cast<BYTE*>(pvBlock) + cbUsed) {}

    // Null for nothing.
    template <class T>
    T* Append(CByteView data) {
        if (data.Size() == 0)
            return nullptr;
        void* pv = std::memcpy(m_pbNext, data.Data(), data.Size());
        m_pbNext += data.Size();
        return static_cast<T*>(pv);
    }

private:
    BYTE* m_pbNext;
};

// Null leaves the text as it is, and an empty one removes it.
BOOL StoreText(const std::wstring& strService, PCWSTR pszValue, PCWSTR pszText) {
    return !pszText || StoreServiceValue(strService, pszValue,
                                         {pszText, *pszText ? (wcslen(pszText) + 1) * sizeof(WCHAR) : 0});
}

// The value holds the reset period, then the actions.
BOOL StoreActions(const std::wstring& strService, const SERVICE_FAILURE_ACTIONSW& sfa) {
    if (!sfa.lpsaActions)
        return TRUE;
    std::vector<DWORD> words{sfa.cActions ? sfa.dwResetPeriod : 0};
    for (const SC_ACTION& action : std::span(sfa.lpsaActions, sfa.cActions))
        words.insert(words.end(), {static_cast<DWORD>(action.Type), action.Delay});
    return StoreServiceValue(strService, FAILURE_ACTIONS_VALUE, {words.data(), words.size() * sizeof(DWORD)});
}

}  // namespace

BOOL StoreDependencies(const std::wstring& strService, PCWSTR pszDependencies) {
    if (!pszDependencies)
        return TRUE;
    size_t cch = 0;
    while (pszDependencies[cch])
        cch += wcslen(pszDependencies + cch) + 1;
    return StoreServiceValue(strService, DEPENDENCIES_VALUE, {pszDependencies, (cch + 1) * sizeof(WCHAR)});
}

STANDIN BOOL WINAPI Standin_ChangeServiceConfigW(SC_HANDLE hService, DWORD dwType, DWORD dwStartType,
                                                 DWORD dwErrorControl, LPCWSTR pszPath, LPCWSTR pszGroup,
                                                 LPDWORD pdwTag, LPCWSTR pszDependencies, LPCWSTR pszAccount,
                                                 LPCWSTR pszPassword, LPCWSTR pszDisplayName) {
    auto name = UseService(hService, SERVICE_CHANGE_CONFIG);
    return name &&
           ChangeServiceConfigW(hService, dwType, dwStartType, dwErrorControl, pszPath, pszGroup, pdwTag,
                                nullptr, pszAccount, pszPassword, pszDisplayName) &&
           StoreDependencies(*name, pszDependencies);
}

STANDIN BOOL WINAPI Standin_QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW pConfig, DWORD cb,
                                                LPDWORD pcbNeeded) {
    auto name = UseService(hService, SERVICE_QUERY_CONFIG);
    if (!name)
        return FALSE;

    DWORD cbOwn = 0;
    if (!QueryServiceConfigW(hService, nullptr, 0, &cbOwn) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    std::vector<BYTE> dependencies = LoadServiceValue(*name, DEPENDENCIES_VALUE);
    DWORD cbAll = cbOwn + dependencies.size();
    if (cb < cbAll) {
        *pcbNeeded = cbAll;
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }

    if (!QueryServiceConfigW(hService, pConfig, cbOwn, pcbNeeded))
        return FALSE;
    if (!dependencies.empty())
        pConfig->lpDependencies = CReply(pConfig, cbOwn).Append<WCHAR>(dependencies);
    return TRUE;
}

STANDIN BOOL WINAPI Standin_ChangeServiceConfig2W(SC_HANDLE hService, DWORD dwLevel, LPVOID pvInfo) {
    if (dwLevel != SERVICE_CONFIG_FAILURE_ACTIONS)
        return ChangeServiceConfig2W(hService, dwLevel, pvInfo);

    const auto& sfa = *static_cast<SERVICE_FAILURE_ACTIONSW*>(pvInfo);
    DWORD dwAccess = SERVICE_CHANGE_CONFIG;
    for (const SC_ACTION& action : std::span(sfa.lpsaActions, sfa.lpsaActions ? sfa.cActions : 0))
        if (action.Type == SC_ACTION_RESTART)
            dwAccess |= SERVICE_START;

    auto name = UseService(hService, dwAccess);
    return name && StoreActions(*name, sfa) && StoreText(*name, REBOOT_MESSAGE_VALUE, sfa.lpRebootMsg) &&
           StoreText(*name, COMMAND_VALUE, sfa.lpCommand);
}

STANDIN BOOL WINAPI Standin_QueryServiceConfig2W(SC_HANDLE hService, DWORD dwLevel, LPBYTE pb, DWORD cb,
                                                 LPDWORD pcbNeeded) {
    if (dwLevel != SERVICE_CONFIG_FAILURE_ACTIONS)
        return QueryServiceConfig2W(hService, dwLevel, pb, cb, pcbNeeded);

    auto name = UseService(hService, SERVICE_QUERY_CONFIG);
    if (!name)
        return FALSE;
    std::vector<BYTE> schedule = LoadServiceValue(*name, FAILURE_ACTIONS_VALUE);
    std::vector<BYTE> message = LoadServiceValue(*name, REBOOT_MESSAGE_VALUE);
    std::vector<BYTE> command = LoadServiceValue(*name, COMMAND_VALUE);
    if (!schedule.empty() && schedule.size() % sizeof(SC_ACTION) != sizeof(DWORD))
        return FailWith(ERROR_INVALID_DATA);

    CByteView actions = CByteView(schedule).From(sizeof(DWORD));
    *pcbNeeded = sizeof(SERVICE_FAILURE_ACTIONSW) + actions.Size() + message.size() + command.size();
    if (cb < *pcbNeeded)
        return FailWith(ERROR_INSUFFICIENT_BUFFER);

    auto& sfa = *reinterpret_cast<SERVICE_FAILURE_ACTIONSW*>(pb);
    CReply reply(pb, sizeof sfa);
    sfa.dwResetPeriod = CByteView(schedule).Read<DWORD>().value_or(0);
    sfa.cActions = actions.Size() / sizeof(SC_ACTION);
    sfa.lpsaActions = reply.Append<SC_ACTION>(actions);
    sfa.lpRebootMsg = reply.Append<WCHAR>(message);
    sfa.lpCommand = reply.Append<WCHAR>(command);
    return TRUE;
}
