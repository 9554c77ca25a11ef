#!/usr/bin/env bash
# tools/demo_key.sh PEM: makes the demo service's Ed25519 key pair in PEM (the private half, kept
# in a build folder, never committed) unless it is there already, and prints the public half as
# the 64 lower-case hex digits that TARN_SERVICE_PUBLIC_KEY takes.
set -euo pipefail
pem=${1:?usage: tools/demo_key.sh PEM}
if [[ ! -s "$pem" ]]; then
  mkdir -p "$(dirname "$pem")"
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$pem.tmp")
  mv "$pem.tmp" "$pem"
fi
# The DER form of an Ed25519 public key ends with the key's 32 bytes.
openssl pkey -in "$pem" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
echo
