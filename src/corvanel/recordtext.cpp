#include "corvanel/recordtext.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "classlib/text.h"
#include "corvanel/sourcemessage.h"

namespace {

constexpr WCHAR NO_TEXT[] = L"(null)";

PCWSTR GetTypeName(WORD wType) {
    switch (wType) {
    case EVENTLOG_ERROR_TYPE:
        return L"Error";
    case EVENTLOG_WARNING_TYPE:
        return L"Warning";
    case EVENTLOG_INFORMATION_TYPE:
        return L"Information";
    case EVENTLOG_AUDIT_SUCCESS:
        return L"Audit Success";
    case EVENTLOG_AUDIT_FAILURE:
        return L"Audit Failure";
    }
    return L"(unknown";
}

// An edit control lays out each of its lines whole, in time that grows with the square of its length for text
// that often changes direction. A longer line goes on in the next, and a surrogate pair stays whole.
std::wstring BreakLongLines(std::wstring_view text) {
    std::wstring broken;
    while (!text.empty()) {
        size_t cchLine = std::min(text.find(L"\r\n"), text.size());
        size_t cchPiece = std::min(cchLine + 2, text.size());
        if (cchLine > MAX_DETAILS_LINE_CHARS)
            cchPiece = MAX_DETAILS_LINE_CHARS - IS_HIGH_SURROGATE(text[MAX_DETAILS_LINE_CHARS - 1]);
        broken.append(text.substr(0, cchPiece));
        if (cchPiece < cchLine)
            broken.append(L"\r\n");
        text.remove_prefix(cchPiece);
    }
    return broken;
}

}  // namespace

void RecordTimeToLocalTime(DWORD dwSeconds, SYSTEMTIME& st) {
    constexpr ULONGLONG TICKS_A_SECOND = 10'000'000, TICKS_AT_1970 = 116'444'736'000'000'000;
    auto ftUtc = std::bit_cast<FILETIME>(TICKS_AT_1970 + dwSeconds * TICKS_A_SECOND);
    FILETIME ftLocal;
    FileTimeToLocalFileTime(&ftUtc, &ftLocal);
    FileTimeToSystemTime(&ftLocal, &st);
}

std::wstring FormatRecordLine(const EventRecord& record) {
    SYSTEMTIME st;
    RecordTimeToLocalTime(record.dwTimeGenerated, st);
    WCHAR szDate[32] = L"", szTime[32] = L"";
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L"MM/dd/yy", szDate, std::size(szDate));
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, L"HH:mm:ss", szTime, std::size(szTime));
    return FormatText(L"%s  %s\t%s\t%08X\t%s", szDate, szTime, record.strSource.c_str(), record.dwEventID,
                      record.strComputer.c_str())
        .substr(0, MAX_LINE_CHARS);
}

std::wstring FormatRecordDetails(PCWSTR pszLog, const EventRecord& record) {
    MessageText strCategory = FormatSourceMessage(pszLog, record, record.wCategory, L"CategoryMessageFile");
    MessageText strMessage = FormatEventMessage(pszLog, record);
    return BreakLongLines(FormatText(L"Type: %s\r\nCategory: %s\r\nMessage: %s", GetTypeName(record.wType),
                                     strCategory.value_or(NO_TEXT).c_str(),
                                     strMessage.value_or(NO_TEXT).c_str()))
        .substr(0, MAX_DETAILS_CHARS);
}
