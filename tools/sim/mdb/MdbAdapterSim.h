#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/serial/PseudoTerminal.h"
#include "tools/sim/mdb/MdbComandos.h"

/// An MDB-to-RS-232 adapter with a coin changer and a note validator behind it, for tests and
/// manual runs. It sits on the master end of a pseudo-terminal; the kiosk's driver opens Porta(),
/// a link to the slave end that stays valid when the adapter is unplugged and plugged back in.
///
/// It decodes the commands it receives and answers as the devices would: the acceptors follow the
/// COIN TYPE and BILL TYPE commands (and are off after a RESET); a note inserted while the validator
/// is on goes into escrow ("30 9n 09"), where ESCROW stacks it ("30 8n 09") or returns it
/// ("30 An 09", n from 1); a coin inserted while the changer is on goes to the tubes ("08 5t 03") or
/// the cash box ("08 4t 03"), with t = 0, 2, 8, 6, 4 for types A to E; payouts and the notes stacked
/// and returned are counted. It can
/// also send "30 09" (validator idle) at a steady pace, send any bytes, fall silent, be unplugged
/// (also the moment a given command arrives), ignore the stack command as a jammed validator does,
/// hold a stacked report back as a slow validator does, and have a customer offer a note or coin a
/// given time after it sends a given line.
///
/// Every method may be called from any thread; the simulator's own thread reads the commands.
class TMdbAdapterSim {
 public:
  using ms = std::chrono::milliseconds;

  struct Config {
    /// "30 09" every so often while plugged in and not silent; 0 = never.
    ms periodoOcioso{0};
  };

  TMdbAdapterSim();
  ~TMdbAdapterSim();
  TMdbAdapterSim(const TMdbAdapterSim&) = delete;
  TMdbAdapterSim& operator=(const TMdbAdapterSim&) = delete;

  /// Plugs the adapter in (both acceptors off) and starts the simulator's thread. Throws Exception
  /// when no pseudo-terminal can be had.
  void Start(const Config& config);
  void Start() { Start(Config{}); }
  void Stop();

  /// The port name for the driver.
  QString Porta() const;

  // ---- The customer ----
  /// A note of type 0 to 4 (A to E); false when the validator is off, still holds a note or holds a
  /// stacked report back.
  bool InserirNota(int tipo);
  /// A coin of type 0 to 4 (A to E) into the tubes or the cash box; false when the changer is off.
  bool InserirMoeda(int tipo, bool paraCaixa = false);

  // ---- The line ----
  /// Sends bytes as they are (halves of lines, garbage).
  void EnviarBytes(const QByteArray& bytes);
  /// Sends a line with its carriage return and line feed.
  void EnviarLinha(const QByteArray& linha) { EnviarBytes(linha + "\r\n"); }
  /// Pulled out: the pseudo-terminal closes, the port vanishes; what the devices would say is lost.
  void Desconectar();
  /// Plugged back in: a new pseudo-terminal behind the same port name, acceptors off.
  void Reconectar();
  bool Conectado() const;
  /// Stays plugged in but sends nothing (commands are still taken).
  void SetMudo(bool mudo);
  /// Pulled out right after the command `comando` arrived and was carried out (once).
  void DesconectarAoReceber(const QByteArray& comando);
  /// The validator takes the stack command (35 01) and does nothing: the note stays in escrow and
  /// no stacked report comes, as with a jam.
  void SetIgnorarEmpilhar(bool ignorar);
  /// The validator stacks the note on the stack command (the escrow is free: a return command finds
  /// nothing) but holds its stacked report back until EnviarEmpilhadaRetida, or for good; it takes
  /// no note while a report is held.
  void SetReterEmpilhada(bool reter);
  /// Sends the stacked report held back; false when none is held.
  bool EnviarEmpilhadaRetida();

  /// A note or coin the customer offers, of type 0 to 4 (A to E); a coin goes to the tubes.
  struct Oferta {
    bool nota = false;
    int tipo = 0;
  };
  /// The customer offers `oferta` `atraso` after the simulator next sends `linha`, on the
  /// simulator's own thread (the moment does not depend on the test's thread). Replaces an offer
  /// still waiting.
  void OferecerAposLinha(const QByteArray& linha, ms atraso, Oferta oferta);
  /// Whether the last offer was taken (the acceptor on, no note in escrow); nothing while it waits.
  std::optional<bool> OfertaAceita() const { return Lido(ofertaAceita_); }

  // ---- What the driver did ----
  /// Commands received, in order.
  std::vector<QByteArray> Comandos() const { return Lido(comandos_); }
  /// Every byte received, in order.
  QByteArray BytesRecebidos() const { return Lido(recebido_); }
  /// Forgets the commands and bytes received so far.
  void LimparComandos();
  bool MoedeiroLigado() const { return Lido(moedeiroLigado_); }
  bool NoteiroLigado() const { return Lido(noteiroLigado_); }
  /// Type of the note in escrow.
  std::optional<int> NotaEmEscrow() const { return Lido(escrow_); }
  /// Coins paid out so far.
  std::int64_t MoedasPagas() const { return Lido(moedasPagas_); }
  /// Notes stacked and notes handed back to the customer so far.
  std::int64_t NotasEmpilhadas() const { return Lido(notasEmpilhadas_); }
  std::int64_t NotasDevolvidas() const { return Lido(notasDevolvidas_); }

  /// Waits until `pronto` is true (it may call the simulator's methods); false after `prazo`.
  bool Aguardar(const std::function<bool()>& pronto, ms prazo) const;
  /// Waits until at least `quantidade` commands have been received.
  bool AguardarComandos(std::size_t quantidade, ms prazo) const;

  /// Called on the simulator's thread for each command received, and for each line sent (set before
  /// Start); the command-line program prints them. They must not call back into the simulator.
  std::function<void(const QByteArray& comando)> OnComando;
  std::function<void(const QByteArray& linha)> OnLinha;

 private:
  /// A copy of a member, taken under the lock.
  template <class T>
  T Lido(const T& valor) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return valor;
  }
  void Loop();
  void PlugarLocked();
  void ExecutarLocked(const QByteArray& comando);
  void EnviarLocked(const QByteArray& bytes);
  void LinhaLocked(const QByteArray& linha);
  bool InserirNotaLocked(int tipo);
  bool InserirMoedaLocked(int tipo, bool paraCaixa);
  void DesconectarLocked();
  /// Makes the offer whose moment came.
  void OfertaLocked();

  Config config_;
  QTemporaryDir pasta_;
  QString porta_;
  std::thread thread_;
  std::atomic<bool> rodando_{false};

  mutable std::mutex mutex_;
  mutable std::condition_variable mudou_;
  std::unique_ptr<TPseudoTerminal> pty_;
  TMdbComandoDecoder decoder_;
  bool mudo_ = false;
  bool ignorarEmpilhar_ = false;
  bool reterEmpilhada_ = false;
  std::optional<QByteArray> empilhadaRetida_;
  std::optional<QByteArray> desconectarAoReceber_;
  struct OfertaAgendada {
    QByteArray linha;
    ms atraso{0};
    Oferta oferta;
    std::optional<std::chrono::steady_clock::time_point> quando;  // set once the line went out
  };
  std::optional<OfertaAgendada> oferta_;
  std::optional<bool> ofertaAceita_;
  bool moedeiroLigado_ = false;
  bool noteiroLigado_ = false;
  std::optional<int> escrow_;
  std::int64_t moedasPagas_ = 0;
  std::int64_t notasEmpilhadas_ = 0;
  std::int64_t notasDevolvidas_ = 0;
  std::vector<QByteArray> comandos_;
  QByteArray recebido_;
  std::chrono::steady_clock::time_point proximoOcioso_;
};
