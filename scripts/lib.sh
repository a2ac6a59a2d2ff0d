#!/usr/bin/env bash
# Shared steps of the project scripts: packages, build, local Firebird server.
set -euo pipefail

ZELVOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ZELVOR_SANITIZE=1: an AddressSanitizer + UndefinedBehaviorSanitizer build, kept apart in build-sanitize/.
ZELVOR_SANITIZE="${ZELVOR_SANITIZE:-0}"
if [[ $ZELVOR_SANITIZE == 1 ]]; then
  ZELVOR_BUILD="${ZELVOR_BUILD:-$ZELVOR_ROOT/build-sanitize}"
else
  ZELVOR_BUILD="${ZELVOR_BUILD:-$ZELVOR_ROOT/build}"
fi

ZELVOR_PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-serialport-dev
  libqt6sql6-ibase libqt6sql6-sqlite libqt6sql6-odbc tdsodbc libqt6sql6-psql libqt6sql6-mysql
  firebird3.0-server firebird3.0-utils sqlite3
  strace gdb xvfb xauth
  fonts-crosextra-carlito
)

zelvor_install_packages() {
  local missing=()
  for p in "${ZELVOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

zelvor_build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  local sanitize=OFF
  [[ $ZELVOR_SANITIZE == 1 ]] && sanitize=ON
  cmake -S "$ZELVOR_ROOT" -B "$ZELVOR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${ZELVOR_BUILD_TYPE:-RelWithDebInfo}" \
    -DZELVOR_SANITIZE="$sanitize" "${launcher[@]}" >/dev/null
  cmake --build "$ZELVOR_BUILD" --parallel "$(nproc)"
}

# Sanitizer settings for the programs a sanitized build runs: stop at the first fault with its stack;
# the suppressions name only third-party libraries. The leak check leaves thread-local storage out
# (use_tls=0): walking it crashes the check in processes that loaded the Firebird client library.
zelvor_sanitizer_options() {
  local supp="$ZELVOR_ROOT/scripts/sanitizer-suppressions.txt"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:use_tls=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp"
}

zelvor_firebird_answers() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

# Starts a local Firebird 3 server when none answers on 127.0.0.1:3050.
zelvor_start_firebird() {
  if zelvor_firebird_answers; then return 0; fi
  echo "Starting Firebird server"
  # Debian binds the server to "localhost", which may resolve to ::1 alone; we connect to 127.0.0.1.
  local conf=/etc/firebird/3.0/firebird.conf
  if grep -q '^RemoteBindAddress *= *localhost *$' "$conf"; then
    sed -i 's/^RemoteBindAddress *= *localhost *$/RemoteBindAddress = 127.0.0.1/' "$conf"
  fi
  su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
  for _ in $(seq 1 60); do
    zelvor_firebird_answers && return 0
    sleep 0.5
  done
  echo "Firebird server did not answer on 127.0.0.1:3050" >&2
  return 1
}

# The SYSDBA password that the Firebird package generated at install time.
zelvor_firebird_password() {
  sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password
}

# Folder the firebird user can write, where test and demo databases live.
zelvor_firebird_data_dir() {
  local dir="${ZELVOR_FB_DATA:-/var/lib/zelvor-data}"
  mkdir -p "$dir"
  chown firebird:firebird "$dir"
  chmod 0770 "$dir"
  echo "$dir"
}
