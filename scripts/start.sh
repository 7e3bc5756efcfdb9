#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the editor in the working directory,
# where it reads and writes Opening.lib.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/ui/opening-editor" "$@"
