#!/usr/bin/env bash
# Runs the README's test command, bash scripts/test.sh, on Debian 13 (trixie,
# Qt 6.8) from this Debian machine: a Debian 13 tree made with mmdebstrap from
# Debian's packages, a clean copy of the checkout in it, and the tests run
# there under chroot. Exits with the tests' status. Run as root.
#
#   bash scripts/test-debian13.sh
#
# The tree, with every package scripts/install-deps.sh names, is kept between
# runs in NVK_DEBIAN13_DIR (default: build/debian13) and made again when it is
# older than NVK_DEBIAN13_MAX_AGE_DAYS (default 7) or NVK_DEBIAN13_FRESH=1.
# The copy is the checkout's tracked files as they are in the working tree,
# staged or not (untracked files are left out); NVK_DEBIAN13_SOURCE=HEAD
# copies the last commit instead. CI and CMAKE_BUILD_PARALLEL_LEVEL are passed
# on to the run, no other variable.
#
# Each run sees the kept tree through an overlay, in namespaces of its own:
# the kept tree stays as it was made, and the mounts and every process started
# in the tree are gone when the script ends, however it ends. The tests also
# get a network of their own, loopback alone: the chroot would otherwise share
# the machine's ports and abstract X11 sockets, and its Xvfb, which cannot see
# the machine's /tmp/.X*-lock files, could take the display number of an X
# server of the machine and its tests talk to that server.
set -euo pipefail

self="$(readlink -f "$0")"

# The command run in the tree, with a clean environment.
in_tree() {
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${CI:+CI="$CI"} ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
        "$@"
}

# Tools that scripts/package.sh --check installs besides scripts/install-deps.sh's.
package_check_tools=(dpkg-dev file lintian desktop-file-utils appstream)

case "${1:-}" in
--in-namespace)
    # In the run's own mount and process namespaces.
    tree=$2 run=$3
    root=$run/merged
    if ! mount -t overlay overlay -o "lowerdir=$tree,upperdir=$run/upper,workdir=$run/work" "$root"; then
        echo "test-debian13: no overlay here; the run writes into the kept tree" >&2
        root=$tree
        rm -rf "$root/src"
    fi
    mkdir -p "$root/src"
    tar -x -C "$root/src" -f "$run/src.tar"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,size=4g tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    # With the machine's network: what this checkout's install-deps.sh names
    # that the kept tree lacks (nothing, unless the list changed since).
    in_tree "$root" bash -c "cd /src && bash scripts/install-deps.sh ${package_check_tools[*]}"
    exec unshare --net "$BASH" "$self" --in-network "$root"
    ;;
--in-network)
    # In a network namespace of the run's own.
    ip link set lo up
    in_tree "$2" bash -c "cd /src && bash scripts/test.sh"
    exit
    ;;
esac

cd "$(dirname "$self")/.."
checkout=$PWD

[ "$(id -u)" -eq 0 ] || { echo "test-debian13: run as root (mmdebstrap and chroot)" >&2; exit 2; }

cache="${NVK_DEBIAN13_DIR:-$checkout/build/debian13}"
max_age_days="${NVK_DEBIAN13_MAX_AGE_DAYS:-7}"
mirror="http://deb.debian.org/debian"
tree="$cache/root"
stamp="$cache/root.made"

export DEBIAN_FRONTEND=noninteractive
missing=()
command -v mmdebstrap >/dev/null || missing+=(mmdebstrap)
command -v ip >/dev/null || missing+=(iproute2)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- The tree: Debian 13, apt, and what scripts/install-deps.sh installs
# (with the tools scripts/package.sh --check adds), installed by that script
# itself inside the tree so that the package list stays in one place.
if [ -f "$stamp" ] && [ -z "${NVK_DEBIAN13_FRESH:-}" ] &&
    [ -n "$(find "$stamp" -mtime -"$max_age_days")" ]; then
    echo "test-debian13: the Debian 13 tree of $(cat "$stamp") in $tree"
else
    echo "test-debian13: making the Debian 13 tree in $tree"
    rm -rf "$tree" "$tree.new" "$stamp" "$cache/run"
    mkdir -p "$cache"
    start=$SECONDS
    NVK_INSTALL_DEPS="$checkout/scripts/install-deps.sh" NVK_TOOLS="${package_check_tools[*]}" \
        mmdebstrap --variant=apt \
        --customize-hook='cp "$NVK_INSTALL_DEPS" "$1/tmp/install-deps.sh" &&
            chroot "$1" bash /tmp/install-deps.sh $NVK_TOOLS &&
            rm "$1/tmp/install-deps.sh" && chroot "$1" apt-get clean' \
        trixie "$tree.new" \
        "deb $mirror trixie main" \
        "deb $mirror trixie-updates main" \
        "deb http://deb.debian.org/debian-security trixie-security main"
    mv "$tree.new" "$tree"
    date -u +%Y-%m-%dT%H:%MZ >"$stamp"
    echo "test-debian13: tree made in $((SECONDS - start)) s"
fi

# --- A clean copy of the checkout, as a tar file, and a place for the run
# (its files stay there until the next run).
source_tree=HEAD
if [ "${NVK_DEBIAN13_SOURCE:-}" != HEAD ]; then
    # A commit of the working tree's tracked files, HEAD's own when nothing
    # changed; neither the index nor the working tree is touched.
    source_tree="$(git -C "$checkout" stash create)"
    source_tree="${source_tree:-HEAD}"
fi
run="$cache/run"
rm -rf "$run"
mkdir -p "$run/upper" "$run/work" "$run/merged"
git -C "$checkout" archive -o "$run/src.tar" "$source_tree"
echo "test-debian13: $(git -C "$checkout" rev-parse --short HEAD)$([ "$source_tree" = HEAD ] || echo ' with its working changes') in /src of the tree"

# --- The run, in its own mount and process namespaces: the kernel unmounts
# everything and ends every process left (Xvfb, the engine's helpers) when
# it ends, on success, failure or a signal.
status=0
unshare --mount --pid --fork --propagation private "$BASH" "$self" --in-namespace "$tree" "$run" ||
    status=$?
echo "test-debian13: bash scripts/test.sh on Debian 13 ended with status $status (the run's files: $run/upper)"
exit "$status"
