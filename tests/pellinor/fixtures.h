// The certificates of with-peers.sh, and a Pellinor to chat with.
#pragma once

#include "pellinor/chatids.h"
#include "tests/support/test.h"

inline const std::wstring SERVER_NAME = L"chat.example";
inline const std::wstring LOCAL_NAME = L"localhost";  // a server's name that a client can call
inline const std::wstring CLIENT_NAME = L"Zo\u00EB \u017Bak";
inline const std::wstring ANONYMOUS = L"[Anonymous]";

// Fills the user's personal store and trusts the one root.
void InstallCertificates();

// The bytes of a file of with-peers.sh.
std::string ReadPeerFile(const std::string& strName);

class CChatter {
public:
    void Listen(const std::wstring& strCertificate = SERVER_NAME, bool fMutualAuth = false);
    void Call(const std::wstring& strCertificate = ANONYMOUS, const std::wstring& strTarget = SERVER_NAME,
              const std::wstring& strHost = L"127.0.0.1");
    // Returns once the peer has taken the line, which the dialog then shows.
    void Say(const std::wstring& strLine);
    void WaitUntilSecure() { dialog.WaitForText(IDC_STATUS, L"Secure Connection Established"); }
    std::wstring WaitUntilClosed() { return dialog.WaitForText(IDC_STATUS, L"Connection Closed"); }

    CProgram program{StandinPath(L"Pellinor.exe")};
    CWindow dialog = program.Dialog(L"Pellinor is running as \"");

private:
    void Connect(int nRole, const std::wstring& strCertificate);
};
