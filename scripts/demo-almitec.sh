#!/usr/bin/env bash
# The Almitec part of the demo: the boards of the entry and exit totems that db/demo/050_almitec.sql
# registers, played by bin/sim_almitec on 127.0.0.1, and one car driven in and out through them.
#
# Sourced by the main demo:
#   source scripts/demo-almitec.sh
#   zelvor_demo_almitec_start [DIR]  # BEFORE ZelvorSRV starts: a board learns the server's address
#                                    # from the server's first datagrams, so it must already listen
#   zelvor_demo_almitec_settings_sql # the SQL that points the totems of db/demo/050_almitec.sql at
#                                    # the boards' ports (the system gives each board its ports)
#   ... ZelvorSRV --run on that database ...
#   zelvor_demo_almitec_drive        # one car in and out; prints the displays, the ticket, the gates
#   zelvor_demo_almitec_stop         # ends both boards (safe to call more than once)
# Works under `set -euo pipefail`; each function returns non-zero, with the reason on standard
# error, when a step does not happen. zelvor_demo_almitec_processes lists each board's process ID,
# name and log file, for a caller that watches and stops what it started.
# DIR keeps the boards' logs (entrada.log, saida.log); a temporary folder when not given. The
# simulator comes from $ZELVOR_BUILD/bin (build/ by default).

_ZELVOR_ALMITEC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_ZELVOR_ALMITEC_DIR=""
ZELVOR_ALMITEC_REPLY=""

# Board name, the totem's device ID (ACS_EQUIPAMENTO), extra simulator options. Each board listens
# on ports the system gives it.
_ZELVOR_ALMITEC_BOARDS=(
  "entrada 801 --printer 0 --ticket-sensor 5"
  "saida 901"
)

_zelvor_almitec_fail() {
  echo "Almitec demo: $*" >&2
  return 1
}

# Starts one board's simulator, its commands read from a FIFO that this shell keeps open.
_zelvor_almitec_board() {
  local name=$1
  shift 2
  local dir=$_ZELVOR_ALMITEC_DIR
  local sim="${ZELVOR_BUILD:-$_ZELVOR_ALMITEC_ROOT/build}/bin/sim_almitec"
  [[ -x $sim ]] || {
    _zelvor_almitec_fail "$sim not found (build first)"
    return 1
  }
  rm -f "$dir/$name.in"
  mkfifo "$dir/$name.in"
  "$sim" --address 127.0.0.1 --udp 0 --tcp1 0 --tcp2 0 --period 0 "$@" \
    <"$dir/$name.in" >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
  local fd
  exec {fd}>"$dir/$name.in"
  printf -v "_ZELVOR_ALMITEC_FD_$name" '%s' "$fd"
  for _ in $(seq 1 50); do
    grep -q '^Almitec board on' "$dir/$name.log" && return 0
    kill -0 "$(cat "$dir/$name.pid")" 2>/dev/null || break
    sleep 0.1
  done
  _zelvor_almitec_fail "the $name board did not start: $(tail -3 "$dir/$name.log")"
}

zelvor_demo_almitec_start() {
  _ZELVOR_ALMITEC_DIR="${1:-$(mktemp -d /tmp/zelvor-almitec.XXXXXX)}"
  mkdir -p "$_ZELVOR_ALMITEC_DIR"
  local board
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    # shellcheck disable=SC2086
    _zelvor_almitec_board $board || return 1
  done
  echo "Almitec boards listening (logs in $_ZELVOR_ALMITEC_DIR):"
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    echo "  ${board%% *}: $(_zelvor_almitec_ports "${board%% *}" | sed -e 's/^\([0-9]*\) \([0-9]*\) \([0-9]*\)$/UDP \1, link 01 TCP \2, link 02 TCP \3/')"
  done
}

# The ports a running board listens on: "UDP LINK01 LINK02", read from its first line.
_zelvor_almitec_ports() {
  sed -n -e 's/^Almitec board on [^:]*: UDP \([0-9]*\), link 01 TCP \([0-9]*\), link 02 TCP \([0-9]*\)$/\1 \2 \3/p' \
    "$_ZELVOR_ALMITEC_DIR/$1.log" | head -1
}

zelvor_demo_almitec_settings_sql() {
  local board name id ports
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    read -r name id _ <<<"$board"
    ports=($(_zelvor_almitec_ports "$name"))
    ((${#ports[@]} == 3)) || {
      _zelvor_almitec_fail "the $name board's ports are unknown: $(head -3 "$_ZELVOR_ALMITEC_DIR/$name.log")"
      return 1
    }
    printf "update ACS_EQUIP_PARAMS set PR_INT = %d where ACS_EQUIP_ID = %d and MM_PARAM = '%s';\n" \
      "${ports[0]}" "$id" NU_PORTAUDP "${ports[1]}" "$id" NU_PORTATCP_01 "${ports[2]}" "$id" NU_PORTATCP_02
  done
}

zelvor_demo_almitec_processes() {
  [[ -n $_ZELVOR_ALMITEC_DIR ]] || return 0
  local board name
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    name=${board%% *}
    [[ -f $_ZELVOR_ALMITEC_DIR/$name.pid ]] || continue
    echo "$(cat "$_ZELVOR_ALMITEC_DIR/$name.pid") $name $_ZELVOR_ALMITEC_DIR/$name.log"
  done
}

zelvor_demo_almitec_stop() {
  [[ -n $_ZELVOR_ALMITEC_DIR ]] || return 0
  local board name fdvar pid fd
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    name=${board%% *}
    fdvar="_ZELVOR_ALMITEC_FD_$name"
    if [[ -n ${!fdvar:-} ]]; then
      fd=${!fdvar}
      # In a subshell: writing to a board that has gone must not end the caller with SIGPIPE.
      (echo quit >&"$fd") 2>/dev/null || true
      exec {fd}>&- 2>/dev/null || true
      unset "_ZELVOR_ALMITEC_FD_$name"
    fi
    if [[ -f $_ZELVOR_ALMITEC_DIR/$name.pid ]]; then
      pid=$(cat "$_ZELVOR_ALMITEC_DIR/$name.pid")
      for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill "$pid" 2>/dev/null || true
      rm -f "$_ZELVOR_ALMITEC_DIR/$name.pid"
    fi
  done
}

# Sends a command to a board (no answer awaited). In a subshell: a board that has gone makes the
# send fail with the reason, never ends the caller with SIGPIPE.
_zelvor_almitec_send() {
  local name=$1 fdvar="_ZELVOR_ALMITEC_FD_$1"
  shift
  (echo "$*" >&"${!fdvar}") 2>/dev/null || _zelvor_almitec_fail "the $name board has stopped: $(tail -3 "$_ZELVOR_ALMITEC_DIR/$name.log")"
}

# Sends a "wait" command and waits for its answer line, left in ZELVOR_ALMITEC_REPLY; fails when the
# answer is a time-out or the board has gone.
_zelvor_almitec_wait() {
  local name=$1
  shift
  local log="$_ZELVOR_ALMITEC_DIR/$name.log"
  local before now
  before=$(grep -c -E '^(ok|timeout) ' "$log" || true)
  _zelvor_almitec_send "$name" wait "$@"
  local deadline=$((SECONDS + 120))
  while :; do
    now=$(grep -c -E '^(ok|timeout) ' "$log" || true)
    if ((now > before)); then
      ZELVOR_ALMITEC_REPLY=$(grep -E '^(ok|timeout) ' "$log" | sed -n "$((before + 1))p")
      [[ $ZELVOR_ALMITEC_REPLY == ok* ]]
      return
    fi
    if ((SECONDS > deadline)) || ! kill -0 "$(cat "$_ZELVOR_ALMITEC_DIR/$name.pid")" 2>/dev/null; then
      ZELVOR_ALMITEC_REPLY="timeout (the $name board did not answer)"
      return 1
    fi
    sleep 0.1
  done
}

# Prints the display texts a board has shown since the last call.
_zelvor_almitec_show() {
  local name=$1 label=$2
  local log="$_ZELVOR_ALMITEC_DIR/$name.log"
  local seenvar="_ZELVOR_ALMITEC_SEEN_$name"
  local seen=${!seenvar:-0}
  local total
  # The board's own event lines ("[  123 ms] display |...|...|"), not the answers to "wait display".
  total=$(grep -c '^\[.*\] display |' "$log" || true)
  if ((total > seen)); then
    grep '^\[.*\] display |' "$log" | sed -n "$((seen + 1)),${total}p" | sed -e 's/^.* display /    '"$label"' display /'
  fi
  printf -v "$seenvar" '%s' "$total"
}

_zelvor_almitec_step() {
  local name=$1 why=$2
  shift 2
  _zelvor_almitec_wait "$name" "$@" || {
    _zelvor_almitec_fail "$why: $ZELVOR_ALMITEC_REPLY"
    return 1
  }
}

zelvor_demo_almitec_drive() {
  [[ -n $_ZELVOR_ALMITEC_DIR ]] || {
    _zelvor_almitec_fail "the boards are not running (zelvor_demo_almitec_start)"
    return 1
  }
  echo "== Almitec totems: one car in and out"
  _zelvor_almitec_step entrada "the entry totem did not reach its printer (is ZelvorSRV running on a database with db/demo/050_almitec.sql?)" link1 60000 || return 1
  _zelvor_almitec_step entrada "the entry totem shows no welcome" display 60000 SEJA BEM VINDO || return 1
  _zelvor_almitec_step saida "the exit totem did not reach its barcode reader" link1 60000 || return 1
  _zelvor_almitec_step saida "the exit totem shows no prompt" display 60000 APROX || return 1
  _zelvor_almitec_show entrada entry
  _zelvor_almitec_show saida "exit "

  echo "  A car stops at the entry totem (sensor on input 3); the driver presses the button (input 1)."
  _zelvor_almitec_send entrada on 3
  _zelvor_almitec_send entrada on 1
  _zelvor_almitec_step entrada "no ticket was printed" ticket 30000 || return 1
  _zelvor_almitec_send entrada off 1
  local reply=${ZELVOR_ALMITEC_REPLY#ok ticket }
  local ticket=${reply%% *}
  echo "  Ticket printed, barcode $ticket:"
  echo "${reply#* }" | sed -e 's| / |\n|g' | sed -e '/^$/d' -e 's/^/      | /'
  _zelvor_almitec_step entrada "the totem did not ask to take the ticket" display 10000 RETIRE || return 1
  echo "  The driver takes the ticket from the printer's mouth."
  _zelvor_almitec_send entrada take
  _zelvor_almitec_step entrada "the entry gate did not open" gate 20000 || return 1
  echo "  Entry gate opened (${ZELVOR_ALMITEC_REPLY#ok gate }); the car drives in."
  _zelvor_almitec_send entrada off 3
  _zelvor_almitec_step entrada "the entry totem did not show its welcome again" display 10000 SEJA BEM VINDO || return 1
  _zelvor_almitec_show entrada entry

  echo "  At the exit the driver shows the ticket to the barcode reader."
  _zelvor_almitec_send saida send1 "$ticket"
  _zelvor_almitec_step saida "the exit gate did not open" gate 20000 || return 1
  echo "  Exit gate opened (${ZELVOR_ALMITEC_REPLY#ok gate }); the car leaves."
  _zelvor_almitec_step saida "the exit totem did not show its prompt again" display 10000 APROX || return 1
  _zelvor_almitec_show saida "exit "
  echo "== Almitec totems: done"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  sed -n '2,18p' "$0" | sed -e 's/^# \{0,1\}//'
fi
