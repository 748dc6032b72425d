#include "quillane/keywatch.h"

#include <algorithm>

#include "classlib/growbuf.h"
#include "classlib/registry.h"
#include "classlib/text.h"

namespace {

constexpr DWORD ANY_CHANGE = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                             REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
// Bounds of one listing, whatever the key holds: what it reads, and what the values box has to lay out.
// Values beyond them are shown by their size alone, or not at all, and the listing says so.
constexpr DWORD MAX_READ_BYTES = 16 * 1024 * 1024;
constexpr size_t MAX_LISTING_CHARS = 32 * 1024;
constexpr size_t MAX_SHOWN_BYTES = MAX_SHOWN_CHARS / 3;

std::wstring FormatBytes(CByteView data) {
    constexpr WCHAR DIGITS[] = L"0123456789ABCDEF";
    std::wstring strText;
    for (BYTE b : std::span(data.Data(), std::min(data.Size(), MAX_SHOWN_BYTES)))
        strText += {DIGITS[b / 16], DIGITS[b % 16], L' '};
    return data.Size() > MAX_SHOWN_BYTES ? strText + DescribeCut(static_cast<DWORD>(data.Size())) : strText;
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
        // One character more than is shown tells whether the text goes on.
        return ShowCut(data.Slice(0, (MAX_SHOWN_CHARS + 1) * sizeof(WCHAR)).value_or(data).ReadText(),
                       static_cast<DWORD>(data.Size()));
    case REG_BINARY:
        return FormatBytes(data);
    case REG_DWORD:
        return FormatDword(data);
    default:
        return L"Unknown type";
    }
}

// Reads a value's name, type and size, and its data when there are no more bytes than cbMost. The size is
// asked first, so that no large value is read only to learn its size.
DWORD ReadValue(HKEY hkey, DWORD nIndex, std::vector<WCHAR>& name, CGrowBuf<BYTE>& buffer, DWORD cbMost,
                DWORD& dwType, DWORD& cbData, std::optional<CByteView>& data) {
    for (;;) {
        data.reset();
        DWORD cch = name.size();
        if (DWORD dwErr = RegEnumValueW(hkey, nIndex, name.data(), &cch, nullptr, &dwType, nullptr, &cbData))
            return dwErr;
        // The heap may refuse a block that the bound allows.
        if (cbData > cbMost || (buffer.SetSize(std::max<DWORD>(cbData, 1)), buffer.GetSize() < cbData))
            return NO_ERROR;

        cch = name.size();
        DWORD* pcb = buffer.SizePtr();
        DWORD dwErr = RegEnumValueW(hkey, nIndex, name.data(), &cch, nullptr, &dwType, buffer, pcb);
        if (dwErr != ERROR_MORE_DATA) {  // else it has grown since it was measured
            cbData = *pcb;
            data = CByteView(buffer.Data(), cbData);
            return dwErr;
        }
    }
}

}  // namespace

std::wstring ListValues(HKEY hkey, const std::function<bool()>& isGivingUp) {
    std::vector<WCHAR> name(MAX_VALUE_NAME_CHARS + 1);
    CGrowBuf<BYTE> buffer;
    DWORD cbReadable = MAX_READ_BYTES;

    std::wstring strListing;
    for (DWORD nIndex = 0; !isGivingUp(); nIndex++) {
        DWORD dwType, cbData;
        std::optional<CByteView> data;
        if (ReadValue(hkey, nIndex, name, buffer, cbReadable, dwType, cbData, data) != NO_ERROR)
            break;

        std::wstring strLine = name.data() + (L'\t' + (data ? FormatData(dwType, *data)
                                                            : FormatText(L"(%lu bytes, not read)", cbData)));
        if (strListing.size() + strLine.size() + 2 > MAX_LISTING_CHARS) {
            DWORD cValues = 0;
            RegQueryInfoKeyW(hkey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &cValues, nullptr,
                             nullptr, nullptr, nullptr);
            return strListing + FormatText(L"\r\n... (%lu values in all)", std::max(cValues, nIndex + 1));
        }
        if (nIndex > 0)
            strListing += L"\r\n";
        strListing += strLine;
        if (data)
            cbReadable -= cbData;
    }
    return strListing;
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
        show(ListValues(hkey, [&] { return thread.IsStopping(); }));
    } while (thread.WaitForSignal(hChanged));
}
