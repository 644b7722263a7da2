#!/bin/sh
# Installs the Debian packages that building and testing Kelo needs.
# Runs apt-get update only when something is missing.
set -e
PACKAGES="build-essential cmake ninja-build ccache pkg-config
googletest libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev qt6-svg-dev qt6-qpa-plugins fonts-dejavu-core locales-all dbus-daemon poppler-utils
libsndfile1-dev libqt6opengl6-dev libgl1-mesa-dri xvfb xauth libeigen3-dev"
# Benchmark references (not used by the program itself).
PACKAGES="$PACKAGES libfftw3-dev libmuparser-dev libqcustomplot-dev libqcustomplot2.1-qt6 libqhull-dev libgsl-dev"
if [ -n "$KELO_EXTRA_PACKAGES" ]; then PACKAGES="$PACKAGES $KELO_EXTRA_PACKAGES"; fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq $missing
