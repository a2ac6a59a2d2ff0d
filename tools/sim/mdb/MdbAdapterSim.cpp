/*
 * Simulates an MDB adapter behind a pseudo-terminal. A background thread (Loop) polls the master
 * end every 2 ms while holding mutex_. It feeds the bytes to the decoder, carries out each command
 * to update the acceptor flags and counters, and emits device lines through LinhaLocked, which
 * also starts scheduled customer offers. Public methods take mutex_ and delegate to the Locked
 * helpers, which assume it is already held. Plugging in replaces the pseudo-terminal and resets
 * device state; unplugging drops it, which makes every send do nothing.
 */
#include "tools/sim/mdb/MdbAdapterSim.h"

#include <QFile>
#include <cstdio>

#include "platform/Exception.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// How often the simulator's thread looks for commands.
constexpr auto kPasso = 2ms;
// The coin changer numbers coin types A to E as 0, 2, 8, 6 and 4.
constexpr int kTipoMoeda[5] = {0x0, 0x2, 0x8, 0x6, 0x4};

// Two uppercase hex digits: Hex(0x92) gives "92" and Hex(5) gives "05".
QByteArray Hex(int byte) { return QByteArray::number(byte, 16).toUpper().rightJustified(2, '0'); }
// Valid types are 0 to 4, matching the five entries of kTipoMoeda.
bool TipoValido(int tipo) { return tipo >= 0 && tipo < 5; }
}  // namespace

TMdbAdapterSim::TMdbAdapterSim() = default;

TMdbAdapterSim::~TMdbAdapterSim() { Stop(); }

void TMdbAdapterSim::Start(const Config& config) {
  // Stopping first allows a restart. The port link is plugged in under the lock before the thread
  // starts, and rodando_ is set first so Loop does not exit at once.
  Stop();
  if (!pasta_.isValid()) throw Exception(QStringLiteral("Sem pasta temporária para a porta do simulador MDB"));
  config_ = config;
  porta_ = pasta_.filePath(QStringLiteral("ttyMDB"));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PlugarLocked();
  }
  rodando_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void TMdbAdapterSim::Stop() {
  // The exchange makes Stop a no-op when not running, so the destructor and Start can always call
  // it. The notify wakes Loop's wait so the join does not sit out a full step.
  if (!rodando_.exchange(false)) return;
  mudou_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  pty_.reset();
  QFile::remove(porta_);
}

QString TMdbAdapterSim::Porta() const { return porta_; }

// The port name is a link to the current pseudo-terminal, replaced in one step.
void TMdbAdapterSim::PlugarLocked() {
  // Each plug creates a new pseudo-terminal and resets the decoder, so partial bytes from the old
  // link are not carried over. Both acceptors go off, and the escrow and any held report are
  // cleared; counters and recorded commands survive.
  pty_ = std::make_unique<TPseudoTerminal>();
  decoder_ = TMdbComandoDecoder();
  moedeiroLigado_ = noteiroLigado_ = false;
  escrow_.reset();
  empilhadaRetida_.reset();
  const QString novo = porta_ + QStringLiteral(".novo");
  // The temporary name is removed first so the link can be created even if a stale one is left
  // behind.
  QFile::remove(novo);
  if (!QFile::link(pty_->SlavePath(), novo) || std::rename(novo.toLocal8Bit(), porta_.toLocal8Bit()) != 0) {
    throw Exception(QStringLiteral("Não foi possível criar a porta %1 do simulador MDB").arg(porta_));
  }
  // The idle timer restarts from the moment of plugging in.
  proximoOcioso_ = Clock::now() + config_.periodoOcioso;
}

void TMdbAdapterSim::Loop() {
  while (rodando_) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (pty_ != nullptr) {
      // Read(0ms) only polls; the raw bytes are kept before decoding, so BytesRecebidos also shows
      // bytes that did not form a command.
      const QByteArray bytes = pty_->Read(0ms);
      if (!bytes.isEmpty()) {
        recebido_ += bytes;
        for (const QByteArray& comando : decoder_.Feed(bytes)) {
          if (pty_ == nullptr) break;  // unplugged by a command: the rest never reached the devices
          ExecutarLocked(comando);
        }
        // Wakes AguardarComandos after each batch.
        mudou_.notify_all();
      }
      // Offers are checked on every pass, even without input, so a delayed offer goes out within
      // about one step of its moment.
      OfertaLocked();
    }
    if (pty_ != nullptr) {
      // The timer advances even while the line is silent, because LinhaLocked drops the line and
      // the schedule is not held back.
      if (config_.periodoOcioso.count() > 0 && Clock::now() >= proximoOcioso_) {
        LinhaLocked("30 09");
        proximoOcioso_ = Clock::now() + config_.periodoOcioso;
      }
    }
    // The lock is released while waiting, so other threads' calls run between passes; Stop cuts
    // the wait short.
    mudou_.wait_for(lock, kPasso, [this] { return !rodando_; });
  }
}

void TMdbAdapterSim::ExecutarLocked(const QByteArray& comando) {
  comandos_.push_back(comando);
  if (OnComando) OnComando(comando);
  const auto byte = [&](int i) { return static_cast<quint8>(comando.at(i)); };
  // Byte 0 is the command. For 0x0C and 0x34, any nonzero enable byte turns the acceptor on, so
  // "0C 00 00" turns the changer off; 0x0F 0x02 adds byte 2 to the coins paid.
  switch (byte(0)) {
    case 0x08:
      moedeiroLigado_ = false;
      break;
    case 0x0C:
      moedeiroLigado_ = (byte(1) | byte(2)) != 0;
      break;
    case 0x0F:
      if (byte(1) == 0x02) moedasPagas_ += byte(2);
      break;
    case 0x06:
      noteiroLigado_ = false;
      break;
    case 0x34:
      noteiroLigado_ = (byte(1) | byte(2)) != 0;
      break;
    case 0x35:
      // Escrow is ignored when no note is held, and the stack command is also ignored while
      // ignorarEmpilhar_ is set. Byte 1 equal to 0x01 stacks; any other value returns the note.
      // For type 2, a stack reports "30 82 09" and a return reports "30 A3 09".
      if (escrow_ && !(ignorarEmpilhar_ && byte(1) == 0x01)) {
        const bool empilhar = byte(1) == 0x01;
        const int tipo = *escrow_;
        // The escrow is free by the time the validator reports: a note may follow at once.
        escrow_.reset();
        ++(empilhar ? notasEmpilhadas_ : notasDevolvidas_);
        const QByteArray relato = empilhar ? "30 " + Hex(0x80 + tipo) + " 09" : "30 " + Hex(0xA1 + tipo) + " 09";
        if (empilhar && reterEmpilhada_) {
          empilhadaRetida_ = relato;
        } else {
          LinhaLocked(relato);
        }
      }
      break;
    default:
      break;
  }
  // Compared against the whole command, after it has been carried out; the trigger is cleared, so
  // it fires once.
  if (desconectarAoReceber_ && comando == *desconectarAoReceber_) {
    desconectarAoReceber_.reset();
    DesconectarLocked();
  }
}

void TMdbAdapterSim::EnviarLocked(const QByteArray& bytes) {
  // Bytes are dropped while silent or unplugged; a failed write is ignored.
  if (pty_ == nullptr || mudo_) return;
  try {
    pty_->Write(bytes);
  } catch (const Exception&) {
    // Nobody on the other end any more: what the device said is lost, as on a real line.
  }
}

void TMdbAdapterSim::LinhaLocked(const QByteArray& linha) {
  if (pty_ == nullptr || mudo_) return;
  if (OnLinha) OnLinha(linha);
  EnviarLocked(linha + "\r\n");
  // An offer waiting for this line gets its moment now. With a zero delay, OfertaLocked inserts at
  // once, so the offered item's line follows right behind this one.
  if (oferta_ && !oferta_->quando && linha == oferta_->linha) {
    oferta_->quando = Clock::now() + oferta_->atraso;
    OfertaLocked();  // no delay: right behind the line
  }
}

void TMdbAdapterSim::OfertaLocked() {
  // The offer is copied and cleared before inserting, so the insertion's own line cannot trigger
  // it again. A coin offer always goes to the tubes.
  if (!oferta_ || !oferta_->quando || Clock::now() < *oferta_->quando) return;
  const Oferta oferta = oferta_->oferta;
  oferta_.reset();
  ofertaAceita_ = oferta.nota ? InserirNotaLocked(oferta.tipo) : InserirMoedaLocked(oferta.tipo, false);
}

void TMdbAdapterSim::OferecerAposLinha(const QByteArray& linha, ms atraso, Oferta oferta) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any pending offer; ofertaAceita_ is cleared so callers see no answer until the offer
  // is made.
  oferta_ = OfertaAgendada{linha, atraso, oferta, std::nullopt};
  ofertaAceita_.reset();
}

bool TMdbAdapterSim::InserirNota(int tipo) {
  std::lock_guard<std::mutex> lock(mutex_);
  return InserirNotaLocked(tipo);
}

bool TMdbAdapterSim::InserirNotaLocked(int tipo) {
  // Refused while a note is in escrow or a stacked report is held back. Otherwise the note enters
  // escrow: type 0 reports "30 90 09".
  if (!TipoValido(tipo) || pty_ == nullptr || !noteiroLigado_ || escrow_ || empilhadaRetida_) return false;
  escrow_ = tipo;
  LinhaLocked("30 " + Hex(0x90 + tipo) + " 09");
  return true;
}

bool TMdbAdapterSim::InserirMoeda(int tipo, bool paraCaixa) {
  std::lock_guard<std::mutex> lock(mutex_);
  return InserirMoedaLocked(tipo, paraCaixa);
}

bool TMdbAdapterSim::InserirMoedaLocked(int tipo, bool paraCaixa) {
  if (!TipoValido(tipo) || pty_ == nullptr || !moedeiroLigado_) return false;
  // Type 1 (B) maps to t=2: "08 52 03" to the tubes or "08 42 03" to the cash box.
  LinhaLocked("08 " + Hex((paraCaixa ? 0x40 : 0x50) + kTipoMoeda[tipo]) + " 03");
  return true;
}

void TMdbAdapterSim::EnviarBytes(const QByteArray& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  EnviarLocked(bytes);
}

void TMdbAdapterSim::Desconectar() {
  std::lock_guard<std::mutex> lock(mutex_);
  DesconectarLocked();
}

void TMdbAdapterSim::DesconectarLocked() {
  // Acceptor state is left as it is until the next plug resets it; removing the link makes the
  // port vanish.
  pty_.reset();
  QFile::remove(porta_);
}

void TMdbAdapterSim::DesconectarAoReceber(const QByteArray& comando) {
  std::lock_guard<std::mutex> lock(mutex_);
  desconectarAoReceber_ = comando;
}

void TMdbAdapterSim::SetIgnorarEmpilhar(bool ignorar) {
  std::lock_guard<std::mutex> lock(mutex_);
  ignorarEmpilhar_ = ignorar;
}

void TMdbAdapterSim::SetReterEmpilhada(bool reter) {
  std::lock_guard<std::mutex> lock(mutex_);
  reterEmpilhada_ = reter;
}

bool TMdbAdapterSim::EnviarEmpilhadaRetida() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!empilhadaRetida_) return false;
  const QByteArray relato = *empilhadaRetida_;
  empilhadaRetida_.reset();
  LinhaLocked(relato);
  return true;
}

void TMdbAdapterSim::Reconectar() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the pseudo-terminal even when still connected, and throws like Start when the link
  // cannot be made.
  PlugarLocked();
}

bool TMdbAdapterSim::Conectado() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pty_ != nullptr;
}

void TMdbAdapterSim::SetMudo(bool mudo) {
  std::lock_guard<std::mutex> lock(mutex_);
  mudo_ = mudo;
}

void TMdbAdapterSim::LimparComandos() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counters and acceptor state are kept.
  comandos_.clear();
  recebido_.clear();
}

bool TMdbAdapterSim::Aguardar(const std::function<bool()>& pronto, ms prazo) const {
  const auto fim = Clock::now() + prazo;
  // Polls without holding the lock, so `pronto` may call the simulator's locking methods.
  while (!pronto()) {
    if (Clock::now() >= fim) return false;
    std::this_thread::sleep_for(kPasso);
  }
  return true;
}

bool TMdbAdapterSim::AguardarComandos(std::size_t quantidade, ms prazo) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts only commands recorded since the last LimparComandos.
  return mudou_.wait_for(lock, prazo, [&] { return comandos_.size() >= quantidade; });
}
