#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing nvk need,
# and those named as arguments. Safe to run again: apt-get skips what is
# already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
    libqt6webenginecore6-bin libgl-dev
    libcpp-httplib-dev libssl-dev libcsv-dev qtkeychain-qt6-dev libsecret-1-0
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev clang-format-14
    fonts-dejavu-core fonts-liberation
    xvfb xauth libx11-dev libxtst-dev
    gnome-keyring libsecret-tools dbus-daemon dbus-bin gcr
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
