#include "pellinor/chatstate.h"

#include <algorithm>
#include <vector>

#include "classlib/text.h"

namespace {

constexpr DWORD DUMP_WIDTH = 8;

std::wstring FormatDumpLine(DWORD dwOffset, std::span<const BYTE> bytes) {
    constexpr WCHAR DIGITS[] = L"0123456789abcdef";
    std::wstring strHex, strText;
    for (BYTE b : bytes) {
        strText += b >= ' ' && b <= '~' ? b : L'.';
        strHex += {DIGITS[b >> 4], DIGITS[b & 0xF], strText.size() == DUMP_WIDTH / 2 ? L':' : L' '};
    }
    strHex.resize(3 * DUMP_WIDTH, L' ');
    return FormatText(L"%4.4x  %s %s", dwOffset, strHex.c_str(), strText.c_str());
}

}  // namespace

void ChatState::RunConnection() {
    if (!EstablishSecureConnection())
        return;
    SendMessageW(m_hwndDlg, UM_SECURECONNECTION, 0, 0);
    while (std::optional<std::wstring> line = ReceiveLine())
        AppendChat(this, m_szPeerName, *line);
}

bool ConnectTransport(ChatState* pscState) {
    AppendStatus(pscState,
                 pscState->m_fServer ? L"Waiting for Client..." : L"Attempting connection to Server...");
    return pscState->m_pTransport->Connect();
}

void AppendChat(ChatState* pscState, const std::wstring& strSpeaker, const std::wstring& strLine) {
    std::wstring strText = FormatText(pscState->m_style.pszLineFormat, strSpeaker.c_str(), strLine.c_str());
    pscState->m_chatPane.Append({&strText, 1});
}

void AppendStatus(ChatState* pscState, const std::wstring& strLine) {
    pscState->m_statusPane.Append({&strLine, 1});
}

void DumpBlob(ChatState* pscState, PCWSTR pszTitle, const BYTE* pb, DWORD cb) {
    std::vector<std::wstring> lines;
    if (pszTitle)
        lines.push_back(pszTitle);
    CatchAll([&] {
        for (DWORD dwOffset = 0; dwOffset < cb; dwOffset += DUMP_WIDTH)
            lines.push_back(FormatDumpLine(dwOffset, {pb + dwOffset, std::min(DUMP_WIDTH, cb - dwOffset)}));
    });
    pscState->m_statusPane.Append(lines);
}

void ShowNotice(const ChatState* pscState, const std::wstring& strText) {
    MessageBoxW(nullptr, strText.c_str(), pscState->m_style.pszProgram, MB_OK);
}

void ReportSecurityError(const ChatState* pscState, PCWSTR pszApi, LONG ss) {
    CPrintBuf text;
    text.Print(L"%s returned\n", pszApi);
    text.PrintError(ss);
    ShowNotice(pscState, text.GetText());
}
