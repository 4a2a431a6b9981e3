#!/usr/bin/env bash
# Installs the Debian packages the build and its checks need (as root, or
# through sudo). --bench also installs what the comparison scripts under bench/
# run beside the project: the sqlite3 shell and GNU time.
set -euo pipefail
pkgs=(build-essential cmake pkg-config libsqlite3-dev libgtest-dev libgmock-dev
      libbenchmark-dev libedit-dev clang-format clang-tidy)
[ "${1:-}" = "--bench" ] && pkgs+=(sqlite3 time)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
