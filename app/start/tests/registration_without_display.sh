#!/bin/sh
# `kelo -regserver` and `-unregserver` only write and remove the bus's service file:
# they must work where there is no screen (install scripts, containers).
set -u
kelo=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
service="$home/dbus-1/services/Tumlex.Kelo.service"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$home" "$kelo" "$@"; }
run -regserver || { echo "-regserver ended with $?"; exit 1; }
grep -q "^Exec=\"$(readlink -f "$kelo")\"\$" "$service" || { echo "no service file naming the program:"; cat "$service"; exit 1; }
run -unregserver || { echo "-unregserver ended with $?"; exit 1; }
[ ! -e "$service" ] || { echo "the service file is still there"; exit 1; }
echo ok
