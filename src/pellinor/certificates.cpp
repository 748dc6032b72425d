#include "pellinor/certificates.h"

namespace {

constexpr DWORD ENCODING = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

void CloseStore(HCERTSTORE hStore) {
    CertCloseStore(hStore, 0);
}

std::vector<CAutoCertificate> ReadPersonalStore(bool fMachineStore) {
    DWORD dwLocation = fMachineStore ? CERT_SYSTEM_STORE_LOCAL_MACHINE : CERT_SYSTEM_STORE_CURRENT_USER;
    CAutoClose<HCERTSTORE, CloseStore> hStore(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_A, ENCODING, 0, dwLocation, "MY"));
    if (hStore.IsInvalid())
        return {};

    std::vector<CAutoCertificate> certificates;
    PCCERT_CONTEXT pCert = nullptr;
    while ((pCert = CertFindCertificateInStore(hStore, ENCODING, 0, CERT_FIND_ANY, nullptr, pCert)))
        certificates.emplace_back(CertDuplicateCertificateContext(pCert));
    return certificates;
}

}  // namespace

std::wstring GetCommonName(PCCERT_CONTEXT pCert) {
    char szAttribute[] = szOID_COMMON_NAME;
    std::wstring strName(CertGetNameStringW(pCert, CERT_NAME_ATTR_TYPE, 0, szAttribute, nullptr, 0), L'\0');
    CertGetNameStringW(pCert, CERT_NAME_ATTR_TYPE, 0, szAttribute, strName.data(), strName.size());
    return strName.c_str();
}

std::vector<std::wstring> ListCertificateNames(bool fMachineStore) {
    std::vector<std::wstring> names;
    for (const CAutoCertificate& pCert : ReadPersonalStore(fMachineStore))
        names.push_back(GetCommonName(pCert));
    return names;
}

CAutoCertificate FindCertificate(const std::wstring& strName, bool fMachineStore) {
    // The store's own search compares encoded bytes, and would miss a name of another string type.
    for (CAutoCertificate& pCert : ReadPersonalStore(fMachineStore)) {
        if (GetCommonName(pCert) == strName)
            return std::move(pCert);
    }
    return {};
}

bool IsTrusted(PCCERT_CONTEXT pCert) {
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    CAutoClose<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain> pChain;
    if (!CertGetCertificateChain(nullptr, pCert, nullptr, pCert->hCertStore, &chainPara, 0, nullptr,
                                 pChain.Receive()))
        return false;

    // Which of these the base policy looks at differs from system to system.
    constexpr DWORD FATAL = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_PARTIAL_CHAIN |
                            CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_INVALID_BASIC_CONSTRAINTS;
    CERT_CHAIN_POLICY_PARA policy{sizeof policy, 0, nullptr};
    CERT_CHAIN_POLICY_STATUS status{sizeof status, 0, 0, 0, nullptr};
    return (pChain->TrustStatus.dwErrorStatus & FATAL) == 0 &&
           CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, pChain, &policy, &status) &&
           status.dwError == NO_ERROR;
}
