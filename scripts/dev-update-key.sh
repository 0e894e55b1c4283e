#!/usr/bin/env bash
# Prints the public key that builds made here trust for updates (Base64 of a
# minisign public-key file). The key pair is made on first use, without a
# password, beside the devstack's certificate, and never leaves this machine;
# tests sign their update archives with it. Prints nothing without minisign.
#   scripts/dev-update-key.sh [DEVSTACK_CACHE_DIR]
set -euo pipefail
dir="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/velka-devstack}/update-key"
if [ ! -s "$dir/minisign.pub" ] || [ ! -s "$dir/minisign.key" ]; then
  command -v minisign >/dev/null || exit 0
  mkdir -p "$dir"
  chmod 700 "$dir"
  minisign -G -W -f -p "$dir/minisign.pub" -s "$dir/minisign.key" </dev/null >/dev/null
fi
base64 -w0 "$dir/minisign.pub"
