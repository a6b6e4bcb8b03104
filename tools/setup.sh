#!/usr/bin/env bash
# Installs the Debian packages from tools/packages.txt, and any named on the
# command line, that are missing (through sudo when not root); does nothing
# when all are there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^#' "$here/packages.txt" | grep -v '^$')
wanted+=("$@")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive

# Another package manager at work (the system's daily update at boot, a
# software centre, an apt in another terminal) holds apt's and dpkg's locks:
# wait for it, this long at most, rather than fail at once.
lock_wait=${KAVRO_APT_LOCK_WAIT:-300}
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# Names the process that holds one of those locks ("apt-get, process 123"),
# or nothing when none is held. apt and dpkg lock with fcntl, whose locks
# /proc/locks lists by device and inode (flock(1) would not see them).
lock_holder() {
  local f dev ids=()
  for f in "${locks[@]}"; do
    dev=$(stat -c '%Hd %Ld %i' "$f" 2>/dev/null) || continue
    # shellcheck disable=SC2086
    ids+=("$(printf '%02x:%02x:%s' $dev)")
  done
  [ ${#ids[@]} -gt 0 ] || return 0
  awk -v ids="${ids[*]}" '
    BEGIN { n = split(ids, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    ($2 == "POSIX" || $2 == "OFDLCK") && ($6 in wanted) { print $5; exit }' /proc/locks |
    while read -r pid; do
      if [ "$pid" -gt 0 ] 2>/dev/null && [ -r "/proc/$pid/comm" ]; then
        echo "$(cat "/proc/$pid/comm"), process $pid"
      else
        echo "another process"
      fi
    done
}

# Returns once no other package manager holds the locks, or once the wait's
# time is up (apt then says what holds them).
lock_deadline=$((SECONDS + lock_wait))
gave_up=
wait_for_package_manager() {
  local holder said=
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ $SECONDS -ge $lock_deadline ]; then
      [ -n "$gave_up" ] || echo "Another package manager ($holder) still holds the lock after $lock_wait s; trying anyway."
      gave_up=1
      return
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another package manager ($holder) to finish, at most $((lock_deadline - SECONDS)) s..."
      said=1
    fi
    sleep 2
  done
  [ -z "$said" ] || echo "The package manager is free again."
}

# apt-get install waits for dpkg's lock itself (DPkg::Lock::Timeout), for
# what is left of the time; apt-get update does not wait for its own, so the
# wait above comes first, and again should another package manager have
# started in between.
apt_get() {
  local left=$((lock_deadline - SECONDS))
  [ $left -gt 0 ] || left=0
  $sudo apt-get -o DPkg::Lock::Timeout="$left" "$@"
}
wait_for_package_manager
until apt_get update -q; do
  rc=$?
  # A failure for any other reason than a package manager that took the lock
  # meanwhile, or once the time is up, ends here as it is.
  [ -n "$(lock_holder)" ] && [ $SECONDS -lt $lock_deadline ] || exit $rc
  wait_for_package_manager
done
wait_for_package_manager
apt_get install -y -q --no-install-recommends "${missing[@]}"
