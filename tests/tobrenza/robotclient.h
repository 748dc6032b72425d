// The running robot service, and a client that puts what it hears into words.
#pragma once

#include <sddl.h>

#include <atomic>

#include "classlib/text.h"
#include "lunderby/connection.h"
#include "tests/support/files.h"
#include "tests/support/service.h"
#include "tests/support/user.h"
#include "tests/support/wait.h"
#include "tobrenza/descriptor.h"

inline constexpr WCHAR ROBOT_SERVICE[] = L"Larkspire Tobrenza";

inline CTestService StartRobotService(const std::wstring& strPath = StandinPath(L"Tobrenza.exe")) {
    InstallServiceProgram(strPath);
    CTestService service(ROBOT_SERVICE);
    service.Start();
    return service;
}

inline std::wstring SidOf(const std::wstring& strUser) {
    return FormatText(L"S-1-5-21-7-7-7-%u", RegisterUser(strUser).dwRid);
}

inline SelfRelativeDescriptor ParseDescriptor(const std::wstring& strText) {
    CAutoLocal<PSECURITY_DESCRIPTOR> psd;
    Ensure(ConvertStringSecurityDescriptorToSecurityDescriptorW(strText.c_str(), SDDL_REVISION_1,
                                                                psd.Receive(), nullptr),
           L"parse " + strText);
    return ToSelfRelative(psd);
}

inline Frame SetSecurityMessage(PCWSTR pszRobot, SECURITY_INFORMATION si, const std::wstring& strText) {
    return CreateNameMessage(MT_SET_SECURITY, si, pszRobot, ParseDescriptor(strText));
}

// "+name", "-name", "status 3", a text, or a descriptor in its string form.
inline std::wstring Describe(const RobotMessage& header, CByteView body) {
    if (header.dwType == MT_STATUS)
        return FormatText(L"status %u", header.dwParam);
    if (header.dwType == MT_TEXT)
        return body.ReadText();
    if (header.dwType != MT_ROBOT_SECURITY)
        return (header.dwType == MT_ROBOT_ADDED ? L"+" : L"-") + ReadRobotName(body);

    CAutoLocal<PWSTR> pszText;
    Ensure(ConvertSecurityDescriptorToStringSecurityDescriptorW(
               ReadDescriptor(AfterNameField(body)).value().data(), SDDL_REVISION_1, header.dwParam,
               pszText.Receive(), nullptr),
           L"read the descriptor");
    return std::wstring(pszText);
}

class CRobotClient : public CRobotConnection {
public:
    // Connects and stays silent.
    CRobotClient() {
        WaitUntil(L"an instance listens", [this] { return Open(L""); });
    }

    // Connects and makes itself known as a named user.
    explicit CRobotClient(const std::wstring& strUser, bool fPrivileged = false) : CRobotClient() {
        CRunAs user(strUser, fPrivileged);
        Heard();
    }

    // "silent" when nothing comes in time; the connection has then ended.
    std::wstring Next() {
        HANDLE hTimer;
        Ensure(CreateTimerQueueTimer(&hTimer, nullptr, OnSilence, this, PATIENCE_MS, 0, WT_EXECUTEONLYONCE),
               L"start a timer");
        std::optional<ReceiveState> received = ReadFrame();
        DeleteTimerQueueTimer(nullptr, hTimer, INVALID_HANDLE_VALUE);
        if (m_fSilent)
            return L"silent";
        return received ? Describe(received->Header(), received->Body()) : L"closed";
    }

    // All that has come so far, joined by blanks. The refusal of a name that exists marks the end, which a
    // faulty service may never send.
    std::wstring Heard() {
        constexpr size_t MOST_FRAMES = 100'000;
        WriteFrame(CreateTextMessage(MT_ADD_ROBOT, 0, L"Vacek"));
        std::wstring strHeard;
        size_t nFrames = 0;
        for (std::wstring str; (str = Next()) != L"status 1";) {
            if (str == L"closed" || str == L"silent" || ++nFrames > MOST_FRAMES)
                ThrowTestError(
                    FormatText(L"the end of the answers, but after %u frames came \"%s\"; the first: %.200s",
                               static_cast<unsigned>(nFrames), str.c_str(), strHeard.c_str()));
            strHeard += (strHeard.empty() ? L"" : L" ") + str;
        }
        return strHeard;
    }

    // What this request alone brings.
    std::wstring Ask(const Frame& frame) {
        Heard();
        WriteFrame(frame);
        return Heard();
    }

    std::wstring Ask(MessageType nType, const std::wstring& strRobot, DWORD dwParam = 0) {
        return Ask(CreateTextMessage(nType, dwParam, strRobot));
    }

private:
    static void CALLBACK OnSilence(PVOID pv, BOOLEAN) {
        auto* pThis = static_cast<CRobotClient*>(pv);
        pThis->m_fSilent = true;
        pThis->Abort();
    }

    std::atomic<bool> m_fSilent = false;
};
