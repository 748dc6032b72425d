#!/usr/bin/env bash
# with-realm.sh <command>...: runs a command with a throwaway Kerberos realm and an NTLM authority on loopback.
# The users are alice, bob, carol and the caller; the service is chat/localhost. Run it under own-port.sh.
set -euo pipefail
dir=$(mktemp -d "${SCRATCH:-${TMPDIR:-/tmp}}/realm.XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$dir"' EXIT

realm=LARKSPIRE.TEST address=127.0.0.1:21188 samba_ntlm_auth=$(command -v ntlm_auth)
LARKSPIRE_PASSWORD=$(od -An -N12 -tx1 /dev/urandom | tr -d ' ')
export LARKSPIRE_PASSWORD PATH=$dir:$PATH:/usr/sbin
export KRB5_CONFIG=$dir/krb5.conf KRB5_KDC_PROFILE=$dir/krb5.conf KRB5_KTNAME=$dir/keytab
export KRB5CCNAME=MEMORY:tickets KRB5RCACHEDIR=$dir

cat >"$KRB5_CONFIG" <<END
[libdefaults]
default_realm = $realm
forwardable = true
dns_lookup_kdc = false
dns_canonicalize_hostname = false
rdns = false
[realms]
$realm = {
    kdc = $address
    kdc_listen = $address
    kdc_tcp_listen = $address
    database_name = $dir/principals
    key_stash_file = $dir/stash
}
[logging]
kdc = FILE:$dir/kdc.log
END

# Wine's signing and sealing work with the oldest form of NTLM only.
cat >"$dir/smb.conf" <<END
[global]
ntlm auth = yes
client ntlmv2 auth = no
ntlmssp_client:ntlm2 = no
ntlmssp_server:ntlm2 = no
END

# Given a password, the server's helper checks clients against it and needs no domain controller.
cat >"$dir/ntlm_auth" <<END
#!/bin/sh
case "\$*" in *squid*) set -- "\$@" --username=anyone --domain=$realm --password=$LARKSPIRE_PASSWORD ;; esac
exec "$samba_ntlm_auth" --configfile="$dir/smb.conf" "\$@"
END
chmod +x "$dir/ntlm_auth"

kdb5_util create -s -P "$LARKSPIRE_PASSWORD" >/dev/null
{
    printf "addprinc -pw $LARKSPIRE_PASSWORD %s\n" alice bob carol "$(id -un)"
    echo "addprinc -randkey +ok_as_delegate chat/localhost"
    echo "ktadd chat/localhost"
} | kadmin.local >"$dir/kadmin.log" 2>&1

krb5kdc -n 2>"$dir/kdc.err" &
until grep -qs 'commencing operation' "$dir/kdc.log"; do
    kill -0 $! 2>/dev/null || { cat "$dir"/kdc.* >&2 && exit 1; }
    sleep 0.05
done

"$@"
