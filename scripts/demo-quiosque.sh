#!/usr/bin/env bash
# The kiosk part of the demo: ZelvorRuroDar pays for cars of db/demo as a driver would at the kiosk,
# by card on the simulated card network (tools/sim/tef/approve-debit.txt) or in cash through the MDB
# adapter simulator (bin/sim_mdb on a pseudo-terminal), and prints the kiosk's messages and the
# receipt. The kiosk records the payment and the release deadline; the car then leaves through an
# exit gate (db/demo/070_pagamento.sql leaves the exit itself to the gates).
#
# Sourced by the main demo:
#   source scripts/demo-quiosque.sh
#   zelvor_demo_quiosque_start APP [DIR]   # APP: the application folder, with conf/database.ini
#                                          # written; copies the kiosk to APP/bin, starts the MDB
#                                          # adapter simulator, writes APP/conf/CONFIG.INI
#   zelvor_demo_quiosque_pay TICKET debito|credito|pix   # by card
#   zelvor_demo_quiosque_pay TICKET dinheiro NOTE        # in cash: a note of type NOTE (A-E: 2, 5,
#                                          # 10, 20, 50) goes in once the kiosk waits for money;
#                                          # the change comes out in coins of 0,50
#   zelvor_demo_quiosque_stop              # ends the simulator (safe to call more than once)
# Works under `set -euo pipefail`; zelvor_demo_quiosque_pay returns non-zero, with the reason on
# standard error, when the payment is not recorded. zelvor_demo_quiosque_processes lists the
# simulator's process ID, name and log file, for a caller that watches and stops what it started.
# DIR keeps the logs (sim_mdb.log, kiosk-<ticket>.log); a temporary folder when not given. The
# programs come from $ZELVOR_BUILD/bin (build/ by default).

_ZELVOR_QUIOSQUE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_ZELVOR_QUIOSQUE_APP=""
_ZELVOR_QUIOSQUE_DIR=""
_ZELVOR_QUIOSQUE_SIM_PID=""
_ZELVOR_QUIOSQUE_SIM_FD=""

_zelvor_quiosque_fail() {
  echo "Kiosk demo: $*" >&2
  return 1
}

zelvor_demo_quiosque_start() {
  local app=${1:?application folder}
  local bin="${ZELVOR_BUILD:-$_ZELVOR_QUIOSQUE_ROOT/build}/bin"
  _ZELVOR_QUIOSQUE_APP=$app
  _ZELVOR_QUIOSQUE_DIR=${2:-$(mktemp -d)}
  mkdir -p "$app/bin" "$app/conf" "$_ZELVOR_QUIOSQUE_DIR"
  [[ -x $bin/ZelvorRuroDar && -x $bin/sim_mdb ]] || {
    _zelvor_quiosque_fail "$bin/ZelvorRuroDar or $bin/sim_mdb not found (build first)"
    return 1
  }
  cp "$bin/ZelvorRuroDar" "$app/bin/ZelvorRuroDar"

  local dir=$_ZELVOR_QUIOSQUE_DIR fd
  rm -f "$dir/sim_mdb.in"
  mkfifo "$dir/sim_mdb.in"
  "$bin/sim_mdb" <"$dir/sim_mdb.in" >"$dir/sim_mdb.log" 2>&1 &
  _ZELVOR_QUIOSQUE_SIM_PID=$!
  exec {fd}>"$dir/sim_mdb.in"
  _ZELVOR_QUIOSQUE_SIM_FD=$fd
  local porta=""
  for _ in $(seq 1 100); do
    porta=$(sed -n 's/^port //p' "$dir/sim_mdb.log" | head -1)
    [[ -n $porta ]] && break
    kill -0 "$_ZELVOR_QUIOSQUE_SIM_PID" 2>/dev/null || break
    sleep 0.05
  done
  [[ -n $porta ]] || {
    _zelvor_quiosque_fail "the MDB adapter simulator did not start: $(tail -3 "$dir/sim_mdb.log")"
    return 1
  }

  (
    umask 077
    cat >"$app/conf/CONFIG.INI" <<INI
[VEVAZAV]
USUARIO=zelvor
SENHAUSUARIO=zelvor
USATEF=TRUE
ACEITACARTAODEBITO=TRUE
ACEITACARTAOCREDITO=TRUE
ACEITAPIX=TRUE
ADQUIRENTE_CARTAODEBITO=REDE
ADQUIRENTE_CARTAOCREDITO=REDE
ADQUIRENTE_PIX=REDE
ACEITADINHEIRO=TRUE
[TEF]
REDE=SIMULADA
ROTEIROSIMULADO=$_ZELVOR_QUIOSQUE_ROOT/tools/sim/tef/approve-debit.txt
[CASHFLOW]
USACASHFLOW=TRUE
PORTA=$porta
CASHFLOWACEITANOTA=TRUE
CASHFLOWACEITAMOEDA=TRUE
CASHFLOWAUTORECOLHERNOTA=TRUE
MENORVALOR=0,50
VALORNOTA_A=2
VALORNOTA_B=5
VALORNOTA_C=10
VALORNOTA_D=20
VALORNOTA_E=50
VALORMOEDA_A=0,05
VALORMOEDA_B=0,10
VALORMOEDA_C=0,25
VALORMOEDA_D=0,50
VALORMOEDA_E=1
[PRINT]
MODELNAME=ppTexto
INI
  )
}

zelvor_demo_quiosque_processes() {
  [[ -n $_ZELVOR_QUIOSQUE_SIM_PID ]] &&
    printf '%s %s %s\n' "$_ZELVOR_QUIOSQUE_SIM_PID" "the MDB adapter simulator" "$_ZELVOR_QUIOSQUE_DIR/sim_mdb.log"
  return 0
}

# Pays a ticket at the kiosk. The kiosk's lines (messages, receipt) are printed indented.
zelvor_demo_quiosque_pay() {
  local ticket=${1:?ticket} forma=${2:?debito, credito, pix or dinheiro} nota=${3:-}
  local log="$_ZELVOR_QUIOSQUE_DIR/kiosk-$ticket.log" kiosk_pid line code=0
  [[ $forma != dinheiro || -n $nota ]] || {
    _zelvor_quiosque_fail "a cash payment needs the note to put in (A-E)"
    return 1
  }
  coproc _ZELVOR_QUIOSQUE_KIOSK {
    QT_QPA_PLATFORM=offscreen "$_ZELVOR_QUIOSQUE_APP/bin/ZelvorRuroDar" --pagar-ticket "$ticket" "$forma" \
      2>"$log"
  }
  kiosk_pid=$_ZELVOR_QUIOSQUE_KIOSK_PID
  while IFS= read -r line <&"${_ZELVOR_QUIOSQUE_KIOSK[0]}"; do
    printf '    %s\n' "$line"
    if [[ $line == "AGUARDANDO DINHEIRO "* ]]; then
      # The acceptors were just switched on; the note goes in a moment later, as a hand would.
      printf 'sleep 300\nnote %s\n' "$nota" >&"$_ZELVOR_QUIOSQUE_SIM_FD"
    fi
  done
  wait "$kiosk_pid" || code=$?
  ((code == 0)) || {
    _zelvor_quiosque_fail "ticket $ticket not paid (exit code $code): $(tail -3 "$log")"
    return 1
  }
}

zelvor_demo_quiosque_stop() {
  if [[ -n $_ZELVOR_QUIOSQUE_SIM_FD ]]; then
    printf 'quit\n' >&"$_ZELVOR_QUIOSQUE_SIM_FD" 2>/dev/null || true
    exec {_ZELVOR_QUIOSQUE_SIM_FD}>&-
    _ZELVOR_QUIOSQUE_SIM_FD=""
  fi
  if [[ -n $_ZELVOR_QUIOSQUE_SIM_PID ]]; then
    wait "$_ZELVOR_QUIOSQUE_SIM_PID" 2>/dev/null || true
    _ZELVOR_QUIOSQUE_SIM_PID=""
  fi
}
