#include "kiosk/cashflow/NV31DeviceCashFlowBase.h"

#include <algorithm>

#include "platform/Exception.h"

namespace {
using namespace cashflow_dispositivo;
using namespace cashflow_tipo;

TMoney Menos(TMoney de, TMoney valor) { return std::max(TMoney(), de - valor); }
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
  return valorMoedas_ + valorNotas_;
}

TMoney TNV31DeviceCashFlowBase::Troco() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TMoney recebido = valorMoedas_ + valorNotas_;
  return recebido > valorAPagar_ ? recebido - valorAPagar_ : TMoney();
}

bool TNV31DeviceCashFlowBase::SessaoAberta() const { return ativo_.load() && !concluido_; }

void TNV31DeviceCashFlowBase::IniciarRecebimento() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    valorMoedas_ = valorNotas_ = valorEscrow_ = valorLiberado_ = TMoney();
    concluido_ = false;
    // Open before the devices are switched on: money that comes in at once belongs to the session.
    ativo_ = true;
  }
  if (AceitaMoeda) {
    HabilitarMoedeiro();
    Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    HabilitarNoteiro();
    Sleep(kPausaDispositivo);
  }
}

void TNV31DeviceCashFlowBase::PararRecebimento() {
  if (AceitaMoeda) {
    DesabilitarMoedeiro();
    Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    DesabilitarNoteiro();
    Sleep(kPausaDispositivo);
  }
  ativo_ = false;
}

void TNV31DeviceCashFlowBase::RegistrarValor(const TCashFlowValor& valor) {
  bool concluir = false;
  bool recolher = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valor.Dispositivo == kMoedeiro) {
      valorMoedas_ += valor.Valor;
    } else if (valor.Dispositivo == kNoteiro) {
      switch (valor.Tipo) {
        case kNotaEmEscrow:
          valorEscrow_ += valor.Valor;
          recolher = AutoRecolherNota && SessaoAberta();
          break;
        case kNotaEmpilhada:
          valorNotas_ += valor.Valor;
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          break;
        case kNotaDevolvida:
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          break;
        default:
          break;
      }
    }
    if (SessaoAberta() && OnPagamentoConcluido && valorMoedas_ + valorNotas_ >= valorAPagar_) {
      concluido_ = true;
      concluir = true;
    }
  }
  ValorRegistrado(valor);
  if (concluir) {
    Sleep(kPausaDispositivo);
    Synchronize(OnPagamentoConcluido);
  }
  if (recolher) {
    Sleep(kPausaDispositivo);
    bool aindaAberta = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      aindaAberta = SessaoAberta();
    }
    // A session that ended meanwhile takes no more money: the note stays in escrow.
    if (aindaAberta) RecolherNota();
  }
}

std::int64_t TNV31DeviceCashFlowBase::LiberarValorEmMoedas(TMoney valor, TMoney menorValor) {
  if (valor <= TMoney()) return 0;
  if (menorValor <= TMoney()) {
    throw Exception(QStringLiteral("Valor da moeda do troco (MENORVALOR) deve ser maior que zero: %1")
                        .arg(FormatMoneyBR(menorValor)));
  }
  // Whole units of money: 4.70 out of 5.00 leaves exactly 3 coins of 0.10.
  const std::int64_t quantidade = valor.Raw() / menorValor.Raw();
  if (quantidade == 0) return 0;
  PagarMoedas(quantidade);
  std::lock_guard<std::mutex> lock(mutex_);
  valorLiberado_ += menorValor * quantidade;
  return quantidade;
}

void TNV31DeviceCashFlowBase::CancelarRecebimento(TMoney menorValor) {
  PararRecebimento();
  TMoney escrow;
  TMoney devolver;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    escrow = valorEscrow_;
    devolver = valorMoedas_ + valorNotas_ - valorLiberado_;
  }
  if (escrow > TMoney()) {
    RetornarNota();
    Sleep(kPausaDispositivo);
  }
  LiberarValorEmMoedas(devolver, menorValor);
}
