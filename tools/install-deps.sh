#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs (quick when all are there).
#   tools/install-deps.sh          build and run (fonts-vlgothic: the Japanese
#                                  texts; xdg-utils and a browser, netsurf-gtk,
#                                  for the help page)
#   tools/install-deps.sh --test   also what the tests need
#   tools/install-deps.sh --fuzz   also clang for the fuzz preset (not needed
#                                  to build or test; the corpora replay without it)
set -euo pipefail

pkgs=(cmake ninja-build g++ lld pkg-config ccache
      qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-multimedia-dev libgl1-mesa-dev libglu1-mesa-dev
      libtiff-dev zlib1g-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
      libusb-1.0-0-dev libxcb1-dev libfftw3-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
      fonts-vlgothic xdg-utils netsurf-gtk)
if [[ " $* " == *" --fuzz "* ]]; then
  pkgs+=(clang libclang-rt-14-dev llvm libomp-dev)
fi
if [[ " $* " == *" --test "* ]]; then
  pkgs+=(xvfb xauth openbox xdotool x11-utils python3 python3-numpy python3-scipy python3-tifffile
         python3-pil python3-pytest python3-pandas libtiff-tools ffmpeg locales)
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO=sudo
  if [[ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]] ||
     ! apt-cache show "${missing[0]}" >/dev/null 2>&1; then
    $SUDO apt-get update -qq
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A German locale for the tests that check C-locale number formatting.
if [[ " $* " == *" --test "* ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
fi
