#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those that are missing (through sudo when
# not root):
#   scripts/setup.sh                     what building and running the editor and opening-book need
#   scripts/setup.sh --tests             that and what the tests, fuzz runs and benchmarks need
#   scripts/setup.sh [--tests] PACKAGE…  and these besides
set -euo pipefail

# The compiler and Qt, the Song-style face of the numbers and the controls, the serif faces of
# the board's labels (drawn at the screen's scale), Qt's translations (its own texts in
# Chinese), and gettext's tools, which build opening-book's message catalogs.
packages=(cmake g++ make qt6-base-dev fonts-arphic-uming fonts-dejavu-core fonts-dejavu-extra
          qt6-translations-l10n gettext)
if [ "${1:-}" = "--tests" ]; then
    shift
    # GoogleTest, Google Benchmark, clang's libFuzzer, the real window under Xvfb (xdotool,
    # screenshots, xclip to read the picture Ctrl+C copies), the X client library of the start-up
    # benchmark, the launcher's and metadata's validators, librsvg for the scalable icon and the
    # SVG pictures, dpkg-shlibdeps for the Debian package and lintian to check it, the manual
    # pages' checkers (man, groff, mandoc), the Chinese locales the tool's messages are tested
    # in, bash-completion, whose loader the completion test goes through, Slurm with munge
    # and iproute2 for the cluster the Slurm scripts' test starts in namespaces of its own, and
    # Python for the SVG's and the performance page's scripts.
    packages+=(pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
               xvfb xdotool x11-apps imagemagick desktop-file-utils appstream librsvg2-bin
               xclip dpkg-dev libxcb1-dev lintian man-db groff-base mandoc locales-all
               bash-completion slurm-wlm munge iproute2 python3)
    # node and npm for the independent SGF reader the export is checked with (its package goes
    # into the build folder at test time); a node installed otherwise, with its own npm, will do.
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        packages+=(nodejs npm)
    fi
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
