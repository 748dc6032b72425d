// Certificates and keys on their way between the certificate store and Mbed TLS.
#pragma once

#include <windows.h>

#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>
#include <wincrypt.h>

#include <string>

struct TlsIdentity {
    TlsIdentity();
    ~TlsIdentity();

    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    // False unless the certificate has an exportable RSA key.
    bool Load(PCCERT_CONTEXT pCert);

    // A credential keeps its certificate, and with it the certificate's store, until it is freed.
    PCCERT_CONTEXT pCertificate = nullptr;
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;
};

// The first certificate of a chain, with the others in its store. The caller frees it.
PCCERT_CONTEXT ToCertificateContext(const mbedtls_x509_crt& chain);

// What a client does unasked on Windows: checks the server's chain, dates and, when it is given one, name.
// Returns a security status.
LONG CheckServerCertificate(const mbedtls_x509_crt& chain, std::wstring strName);
