#include "quillane/keywatch.h"

#include <algorithm>

#include "classlib/growbuf.h"
#include "classlib/registry.h"
#include "classlib/text.h"

namespace {

constexpr DWORD ANY_CHANGE = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                             REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
constexpr UINT USUAL_DATA_BYTES = 1024;

std::wstring FormatBytes(CByteView data) {
    constexpr WCHAR DIGITS[] = L"0123456789ABCDEF";
    std::wstring strText;
    for (BYTE b : std::span(data.Data(), data.Size()))
        strText += {DIGITS[b / 16], DIGITS[b % 16], L' '};
    return strText;
}

// The registry does not hold a value to its type's size. Missing bytes count as zero.
std::wstring FormatDword(CByteView data) {
    DWORD dwValue = 0;
    std::memcpy(&dwValue, data.Data(), std::min(data.Size(), sizeof dwValue));
    return FormatText(L"0x%08x", dwValue);
}

std::wstring FormatData(DWORD dwType, CByteView data) {
    switch (dwType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
    case REG_MULTI_SZ:
    case REG_RESOURCE_LIST:
        return data.ReadText();
    case REG_BINARY:
        return FormatBytes(data);
    case REG_DWORD:
        return FormatDword(data);
    default:
        return L"Unknown type";
    }
}

}  // namespace

std::wstring ListValues(HKEY hkey) {
    std::vector<WCHAR> name(MAX_VALUE_NAME_CHARS + 1);
    CGrowBuf<BYTE> data;
    data.SetSize(USUAL_DATA_BYTES);
    VERIFY(data.Data() != NULL);
    DWORD* pcb = data.SizePtr();

    std::wstring strListing;
    for (DWORD nIndex = 0;; nIndex++) {
        DWORD dwType;
        auto readValue = [&] {
            DWORD cch = name.size();
            return RegEnumValueW(hkey, nIndex, name.data(), &cch, nullptr, &dwType, data, pcb);
        };
        if (GrowAndRetry(readValue, data) != NO_ERROR)
            return strListing;

        if (nIndex > 0)
            strListing += L"\r\n";
        strListing += name.data() + (L'\t' + FormatData(dwType, {data.Data(), *pcb}));
    }
}

void WatchKey(const std::wstring& strPath, const CWatcherThread& thread,
              const std::function<void(const std::wstring&)>& show) {
    CAutoHandle hChanged(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    CAutoRegKey hkey;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, strPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_QUERY_VALUE | KEY_NOTIFY, nullptr, hkey.Receive(), nullptr);
    do {
        // Armed first, so that a change made during the listing brings another.
        RegNotifyChangeKeyValue(hkey, FALSE, ANY_CHANGE, hChanged, TRUE);
        show(ListValues(hkey));
    } while (thread.WaitForSignal(hChanged));
}
