// The personal store's certificates, known by their subjects' common names, and the check of a peer's.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

#include "classlib/autoclose.h"

using CAutoCertificate = CAutoClose<PCCERT_CONTEXT, CertFreeCertificateContext>;

// Whatever its string type; empty when the subject has none.
std::wstring GetCommonName(PCCERT_CONTEXT pCert);

std::vector<std::wstring> ListCertificateNames(bool fMachineStore);

// The first certificate of exactly this name; invalid when there is none.
CAutoCertificate FindCertificate(const std::wstring& strName, bool fMachineStore);

// Whether the certificate chains to a trusted root, with every link in date.
bool IsTrusted(PCCERT_CONTEXT pCert);
