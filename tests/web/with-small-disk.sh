#!/usr/bin/env bash
# Runs a command with KAVRO_SMALL_DISK naming a folder on a file system of
# 1 MiB of its own: a tmpfs mounted in a mount namespace of the command's own
# (as root, or as root of a user namespace of its own), so that nothing
# outside sees it and it goes when the command ends. Where neither can be
# made, the command runs without it (and the test that needs it is skipped).
set -u
dir=$(mktemp -d)
trap 'rmdir "$dir"' EXIT
mount_and_run='mount -t tmpfs -o size=1m,mode=0700 kavro-small-disk "$KAVRO_SMALL_DISK" && exec "$@"'
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  KAVRO_SMALL_DISK=$dir unshare --mount --propagation private sh -c "$mount_and_run" sh "$@"
elif unshare --user --map-root-user --mount true 2>/dev/null; then
  # Root of its own namespace: the engine runs as root there, without its sandbox.
  KAVRO_SMALL_DISK=$dir QTWEBENGINE_DISABLE_SANDBOX=1 unshare --user --map-root-user --mount sh -c "$mount_and_run" sh "$@"
else
  echo "with-small-disk: no mount namespace can be made here" >&2
  "$@"
fi
