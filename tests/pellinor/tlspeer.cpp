#include "tests/pellinor/tlspeer.h"

#include <mbedtls/net_sockets.h>
#include <ntsecapi.h>

#include "tests/pellinor/fixtures.h"

CTlsPeer::CTlsPeer(bool fServer) : m_fServer(fServer) {
    mbedtls_x509_crt_init(&m_certificate);
    mbedtls_pk_init(&m_key);
    mbedtls_ssl_config_init(&m_config);
    mbedtls_ssl_init(&m_ssl);
    REQUIRE(mbedtls_ssl_config_defaults(&m_config, fServer ? MBEDTLS_SSL_IS_SERVER : MBEDTLS_SSL_IS_CLIENT,
                                        MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0);
    mbedtls_ssl_conf_rng(
        &m_config, [](void*, BYTE* pb, size_t cb) { return RtlGenRandom(pb, cb) ? 0 : -1; }, nullptr);
    mbedtls_ssl_conf_authmode(&m_config, MBEDTLS_SSL_VERIFY_NONE);
    mbedtls_ssl_conf_renegotiation(&m_config, MBEDTLS_SSL_RENEGOTIATION_ENABLED);
    if (fServer) {
        std::string strCertificate = ReadPeerFile("server.der"), strKey = ReadPeerFile("leaf.key");
        REQUIRE(mbedtls_x509_crt_parse_der(&m_certificate,
                                           reinterpret_cast<const BYTE*>(strCertificate.data()),
                                           strCertificate.size()) == 0);
        REQUIRE(mbedtls_pk_parse_key(&m_key, reinterpret_cast<const BYTE*>(strKey.c_str()), strKey.size() + 1,
                                     nullptr, 0) == 0);
        REQUIRE(mbedtls_ssl_conf_own_cert(&m_config, &m_certificate, &m_key) == 0);
    }
    REQUIRE(mbedtls_ssl_setup(&m_ssl, &m_config) == 0);
    mbedtls_ssl_set_bio(&m_ssl, this, Send, Recv, nullptr);
    REQUIRE(m_socket.Create(fServer ? nullptr : L"127.0.0.1"));
}

CTlsPeer::~CTlsPeer() {
    mbedtls_ssl_free(&m_ssl);
    mbedtls_ssl_config_free(&m_config);
    mbedtls_pk_free(&m_key);
    mbedtls_x509_crt_free(&m_certificate);
}

void CTlsPeer::Connect() {
    REQUIRE(m_socket.Connect());
    REQUIRE(mbedtls_ssl_handshake(&m_ssl) == 0);
}

void CTlsPeer::Say(const std::wstring& strLine) {
    int cb = (strLine.size() + 1) * sizeof(WCHAR);
    REQUIRE(mbedtls_ssl_write(&m_ssl, reinterpret_cast<const BYTE*>(strLine.c_str()), cb) == cb);
}

void CTlsPeer::SendEmptyRecord() {
    BYTE bNothing = 0;
    REQUIRE(mbedtls_ssl_write(&m_ssl, &bNothing, 0) == 0);
}

void CTlsPeer::SendWarning() {
    REQUIRE(mbedtls_ssl_send_alert_message(&m_ssl, MBEDTLS_SSL_ALERT_LEVEL_WARNING,
                                           MBEDTLS_SSL_ALERT_MSG_USER_CANCELED) == 0);
}

void CTlsPeer::Renegotiate() {
    mbedtls_ssl_renegotiate(&m_ssl);
}

int CTlsPeer::Send(void* pvThis, const BYTE* pb, size_t cb) {
    DWORD cbSent = cb;
    return static_cast<CTlsPeer*>(pvThis)->m_socket.Send(pb, &cbSent) ? static_cast<int>(cbSent)
                                                                      : MBEDTLS_ERR_NET_SEND_FAILED;
}

int CTlsPeer::Recv(void* pvThis, BYTE* pb, size_t cb) {
    DWORD cbReceived = cb;
    return static_cast<CTlsPeer*>(pvThis)->m_socket.Recv(pb, &cbReceived) ? static_cast<int>(cbReceived)
                                                                          : MBEDTLS_ERR_SSL_CONN_EOF;
}
