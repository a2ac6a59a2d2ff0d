#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "platform/Exception.h"
#include "platform/Sleeper.h"
#include "platform/tef/Tef.h"
#include "platform/tef/TefNomes.h"
#include "tests/domain/QStringPrint.h"
#include "tests/platform/tef/DecisoesGravadas.h"

namespace tef_fixture {

/// A sample script of tools/sim/tef.
inline QString Amostra(const QString& nome) { return QStringLiteral(ZELVOR_SOURCE_DIR "/tools/sim/tef/") + nome; }

/// The message of the ETef `acao` raises, or empty when it raises none.
template <typename F>
QString Falha(F acao) {
  try {
    acao();
  } catch (const ETef& e) {
    return e.Message();
  }
  return {};
}

inline QString Nome(TTefOperacaoMensagem op) {
  static const char* const kNomes[] = {"opmOK",
                                       "opmYesNo",
                                       "opmExibirMsgOperador",
                                       "opmExibirMsgCliente",
                                       "opmRemoverMsgOperador",
                                       "opmRemoverMsgCliente",
                                       "opmDestaqueVia"};
  return kNomes[static_cast<int>(op)];
}
inline QString Nome(TTefOperacaoECF op) {
  static const char* const kNomes[] = {"opeAbreGerencial", "opeFechaGerencial", "opeFechaVinculado", "opeFechaCupom"};
  return kNomes[static_cast<int>(op)];
}
inline QString Nome(TTefTipoRelatorio tipo) {
  return tipo == TTefTipoRelatorio::trGerencial ? "trGerencial" : "trVinculado";
}

/// One copy handed to print.
struct Impressao {
  TTefTipoRelatorio tipo;
  int via;
  QStringList linhas;
};

/// A card-payment component on the simulated network, with a point of sale that answers every
/// handler as set in its fields and writes down, in `pdv`, each call it got.
/// Its members are public: parameterised cases set them through the fixture.
class TefTest : public testing::Test {
 public:
  void SetUp() override {
    escalaAnterior_ = TClock::Scale();
    TClock::SetScale(0.001);
    Preparar(tef);
  }
  void TearDown() override { TClock::SetScale(escalaAnterior_); }

  /// Starts the component on a script: a sample's name ("approve-debit.txt") or a script's text.
  void Iniciar(const QString& roteiro) {
    tef.PayGoWeb.RoteiroSimulado = roteiro.endsWith(".txt") ? Amostra(roteiro) : Escrever("roteiro.txt", roteiro);
    tef.Inicializar(TTefGerenciador::gpPayGoWeb);
  }

  QString Escrever(const QString& nome, const QString& texto) {
    const QString caminho = dir_.filePath(nome);
    QFile file(caminho);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(texto.toUtf8());
    return caminho;
  }

  QString Pasta(const QString& nome) const { return dir_.filePath(nome); }

  /// A fresh component on the same folders and the same point of sale, as the program makes when it
  /// starts again; not started yet.
  std::unique_ptr<TTef> NovoComponente() {
    auto novo = std::make_unique<TTef>();
    Preparar(*novo);
    novo->PathBackup = tef.PathBackup;
    novo->PayGoWeb.ArqLOG = tef.PayGoWeb.ArqLOG;
    return novo;
  }

  /// The decisions recorded in the component's folder: each file's name and text.
  QStringList Gravadas() const { return DecisoesGravadas(tef.PathBackup); }

  /// The journal's words, from the first of `palavra` on.
  QStringList PalavrasDesde(const QString& palavra) const {
    const QStringList todas = tef.PayGoWeb.Diario.Palavras();
    return todas.mid(todas.indexOf(palavra));
  }
  /// The one journal line of a word.
  TTefLinha Linha(const QString& palavra) const {
    const auto linhas = tef.PayGoWeb.Diario.Linhas(palavra);
    EXPECT_EQ(linhas.size(), 1) << palavra.toStdString();
    return linhas.value(0);
  }

  TTef tef;

  // How the point of sale answers.
  int escolhaMenu = 0;
  bool cancelaMenu = false;
  QStringList respostasCampo;  // one per field request, in order; none left: cancel
  bool validaCampo = false;
  QSet<TTefOperacaoPinPad> cancelaPinPad;
  int interrompeEsperaNaChamada = 0;   // the nth call of OnAguardaResp interrupts (0: none)
  bool desbloqueiaAoAguardar = false;  // unblocks keyboard and mouse on the wait for the network, as the kiosk does
  int retornoImpressao = 1;
  QList<int> respostasSimNao;  // one per opmYesNo; none left: mrNo
  QString estadoECF = "V";

  // What it got.
  QStringList pdv;
  QList<Impressao> impressoes;
  QList<TTefDefinicaoCampo> campos;
  int chamadasAguarda = 0;

 private:
  // The settings every case starts from, and the point of sale.
  void Preparar(TTef& t) {
    t.Identificacao = {"NV31 Daruroride", "1234", "ZelvorRuroDar", "1.3.7.4"};
    t.PayGoWeb.Rede = "SIMULADA";
    t.NumVias = 1;
    t.AutoEfetuarPagamento = false;
    t.AutoFinalizarCupom = false;
    t.PayGoWeb.SuportaViasDiferenciadas = true;
    t.PathBackup = Pasta("data");
    LigarPontoDeVenda(t);
  }

  void LigarPontoDeVenda(TTef& t) {
    t.OnExibeMsg = [this](TTefOperacaoMensagem op, const QString& msg, int& resultado) {
      pdv << QStringLiteral("MSG %1 %2").arg(Nome(op), msg);
      if (op == TTefOperacaoMensagem::opmYesNo)
        resultado = respostasSimNao.isEmpty() ? TefModal::mrNo : respostasSimNao.takeFirst();
    };
    t.OnInfoECF = [this, &t](TTefInfoECF op, QString& resposta) {
      switch (op) {
        case TTefInfoECF::ineEstadoECF:
          resposta = estadoECF;
          break;
        case TTefInfoECF::ineSubTotal:
          resposta = "12.5";
          break;
        case TTefInfoECF::ineTotalAPagar:
          resposta = (TMoney() - t.RespostasPendentes().TotalPago()).ToDecimalString(2);
          break;
      }
    };
    t.OnAguardaResp = [this, &t](const QString& arquivo, int segundos, bool& interromper) {
      ++chamadasAguarda;
      if (chamadasAguarda == 1) pdv << QStringLiteral("AGUARDA %1 %2").arg(arquivo).arg(segundos);
      if (desbloqueiaAoAguardar && t.MouseTecladoBloqueado()) t.BloquearMouseTeclado(false);
      interromper = chamadasAguarda == interrompeEsperaNaChamada;
    };
    t.OnBloqueiaMouseTeclado = [this](bool bloquear) { pdv << QStringLiteral("BLOQUEIA %1").arg(bloquear); };
    t.OnComandaECF = [this](TTefOperacaoECF op, int& retorno) {
      pdv << QStringLiteral("ECF %1").arg(Nome(op));
      retorno = 1;
    };
    t.OnComandaECFAbreVinculado = [this](const QString& coo, const QString& indice, TMoney valor, int& retorno) {
      pdv << QStringLiteral("ABRE-VINCULADO %1 %2 %3").arg(coo, indice, valor.ToDecimalString(2));
      retorno = 1;
    };
    t.OnComandaECFPagamento = [this](const QString& indice, TMoney valor, int& retorno) {
      pdv << QStringLiteral("PAGAMENTO %1 %2").arg(indice, valor.ToDecimalString(2));
      retorno = 1;
    };
    t.OnComandaECFImprimeVia = [this](TTefTipoRelatorio tipo, int via, const QStringList& linhas, int& retorno) {
      pdv << QStringLiteral("VIA %1 %2").arg(Nome(tipo)).arg(via);
      retorno = retornoImpressao;
      if (retorno == 1) impressoes.append({tipo, via, linhas});
    };
    t.PayGoWeb.OnExibeMensagem = [this](const QString& msg, TTefTerminal terminal, int ms) {
      pdv << QStringLiteral("MENSAGEM %1 %2 %3").arg(TefNome(terminal)).arg(ms).arg(msg);
    };
    t.PayGoWeb.OnExibeMenu = [this](const QString&, const QStringList& opcoes, int& item, bool& cancelado) {
      pdv << QStringLiteral("MENU %1 %2").arg(opcoes.join('|')).arg(item);
      item = escolhaMenu;
      cancelado = cancelaMenu;
    };
    t.PayGoWeb.OnObtemCampo = [this](const TTefDefinicaoCampo& d, QString& resposta, bool& validado, bool& cancelado) {
      campos.append(d);
      cancelado = respostasCampo.isEmpty();
      if (!cancelado) resposta = respostasCampo.takeFirst();
      validado = validaCampo;
    };
    t.PayGoWeb.OnAguardaPinPad = [this](TTefOperacaoPinPad op, bool& cancelar) {
      pdv << QStringLiteral("PINPAD %1").arg(TefNome(op));
      cancelar = cancelaPinPad.contains(op);
    };
  }

  QTemporaryDir dir_;
  double escalaAnterior_ = 1.0;
};

}  // namespace tef_fixture
