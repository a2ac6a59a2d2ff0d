#include "platform/tef/TefDialogoPDV.h"

#include <chrono>

#include "platform/tef/Tef.h"
#include "platform/tef/TefNomes.h"

namespace {
using namespace std::chrono_literals;

// While the network is busy the point of sale hears from the component this often.
constexpr TClock::Nominal kPassoEspera = 250ms;
constexpr qint64 kPassosPorSegundo = 1000 / kPassoEspera.count();
}  // namespace

void TTefDialogoPDV::ExibeMensagem(const QString& texto, TTefTerminal terminal, int milissegundos) {
  tef_.PayGoWeb.Diario.Registrar(
      TTefLinha("MESSAGE").Com("to", TefNome(terminal)).Com("ms", milissegundos).Com("text", texto));
  if (tef_.PayGoWeb.OnExibeMensagem) tef_.PayGoWeb.OnExibeMensagem(texto, terminal, milissegundos);
}

std::optional<int> TTefDialogoPDV::ExibeMenu(const QString& titulo, const QStringList& opcoes, int selecionado) {
  bool cancelado = !tef_.PayGoWeb.OnExibeMenu;
  if (!cancelado) tef_.PayGoWeb.OnExibeMenu(titulo, opcoes, selecionado, cancelado);
  // A choice outside the options is no choice.
  cancelado = cancelado || selecionado < 0 || selecionado >= opcoes.size();
  TTefLinha linha("MENU");
  linha.Com("title", titulo).Com("options", opcoes.join('|'));
  if (cancelado)
    linha.Com("cancelled", true);
  else
    linha.Com("chosen", selecionado).Com("option", opcoes[selecionado]);
  tef_.PayGoWeb.Diario.Registrar(linha);
  if (cancelado) return std::nullopt;
  return selecionado;
}

std::optional<QString> TTefDialogoPDV::ObtemCampo(const TTefDefinicaoCampo& definicao, bool& validado) {
  QString resposta;
  bool cancelado = !tef_.PayGoWeb.OnObtemCampo;
  if (!cancelado) tef_.PayGoWeb.OnObtemCampo(definicao, resposta, validado, cancelado);
  TTefLinha linha("FIELD");
  linha.Com("title", definicao.Titulo);
  if (cancelado)
    linha.Com("cancelled", true);
  else  // what was typed may be a card number or a password: only its length is journalled
    linha.Com("length", static_cast<int>(resposta.size()));
  tef_.PayGoWeb.Diario.Registrar(linha);
  if (cancelado) return std::nullopt;
  return resposta;
}

bool TTefDialogoPDV::AguardaPinPad(TTefOperacaoPinPad operacao) {
  bool cancelar = false;
  if (tef_.PayGoWeb.OnAguardaPinPad) tef_.PayGoWeb.OnAguardaPinPad(operacao, cancelar);
  TTefLinha linha("PINPAD");
  linha.Com("op", TefNome(operacao));
  if (cancelar) linha.Com("cancelled", true);
  tef_.PayGoWeb.Diario.Registrar(linha);
  return !cancelar;
}

bool TTefDialogoPDV::AguardaResposta(int segundos) {
  bool interromper = false;
  if (tef_.OnAguardaResp) tef_.OnAguardaResp(TTef::kArquivoEspera, segundos, interromper);
  return !interromper;
}

bool TTefDialogoPDV::Aguarda(int segundos) {
  // The component gives up after EsperaSTS seconds; the point of sale hears from it at every step.
  // Counted in 64 bits: a long wait's steps do not fit an int.
  const qint64 passosRede = segundos * kPassosPorSegundo;
  const qint64 limite = tef_.EsperaSTS > 0 ? tef_.EsperaSTS * kPassosPorSegundo : passosRede;
  TTefLinha linha("WAIT");
  linha.Com("seconds", segundos);
  for (qint64 passo = 0; passo < passosRede; ++passo) {
    if (passo == limite) {
      tef_.PayGoWeb.Diario.Registrar(linha.Com("timeout", true));
      throw ETef(QStringLiteral("A rede de pagamento não respondeu em %1 segundos.").arg(tef_.EsperaSTS));
    }
    const auto segundosRestantes = static_cast<int>((limite - passo + kPassosPorSegundo - 1) / kPassosPorSegundo);
    if (!AguardaResposta(segundosRestantes)) {
      tef_.PayGoWeb.Diario.Registrar(linha.Com("interrupted", true));
      return false;
    }
    tef_.sleeper_.Sleep(kPassoEspera);
  }
  tef_.PayGoWeb.Diario.Registrar(linha);
  return true;
}
