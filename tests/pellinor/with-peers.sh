#!/usr/bin/env bash
# with-peers.sh <command>...: runs a test beside fresh certificates, and OpenSSL as a peer when it asks for one.
# The test asks by creating s_client or s_server, and finds what OpenSSL has received in openssl.out.
set -euo pipefail
# The loopback's segments are so large that a peer that stops reading would let megabytes pile up before the
# sender waits. In a network of its own it gets an Ethernet's size.
[ -z "${OWN_NETWORK:-}" ] || ip link set lo mtu 1500
mkdir tls
cd tls

# certify <name> <subject> <issuer> <days>
certify() {
    openssl req -new -utf8 -key leaf.key -subj "$2" |
        openssl x509 -req -CA "$3.pem" -CAkey root.key -days "$4" -outform DER -out "$1.der"
}

{
    openssl genrsa -out root.key 2048
    openssl genrsa -out leaf.key 2048
    openssl rsa -in leaf.key -outform MSBLOB -out leaf.blob
    for root in trusted unknown; do
        openssl req -x509 -key root.key -subj "/CN=$root root" -out $root.pem
    done
    openssl x509 -in trusted.pem -outform DER -out trusted.der
    certify server /CN=chat.example trusted 1
    certify localhost /CN=localhost trusted 1
    certify client /CN=Zoë\ Żak trusted 1
    certify stranger /CN=stranger unknown 1
    certify expired /CN=expired trusted -1
    certify nameless /O=Nobody trusted 1
} 2>certify.log || { cat certify.log >&2 && exit 1; }

openssl_peer() {
    until [ -e s_client ] || [ -e s_server ]; do sleep 0.1; done
    # A pipe that never ends, with one line: an odd number of bytes and no terminator.
    mkfifo input
    exec <>input >openssl.out 2>&1
    printf 'h\0i\0!' >input
    [ -e s_server ] || exec openssl s_client -quiet -connect 127.0.0.1:2112 -cert client.der -key leaf.key \
        -CAfile trusted.pem -verify_return_error -verify_hostname chat.example
    exec openssl s_server -accept 127.0.0.1:2112 -cert server.der -key leaf.key -CAfile trusted.pem \
        -Verify 1 -verify_return_error
}
openssl_peer &
peer=$!
trap 'kill $peer 2>/dev/null || true' EXIT

cd ..
"$@"
