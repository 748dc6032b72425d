#include "lunderby/reader.h"

#include <algorithm>

#include "lunderby/robotsecurity.h"

namespace {

constexpr DWORD DISMISS_INTERVAL_MS = 50;

PCWSTR GetStatusText(DWORD dwStatus) {
    switch (dwStatus) {
    case ROBOT_NAME_EXISTS:
        return L"Name exists!";
    case ROBOT_NOT_FOUND:
        return L"Robot not found!";
    case ROBOT_ACCESS_DENIED:
        return L"Access denied!";
    }
    return L"";
}

// Whether the service may answer a request so. No request is sure of an answer: one that succeeds may be
// told by a broadcast alone, and one that the service cannot carry out gets nothing.
bool MayAnswer(DWORD dwRequest, DWORD dwAnswer) {
    switch (dwAnswer) {
    case MT_STATUS:
        return dwRequest != MT_LIST_ROBOTS;
    case MT_TEXT:
        return dwRequest == MT_LOCK_ROBOT || dwRequest == MT_QUERY_LOCK_STATE ||
               dwRequest == MT_ROBOT_ACTION || dwRequest == MT_SET_SECURITY;
    case MT_ROBOT_SECURITY:
        return dwRequest == MT_GET_SECURITY;
    }
    return false;
}

BOOL CALLBACK Dismiss(HWND hwnd, LPARAM) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

void CAskedRequests::Note(DWORD dwRequest, CByteView body) {
    Asked asked{dwRequest, {}};
    switch (dwRequest) {
    case MT_ADD_ROBOT:
        asked.broadcasts = {{MT_ROBOT_ADDED, ReadRobotName(body)}};
        break;
    case MT_REMOVE_ROBOT:
        asked.broadcasts = {{MT_ROBOT_REMOVED, ReadRobotName(body)}};
        break;
    case MT_RENAME_ROBOT:
        asked.broadcasts = {{MT_ROBOT_REMOVED, ReadRobotName(body)},
                            {MT_ROBOT_ADDED, ReadRobotName(AfterNameField(body))}};
        break;
    }
    CAutoLock lock(m_cs);
    m_requests.push_back(std::move(asked));
}

bool CAskedRequests::TakeAnswer(DWORD dwAnswer) {
    CAutoLock lock(m_cs);
    auto it = std::ranges::find_if(m_requests, [=](const Asked& asked) {
        return !asked.fCarriedOut && MayAnswer(asked.dwRequest, dwAnswer);
    });
    if (it == m_requests.end())
        return false;
    m_requests.erase(m_requests.begin(), it + 1);
    return true;
}

void CAskedRequests::TakeBroadcast(DWORD dwBroadcast, const std::wstring& strName) {
    CAutoLock lock(m_cs);
    // The requests before it are left alone: the broadcast may not be this client's.
    auto it = std::ranges::find_if(m_requests, [&](const Asked& asked) {
        return !asked.broadcasts.empty() && asked.broadcasts.front().first == dwBroadcast &&
               asked.broadcasts.front().second == strName;
    });
    if (it == m_requests.end())
        return;
    it->broadcasts.pop_front();
    it->fCarriedOut = true;
    if (it->broadcasts.empty())
        m_requests.erase(it);
}

void CReader::Send(const Frame& frame) {
    CAutoLock lock(m_csSend);
    if (std::optional<RobotMessage> header = CByteView(frame).Read<RobotMessage>())
        m_asked.Note(header->dwType, CByteView(frame).From(sizeof *header));
    m_connection.WriteFrame(frame);
}

bool CReader::Start() {
    m_hThread = StartThread<ReaderThread>(this);
    return m_hThread.IsValid();
}

void CReader::JoinReader() {
    m_connection.Abort();

    // The reader may be waiting for this thread to take a message, or for the user to close a window.
    HANDLE hThread = m_hThread;
    while (MsgWaitForMultipleObjects(1, &hThread, FALSE, DISMISS_INTERVAL_MS, QS_SENDMESSAGE) !=
           WAIT_OBJECT_0) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        if (m_dwThreadId)
            EnumThreadWindows(m_dwThreadId, Dismiss, 0);
    }
}

unsigned CReader::ReaderThread(CReader* pThis) {
    pThis->m_dwThreadId = GetCurrentThreadId();
    while (std::optional<ReceiveState> received = pThis->m_connection.ReadFrame())
        CatchAll([&] { pThis->HandleServerMessage(received->Header(), received->Body()); });
    PostMessageW(pThis->m_hwndDlg, WM_READER_ENDED, pThis->m_nSerial, 0);
    return 0;
}

void CReader::HandleServerMessage(const RobotMessage& header, CByteView body) {
    // Anyone may serve the pipe, and each box or editor holds the reader until the user closes it.
    bool fWindow =
        header.dwType == MT_STATUS || header.dwType == MT_TEXT || header.dwType == MT_ROBOT_SECURITY;
    if (fWindow && !m_asked.TakeAnswer(header.dwType))
        return;

    switch (header.dwType) {
    case MT_STATUS:
        MessageBoxW(m_hwndDlg, GetStatusText(header.dwParam), L"Vantle-Error", MB_OK);
        break;
    case MT_TEXT:
        MessageBoxW(m_hwndDlg, body.ReadText().c_str(), L"VantleMessage", MB_OK);
        break;
    case MT_ROBOT_ADDED:
    case MT_ROBOT_REMOVED: {
        std::wstring strName = ReadRobotName(body);
        m_asked.TakeBroadcast(header.dwType, strName);
        ReportRobot(header.dwType == MT_ROBOT_ADDED ? WM_ROBOT_ADDED : WM_ROBOT_REMOVED, strName);
        break;
    }
    case MT_ROBOT_SECURITY:
        if (std::optional<SelfRelativeDescriptor> descriptor = ReadDescriptor(AfterNameField(body)))
            EditRobotSecurity(m_hwndDlg, *this, ReadRobotName(body), std::move(*descriptor));
        break;
    }
}

void CReader::ReportRobot(ReaderMessage uMsg, const std::wstring& strName) const {
    SendMessageW(m_hwndDlg, uMsg, 0, reinterpret_cast<LPARAM>(&strName));
}
