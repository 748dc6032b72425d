// Pellinor: a chat over TLS, with certificates from the personal store.
#include "classlib/text.h"
#include "pellinor/chatdialog.h"
#include "pellinor/resource.h"
#include "pellinor/tlschannel.h"

namespace {

constexpr int SETTING_IDS[] = {IDC_SERVER, IDC_HOST, IDC_TARGET, IDC_CLIENT, IDC_MUTUAL_AUTH, IDC_CHOICE};

constexpr ChatStyle STYLE = {
    .pszProgram = L"Pellinor",
    .nIconID = IDI_PELLINOR,
    .pszLineFormat = L"%s > %s",
    .pszChatOverflow = L"<<Print buffer's memory exceeded.  Buffer cleared!>>",
    .pszStatusOverflow = L"<<Print buffers memory exceeded.  Buffer cleared!>>",
    .settingIDs = SETTING_IDS,
};

constexpr WCHAR ANONYMOUS[] = L"[Anonymous]";
constexpr WCHAR MAPPED_NOTICE[] =
    L"The client's certificate maps to a\nuser account in this domain.  Pellinor\n"
    L"temporarily impersonated the client\nconnection to find the name of the\naccount.\n\nUser Account "
    L"Name: ";
constexpr WCHAR CLIENT_FAILURE[] =
    L"ClientHandshakeAuth failed\n\nCheck to make sure that the name in the \n"
    L"\"Server Certificate Name\" field matches\nthe common name of the server's certificate.";

class CTlsChat final : public ChatState {
public:
    CTlsChat() : ChatState(STYLE) {}

    void InitControls() override;
    void ReadSettings() override;
    bool EstablishSecureConnection() override;
    bool SendLine(std::span<const BYTE> line) override { return m_pChannel->SendEncryptedMessage(line); }
    std::optional<std::wstring> ReceiveLine() override { return m_pChannel->ReceiveEncryptedMessage(); }
    void ReleaseSecurity() override { m_pChannel.reset(); }

private:
    void AnchorControls();
    void FillCertificateList();
    bool SecureAsServer();
    bool SecureAsClient();

    const bool m_fMachineStore = lstrcmpiW(GetThreadUserName().c_str(), L"system") == 0;
    std::unique_ptr<CTlsChannel> m_pChannel;
};

void CTlsChat::InitControls() {
    AnchorControls();
    FillCertificateList();
}

void CTlsChat::AnchorControls() {
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_RIGHT, IDC_CHOICE);
    m_layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_MIDDLE, FALSE, IDC_CHOICE_LABEL, IDC_STATUS_LABEL,
                            IDC_TARGET_LABEL);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_RIGHT, IDC_SETTINGS_FRAME, TRUE);
    m_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_MIDDLE, IDC_HOST);
    m_layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_MIDDLE, FALSE, IDC_MUTUAL_AUTH, IDC_CONNECT,
                            IDC_CANCEL_CONNECT, IDC_DISCONNECT);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_BOTTOM_RIGHT, IDC_STATUS);
    m_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_MIDDLE, IDC_CHAT);
    m_layout.AnchorControl(ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_MIDDLE, IDC_LINE);
    m_layout.AnchorControl(ANCHOR_BOTTOM_MIDDLE, ANCHOR_BOTTOM_MIDDLE, IDC_SEND);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_RIGHT, IDC_TARGET);
    m_layout.AnchorControl(ANCHOR_BOTTOM_RIGHT, ANCHOR_BOTTOM_RIGHT, IDC_CLEAR_STATUS);
    m_layout.AnchorControl(ANCHOR_TOP_RIGHT, ANCHOR_TOP_RIGHT, IDC_SHOW_HELP);
}

void CTlsChat::FillCertificateList() {
    HWND hwndList = GetDlgItem(m_hwndDlg, IDC_CHOICE);
    for (const std::wstring& strName : ListCertificateNames(m_fMachineStore))
        SendMessageW(hwndList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strName.c_str()));
    SendMessageW(hwndList, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(ANONYMOUS));
    SendMessageW(hwndList, CB_SETCURSEL, 0, 0);
}

void CTlsChat::ReadSettings() {
    m_szOwnName = GetControlText(m_hwndDlg, IDC_CHOICE);
    // Without a name to hold the server's certificate against, any trusted certificate would do.
    if (!m_fServer && m_szTargetName.empty())
        m_szTargetName = GetControlText(m_hwndDlg, IDC_HOST, MAX_SETTING_LENGTH);
}

bool CTlsChat::EstablishSecureConnection() {
    m_pChannel = std::make_unique<CTlsChannel>(this);
    if (!ConnectTransport(this) || !(m_fServer ? SecureAsServer() : SecureAsClient()))
        return false;
    m_szPeerName = m_pChannel->GetPeerCertificateName();
    return !m_szPeerName.empty();
}

bool CTlsChat::SecureAsServer() {
    if (!m_pChannel->AcquireCertificateCredentials(m_szOwnName, m_fMachineStore, SECPKG_CRED_INBOUND))
        return false;
    if (!m_pChannel->ServerHandshakeAuth()) {
        ShowNotice(this, L"ServerHandshakeAuth failed");
        return false;
    }
    if (std::optional<std::wstring> user = m_pChannel->GetMappedUserName())
        ShowNotice(this, MAPPED_NOTICE + *user);
    return true;
}

bool CTlsChat::SecureAsClient() {
    if (!m_pChannel->AcquireAnonymousCredentials())
        return false;
    if (lstrcmpiW(m_szOwnName.c_str(), ANONYMOUS) != 0 &&
        !m_pChannel->AcquireCertificateCredentials(m_szOwnName, m_fMachineStore, SECPKG_CRED_OUTBOUND))
        return false;
    if (!m_pChannel->ClientHandshakeAuth()) {
        ShowNotice(this, CLIENT_FAILURE);
        return false;
    }
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    CTlsChat chat;
    RunChatDialog(chat);
    return 0;
}
