#include "marrowick/sspichat.h"

#include "classlib/impersonation.h"
#include "classlib/text.h"
#include "marrowick/handshake.h"
#include "marrowick/messages.h"
#include "marrowick/resource.h"
#include "pellinor/chatdialog.h"

namespace {

constexpr struct {
    PCWSTR pszShown;
    PCWSTR pszName;
} PackageTable[] = {{L"NT LanMan", L"NTLM"}, {L"Kerberos", L"Kerberos"}, {L"Negotiate", L"Negotiate"}};

constexpr size_t NTLM_ROW = 0;

constexpr int SETTING_IDS[] = {IDC_SERVER, IDC_HOST,    IDC_TARGET,      IDC_CLIENT,
                               IDC_CHOICE, IDC_ENCRYPT, IDC_MUTUAL_AUTH, IDC_DELEGATION};

constexpr ChatStyle STYLE = {
    .pszProgram = L"Marrowick",
    .nIconID = IDI_MARROWICK,
    .pszLineFormat = L"%s>  %s",
    .pszChatOverflow = L"<< Print buffer's memory exceeded.  Buffer cleared! >>",
    .pszStatusOverflow = L"<< Print buffers memory exceeded.  Buffer cleared! >>",
    .settingIDs = SETTING_IDS,
};

constexpr WCHAR NO_DELEGATION[] = L"Delegation was requested, but was not available.\n"
                                  L"This is most likely because your server account\n"
                                  L"has not been trusted for delegation by a domain\n"
                                  L"administrator.\n\n"
                                  L"Additionally, it is also possible that the client\n"
                                  L"did not request delegation, or that \"Mutual Auth\"\n"
                                  L"was not selected.\n";

size_t GetPackageRow(HWND hwnd) {
    size_t nRow = SendDlgItemMessageW(hwnd, IDC_CHOICE, CB_GETCURSEL, 0, 0);
    return nRow < std::size(PackageTable) ? nRow : NTLM_ROW;
}

// Empty when the user cannot be impersonated.
std::wstring GetUserNameOf(HANDLE hToken) {
    CImpersonation user(hToken);
    return user.IsActive() ? GetThreadUserName() : L"";
}

// False, with no dialog, when the token does not allow delegation.
bool RunDelegatedDialog(HANDLE hClientToken) {
    CAutoHandle hToken;
    if (!DuplicateTokenEx(hClientToken, MAXIMUM_ALLOWED, nullptr, SecurityDelegation, TokenImpersonation,
                          hToken.Receive()))
        return false;
    CImpersonation client(hToken);
    if (!client.IsActive())
        return false;
    SspiChatState state(hToken);
    RunChatDialog(state);
    return true;
}

// Owns the token.
unsigned DelegationThread(HANDLE hToken) {
    CAutoHandle hClientToken(hToken);
    if (!RunDelegatedDialog(hClientToken))
        MessageBoxW(nullptr, NO_DELEGATION, STYLE.pszProgram, MB_OK);
    return 0;
}

}  // namespace

SspiChatState::SspiChatState(HANDLE hToken) : ChatState(STYLE), m_hToken(hToken) {}

void SspiChatState::InitControls() {
    m_layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_RIGHT, FALSE, IDC_CHOICE, IDC_TARGET);
    m_layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_MIDDLE, FALSE, IDC_CHOICE_LABEL, IDC_TARGET_LABEL);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_RIGHT, IDC_SETTINGS_FRAME, TRUE);
    m_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_TOP_MIDDLE, IDC_HOST);
    m_layout.AnchorControls(ANCHOR_TOP_MIDDLE, ANCHOR_TOP_MIDDLE, FALSE, IDC_MUTUAL_AUTH, IDC_ENCRYPT,
                            IDC_CONNECT, IDC_DISCONNECT, IDC_CANCEL_CONNECT, IDC_DELEGATION);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_BOTTOM_RIGHT, IDC_STATUS_LABEL, TRUE);
    m_layout.AnchorControl(ANCHOR_TOP_MIDDLE, ANCHOR_BOTTOM_RIGHT, IDC_STATUS);
    m_layout.AnchorControl(ANCHOR_TOP_LEFT, ANCHOR_BOTTOM_MIDDLE, IDC_CHAT);
    m_layout.AnchorControl(ANCHOR_BOTTOM_LEFT, ANCHOR_BOTTOM_MIDDLE, IDC_LINE);
    m_layout.AnchorControl(ANCHOR_BOTTOM_MIDDLE, ANCHOR_BOTTOM_MIDDLE, IDC_SEND);
    m_layout.AnchorControl(ANCHOR_BOTTOM_RIGHT, ANCHOR_BOTTOM_RIGHT, IDC_CLEAR_STATUS);
    m_layout.AnchorControl(ANCHOR_TOP_RIGHT, ANCHOR_TOP_RIGHT, IDC_SHOW_HELP);

    // Inserting keeps the table's order, although the list is a sorted one.
    for (size_t nRow = 0; nRow < std::size(PackageTable); nRow++)
        SendDlgItemMessageW(m_hwndDlg, IDC_CHOICE, CB_INSERTSTRING, nRow,
                            reinterpret_cast<LPARAM>(PackageTable[nRow].pszShown));
    SendDlgItemMessageW(m_hwndDlg, IDC_CHOICE, CB_SETCURSEL, NTLM_ROW, 0);
}

void SspiChatState::UpdateIdleControls() {
    bool fNtlm = GetPackageRow(m_hwndDlg) == NTLM_ROW;
    for (int nID : {IDC_MUTUAL_AUTH, IDC_DELEGATION}) {
        EnableControl(m_hwndDlg, nID, !fNtlm);
        if (fNtlm)
            CheckDlgButton(m_hwndDlg, nID, BST_UNCHECKED);
    }
}

void SspiChatState::ReadSettings() {
    m_fEncrypt = IsChecked(m_hwndDlg, IDC_ENCRYPT);
    m_fDelegation = IsChecked(m_hwndDlg, IDC_DELEGATION);
    m_pszPackage = PackageTable[GetPackageRow(m_hwndDlg)].pszName;
}

bool SspiChatState::SendLine(std::span<const BYTE> line) {
    return m_fEncrypt ? SendEncryptedMessage(this, line) : SendSignedMessage(this, line);
}

std::optional<std::wstring> SspiChatState::ReceiveLine() {
    return m_fEncrypt ? ReceiveEncryptedMessage(this) : ReceiveSignedMessage(this);
}

void SspiChatState::ReleaseSecurity() {
    if (!IsEmpty(m_hContext))
        DeleteSecurityContext(&m_hContext);
    if (!IsEmpty(m_hCred))
        FreeCredentialsHandle(&m_hCred);
    m_hContext = m_hCred = {};
}

void SspiChatState::RunConnection() {
    if (!m_hToken)
        return ChatState::RunConnection();

    // The caption names the client, so the connection is made as the client or not at all.
    CImpersonation client(m_hToken);
    if (client.IsActive())
        ChatState::RunConnection();
}

bool SspiChatState::EstablishSecureConnection() {
    if (!ConnectTransport(this))
        return false;

    CredHandle hCred;
    TimeStamp tsExpiry;
    SECURITY_STATUS ss = AcquireCredentialsHandleW(nullptr, const_cast<PWSTR>(m_pszPackage), SECPKG_CRED_BOTH,
                                                   nullptr, nullptr, nullptr, nullptr, &hCred, &tsExpiry);
    if (ss != SEC_E_OK) {
        ReportSecurityError(this, L"AcquireCredentialsHandle", ss);
        return false;
    }
    m_hCred = hCred;
    return m_fServer ? AuthenticateClient() : AuthenticateToServer();
}

bool SspiChatState::AuthenticateClient() {
    if (!ServerHandshakeAuth(this)) {
        ShowNotice(this, L"ServerHandshakeAuth failed");
        return false;
    }
    CAutoHandle hClientToken;
    if (QuerySecurityContextToken(&m_hContext, hClientToken.Receive()) != SEC_E_OK)
        return false;
    m_szPeerName = GetUserNameOf(hClientToken);
    if (m_szPeerName.empty())
        return false;

    if (m_fDelegation && StartThread<DelegationThread, void>(hClientToken).IsValid())
        hClientToken.Detach();
    return true;
}

bool SspiChatState::AuthenticateToServer() {
    if (!ClientHandshakeAuth(this)) {
        ShowNotice(this, L"ClientHandshakeAuth failed");
        return false;
    }
    m_szPeerName = L"<Server>";
    return true;
}
