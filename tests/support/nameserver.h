// A name server of the test's own, on the address to which own-port.sh points the resolver in a network of
// its own. It reads every question and either answers none or answers each that no such name exists.
#pragma once

#include <windows.h>

#include <winsock.h>

#include <atomic>
#include <string>
#include <vector>

#include "classlib/autoclose.h"
#include "classlib/thread.h"

class CNameServer {
public:
    enum Answer { SILENT, NO_SUCH_NAME };

    explicit CNameServer(Answer answer);
    ~CNameServer();

    CNameServer(const CNameServer&) = delete;
    CNameServer& operator=(const CNameServer&) = delete;

    // Proves that a lookup has reached this server and not failed on the way.
    int Questions() const { return m_nQuestions; }
    // Tells a lookup that was never asked from one that the resolver gave up on.
    int QuestionsAbout(const std::string& strName) const;

private:
    static unsigned Run(CNameServer* pThis);

    Answer m_answer;
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<int> m_nQuestions{0};
    std::atomic<bool> m_fStop{false};
    mutable CCriticalSection m_lock;
    std::vector<std::string> m_names;  // of every question, under m_lock
    CAutoHandle m_hThread;
};
