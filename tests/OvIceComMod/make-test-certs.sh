#!/usr/bin/env bash
# Makes the TLS test files in the folder given: a CA, a server certificate for "localhost"
# signed by it, a client certificate signed by it, and a second CA that signed nothing we use.
set -euo pipefail
dir=$1
cd "$dir"
days=30
subj() { echo "/O=OrvoSpider test/CN=$1"; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days $days -subj "$(subj 'Test CA')" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days $days \
  -subj "$(subj 'Other CA')" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null

leaf() {  # name, common name, extended key usage, subjectAltName
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$(subj "$2")" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nextendedKeyUsage=%s\n%s\n' "$3" "$4" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$1.pem" -days $days \
    -extfile "$1.ext" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
leaf server localhost serverAuth "subjectAltName=DNS:localhost"
leaf client "gathering client" clientAuth ""
chmod 600 ./*.key
