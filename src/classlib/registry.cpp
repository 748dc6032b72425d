#include "classlib/registry.h"

#include "classlib/growbuf.h"

DWORD QueryRegistryValue(HKEY hkey, PCWSTR pszName, RegistryValue& value) {
    // Without a block the query would only measure, and succeed.
    CGrowBuf<BYTE> data;
    data.SetSize(256);
    if (!data.Data())
        return ERROR_NOT_ENOUGH_MEMORY;

    DWORD* pcb = data.SizePtr();
    DWORD dwErr = GrowAndRetry(
        [&] { return RegQueryValueExW(hkey, pszName, nullptr, &value.dwType, data, pcb); }, data);
    if (dwErr == NO_ERROR)
        value.data.assign(data.Data(), data.Data() + *pcb);
    return dwErr;
}

DWORD SetRegistryText(HKEY hkey, PCWSTR pszName, const std::wstring& strText, DWORD dwType) {
    return RegSetValueExW(hkey, pszName, 0, dwType, reinterpret_cast<const BYTE*>(strText.c_str()),
                          (strText.size() + 1) * sizeof(WCHAR));
}

DWORD SetRegistryDword(HKEY hkey, PCWSTR pszName, DWORD dwValue) {
    return RegSetValueExW(hkey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                          sizeof dwValue);
}

std::vector<std::wstring> SplitMultiString(CByteView list) {
    std::vector<std::wstring> strings;
    for (std::wstring str; !(str = list.ReadText()).empty();) {
        list = list.From((str.size() + 1) * sizeof(WCHAR));
        strings.push_back(std::move(str));
    }
    return strings;
}

std::wstring JoinMultiString(const std::vector<std::wstring>& strings) {
    std::wstring strList;
    for (const std::wstring& str : strings)
        strList.append(str.c_str(), str.size() + 1);
    return strList;
}
