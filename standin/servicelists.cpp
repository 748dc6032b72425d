// Lists of services: all of them, a part at a time, and those that depend on one.
#include <algorithm>

#include "classlib/autoclose.h"
#include "classlib/growbuf.h"
#include "standin/services.h"

namespace {

// The most that Windows 2000 returns in one reply.
constexpr DWORD MAX_REPLY_BYTES = 64 * 1024;

struct Entry {
    std::wstring strName;
    std::wstring strDisplayName;
    SERVICE_STATUS status;

    DWORD Size() const {
        return sizeof(ENUM_SERVICE_STATUSW) + (strName.size() + strDisplayName.size() + 2) * sizeof(WCHAR);
    }
};
using Entries = std::vector<Entry>;

std::optional<Entries> ListServices(DWORD dwType, DWORD dwState) {
    CAutoServiceHandle hSCM(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    CGrowBuf<ENUM_SERVICE_STATUS_PROCESSW> list;
    DWORD nEntries = 0;
    auto query = [&] {
        return ErrorOf(EnumServicesStatusExW(hSCM, SC_ENUM_PROCESS_INFO, dwType, dwState, list,
                                             list.GetSize(), list.SizePtr(), &nEntries, nullptr, nullptr));
    };
    if (DWORD dwErr = GrowAndRetry(query, list)) {
        SetLastError(dwErr);
        return std::nullopt;
    }

    Entries entries;
    for (const auto& service : std::span(list.Data(), nEntries))
        entries.push_back(
            {service.lpServiceName, service.lpDisplayName ? service.lpDisplayName : L"",
             *CByteView(&service.ServiceStatusProcess, sizeof(SERVICE_STATUS)).Read<SERVICE_STATUS>()});
    return entries;
}

DWORD SizeOf(std::span<const Entry> entries) {
    DWORD cb = 0;
    for (const Entry& entry : entries)
        cb += entry.Size();
    return cb;
}

// Writes as many entries as fit, with their texts from the block's end downwards, and returns their number.
DWORD Pack(std::span<const Entry> entries, ENUM_SERVICE_STATUSW* pList, DWORD cb) {
    PWSTR pszTexts = reinterpret_cast<PWSTR>(pList) + cb / sizeof(WCHAR);
    auto place = [&](const std::wstring& str) { return wcscpy(pszTexts -= str.size() + 1, str.c_str()); };

    DWORD n = 0;
    for (; n < entries.size() && entries[n].Size() <= cb; n++) {
        pList[n] = {place(entries[n].strName), place(entries[n].strDisplayName), entries[n].status};
        cb -= entries[n].Size();
    }
    return n;
}

bool DependsOn(const Entry& entry, const std::wstring& strService) {
    return std::ranges::any_of(
        SplitMultiString(LoadServiceValue(entry.strName, DEPENDENCIES_VALUE)),
        [&](const std::wstring& str) { return _wcsicmp(str.c_str(), strService.c_str()) == 0; });
}

// Moves a service's dependents, direct or not, out of the candidates, in the order in which they have to
// stop.
void MoveDependents(const std::wstring& strService, Entries& candidates, Entries& dependents) {
    auto tail =
        std::ranges::stable_partition(candidates, [&](const Entry& e) { return !DependsOn(e, strService); });
    Entries direct(tail.begin(), tail.end());
    candidates.erase(tail.begin(), tail.end());
    for (const Entry& entry : direct) {
        MoveDependents(entry.strName, candidates, dependents);
        dependents.push_back(entry);
    }
}

Entries ListDependents(const std::wstring& strService, DWORD dwState) {
    Entries candidates = ListServices(SERVICE_WIN32, SERVICE_STATE_ALL).value_or(Entries()), dependents;
    MoveDependents(strService, candidates, dependents);
    std::erase_if(dependents, [=](const Entry& entry) {
        return !(dwState &
                 (entry.status.dwCurrentState == SERVICE_STOPPED ? SERVICE_INACTIVE : SERVICE_ACTIVE));
    });
    return dependents;
}

}  // namespace

STANDIN BOOL WINAPI Standin_EnumServicesStatusW(SC_HANDLE hSCM, DWORD dwType, DWORD dwState,
                                                LPENUM_SERVICE_STATUSW pList, DWORD cb, LPDWORD pcbNeeded,
                                                LPDWORD pnReturned, LPDWORD pnResume) {
    if (!UseManager(hSCM, SC_MANAGER_ENUMERATE_SERVICE))
        return FALSE;
    std::optional<Entries> all = ListServices(dwType, dwState);
    if (!all)
        return FALSE;

    auto rest = std::span(*all).subspan(std::min<size_t>(pnResume ? *pnResume : 0, all->size()));
    *pnReturned = Pack(rest, pList, std::min(cb, MAX_REPLY_BYTES));
    rest = rest.subspan(*pnReturned);
    *pcbNeeded = SizeOf(rest);
    if (pnResume)
        *pnResume = rest.empty() ? 0 : all->size() - rest.size();
    return rest.empty() || FailWith(ERROR_MORE_DATA);
}

STANDIN BOOL WINAPI Standin_EnumDependentServicesW(SC_HANDLE hService, DWORD dwState,
                                                   LPENUM_SERVICE_STATUSW pList, DWORD cb, LPDWORD pcbNeeded,
                                                   LPDWORD pnReturned) {
    auto name = UseService(hService, SERVICE_ENUMERATE_DEPENDENTS);
    if (!name)
        return FALSE;
    Entries dependents = ListDependents(*name, dwState);
    *pnReturned = Pack(dependents, pList, cb);
    *pcbNeeded = SizeOf(dependents);
    return *pnReturned == dependents.size() || FailWith(ERROR_MORE_DATA);
}

STANDIN BOOL WINAPI Standin_ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS pss) {
    if (dwControl == SERVICE_CONTROL_STOP) {
        auto name = UseService(hService, SERVICE_STOP);
        if (!name)
            return FALSE;
        if (!ListDependents(*name, SERVICE_ACTIVE).empty())
            return FailWith(ERROR_DEPENDENT_SERVICES_RUNNING);
    }
    return ControlService(hService, dwControl, pss);
}
