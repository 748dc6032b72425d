// Lunderby: commands the robots of a Tobrenza service. What the user types is only a request; the list
// changes when the service says so.
#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "classlib/uilayout.h"
#include "lunderby/reader.h"
#include "lunderby/resource.h"
#include "lunderby/robotlist.h"
#include "lunderby/robotsecurity.h"
#include "tobrenza/token.h"

namespace {

constexpr UINT WM_DROP_BLANK_ITEM = WM_AFTER_READER_MESSAGES;

// With the rest of the pipe's path and a NUL this makes 1024 characters.
constexpr size_t MAX_SERVER_NAME = 1007;

constexpr int SELECTION_BUTTONS[] = {IDC_GATHER,        IDC_ASSEMBLE,       IDC_LOCK,
                                     IDC_UNLOCK,        IDC_QUERY_LOCK,     IDC_RENAME,
                                     IDC_EDIT_SECURITY, IDC_TAKE_OWNERSHIP, IDC_REMOVE};

struct ClientState {
    explicit ClientState(HWND hwnd) : hwndDlg(hwnd), list(GetDlgItem(hwnd, IDC_ROBOTS)) {}

    HWND hwndDlg;
    CRobotListView list;
    CUILayout layout;
    std::unique_ptr<CReader> pReader;  // null when not connected
    WPARAM nReaderSerial = 0;
    bool fDisconnecting = false;
    std::wstring strEditedName;  // as it was when the edit began; items may come and go before it ends
};

void EnableSelectionButtons(const ClientState& state) {
    bool fSelected = state.list.GetSelection() >= 0;
    for (int nID : SELECTION_BUTTONS)
        EnableControl(state.hwndDlg, nID, fSelected);
}

void EnableRobotControls(const ClientState& state, bool fConnected) {
    EnableControl(state.hwndDlg, IDC_ADD, fConnected);
    EnableControl(state.hwndDlg, IDC_SERVER, !fConnected);
    EnableControl(state.hwndDlg, IDC_ROBOTS, fConnected);
    if (!fConnected)
        state.list.Clear();
    EnableSelectionButtons(state);
    SetControlText(state.hwndDlg, IDC_CONNECT, fConnected ? L"Disconnect" : L"Connect");
}

void SendRequest(const ClientState& state, const Frame& frame) {
    if (state.pReader)
        state.pReader->Send(frame);
}

void SendRobotRequest(const ClientState& state, MessageType nType, DWORD dwParam = 0) {
    if (std::optional<std::wstring> name = state.list.GetSelectedName())
        SendRequest(state, CreateTextMessage(nType, dwParam, *name));
}

void Connect(ClientState& state) {
    auto pReader = std::make_unique<CReader>(state.hwndDlg, ++state.nReaderSerial);
    if (!pReader->Connection().Open(GetControlText(state.hwndDlg, IDC_SERVER, MAX_SERVER_NAME))) {
        MessageBoxW(state.hwndDlg,
                    L"Unable to connect to the Tobrenza sample service.  \n"
                    L"Check to see if the service is installed and running.",
                    L"Lunderby Error", MB_OK);
        return;
    }
    if (!pReader->Start())
        return;

    state.pReader = std::move(pReader);
    SendRequest(state, CreateMessage(MT_LIST_ROBOTS));
    EnableRobotControls(state, true);
}

void Disconnect(ClientState& state) {
    // Messages are handled during the join, and one of them may lead here again.
    if (!state.pReader || std::exchange(state.fDisconnecting, true))
        return;
    state.pReader->JoinReader();
    state.pReader.reset();
    state.fDisconnecting = false;
    EnableRobotControls(state, false);
}

void ToggleConnection(ClientState& state) {
    state.pReader ? Disconnect(state) : Connect(state);
}

// The new name is typed into a blank item.
void BeginAddRobot(const ClientState& state) {
    state.list.BeginEdit(state.list.Add(L""));
}

void BeginRenameRobot(const ClientState& state) {
    state.list.BeginEdit(state.list.GetSelection());
}

void OnEndLabelEdit(const ClientState& state, PCWSTR pszTyped) {
    bool fNew = state.strEditedName.empty();
    std::wstring strTyped = std::wstring(pszTyped ? pszTyped : L"").substr(0, MAX_ROBOT_NAME);
    if (!strTyped.empty()) {
        SendRequest(state, fNew ? CreateTextMessage(MT_ADD_ROBOT, 0, strTyped)
                                : CreateRenameMessage(state.strEditedName, strTyped));
    }

    // Not now: the list view may have ended the edit in the middle of a change of its own.
    if (fNew)
        PostMessageW(state.hwndDlg, WM_DROP_BLANK_ITEM, 0, 0);
}

void OnTakeOwnership(const ClientState& state) {
    if (std::optional<std::wstring> name = state.list.GetSelectedName(); name && state.pReader)
        TakeOwnership(*state.pReader, *name);
}

void RemoveItem(const ClientState& state, const std::wstring& strName) {
    state.list.Remove(strName);
    EnableSelectionButtons(state);
}

void AnchorControls(HWND hwnd, CUILayout& layout) {
    layout.Initialize(hwnd);
    layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_RIGHT, IDC_SERVER);
    layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_RIGHT, IDC_ROBOTS);
    layout.AnchorControl(ANCHOR_TOP_RIGHT, ANCHOR_TOP_RIGHT, IDC_CONNECT);
    layout.AnchorControls(ANCHOR_BOTTOM_RIGHT, ANCHOR_BOTTOM_RIGHT, FALSE, IDC_GATHER, IDC_ASSEMBLE, IDC_LOCK,
                          IDC_UNLOCK, IDC_RENAME, IDC_EDIT_SECURITY, IDC_ACTIONS_LABEL,
                          IDC_ADMINISTRATION_LABEL, IDC_QUERY_LOCK, IDC_TAKE_OWNERSHIP);
    layout.AnchorControls(ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_LEFT, FALSE, IDC_ADD, IDC_REMOVE);
}

BOOL MainDlg_OnInitDialog(HWND hwnd) {
    SetDialogIcons(hwnd, IDI_LUNDERBY);
    SetRunningAsCaption(hwnd, L"Lunderby running as ");

    // The service looks for it in this process's token.
    EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, true);

    auto* pState = new ClientState(hwnd);
    SetDialogState(hwnd, pState);
    AnchorControls(hwnd, pState->layout);
    EnableRobotControls(*pState, false);
    return TRUE;
}

void MainDlg_OnCommand(ClientState& state, int nID) {
    switch (nID) {
    case IDC_CONNECT:
        return ToggleConnection(state);
    case IDC_GATHER:
        return SendRobotRequest(state, MT_ROBOT_ACTION, ROBOT_ACTION_GATHER);
    case IDC_ASSEMBLE:
        return SendRobotRequest(state, MT_ROBOT_ACTION, ROBOT_ACTION_ASSEMBLE);
    case IDC_LOCK:
        return SendRobotRequest(state, MT_LOCK_ROBOT, ROBOT_LOCK);
    case IDC_UNLOCK:
        return SendRobotRequest(state, MT_LOCK_ROBOT, ROBOT_UNLOCK);
    case IDC_QUERY_LOCK:
        return SendRobotRequest(state, MT_QUERY_LOCK_STATE);
    case IDC_REMOVE:
        return SendRobotRequest(state, MT_REMOVE_ROBOT);
    case IDC_EDIT_SECURITY:
        return SendRobotRequest(state, MT_GET_SECURITY, ALL_SECURITY_PARTS);
    case IDC_TAKE_OWNERSHIP:
        return OnTakeOwnership(state);
    case IDC_ADD:
        return BeginAddRobot(state);
    case IDC_RENAME:
        return BeginRenameRobot(state);
    }
}

void MainDlg_OnNotify(ClientState& state, const NMHDR* pHeader) {
    auto* pEdit = reinterpret_cast<const NMLVDISPINFOW*>(pHeader);
    if (pHeader->code == LVN_BEGINLABELEDITW)
        state.strEditedName = state.list.GetName(pEdit->item.iItem);
    else if (pHeader->code == LVN_ENDLABELEDITW)
        OnEndLabelEdit(state, pEdit->item.pszText);
    else if (pHeader->code == LVN_ITEMCHANGED)
        EnableSelectionButtons(state);
}

void MainDlg_OnClose(ClientState& state) {
    Disconnect(state);
    EndDialog(state.hwndDlg, 0);
}

void MainDlg_OnDestroy(ClientState* pState) {
    Disconnect(*pState);
    SetDialogState(pState->hwndDlg, nullptr);
    delete pState;
}

DialogResult MainDlg_Proc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pState = GetDialogState<ClientState>(hwnd);
    if (!pState)
        return uMsg == WM_INITDIALOG ? MainDlg_OnInitDialog(hwnd) : NOT_HANDLED;

    switch (uMsg) {
    case WM_COMMAND:
        MainDlg_OnCommand(*pState, LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        MainDlg_OnNotify(*pState, reinterpret_cast<NMHDR*>(lParam));
        return FALSE;  // lets every label edit begin, and refuses its result
    case WM_ROBOT_ADDED:
        pState->list.Add(*reinterpret_cast<const std::wstring*>(lParam));
        return 0;
    case WM_ROBOT_REMOVED:
        RemoveItem(*pState, *reinterpret_cast<const std::wstring*>(lParam));
        return 0;
    case WM_DROP_BLANK_ITEM:
        RemoveItem(*pState, L"");
        return 0;
    case WM_READER_ENDED:
        // An earlier connection's notice may arrive after the user has made a new one.
        if (wParam == pState->nReaderSerial)
            Disconnect(*pState);
        return 0;
    case WM_CLOSE:
        MainDlg_OnClose(*pState);
        return 0;
    case WM_DESTROY:
        MainDlg_OnDestroy(pState);
        return 0;
    }
    return pState->layout.HandleMessage(uMsg, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    InitCommonControls();
    RunDialog<MainDlg_Proc>(IDD_LUNDERBY);
    return 0;
}
