// What one chat dialog knows. A program derives from it to add its settings and its security layer.
#pragma once

#include <memory>
#include <optional>

#include "classlib/uilayout.h"
#include "pellinor/chatpane.h"
#include "pellinor/transport.h"

inline constexpr size_t MAX_SETTING_LENGTH = 1023;

// How the chat programs differ in looks.
struct ChatStyle {
    PCWSTR pszProgram;
    int nIconID;
    PCWSTR pszLineFormat;    // takes the speaker and the line
    PCWSTR pszChatOverflow;  // the notices, without a line end
    PCWSTR pszStatusOverflow;
    std::span<const int> settingIDs;  // the controls that are enabled only while idle
};

struct ChatState {
    explicit ChatState(const ChatStyle& style)
        : m_style(style), m_chatPane(style.pszChatOverflow), m_statusPane(style.pszStatusOverflow) {}
    virtual ~ChatState() = default;

    // On the dialog's thread.
    virtual void InitControls() = 0;      // anchors the controls and fills the list
    virtual void UpdateIdleControls() {}  // after a change of the role or of the list's selection
    virtual void ReadSettings() = 0;      // at Connect, once the settings below have been read
    virtual void ReleaseSecurity() = 0;   // after every attempt, when the connection's threads have ended

    // On the line's own thread, while the connection thread receives.
    virtual bool SendLine(std::span<const BYTE> line) = 0;

    // On the connection thread.
    virtual bool EstablishSecureConnection() = 0;  // begins with ConnectTransport and sets m_szPeerName
    virtual std::optional<std::wstring> ReceiveLine() = 0;  // nothing when the connection is over

    // All of the connection thread's work. An override wraps it, to run it as another user.
    virtual void RunConnection();

    const ChatStyle& m_style;
    CUILayout m_layout;
    HWND m_hwndDlg = nullptr;
    CChatPane m_chatPane;
    CChatPane m_statusPane;

    bool m_fServer = true;
    bool m_fMutualAuth = false;
    std::wstring m_szTargetName;
    std::wstring m_szOwnName;  // the dialog thread's user, unless ReadSettings changes it
    std::wstring m_szPeerName;

    std::unique_ptr<CTransport> m_pTransport;  // null while idle
    CAutoHandle m_hReadThread;
    bool m_fEndRequested = false;

    // The line on its way, which stays as it is until its thread has posted UM_LINESENT.
    CAutoHandle m_hSendThread;
    std::wstring m_strSending;
    bool m_fClosedWhileSending = false;
};

// From the connection thread to the dialog: sent after the handshake, and posted as its last act.
inline constexpr UINT UM_SECURECONNECTION = 0x181E;
inline constexpr UINT UM_CONNECTIONCLOSED = 0x181F;

// Posted by a line's thread as its last act; wParam is TRUE when the peer has taken the line.
inline constexpr UINT UM_LINESENT = 0x1821;

// Says what it is waiting for, and connects or accepts.
bool ConnectTransport(ChatState* pscState);

void AppendChat(ChatState* pscState, const std::wstring& strSpeaker, const std::wstring& strLine);
void AppendStatus(ChatState* pscState, const std::wstring& strLine);

// Adds the title, if there is one, and a hex dump to the status pane.
void DumpBlob(ChatState* pscState, PCWSTR pszTitle, const BYTE* pb, DWORD cb);

// A box without an owner, captioned with the program's name.
void ShowNotice(const ChatState* pscState, const std::wstring& strText);
void ReportSecurityError(const ChatState* pscState, PCWSTR pszApi, LONG ss);
