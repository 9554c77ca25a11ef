#!/usr/bin/env bash
# The private apt sources of scripts/windows-deps: one deb-src line for every Debian deb entry of
# an /etc/apt, read from one-line and deb822 files alike. Usage: windows_deps_sources.sh SCRIPT
set -euo pipefail

script=$1
# shellcheck source=/dev/null
source "$script"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
key=/usr/share/keyrings/debian-archive-keyring.gpg
failures=0

# Each case: a name, then pairs of (file under /etc/apt, content), then "--" and the expected lines.
check() {
  local name=$1
  shift
  local etc=$tmp/$name
  mkdir -p "$etc/sources.list.d"
  while [[ $1 != "--" ]]; do
    printf '%s' "$2" >"$etc/$1"
    shift 2
  done
  shift
  local expected actual
  expected=$(printf '%s\n' "$@")
  actual=$(debian_source_entries "$etc")
  if [[ "$actual" != "$expected" ]]; then
    echo "FAIL $name"$'\n'"expected:"$'\n'"$expected"$'\n'"actual:"$'\n'"$actual"
    failures=$((failures + 1))
  fi
}

check one-line \
  sources.list '# deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm main contrib  # trailing comment
deb-src http://deb.debian.org/debian bookworm main
deb [ arch=amd64 signed-by=/etc/apt/keyrings/other.gpg ] http://mirror.example.org/debian/ bookworm-updates main
deb https://packages.cloud.google.com/apt cloud-sdk-bookworm main
' \
  sources.list.d/security.list '	deb	http://security.debian.org/debian-security bookworm-security main
' \
  -- \
  "deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main contrib" \
  "deb-src [signed-by=$key] http://mirror.example.org/debian/ bookworm-updates main" \
  "deb-src [signed-by=$key] http://security.debian.org/debian-security bookworm-security main"

check deb822 \
  sources.list.d/debian.sources 'Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm
# note: apt drops comment lines before it joins continuation lines
 bookworm-updates
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

types: deb-src deb
uris: http://deb.debian.org/debian-security
suites: bookworm-security
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 Comment: URIs: http://example.org/evil
 .
 mQINBGPL0BUBEADmW5NlOXy
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: sid
Components: main
' \
  sources.list.d/nodesource.sources 'Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
' \
  sources.list.d/old.sources.disabled 'Types: deb
URIs: http://deb.debian.org/debian
Suites: buster
Components: main
' \
  -- \
  "deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main non-free-firmware" \
  "deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main non-free-firmware" \
  "deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main"

# A stanza ends at its file's end even without a blank line, and an entry in both forms is
# written once.
check both-forms \
  sources.list 'deb http://deb.debian.org/debian bookworm main
' \
  sources.list.d/a.sources 'Types: deb
URIs: http://deb.debian.org/debian http://ftp.de.debian.org/debian
Suites: bookworm
Components: main' \
  sources.list.d/b.sources 'Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main' \
  -- \
  "deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main" \
  "deb-src [signed-by=$key] http://ftp.de.debian.org/debian bookworm main" \
  "deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main"

check nothing-from-debian \
  sources.list '# only comments
deb-src http://deb.debian.org/debian bookworm main
' \
  -- ""

((failures == 0)) || exit 1
echo "all cases pass"
