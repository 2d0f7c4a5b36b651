#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback, when this machine allows
# it (root and unshare), so a test may take a fixed port (the desktop UI's local backend, 5182)
# without meeting anything else on the machine. Elsewhere it runs the command as it is.
#   e2e/lib/private-network.sh lib/with-display.sh node --test desktop/
set -euo pipefail
if [ -z "${VERBIX_IN_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
   unshare --net true 2>/dev/null; then
  export VERBIX_IN_NETNS=1
  exec unshare --net -- "$0" "$@"
fi
if [ -n "${VERBIX_IN_NETNS:-}" ]; then
  ip link set lo up
fi
exec "$@"
