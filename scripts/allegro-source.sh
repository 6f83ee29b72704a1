#!/usr/bin/env bash
# Fetches Debian's source of the Allegro 4.4.3.1 library into WORK (once) and checks its hash:
#   scripts/allegro-source.sh WORK    leaves WORK/allegro4.4_4.4.3.1.orig.tar.gz
# Shared by the Windows and the browser builds, which both build the library from this tarball.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/allegro-source.sh WORK" >&2; exit 2; }
exec bash "$(dirname "$0")/debian-source.sh" "$1" allegro4.4 allegro4.4_4.4.3.1.orig.tar.gz \
  ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
