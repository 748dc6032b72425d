/*
 * Sets up the user's certificate stores from files under C:\tls and works a chat dialog the way a
 * user would. InstallCertificates imports one private key, ties the personal certificates to it
 * and adds the root. Listen and Call set what differs between the roles and then share Connect,
 * which chooses the certificate and starts.
 */
#include "tests/pellinor/fixtures.h"

#include <fstream>
#include <iterator>

#include "pellinor/certificates.h"

namespace {

CAutoCertificate AddCertificate(PCWSTR pszStore, const std::string& strName) {
    std::string strDer = ReadPeerFile(strName + ".der");
    HCERTSTORE hStore = CertOpenSystemStoreW(0, pszStore);
    CAutoCertificate pCert;
    // CERT_STORE_ADD_NEW refuses a certificate that is already in the store, so a second
    // installation for the same user fails here.
    Ensure(CertAddEncodedCertificateToStore(hStore, X509_ASN_ENCODING, reinterpret_cast<BYTE*>(strDer.data()),
                                            strDer.size(), CERT_STORE_ADD_NEW, pCert.Receive()),
           L"add a certificate");
    CertCloseStore(hStore, 0);
    return pCert;
}

void ImportKey(PCWSTR pszContainer) {
    std::string strBlob = ReadPeerFile("leaf.blob");
    HCRYPTPROV hProvider;
    HCRYPTKEY hKey;
    // CRYPT_NEWKEYSET likewise fails if the container exists. The container outlasts the handles
    // released below, which the certificates rely on.
    Ensure(CryptAcquireContextW(&hProvider, pszContainer, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET) &&
               CryptImportKey(hProvider, reinterpret_cast<BYTE*>(strBlob.data()), strBlob.size(), 0,
                              CRYPT_EXPORTABLE, &hKey),
           L"import the key");
    CryptDestroyKey(hKey);
    CryptReleaseContext(hProvider, 0);
}

}  // namespace

void InstallCertificates() {
    WCHAR szContainer[] = L"chat", szProvider[] = MS_ENHANCED_PROV_W;
    ImportKey(szContainer);
    // One key serves all six personal certificates; the root gets none, as it is there just to be
    // trusted.
    CRYPT_KEY_PROV_INFO key{szContainer, szProvider, PROV_RSA_FULL, 0, 0, nullptr, AT_KEYEXCHANGE};
    for (PCSTR pszName : {"stranger", "server", "client", "expired", "nameless", "localhost"})
        Ensure(CertSetCertificateContextProperty(AddCertificate(L"MY", pszName), CERT_KEY_PROV_INFO_PROP_ID,
                                                 0, &key),
               L"attach the key");
    AddCertificate(L"ROOT", "trusted");
}

// A file that is missing gives an empty string and no error, so callers can poll for one that is
// still to be written.
std::string ReadPeerFile(const std::string& strName) {
    std::ifstream file("C:\\tls\\" + strName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void CChatter::Listen(const std::wstring& strCertificate, bool fMutualAuth) {
    dialog.Check(IDC_MUTUAL_AUTH, fMutualAuth);
    Connect(IDC_SERVER, strCertificate);
    dialog.WaitForText(IDC_STATUS, L"Waiting for Client...");
}

void CChatter::Call(const std::wstring& strCertificate, const std::wstring& strTarget,
                    const std::wstring& strHost) {
    // The role comes before the host, whose field is disabled in a fresh dialog.
    dialog.Press(IDC_CLIENT);
    dialog.Type(IDC_HOST, strHost);
    dialog.Type(IDC_TARGET, strTarget);
    Connect(IDC_CLIENT, strCertificate);
}

void CChatter::Say(const std::wstring& strLine) {
    dialog.Type(IDC_LINE, strLine);
    dialog.Press(IDC_SEND);
    WaitUntil(L"the line is taken", [&] { return dialog.Text(IDC_LINE).empty(); });
}

void CChatter::Connect(int nRole, const std::wstring& strCertificate) {
    dialog.Press(nRole);
    dialog.Select(IDC_CHOICE, strCertificate);
    // Clearing the pane keeps later waits from matching the text of an earlier connection.
    dialog.Press(IDC_CLEAR_STATUS);
    dialog.Press(IDC_CONNECT);
}
