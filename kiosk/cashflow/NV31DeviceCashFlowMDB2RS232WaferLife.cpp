/*
 * Drives a coin changer and a note validator behind a serial adapter, on top of the shared
 * cash-flow bookkeeping. Each worker pass runs Processar, which runs Ciclo: it opens the named
 * port when not connected and reads a line. Recebida, TratarLinha and ProcessarResposta then turn
 * a value report into a priced TCashFlowValor for RegistrarValor. Outgoing commands go through
 * Enviar, which records a write failure through RegistrarFalha and rethrows it. The log is a
 * bounded list guarded by logMutex_. OnLog, OnStatus and OnEvento are raised through Synchronize.
 */
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"

#include <algorithm>

#include "kiosk/cashflow/MdbWaferLife.h"
#include "platform/Exception.h"

namespace {

const QString kNomeClasse = QStringLiteral("TNV31DeviceCashFlowMDB2RS232WaferLife");
const QString kNoteiroOcioso = QStringLiteral("30 09");

/// A received line as it can be logged: printable ASCII as it is, any other byte as \xNN.
QString Legivel(const QByteArray& bytes) {
  QString out;
  for (const char c : bytes) {
    // Casting to unsigned char keeps bytes above 0x7F positive, so each non-printable byte becomes
    // two zero-padded lowercase hex digits, e.g. byte 13 gives \x0d.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += QChar(b);
    } else {
      out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
  }
  return out;
}

}  // namespace

TNV31DeviceCashFlowMDB2RS232WaferLife::TNV31DeviceCashFlowMDB2RS232WaferLife() : serial_(Sleeper()) {
  serial_.Configure(TSerialSettings{});  // 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control
}

TNV31DeviceCashFlowMDB2RS232WaferLife::~TNV31DeviceCashFlowMDB2RS232WaferLife() {
  // Nothing goes while a cycle may still use it.
  Terminate();
  WaitFor();
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::SetPorta(const QString& nome) {
  {
    std::lock_guard<std::mutex> lock(portaMutex_);
    // The same name again returns early, so an open port is not closed for nothing.
    if (nome == porta_) return;
    porta_ = nome;
  }
  // The close runs outside portaMutex_, so Porta() callers are not held while the port closes.
  serial_.Close();
}

QString TNV31DeviceCashFlowMDB2RS232WaferLife::Porta() const {
  std::lock_guard<std::mutex> lock(portaMutex_);
  return porta_;
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::SetLog(bool ligado) {
  if (ligado == logAtivo_.load()) return;
  // The order matters because GravarLog drops everything while logAtivo_ is false: the flag is set
  // before the "on" line and cleared after the "off" line, so both changes reach the log.
  if (ligado) {
    logAtivo_ = true;
    GravarLog(QStringLiteral("Log ligado"));
  } else {
    GravarLog(QStringLiteral("Log desligado"));
    logAtivo_ = false;
  }
}

QStringList TNV31DeviceCashFlowMDB2RS232WaferLife::LinhasLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return linhasLog_;
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::GravarLog(const QString& texto) {
  if (!logAtivo_.load()) return;
  {
    std::lock_guard<std::mutex> lock(logMutex_);
    linhasLog_.append(texto);
    // The list keeps at most kMaxLinhasLog lines, dropping the oldest one per append.
    if (linhasLog_.size() > kMaxLinhasLog) linhasLog_.removeFirst();
  }
  if (OnLog) Synchronize([this, texto] { OnLog(texto); });
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::RaiseStatus() {
  if (OnStatus) Synchronize(OnStatus);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::EnviarComando(const QByteArray& bytes) { serial_.Write(bytes); }

void TNV31DeviceCashFlowMDB2RS232WaferLife::Enviar(const QString& nome, const QByteArray& bytes) {
  try {
    EnviarComando(bytes);
  } catch (const std::exception& e) {
    RegistrarFalha(nome, QStringLiteral("Comando %1 (%2) não enviado: %3")
                             .arg(nome, QString::fromLatin1(bytes.toHex(' ').toUpper()), ExceptionMessage(e)));
    throw;
  }
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::RegistrarFalha(const QString& tipo, const QString& texto) {
  GravarLog(texto);
  falhas_.Registrar(tipo, QStringLiteral("Cash Flow: ") + texto, [this](const QString& linha) {
    if (OnFalha) OnFalha(linha);
  });
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::Chavear(const QString& nome, const QByteArray& comando,
                                                    std::atomic<bool>& ativo, bool ligar) {
  // The flag changes and DispositivoLigado runs only after the command was written. A failed write
  // throws out of Enviar first, so the acceptor flag keeps its old value.
  Enviar(nome, comando);
  ativo = ligar;
  if (ligar) DispositivoLigado();
  RaiseStatus();
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::ResetMoedeiro() {
  Enviar(QStringLiteral("ResetMoedeiro"), mdb::ResetMoedeiro());
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::AtivarMoedeiro() {
  Chavear(QStringLiteral("AtivarMoedeiro"), mdb::TiposMoeda(true), moedeiroAtivo_, true);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::DesativarMoedeiro() {
  Chavear(QStringLiteral("DesativarMoedeiro"), mdb::TiposMoeda(false), moedeiroAtivo_, false);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::LiberarMoedas(std::int64_t quantidade) {
  std::int64_t pagas = 0;
  // The count of coins written is discarded here; a failed write still throws out of PagarMoedas.
  PagarMoedas(quantidade, pagas);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::PagarMoedas(std::int64_t quantidade, std::int64_t& pagas) {
  bool primeiro = true;
  while (quantidade > 0) {
    if (!primeiro) Sleep(kPausaEntrePagamentos);
    // Splits the payout into commands of at most kMaxMoedasPorComando coins, pausing between them.
    // With a limit of 10, for example, 25 coins go out as 10, 10 and 5.
    const std::int64_t parte = std::min(quantidade, kMaxMoedasPorComando);
    Enviar(QStringLiteral("LiberarMoedas"), mdb::PagarMoedas(static_cast<quint8>(parte)));
    // pagas grows only after a write succeeded. If the second command throws, the caller's count
    // holds just the first command's coins, which the base counts in ValorLiberado.
    pagas += parte;
    quantidade -= parte;
    primeiro = false;
  }
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::ResetNoteiro() {
  Enviar(QStringLiteral("ResetNoteiro"), mdb::ResetNoteiro());
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::AtivarNoteiro() {
  Chavear(QStringLiteral("AtivarNoteiro"), mdb::TiposNota(true), noteiroAtivo_, true);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::DesativarNoteiro() {
  Chavear(QStringLiteral("DesativarNoteiro"), mdb::TiposNota(false), noteiroAtivo_, false);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::AceitarNota() {
  // A stack command given outside a payment goes through RecolherAvulsa. Its stacked report then
  // goes into the totals of the moment instead of being taken as no money.
  RecolherAvulsa([this] { RecolherNota(); });
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::RecolherNota() { Enviar(QStringLiteral("AceitarNota"), mdb::Escrow(true)); }

void TNV31DeviceCashFlowMDB2RS232WaferLife::DevolverNota() {
  Enviar(QStringLiteral("DevolverNota"), mdb::Escrow(false));
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::Execute() {
  GravarLog(QStringLiteral("Cash Flow iniciado"));
  TNV31DeviceCashFlowBase::Execute();
  // After the base loop ends, the fault records are drained once more before the closing log line.
  falhas_.Descarregar(true);
  GravarLog(QStringLiteral("Cash Flow encerrado"));
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::Processar() {
  // The base's per-cycle work runs first, then pending fault records are drained, then the device
  // cycle.
  TNV31DeviceCashFlowBase::Processar();
  falhas_.Descarregar();
  try {
    Ciclo();
  } catch (const std::exception& e) {
    GravarLog(ExceptionMessage(e));
    // A failing cycle keeps the pace of a good one instead of spinning.
    Sleep(kPausaCiclo);
  }
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::Ciclo() {
  const QString porta = Porta();
  // An empty port name makes every cycle fail; Processar logs the message and waits kPausaCiclo.
  if (porta.isEmpty()) throw Exception(kNomeClasse + ".FPorta não foi informado.");
  if (!conectado_.load()) {
    AbrirPorta(porta);
    // conectado_ is set even when the open failed. A failed open is retried only when the
    // silent-read count below clears it.
    conectado_ = true;
  }
  const std::optional<TReceivedLine> linha = serial_.ReadLine(kJanelaLeitura);
  if (!linha) {
    // Silence: open the port again now and every as many silent reads after, until the adapter
    // answers (it may have been unplugged and plugged back).
    if (++leiturasVazias_ % kLeiturasVaziasParaReabrir == 0) conectado_ = false;
  } else {
    Recebida(*linha);
  }
  // A stacking is given up only once the lines the adapter already sent were read: behind a busy
  // GUI thread its report may be among them. The lines waiting are bounded, and so is this.
  for (std::size_t lidas = 0; lidas < TLineSplitter::kDefaultMaxQueuedLines && NotaRecolhidaVencida(); ++lidas) {
    const std::optional<TReceivedLine> pendente = serial_.ReadLine(kJanelaLeitura);
    if (!pendente) break;
    Recebida(*pendente);
  }
  VerificarNotaRecolhida();
  RaiseStatus();
  Sleep(kPausaCiclo);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::AbrirPorta(const QString& porta) {
  if (serial_.Open(porta)) {
    GravarLog(QStringLiteral("Porta %1 aberta").arg(porta));
  } else {
    GravarLog(QStringLiteral("Não foi possível abrir a porta %1").arg(serial_.ErrorString()));
  }
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::Recebida(const TReceivedLine& linha) {
  // Any line, even one that is never parsed, restarts the silent-read count.
  leiturasVazias_ = 0;
  conectado_ = true;
  TratarLinha(linha);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::TratarLinha(const TReceivedLine& linha) {
  // DroppedLines is a running total, so only the growth since the last line is logged. For
  // example, totals 7 then 10 log 3 lines dropped.
  const std::uint64_t perdidas = serial_.DroppedLines();
  if (perdidas != linhasPerdidas_) {
    GravarLog(QStringLiteral("%1 linhas descartadas sem leitura").arg(perdidas - linhasPerdidas_));
    linhasPerdidas_ = perdidas;
  }
  // Overlong lines are logged in readable form and never parsed.
  if (linha.overlong) {
    GravarLog(QStringLiteral("Linha longa demais descartada: %1...").arg(Legivel(linha.text)));
    return;
  }
  const QString texto = QString::fromLatin1(linha.text);
  // Lines equal to kNoteiroOcioso are parsed but not logged.
  if (texto != kNoteiroOcioso) GravarLog(Legivel(linha.text));
  ProcessarResposta(texto);
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::ProcessarResposta(const QString& linha) {
  const mdb::TResposta resposta = mdb::LerResposta(linha);
  switch (resposta.tipo) {
    case mdb::TResposta::Tipo::NoteiroOcioso:
      conectado_ = true;
      return;
    case mdb::TResposta::Tipo::Valor: {
      TCashFlowValor valor = resposta.valor;
      // The adapter reports a table index. The money value is looked up in ValorMoeda for the coin
      // changer and in ValorNota otherwise, before the base accounts it.
      const auto& valores = valor.Dispositivo == cashflow_dispositivo::kMoedeiro ? ValorMoeda : ValorNota;
      valor.Valor = valores[static_cast<std::size_t>(valor.Indice)];
      RegistrarValor(valor);
      return;
    }
    case mdb::TResposta::Tipo::Desconhecida:
      return;
  }
}

void TNV31DeviceCashFlowMDB2RS232WaferLife::ValorRegistrado(const TCashFlowValor& valor) {
  // RegistrarValor calls this after the totals include the value and before payment complete. The
  // value is copied into the lambda for OnEvento.
  if (OnEvento) Synchronize([this, valor] { OnEvento(valor); });
}
