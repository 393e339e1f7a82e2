#!/usr/bin/env bash
# Runs the password store's tests in a D-Bus session and a home of their own,
# never the user's: MODE is "present" (GNOME Keyring unlocked), "locked" (its
# keyring locked, and an unlock prompt on a virtual display that no one
# answers), "absent" (a bus on which no Secret Service answers) or "nobus"
# (no session bus at all). The bus starts no service on demand: a keyring is
# there only when this script starts one.
set -euo pipefail

has_owner() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true
}

# Says why something the tests need did not start, with the last lines it
# printed, and ends the run.
cannot_start() {
    echo "run_keyring_tests: $1" >&2
    [ -z "${2:-}" ] || [ ! -s "$2" ] || { echo "its last lines:" && tail -n 12 "$2"; } >&2
    exit 1
}

if [ "$1" = --in-session ]; then
    mode=$2 program=$3
    if [ "$mode" = present ] || [ "$mode" = locked ]; then
        status=0
        printf '%s' unlock-password |
            gnome-keyring-daemon --unlock --components=secrets >"$NVK_KEYRING_SANDBOX/keyring.log" 2>&1 ||
            status=$?
        [ "$status" -eq 0 ] ||
            cannot_start "gnome-keyring-daemon --unlock exited with status $status" \
                "$NVK_KEYRING_SANDBOX/keyring.log"
        for _ in $(seq 100); do has_owner && break; sleep 0.1; done
        has_owner || cannot_start "no Secret Service on the session bus 10 s after \
gnome-keyring-daemon started" "$NVK_KEYRING_SANDBOX/keyring.log"
    fi
    if [ "$mode" = locked ]; then
        printf '%s' verrouillé |
            secret-tool store --label=nvk server nvk user annonces.nvk.test type plaintext
        # With a reply waited for: the keyring is locked before the tests start.
        dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.Lock \
            array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
    fi
    filter=NoKeyringTest.*
    [ "$mode" != present ] || filter=KeyringTest.*
    MODE=$mode exec "$program" --gtest_filter="$filter"
fi

script=$(realpath "$0") mode=$1 program=$(realpath "$2")
root=$(mktemp -d /tmp/nvk-keyring.XXXXXX)
xvfb=
cleanup() { [ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$root"; }
trap cleanup EXIT
mkdir -p "$root/home" "$root/run" "$root/tmp" "$root/services"
chmod 700 "$root/run"
export NVK_KEYRING_SANDBOX=$root HOME=$root/home XDG_RUNTIME_DIR=$root/run TMPDIR=$root/tmp
export XDG_DATA_HOME=$root/home/.local/share XDG_CONFIG_HOME=$root/home/.config
export XDG_CACHE_HOME=$root/home/.cache XDG_STATE_HOME=$root/home/.local/state
# QtKeychain picks KWallet over the Secret Service on a KDE desktop.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION
unset GNOME_DESKTOP_SESSION_ID
cd "$root"

if [ "$mode" = nobus ]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$root/run/no-bus
    bash "$script" --in-session "$mode" "$program"
    exit
fi
if [ "$mode" = locked ]; then
    # The keyring's unlock prompt is a real window that no one answers.
    cp /usr/share/dbus-1/services/org.gnome.keyring.SystemPrompter.service "$root/services/"
    # Tried three times, the second and third on a display of their own.
    display_arg=()
    for attempt in 1 2 3; do
        : >"$root/display"
        Xvfb "${display_arg[@]}" -displayfd 3 -nolisten tcp 3>"$root/display" 2>"$root/xvfb.log" &
        xvfb=$!
        for _ in $(seq 100); do
            [ -s "$root/display" ] && break
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.1
        done
        [ -s "$root/display" ] && break
        status=0
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" || status=$?
        xvfb=
        echo "run_keyring_tests: Xvfb, attempt $attempt, named no display (status $status)" >&2
        tail -n 12 "$root/xvfb.log" >&2
        [ "$attempt" -lt 3 ] || cannot_start "Xvfb did not start in 3 attempts"
        display_arg=(":$((300 + RANDOM % 600))")
    done
    export DISPLAY=:$(cat "$root/display")
fi
cat >"$root/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/run</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$root/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-run-session --config-file="$root/bus.conf" -- bash "$script" --in-session "$mode" "$program"
