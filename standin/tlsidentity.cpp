#include "standin/tlsidentity.h"

#include <algorithm>
#include <vector>

#include "classlib/autoclose.h"

namespace {

// A PRIVATEKEYBLOB, or nothing.
std::vector<BYTE> ExportKey(PCCERT_CONTEXT pCert) {
    HCRYPTPROV hProvider;
    DWORD dwKeySpec;
    BOOL fOwned;
    if (!CryptAcquireCertificatePrivateKey(pCert, 0, nullptr, &hProvider, &dwKeySpec, &fOwned))
        return {};

    std::vector<BYTE> blob;
    if (HCRYPTKEY hKey; CryptGetUserKey(hProvider, dwKeySpec, &hKey)) {
        DWORD cb = 0;
        CryptExportKey(hKey, 0, PRIVATEKEYBLOB, 0, nullptr, &cb);
        blob.resize(cb);
        if (!CryptExportKey(hKey, 0, PRIVATEKEYBLOB, 0, blob.data(), &cb))
            blob.clear();
        CryptDestroyKey(hKey);
    }
    if (fOwned)
        CryptReleaseContext(hProvider, 0);
    return blob;
}

}  // namespace

TlsIdentity::TlsIdentity() {
    mbedtls_x509_crt_init(&certificate);
    mbedtls_pk_init(&key);
}

TlsIdentity::~TlsIdentity() {
    mbedtls_pk_free(&key);
    mbedtls_x509_crt_free(&certificate);
}

bool TlsIdentity::Load(PCCERT_CONTEXT pCert) {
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

    HTTPSPolicyCallbackData server{{sizeof server}, AUTHTYPE_SERVER, 0, strName.data()};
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
