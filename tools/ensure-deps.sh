#!/usr/bin/env bash
# Makes sure the Debian packages a command needs are installed: installs them when run as root,
# otherwise prints the one apt-get line to run and fails. What apt-get prints is kept aside and
# shown only when it fails.
# Usage: tools/ensure-deps.sh [--summary] PACKAGE...
#   --summary  print one line on success, whether anything was installed or not
set -euo pipefail
summary=false
if [ "${1:-}" = "--summary" ]; then
    summary=true
    shift
fi
missing=()
for pkg in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    if $summary; then echo "Debian packages: all $# present"; fi
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >"$log" 2>&1 || true
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "Installing ${missing[*]} failed (apt-get's output is above)" >&2
    exit 1
fi
if $summary; then
    echo "Debian packages: installed ${missing[*]}; all $# present"
else
    echo "Installed: ${missing[*]}" >&2
fi
