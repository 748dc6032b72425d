// The thread that reads what the service sends. It shows answers itself, in windows that the dialog owns, and
// reads nothing further while one is open. The list it leaves to the dialog.
#pragma once

#include <atomic>

#include "lunderby/connection.h"

enum ReaderMessage : UINT {
    WM_ROBOT_ADDED = WM_APP,  // sent; lParam points to the name, a std::wstring
    WM_ROBOT_REMOVED,         // the same
    WM_READER_ENDED,          // posted; wParam is the reader's serial number
    WM_AFTER_READER_MESSAGES,
};

class CReader {
public:
    CReader(HWND hwndDlg, WPARAM nSerial) : m_hwndDlg(hwndDlg), m_nSerial(nSerial) {}

    CRobotConnection& Connection() { return m_connection; }

    bool Start();

    // For the dialog's thread: ends the connection and waits for the reader, handling sent messages
    // meanwhile.
    void JoinReader();

private:
    static unsigned ReaderThread(CReader* pThis);
    void HandleServerMessage(const RobotMessage& header, CByteView body);
    void ReportRobot(ReaderMessage uMsg, const std::wstring& strName) const;

    HWND m_hwndDlg;
    WPARAM m_nSerial;
    CRobotConnection m_connection;
    CAutoHandle m_hThread;
    std::atomic<DWORD> m_dwThreadId = 0;
};
