// A TLS peer of the test's own, over Mbed TLS, that sends what Pellinor never does.
#pragma once

#include <mbedtls/ssl.h>

#include <string>

#include "pellinor/sockettransport.h"

class CTlsPeer {
public:
    // A server listens at once, with the certificate of chat.example; a client is anonymous.
    explicit CTlsPeer(bool fServer);
    ~CTlsPeer();

    CTlsPeer(const CTlsPeer&) = delete;
    CTlsPeer& operator=(const CTlsPeer&) = delete;

    // Accepts or calls Pellinor, and runs the handshake.
    void Connect();

    void Say(const std::wstring& strLine);
    void SendEmptyRecord();
    void SendWarning();

    // A server's request for a new handshake, or a client's new hello. A client waits for the answer, and
    // returns when there is none.
    void Renegotiate();

private:
    static int Send(void* pvThis, const BYTE* pb, size_t cb);
    static int Recv(void* pvThis, BYTE* pb, size_t cb);

    bool m_fServer;
    CSocketTransport m_socket;
    mbedtls_x509_crt m_certificate;
    mbedtls_pk_context m_key;
    mbedtls_ssl_config m_config;
    mbedtls_ssl_context m_ssl;
};
