#include "corvanel/recordtext.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>
#include <vector>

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

bool IsTurn(WCHAR ch) {
    return ch == 0x061C || ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069);
}

// Scripts whose letters join, and digits, whose runs are laid out as one piece.
bool IsJoined(WCHAR ch, WORD wType) {
    return (ch >= 0x0600 && ch <= 0x08FF) || (ch >= 0xFB50 && ch <= 0xFDFF) ||
           (ch >= 0xFE70 && ch <= 0xFEFF) || wType == C2_EUROPENUMBER || wType == C2_ARABICNUMBER;
}

// An edit control lays out each of its lines whole. Most text costs it little, even 32,000 characters of one
// script; but its time grows with the square of the line for each change of direction, and of a stretch of
// digits or of joined letters that no other letter ends.
bool IsSlowLine(std::wstring_view line) {
    constexpr size_t MAX_TURNS = 8192, MAX_JOINED_CHARS = 4096;
    if (line.size() <= MAX_DETAILS_LINE_CHARS)
        return false;
    std::vector<WORD> types(line.size());
    if (!GetStringTypeW(CT_CTYPE2, line.data(), line.size(), types.data()))
        return true;
    size_t nTurns = 0, cchJoined = 0;
    WORD wDirection = 0;
    for (size_t n = 0; n < line.size(); n++) {
        WORD wType = types[n];
        if (IsTurn(line[n])) {
            nTurns++;
        } else if (IsJoined(line[n], wType)) {
            if (++cchJoined > MAX_JOINED_CHARS)
                return true;
        } else if (wType == C2_LEFTTORIGHT || wType == C2_RIGHTTOLEFT) {
            cchJoined = 0;
        }
        if (wType == C2_LEFTTORIGHT || wType == C2_RIGHTTOLEFT)
            nTurns += std::exchange(wDirection, wType) != wType && wDirection;
        if (nTurns > MAX_TURNS)
            return true;
    }
    return false;
}

// A line that is slow to lay out goes on in the next at every MAX_DETAILS_LINE_CHARS characters, with
// BREAK_MARK where it was broken, and a surrogate pair stays whole.
std::wstring BreakSlowLines(std::wstring_view text) {
    std::wstring broken;
    while (!text.empty()) {
        size_t cchLine = std::min(text.find(L"\r\n"), text.size());
        std::wstring_view line = text.substr(0, cchLine + 2);
        text.remove_prefix(line.size());
        if (!IsSlowLine(line.substr(0, cchLine))) {
            broken += line;
            continue;
        }
        while (line.size() > MAX_DETAILS_LINE_CHARS && !line.starts_with(L"\r\n")) {
            size_t cchPiece = CutBetweenCharacters(line, MAX_DETAILS_LINE_CHARS).size();
            broken.append(line.substr(0, cchPiece)).append(BREAK_MARK);
            line.remove_prefix(cchPiece);
        }
        broken += line;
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
    std::wstring strDetails = std::wstring(L"Type: ") + GetTypeName(record.wType) + L"\r\nCategory: " +
                              strCategory.value_or(NO_TEXT) + L"\r\nMessage: " + strMessage.value_or(NO_TEXT);
    bool fCut = strCategory.fCut || strMessage.fCut || strDetails.size() > MAX_DETAILS_CHARS;
    // What is broken is only what can be shown.
    strDetails = BreakSlowLines(CutBetweenCharacters(strDetails, MAX_DETAILS_CHARS));
    if (!fCut && strDetails.size() <= MAX_DETAILS_CHARS)
        return strDetails;
    return std::wstring(
               CutBetweenCharacters(strDetails, MAX_DETAILS_CHARS - std::size(DETAILS_CUT_NOTE) + 1)) +
           DETAILS_CUT_NOTE;
}
