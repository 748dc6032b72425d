#include "standin/tlsidentity.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "classlib/autoclose.h"
#include "classlib/thread.h"

namespace {

CCriticalSection g_csContainers;

// Wine's provider leaks a registry key at every opening of a named key container, however it is released, so
// each container is opened once and kept.
HCRYPTPROV OpenKeyContainer(const CRYPT_KEY_PROV_INFO& info) {
    using Name = std::tuple<std::wstring, std::wstring, DWORD, DWORD>;
    static std::map<Name, HCRYPTPROV> s_open;
    Name name{info.pwszContainerName ? info.pwszContainerName : L"",
              info.pwszProvName ? info.pwszProvName : L"", info.dwProvType,
              info.dwFlags & CRYPT_MACHINE_KEYSET};
    CAutoLock lock(g_csContainers);
    if (auto it = s_open.find(name); it != s_open.end())
        return it->second;
    HCRYPTPROV hProvider;
    if (!CryptAcquireContextW(&hProvider, info.pwszContainerName, info.pwszProvName, info.dwProvType,
                              info.dwFlags & CRYPT_MACHINE_KEYSET))
        return 0;
    return s_open[name] = hProvider;
}

// A PRIVATEKEYBLOB, or nothing.
std::vector<BYTE> ExportKey(PCCERT_CONTEXT pCert) {
    DWORD cbInfo = 0;
    if (!CertGetCertificateContextProperty(pCert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &cbInfo))
        return {};
    std::vector<BYTE> infoBytes(cbInfo);
    auto* pInfo = reinterpret_cast<CRYPT_KEY_PROV_INFO*>(infoBytes.data());
    HCRYPTPROV hProvider;
    if (!CertGetCertificateContextProperty(pCert, CERT_KEY_PROV_INFO_PROP_ID, pInfo, &cbInfo) ||
        !(hProvider = OpenKeyContainer(*pInfo)))
        return {};

    std::vector<BYTE> blob;
    if (HCRYPTKEY hKey; CryptGetUserKey(hProvider, pInfo->dwKeySpec, &hKey)) {
        DWORD cb = 0;
        CryptExportKey(hKey, 0, PRIVATEKEYBLOB, 0, nullptr, &cb);
        blob.resize(cb);
        if (!CryptExportKey(hKey, 0, PRIVATEKEYBLOB, 0, blob.data(), &cb))
            blob.clear();
        CryptDestroyKey(hKey);
    }
    return blob;
}

}  // namespace

TlsIdentity::TlsIdentity() {
    mbedtls_x509_crt_init(&certificate);
    mbedtls_pk_init(&key);
}

TlsIdentity::~TlsIdentity() {
    if (pCertificate)
        CertFreeCertificateContext(pCertificate);
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&certificate);
}

bool TlsIdentity::Load(PCCERT_CONTEXT pCert) {
    pCertificate = CertDuplicateCertificateContext(pCert);
    std::vector<BYTE> blob = ExportKey(pCert);
    if (blob.empty() ||
        mbedtls_x509_crt_parse_der(&certificate, pCert->pbCertEncoded, pCert->cbCertEncoded) != 0 ||
        mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_RSA)) != 0)
        return false;

    // The exponent, the modulus and the two primes follow each other, each with its lowest byte first.
    auto* pHeader = reinterpret_cast<RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
    size_t cbModulus = pHeader->bitlen / 8, cbPrime = cbModulus / 2;
    auto* pbNext = reinterpret_cast<BYTE*>(&pHeader->pubexp);
    auto takeNumber = [&](size_t cb) {
        std::reverse(pbNext, pbNext + cb);
        return std::exchange(pbNext, pbNext + cb);
    };
    BYTE *pbE = takeNumber(sizeof(DWORD)), *pbN = takeNumber(cbModulus), *pbP = takeNumber(cbPrime),
         *pbQ = takeNumber(cbPrime);

    mbedtls_rsa_context* pRsa = mbedtls_pk_rsa(key);
    return mbedtls_rsa_import_raw(pRsa, pbN, cbModulus, pbP, cbPrime, pbQ, cbPrime, nullptr, 0, pbE,
                                  sizeof(DWORD)) == 0 &&
           mbedtls_rsa_complete(pRsa) == 0;
}

PCCERT_CONTEXT ToCertificateContext(const mbedtls_x509_crt& chain) {
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    PCCERT_CONTEXT pFirst = nullptr;
    for (const mbedtls_x509_crt* pLink = &chain; pLink; pLink = pLink->next)
        CertAddEncodedCertificateToStore(hStore, X509_ASN_ENCODING, pLink->raw.p, pLink->raw.len,
                                         CERT_STORE_ADD_ALWAYS, pLink == &chain ? &pFirst : nullptr);
    CertCloseStore(hStore, 0);
    return pFirst;
}

LONG CheckServerCertificate(const mbedtls_x509_crt& chain, std::wstring strName) {
    CAutoClose<PCCERT_CONTEXT, CertFreeCertificateContext> pCert(ToCertificateContext(chain));
    CAutoClose<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain> pChain;
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    if (pCert.IsInvalid() || !CertGetCertificateChain(nullptr, pCert, nullptr, pCert->hCertStore, &chainPara,
                                                      0, nullptr, pChain.Receive()))
        return SEC_E_CERT_UNKNOWN;

    // Wine's policy lets a chain pass that reaches no root at all.
    if (pChain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_PARTIAL_CHAIN)
        return SEC_E_UNTRUSTED_ROOT;

    // A client that gives no target name has no name checked.
    HTTPSPolicyCallbackData server{
        {sizeof server}, AUTHTYPE_SERVER, 0, strName.empty() ? nullptr : strName.data()};
    CERT_CHAIN_POLICY_PARA policy{sizeof policy, 0, &server};
    CERT_CHAIN_POLICY_STATUS status{sizeof status, 0, 0, 0, nullptr};
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, pChain, &policy, &status))
        return SEC_E_CERT_UNKNOWN;
    switch (static_cast<HRESULT>(status.dwError)) {
    case S_OK:
        return SEC_E_OK;
    case CERT_E_CN_NO_MATCH:
        return SEC_E_WRONG_PRINCIPAL;
    case CERT_E_EXPIRED:
        return SEC_E_CERT_EXPIRED;
    }
    return SEC_E_UNTRUSTED_ROOT;
}
