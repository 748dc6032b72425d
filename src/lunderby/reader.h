// The thread that reads what the service sends. It shows answers itself, in windows that the dialog owns, and
// reads nothing further while one is open. The list it leaves to the dialog.
#pragma once

#include <atomic>
#include <deque>

#include "lunderby/connection.h"

enum ReaderMessage : UINT {
    WM_ROBOT_ADDED = WM_APP,  // sent; lParam points to the name, a std::wstring
    WM_ROBOT_REMOVED,         // the same
    WM_READER_ENDED,          // posted; wParam is the reader's serial number
    WM_AFTER_READER_MESSAGES,
};

// The requests still waiting for their answer, in the order sent. The service answers each at most once and
// in that order, so an answer that fits none of them was never asked for. An add, a remove or a rename that
// succeeds is answered by the broadcasts of its change alone, which come to every client.
class CAskedRequests {
public:
    void Note(DWORD dwRequest, CByteView body);

    // True when the answer is due; it then answers the oldest request that it fits, and those before it
    // will never be answered.
    bool TakeAnswer(DWORD dwAnswer);

    // A broadcast of a change that one of these requests asks for settles the oldest of them. It may be
    // another client's change of that name; the service then refuses this client's for it, and the list
    // shows what became of the name.
    void TakeBroadcast(DWORD dwBroadcast, const std::wstring& strName);

private:
    struct Asked {
        DWORD dwRequest;
        // The broadcasts that tell its change, in the order they come; once one has come, no answer does.
        std::deque<std::pair<DWORD, std::wstring>> broadcasts;
        bool fCarriedOut = false;
    };

    CCriticalSection m_cs;
    std::deque<Asked> m_requests;
};

class CReader {
public:
    CReader(HWND hwndDlg, WPARAM nSerial) : m_hwndDlg(hwndDlg), m_nSerial(nSerial) {}

    CRobotConnection& Connection() { return m_connection; }

    // From either thread. Only what is sent here may open a window when its answer comes.
    void Send(const Frame& frame);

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
    CCriticalSection m_csSend;  // keeps the notes in the order of the frames
    CAskedRequests m_asked;
    CAutoHandle m_hThread;
    std::atomic<DWORD> m_dwThreadId = 0;
};
