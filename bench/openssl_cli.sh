#!/bin/sh
# The self-test as openssl command lines, for comparison: SHA-256 of the
# pass phrase (argument 1), the key from the digest's even bytes, 00 01 02 03
# encrypted with AES-128-CBC and PKCS#5 padding under the IV 00 01 .. 0f,
# and decrypted again.
set -eu
iv=000102030405060708090a0b0c0d0e0f
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

digest=$(printf '%s' "$1" | openssl dgst -sha256 -binary | od -An -v -tx1 | tr -d ' \n')
key=$(printf '%s' "$digest" | sed 's/\(..\)../\1/g')
printf '\000\001\002\003' >"$work/raw"
openssl enc -aes-128-cbc -K "$key" -iv "$iv" -in "$work/raw" -out "$work/crypt"
openssl enc -d -aes-128-cbc -K "$key" -iv "$iv" -in "$work/crypt" -out "$work/decrypted"

echo "Key         : $key"
echo "Crypt data  :$(od -An -v -tx1 "$work/crypt" | tr -d '\n')"
echo "Raw data    :$(od -An -v -tx1 "$work/decrypted" | tr -d '\n')"
cmp -s "$work/raw" "$work/decrypted"
