#include "kiosk/cashflow/NV31DeviceCashFlowBase.h"

#include <algorithm>
#include <exception>

#include "platform/Exception.h"

namespace {
using namespace cashflow_dispositivo;
using namespace cashflow_tipo;

TMoney Menos(TMoney de, TMoney valor) { return std::max(TMoney(), de - valor); }

/// Whole coins of `menorValor` in `valor`: 4.70 out of 5.00 leaves exactly 3 coins of 0.10.
std::int64_t Moedas(TMoney valor, TMoney menorValor) {
  if (valor <= TMoney()) return 0;
  if (menorValor <= TMoney()) {
    throw Exception(QStringLiteral("Valor da moeda do troco (MENORVALOR) deve ser maior que zero: %1")
                        .arg(FormatMoneyBR(menorValor)));
  }
  return valor.Raw() / menorValor.Raw();
}
}  // namespace

void TNV31DeviceCashFlowBase::SetValorAPagar(TMoney valor) {
  std::lock_guard<std::mutex> lock(mutex_);
  valorAPagar_ = valor;
}

TMoney TNV31DeviceCashFlowBase::Lido(const TMoney& total) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total;
}

TMoney TNV31DeviceCashFlowBase::ValorRecebido() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return RecebidoLocked();
}

TMoney TNV31DeviceCashFlowBase::Troco() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TMoney recebido = RecebidoLocked();
  return recebido > valorAPagar_ ? recebido - valorAPagar_ : TMoney();
}

bool TNV31DeviceCashFlowBase::SessaoAberta() const { return ativo_.load() && !concluido_; }

TNV31DeviceCashFlowBase::Nota TNV31DeviceCashFlowBase::DecidirNotaLocked() {
  if (valorEscrow_ <= TMoney() || recolhendo_) return Nota::Nada;
  if (!SessaoAberta()) return Nota::Nada;
  if (!AutoRecolherNota && RecebidoLocked() + valorEscrow_ < valorAPagar_) return Nota::Nada;
  recolhendo_ = true;
  return Nota::Recolher;
}

TNV31DeviceCashFlowBase::Nota TNV31DeviceCashFlowBase::FecharLocked(const TMoney* menorValor) {
  ativo_ = false;
  if (menorValor != nullptr) {
    cancelado_ = true;
    menorValorDevolucao_ = *menorValor;
  }
  // A note whose stack command already went out is the device's now; its report settles it.
  return valorEscrow_ > TMoney() && !recolhendo_ ? Nota::Devolver : Nota::Nada;
}

bool TNV31DeviceCashFlowBase::Comandar(void (TNV31DeviceCashFlowBase::*hook)()) {
  try {
    (this->*hook)();
    return true;
  } catch (const std::exception&) {
    // The device logged the failure; the session's bookkeeping goes on.
    return false;
  }
}

void TNV31DeviceCashFlowBase::TratarNota(Nota nota) {
  if (nota == Nota::Devolver) {
    Comandar(&TNV31DeviceCashFlowBase::RetornarNota);
  } else if (nota == Nota::Recolher && !Comandar(&TNV31DeviceCashFlowBase::RecolherNota)) {
    std::lock_guard<std::mutex> lock(mutex_);
    recolhendo_ = false;
  }
}

void TNV31DeviceCashFlowBase::DispositivoLigado() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelado_ = false;
}

void TNV31DeviceCashFlowBase::IniciarRecebimento() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    valorMoedas_ = valorNotas_ = valorEscrow_ = valorLiberado_ = emDevolucao_ = TMoney();
    concluido_ = recolhendo_ = cancelado_ = false;
    // Open before the devices are switched on: money that comes in at once belongs to the session.
    ativo_ = true;
  }
  if (AceitaMoeda) {
    Comandar(&TNV31DeviceCashFlowBase::HabilitarMoedeiro);
    Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    Comandar(&TNV31DeviceCashFlowBase::HabilitarNoteiro);
    Sleep(kPausaDispositivo);
  }
}

void TNV31DeviceCashFlowBase::PararRecebimento() { Fechar(nullptr); }

void TNV31DeviceCashFlowBase::Fechar(const TMoney* menorValor) {
  Nota nota = Nota::Nada;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nota = FecharLocked(menorValor);
  }
  TratarNota(nota);
  if (AceitaMoeda) {
    Comandar(&TNV31DeviceCashFlowBase::DesabilitarMoedeiro);
    Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    Comandar(&TNV31DeviceCashFlowBase::DesabilitarNoteiro);
    Sleep(kPausaDispositivo);
  }
}

void TNV31DeviceCashFlowBase::RegistrarValor(const TCashFlowValor& valor) {
  bool concluir = false;
  bool recolher = false;
  bool devolverNota = false;
  bool devolverDinheiro = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valor.Dispositivo == kMoedeiro) {
      valorMoedas_ += valor.Valor;
      devolverDinheiro = cancelado_;
    } else if (valor.Dispositivo == kNoteiro) {
      switch (valor.Tipo) {
        case kNotaEmEscrow:
          valorEscrow_ += valor.Valor;
          // An abandoned payment takes no more money: the note goes back as it came.
          devolverNota = cancelado_;
          break;
        case kNotaEmpilhada:
          valorNotas_ += valor.Valor;
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          recolhendo_ = false;
          devolverDinheiro = cancelado_;
          break;
        case kNotaDevolvida:
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          recolhendo_ = false;
          break;
        default:
          break;
      }
    }
    // While a stacked note is on its way the payment waits for it, so that the change counts it.
    if (SessaoAberta() && !recolhendo_ && OnPagamentoConcluido && RecebidoLocked() >= valorAPagar_) {
      concluido_ = true;
      concluir = true;
    }
    // Decided again after the pause: the session may close meanwhile.
    recolher = SessaoAberta() && valorEscrow_ > TMoney() && !recolhendo_ &&
               (AutoRecolherNota || RecebidoLocked() + valorEscrow_ >= valorAPagar_);
  }
  try {
    ValorRegistrado(valor);
  } catch (const std::exception& e) {
    RegistrarFalha(QStringLiteral("Evento"),
                   QStringLiteral("Falha ao tratar o valor recebido: ") + ExceptionMessage(e));
  }
  if (concluir) {
    Sleep(kPausaDispositivo);
    Synchronize(OnPagamentoConcluido);
  }
  if (devolverNota) TratarNota(Nota::Devolver);
  if (recolher) {
    Sleep(kPausaDispositivo);
    Nota nota = Nota::Nada;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      nota = DecidirNotaLocked();
    }
    TratarNota(nota);
  }
  if (devolverDinheiro) DevolverRecebido();
}

void TNV31DeviceCashFlowBase::Pagar(std::int64_t quantidade, TMoney menorValor, TMoney reservado) {
  std::int64_t pagas = 0;
  std::exception_ptr falha;
  try {
    PagarMoedas(quantidade, pagas);
  } catch (...) {
    falha = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    valorLiberado_ += menorValor * pagas;
    emDevolucao_ -= reservado;
  }
  if (falha) std::rethrow_exception(falha);
}

std::int64_t TNV31DeviceCashFlowBase::LiberarValorEmMoedas(TMoney valor, TMoney menorValor) {
  const std::int64_t quantidade = Moedas(valor, menorValor);
  if (quantidade > 0) Pagar(quantidade, menorValor, TMoney());
  return quantidade;
}

void TNV31DeviceCashFlowBase::DevolverRecebido() {
  std::int64_t quantidade = 0;
  TMoney menorValor;
  TMoney reservado;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    menorValor = menorValorDevolucao_;
    // What another payback is paying right now is not paid twice.
    quantidade = Moedas(RecebidoLocked() - valorLiberado_ - emDevolucao_, menorValor);
    reservado = menorValor * quantidade;
    emDevolucao_ += reservado;
  }
  if (quantidade > 0) Pagar(quantidade, menorValor, reservado);
}

void TNV31DeviceCashFlowBase::CancelarRecebimento(TMoney menorValor) {
  Fechar(&menorValor);
  DevolverRecebido();
}
