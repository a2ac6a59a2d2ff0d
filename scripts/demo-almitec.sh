#!/usr/bin/env bash
# The Almitec part of the demo: the boards of the entry and exit totems that db/demo/050_almitec.sql
# registers, played by bin/sim_almitec on 127.0.0.1, and one car driven in and out through them.
#
# Sourced by the main demo:
#   source scripts/demo-almitec.sh
#   zelvor_demo_almitec_start [DIR]  # BEFORE ZelvorSRV starts: a board learns the server's address
#                                    # from the server's first datagrams, so it must already listen
#   ... ZelvorSRV --run on a database seeded with db/demo/050_almitec.sql ...
#   zelvor_demo_almitec_drive        # one car in and out; prints the displays, the ticket, the gates
#   zelvor_demo_almitec_stop         # ends both boards (safe to call more than once)
# Works under `set -euo pipefail`; each function returns non-zero, with the reason on standard
# error, when a step does not happen. ZELVOR_ALMITEC_PIDS holds the boards' process IDs.
# DIR keeps the boards' logs (entrada.log, saida.log); a temporary folder when not given. The
# simulator comes from $ZELVOR_BUILD/bin (build/ by default).

_ZELVOR_ALMITEC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_ZELVOR_ALMITEC_DIR=""
ZELVOR_ALMITEC_REPLY=""
# The boards' process IDs once started, for a caller that stops what it started on exit.
ZELVOR_ALMITEC_PIDS=()

# Board name, UDP port, link 01 port, link 02 port, extra simulator options.
_ZELVOR_ALMITEC_BOARDS=(
  "entrada 21100 21101 21102 --printer 0 --ticket-sensor 5"
  "saida 21200 21201 21202"
)

_zelvor_almitec_fail() {
  echo "Almitec demo: $*" >&2
  return 1
}

# Starts one board's simulator, its commands read from a FIFO that this shell keeps open.
_zelvor_almitec_board() {
  local name=$1 udp=$2 tcp1=$3 tcp2=$4
  shift 4
  local dir=$_ZELVOR_ALMITEC_DIR
  local sim="${ZELVOR_BUILD:-$_ZELVOR_ALMITEC_ROOT/build}/bin/sim_almitec"
  [[ -x $sim ]] || {
    _zelvor_almitec_fail "$sim not found (build first)"
    return 1
  }
  rm -f "$dir/$name.in"
  mkfifo "$dir/$name.in"
  "$sim" --address 127.0.0.1 --udp "$udp" --tcp1 "$tcp1" --tcp2 "$tcp2" --period 0 "$@" \
    <"$dir/$name.in" >"$dir/$name.log" 2>&1 &
  echo $! >"$dir/$name.pid"
  ZELVOR_ALMITEC_PIDS+=("$!")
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
  echo "Almitec boards listening (logs in $_ZELVOR_ALMITEC_DIR): entry UDP 21100, exit UDP 21200"
}

zelvor_demo_almitec_stop() {
  [[ -n $_ZELVOR_ALMITEC_DIR ]] || return 0
  local board name fdvar pid fd
  for board in "${_ZELVOR_ALMITEC_BOARDS[@]}"; do
    name=${board%% *}
    fdvar="_ZELVOR_ALMITEC_FD_$name"
    if [[ -n ${!fdvar:-} ]]; then
      fd=${!fdvar}
      echo quit >&"$fd" 2>/dev/null || true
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
  ZELVOR_ALMITEC_PIDS=()
}

# Sends a command to a board (no answer awaited).
_zelvor_almitec_send() {
  local fdvar="_ZELVOR_ALMITEC_FD_$1"
  shift
  echo "$*" >&"${!fdvar}"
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
  sed -n '2,16p' "$0" | sed -e 's/^# \{0,1\}//'
fi
