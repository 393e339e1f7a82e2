#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing nvk need,
# and those named as arguments, on Debian 12 (bookworm, Qt 6.4) or Debian 13
# (trixie, Qt 6.8). Safe to run again: apt-get skips what is already there.
set -euo pipefail

# The names that differ between the releases. The fuzzer (tests/keys/
# run_fuzzer.sh) needs the sanitizer and libFuzzer runtime of the clang that
# `clang` installs: clang 14 on Debian 12, clang 19 on Debian 13.
# (llvm-defaults' libclang-rt-dev names the same package on both.)
# scripts/check-format.sh formats with clang-format 14, which Debian 13 does
# not have: there the check is skipped. Debian 13's libheif decodes and
# encodes HEIC through plugins (the tests make HEIC photos); Debian 12's
# has both built in.
version_id=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")
case "$version_id" in
    debian:12) release_packages=(libclang-rt-14-dev clang-format-14) ;;
    debian:13) release_packages=(libclang-rt-19-dev libheif-plugin-libde265 libheif-plugin-x265) ;;
    *)
        echo "install-deps: Debian 12 or 13 expected, /etc/os-release says ${version_id}" >&2
        exit 1
        ;;
esac

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
    libqt6webenginecore6-bin libgl-dev
    libcpp-httplib-dev libssl-dev libcsv-dev qtkeychain-qt6-dev libsecret-1-0
    libheif-dev libjpeg-dev libimage-exiftool-perl
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang "${release_packages[@]}"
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
