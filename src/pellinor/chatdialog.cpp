#include "pellinor/chatdialog.h"

#include <shlwapi.h>

#include <vector>

#include "classlib/text.h"
#include "pellinor/chatids.h"
#include "pellinor/sockettransport.h"

namespace {

constexpr size_t MAX_LINE_LENGTH = 2047;

enum CHAT_PHASE { CHAT_IDLE = 1, CHAT_CONNECTING, CHAT_CONNECTED };

void UpdateIdleControls(ChatState* pscState) {
    for (int nID : {IDC_HOST, IDC_TARGET})
        EnableControl(pscState->m_hwndDlg, nID, !IsChecked(pscState->m_hwndDlg, IDC_SERVER));
    pscState->UpdateIdleControls();
}

void UpdateControls(ChatState* pscState, CHAT_PHASE nPhase) {
    HWND hwnd = pscState->m_hwndDlg;
    std::vector<ControlUse> controls = {
        {IDC_CONNECT, nPhase == CHAT_IDLE, ShowControl},
        {IDC_CANCEL_CONNECT, nPhase == CHAT_CONNECTING, ShowControl},
        {IDC_DISCONNECT, nPhase == CHAT_CONNECTED, ShowControl},
        {IDC_LINE, nPhase == CHAT_CONNECTED},
        {IDC_SEND, nPhase == CHAT_CONNECTED},
    };
    for (int nID : pscState->m_style.settingIDs)
        controls.push_back({nID, nPhase == CHAT_IDLE});
    PutControlsInUse(hwnd, controls);
    if (nPhase == CHAT_IDLE)
        UpdateIdleControls(pscState);
}

void ReadSettings(ChatState* pscState) {
    pscState->m_fServer = IsChecked(pscState->m_hwndDlg, IDC_SERVER);
    pscState->m_fMutualAuth = IsChecked(pscState->m_hwndDlg, IDC_MUTUAL_AUTH);
    pscState->m_szTargetName = GetControlText(pscState->m_hwndDlg, IDC_TARGET, MAX_SETTING_LENGTH);
    pscState->ReadSettings();
}

unsigned ReadThread(ChatState* pscState) {
    pscState->RunConnection();
    PostMessageW(pscState->m_hwndDlg, UM_CONNECTIONCLOSED, 0, 0);
    return 1;
}

void OnConnect(ChatState* pscState) {
    if (pscState->m_pTransport)
        return;
    ReadSettings(pscState);

    auto pTransport = std::make_unique<CSocketTransport>();
    std::wstring strHost = GetControlText(pscState->m_hwndDlg, IDC_HOST, MAX_SETTING_LENGTH);
    if (!pTransport->Create(pscState->m_fServer ? nullptr : strHost.c_str()))
        return;

    pscState->m_pTransport = std::move(pTransport);
    pscState->m_hReadThread = StartThread<ReadThread>(pscState);
    VERIFY(pscState->m_hReadThread != NULL);
    UpdateControls(pscState, CHAT_CONNECTING);
}

void Disconnect(ChatState* pscState) {
    if (pscState->m_pTransport)
        pscState->m_pTransport->Close();
}

// A peer may take a line as slowly as the transport's limit lets it, so the line goes out from a thread of
// its own while the dialog goes on. One line is on its way at a time, and it stays in the field until then.
unsigned SendThread(ChatState* pscState) {
    const std::wstring& strLine = pscState->m_strSending;
    bool fSent = pscState->SendLine(
        {reinterpret_cast<const BYTE*>(strLine.c_str()), (strLine.size() + 1) * sizeof(WCHAR)});
    PostMessageW(pscState->m_hwndDlg, UM_LINESENT, fSent, 0);
    return 0;
}

void OnSend(ChatState* pscState) {
    HWND hwnd = pscState->m_hwndDlg;
    std::wstring strLine = GetControlText(hwnd, IDC_LINE, MAX_LINE_LENGTH);
    if (strLine.empty() || pscState->m_hSendThread.IsValid() || !IsWindowEnabled(GetDlgItem(hwnd, IDC_SEND)))
        return;

    // The connection outlives the thread, and any error box that it shows (ChatDlg_OnConnectionClosed).
    pscState->m_strSending = std::move(strLine);
    pscState->m_hSendThread = StartThread<SendThread>(pscState);
    VERIFY(pscState->m_hSendThread != NULL);
}

void ChatDlg_OnLineSent(ChatState* pscState, bool fSent) {
    WaitForSingleObject(pscState->m_hSendThread, INFINITE);
    pscState->m_hSendThread.Close();
    HWND hwnd = pscState->m_hwndDlg;
    if (fSent) {
        AppendChat(pscState, pscState->m_szOwnName, pscState->m_strSending);
        // The user may have begun the next line meanwhile.
        if (GetControlText(hwnd, IDC_LINE, MAX_LINE_LENGTH) == pscState->m_strSending)
            SetControlText(hwnd, IDC_LINE, L"");
    } else {
        Disconnect(pscState);
    }
    if (std::exchange(pscState->m_fClosedWhileSending, false))
        PostMessageW(hwnd, UM_CONNECTIONCLOSED, 0, 0);
}

void OnHelp(const ChatState* pscState) {
    constexpr std::wstring_view FOLDER = L"\\x86\\";
    std::wstring strFile = FormatText(L"12 %s Info.htm", pscState->m_style.pszProgram);
    std::wstring strPath = GetModulePath();
    PCWSTR pszFolder = StrRStrIW(strPath.c_str(), nullptr, FOLDER.data());
    if (!pszFolder)
        return ModuleMessageBox(ToNarrow(L"Can't find help file \"" + strFile + L'"').c_str());

    strPath.resize(pszFolder - strPath.c_str() + FOLDER.size());
    ShellExecuteW(pscState->m_hwndDlg, nullptr, (strPath + strFile).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void OnCancel(ChatState* pscState) {
    pscState->m_fEndRequested = true;
    if (pscState->m_pTransport)
        Disconnect(pscState);
    else
        EndDialog(pscState->m_hwndDlg, IDCANCEL);
}

void ChatDlg_OnCommand(ChatState* pscState, int nID) {
    switch (nID) {
    case IDC_SEND:
        return OnSend(pscState);
    case IDC_CONNECT:
        return OnConnect(pscState);
    case IDC_CANCEL_CONNECT:
    case IDC_DISCONNECT:
        return Disconnect(pscState);
    case IDC_CLEAR_STATUS:
        return pscState->m_statusPane.Clear();
    case IDC_SHOW_HELP:
        return OnHelp(pscState);
    case IDC_CLIENT:
    case IDC_SERVER:
    case IDC_CHOICE:
        // The list also reports losing the focus, which it does when it is disabled.
        if (!pscState->m_pTransport)
            UpdateIdleControls(pscState);
        return;
    case IDCANCEL:
        return OnCancel(pscState);
    }
}

BOOL ChatDlg_OnInitDialog(HWND hwnd, ChatState* pscState) {
    SetDialogIcons(hwnd, pscState->m_style.nIconID);
    SetDialogState(hwnd, pscState);
    pscState->m_hwndDlg = hwnd;
    pscState->m_layout.Initialize(hwnd);
    pscState->m_statusPane.Attach(GetDlgItem(hwnd, IDC_STATUS));
    pscState->m_chatPane.Attach(GetDlgItem(hwnd, IDC_CHAT));

    pscState->m_szOwnName = GetThreadUserName();
    SetRunningAsCaption(hwnd, FormatText(L"%s is running as ", pscState->m_style.pszProgram).c_str());
    SetControlText(hwnd, IDC_HOST, L"127.0.0.1");
    CheckDlgButton(hwnd, IDC_SERVER, BST_CHECKED);
    pscState->InitControls();
    UpdateControls(pscState, CHAT_IDLE);
    return TRUE;
}

void ChatDlg_OnSecureConnection(ChatState* pscState) {
    pscState->m_chatPane.Clear();
    UpdateControls(pscState, CHAT_CONNECTED);
    AppendStatus(pscState, L"Secure Connection Established");
}

void ChatDlg_OnConnectionClosed(ChatState* pscState) {
    if (pscState->m_hSendThread.IsValid()) {
        pscState->m_fClosedWhileSending = true;
        return;
    }
    WaitForSingleObject(pscState->m_hReadThread, INFINITE);
    pscState->m_hReadThread.Close();
    pscState->m_pTransport.reset();
    pscState->ReleaseSecurity();

    UpdateControls(pscState, CHAT_IDLE);
    AppendStatus(pscState, L"Connection Closed");
    if (pscState->m_fEndRequested)
        OnCancel(pscState);
}

DialogResult ChatDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG)
        return ChatDlg_OnInitDialog(hwnd, reinterpret_cast<ChatState*>(lParam));
    auto* pscState = GetDialogState<ChatState>(hwnd);
    if (!pscState)
        return NOT_HANDLED;

    switch (uMsg) {
    case WM_COMMAND:
        ChatDlg_OnCommand(pscState, LOWORD(wParam));
        return 0;
    case UM_SECURECONNECTION:
        ChatDlg_OnSecureConnection(pscState);
        return 0;
    case UM_CONNECTIONCLOSED:
        ChatDlg_OnConnectionClosed(pscState);
        return 0;
    case UM_LINESENT:
        ChatDlg_OnLineSent(pscState, wParam);
        return 0;
    case UM_REFRESHPANE:
        (wParam == IDC_CHAT ? pscState->m_chatPane : pscState->m_statusPane).Refresh();
        return 0;
    }
    return pscState->m_layout.HandleMessage(uMsg, lParam);
}

}  // namespace

void RunChatDialog(ChatState& state) {
    RunDialog<ChatDlg_Proc>(IDD_CHAT, nullptr, reinterpret_cast<LPARAM>(&state));
}
