#pragma once

// The kiosk taking payments end to end: a car park whose tables can be paid for (SeedPagamento), card
// payments on the simulated network, the receipt printer writing to memory, and the kiosk's messages
// recorded as they appear.
//
//   class MyTest : public pagamento_fixture::PagamentoTest {};
//   TEST_F(MyTest, X) {
//     ComCartao("approve-debit.txt");
//     StartKiosk();
//     const QString id = LookUp("250101120000", 40);      // payment page, fee 5,00
//     QTest::mouseClick(Main().PnlBtnPagarCartaoDebito, Qt::LeftButton);
//     EXPECT_EQ(Base().Movto(id, "FL_STATUS_ACESSO"), "4");
//   }

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "kiosk/ZVRMain.h"
#include "platform/printer/PosMemoria.h"
#include "platform/printer/PosPrinter.h"
#include "platform/tef/Tef.h"
#include "platform/tef/TefDiario.h"
#include "tests/kiosk/support/KioskFixture.h"
#include "tests/kiosk/support/PagamentoSetup.h"
#include "tests/platform/tef/DecisoesGravadas.h"

namespace pagamento_fixture {

class PagamentoTest : public kiosk_fixture::KioskTest {
 protected:
  static void SetUpTestSuite() {
    KioskTest::SetUpTestSuite();
    pagamento_ = SeedPagamento(*base_, seed_);
  }

  void SetUp() override {
    KioskTest::SetUp();
    folder_.SetConfig("VEVAZAV", "ACEITADINTESTE", "TRUE");
  }

  void TearDown() override {
    for (QTimer* t : respostas_) delete t;
    respostas_.clear();
    KioskTest::TearDown();
  }

  /// Card and PIX payments on the simulated network playing `roteiro`: a sample of tools/sim/tef
  /// ("approve-debit.txt") or a script's text.
  void ComCartao(const QString& roteiro) {
    QString caminho = QStringLiteral(ZELVOR_SOURCE_DIR "/tools/sim/tef/") + roteiro;
    if (!roteiro.endsWith(".txt")) {
      caminho = folder_.Path("roteiro.txt");
      QFile arquivo(caminho);
      EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
      arquivo.write(roteiro.toUtf8());
    }
    ConfigurarCartao(folder_, caminho);
  }

  /// Starts the kiosk with its receipt printer writing to memory and its messages recorded.
  void StartKiosk() {
    KioskTest::StartKiosk();
    if (!inicio_.Main) return;
    Kiosk().Impressora->SetDispositivo(impressora_);
    QObject::connect(&Main(), &TZVR_Main::MensagemExibida, [this](const QString& texto) { mensagens_ << texto; });
  }

  /// An open ticket that entered `minutos` ago, typed in: the payment page shows its fee.
  QString LookUp(const QString& numero, int minutos, const QString& tabela = QString()) {
    const QString id = AddTicket(numero, minutos, tabela);
    Type(numero + "\r");
    EXPECT_EQ(Page(), Main().tabFormaPGTO);
    return id;
  }

  /// Runs `responder` on the next dialog of type T once it is shown modally (the payment in progress
  /// waits in it).
  template <class T>
  void AoAbrir(std::function<void(T&)> responder) {
    auto* timer = new QTimer;
    respostas_.push_back(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, responder] {
      auto* dialogo = qobject_cast<T*>(QApplication::activeModalWidget());
      if (dialogo == nullptr || !dialogo->isVisible()) return;
      timer->stop();
      responder(*dialogo);
    });
    timer->start(10);
  }

  /// The card journal's words, in order.
  QStringList Diario() const { return inicio_.Main->TEF->PayGoWeb.Diario.Palavras(); }
  TTefLinha LinhaDiario(const QString& palavra) const {
    const auto linhas = inicio_.Main->TEF->PayGoWeb.Diario.Linhas(palavra);
    EXPECT_EQ(linhas.size(), 1) << palavra.toStdString();
    return linhas.value(0);
  }
  /// The payments and the resolutions in the card journal file, of every run on the test's folder:
  /// each line's word, NSU, decision and reason, those it has ("UNDO 000001 recorded").
  QStringList ResolucoesNoDiario() const {
    QStringList resolucoes;
    for (const TTefLinha& l : TTefDiario::LerArquivo(folder_.Path("log/LogTEFPayGOWeb.txt")))
      if (QStringList{"CRT", "PENDING", "CONFIRM", "UNDO", "UNACKNOWLEDGED"}.contains(l.Palavra())) {
        QStringList partes{l.Palavra(), l.Campo("nsu"), l.Campo("decision"), l.Campo("reason")};
        partes.removeAll(QString());
        resolucoes << partes.join(' ');
      }
    return resolucoes;
  }
  /// The card decisions recorded in the kiosk's folder: each file's name and text.
  QStringList DecisoesCartao() const { return DecisoesGravadas(folder_.Path("Data")); }

  /// A money column of a movement, exact (zero when null).
  TMoney MovtoMoney(const QString& id, const QString& coluna) {
    return Money("select " + coluna + " from VUVAV_MOVTO where ID = :ID", {{"ID", id.toLongLong()}});
  }
  TMoney Money(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
    auto q = Base().Conn().NewQuery(sql);
    for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
    q->Open();
    return q->IsEmpty() ? TMoney() : q->Fields(0).AsMoney();
  }
  /// The payment form and amount of the one settlement of a movement's exit.
  std::pair<QString, TMoney> Baixa(const QString& movtoID) {
    const std::vector<std::pair<QString, QVariant>> fin{{"F", Base().Movto(movtoID, "FIN_MOVTO_ID").toLongLong()}};
    EXPECT_EQ(Base().Count("FIN_MOVTO_BAIXA", "FIN_MOVTO_ID = " + fin[0].second.toString()), 1);
    return {Base().Scalar("select FIN_FORMA_PGTO_ID from FIN_MOVTO_BAIXA where FIN_MOVTO_ID = :F", fin),
            Money("select VL_BAIXA from FIN_MOVTO_BAIXA where FIN_MOVTO_ID = :F", fin)};
  }
  /// Rows of the finance and billing tables, all told.
  int LinhasFinanceiras() {
    int n = 0;
    for (const char* t :
         {"FIN_MOVTO", "FIN_MOVTO_RATEIO", "FIN_MOVTO_BAIXA", "FAT_MOVTO", "FAT_MOVTO_ITEM", "FAT_MOVTO_FIN"})
      n += Base().Count(t);
    return n;
  }

  /// What the receipt printer got, as text.
  QString Recibo() const { return impressora_->Texto(); }

  static PagamentoSeed pagamento_;
  std::shared_ptr<TPosMemoria> impressora_ = std::make_shared<TPosMemoria>("impressora de teste");
  /// The messages the kiosk showed on its payment and closing pages, in order.
  QStringList mensagens_;
  std::vector<QTimer*> respostas_;
};

inline PagamentoSeed PagamentoTest::pagamento_;

}  // namespace pagamento_fixture
