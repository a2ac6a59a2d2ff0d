// The access decision when something fails on the way: the controller refuses the release or drops
// the link, the request is malformed, the database is away. Also what the decision logs.

#include <algorithm>

#include <QElapsedTimer>

#include "tests/server/henry/DecisaoFixture.h"

namespace decisao {
namespace {

class DecisaoFalhaTest : public DecisaoTest {
 protected:
  /// The log row of a failed pass: the worker's line with the decision's text inside.
  QString LinhaDeFalha(const QString& requisicao, const QString& causa) const {
    return "Erro no Equipamento " + worker_->FDescricao +
           " / 127.0.0.1\nERRO ONLINE ZELVORSRV\n--\nComando: " + requisicao + "\n--\n" + causa;
  }
  /// After a failed request the link is dropped and made again, and the next request is served
  /// (an entry at an entry controller, a released ticket's exit or release elsewhere).
  void ConfereReconexaoEAtendimento(int conexoes, int modelo) {
    ASSERT_TRUE(sim_.WaitForConnections(conexoes, 10s));
    sim_.SetReply(Mode::Ok);
    const QString ticket = "88" + NovoTicket().right(10);
    const bool entrada = modelo == 1 || modelo == 4;
    QString movto;
    if (!entrada) {
      const TDateTime agora = db_->Now();
      movto = db_->AddMovto({.numero = ticket, .entrada = agora.AddMinutes(-30), .liberado = agora});
    }
    const int antes = Movtos();
    ConferirResposta(Enviar(ticket, 3, 1), Liberacao());
    if (entrada) {
      EXPECT_EQ(Movtos(), antes + 1);
      EXPECT_EQ(MovtosAbertos(ticket), 1);
    } else if (modelo == 7) {
      EXPECT_GT(db_->MovtoDateTime(movto, "DH_LIBERADO"), db_->Now());
    } else {
      EXPECT_TRUE(Saiu(movto));
    }
  }
};

QString Requisicao(const QString& numero, int leitora, const QString& tipo = henry::kTipoAcesso) {
  return HenrySimulator::RequestText(kIndice, tipo, numero, kHoraEquipamento, leitora);
}

TEST_P(DecisaoFalhaTest, ReleaseRefusedByTheControllerRollsThePassageBack) {
  struct Caso {
    const char* nome;
    Equipamento equipamento;
    bool credencial;
    bool movtoAberto;
    int leitora;
  };
  const Caso casos[] = {
      {"ticket entry", {.modelo = 1}, false, false, 3},
      {"credential entry", {.modelo = 4}, true, false, 4},
      {"ticket exit", {.modelo = 2}, false, true, 3},
      {"credential exit", {.modelo = 5}, true, true, 4},
      {"release-only controller", {.modelo = 7}, false, true, 3},
  };
  for (const auto forma : {HenrySimulator::ReplyForm::Short, HenrySimulator::ReplyForm::Long}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      SCOPED_TRACE(forma == HenrySimulator::ReplyForm::Short ? "short reply" : "long reply");
      Limpar();
      sim_.SetReplyForm(forma);
      // The reply window must outlast a busy machine's delay in sending the refusal.
      TClock::SetScale(0.3);
      QString numero = "88" + NovoTicket().right(10);
      Credential cred;
      if (c.credencial) {
        numero = NovoCartao();
        cred = db_->AddCredential({.numero = numero});
      }
      QString movto;
      TDateTime liberado;
      if (c.movtoAberto) {
        const TDateTime agora = db_->Now();
        movto = db_->AddMovto({.numero = numero, .entrada = agora.AddMinutes(-30), .liberado = agora.AddMinutes(30)});
        liberado = db_->MovtoDateTime(movto, "DH_LIBERADO");
      }
      const int antes = Movtos();
      Iniciar(c.equipamento);
      if (HasFatalFailure()) return;
      sim_.SetReply(Mode::Error, 12);

      const auto got = Enviar(numero, c.leitora, 2);
      // The release went out, was refused, and the controller at index 01 shows the error.
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].kind, Kind::Release);
      EXPECT_EQ(got[1].kind, Kind::Message);
      EXPECT_EQ(got[1].index, "01");
      EXPECT_EQ(got[1].message, "ERRO ONLINE ZELVORSRV");

      EXPECT_EQ(Movtos(), antes);
      if (!movto.isEmpty()) {
        EXPECT_TRUE(EstaAberto(movto));
        EXPECT_EQ(db_->MovtoDateTime(movto, "DH_LIBERADO"), liberado);
      } else {
        EXPECT_EQ(MovtosAbertos(numero), 0);
      }
      if (c.credencial) {
        EXPECT_TRUE(UltimoAcesso(cred).isEmpty()) << "last access kept after the rollback";
      }

      const QString causa = "Erro no envio de mensagem: \r" + HenrySimulator::ReplyText(forma, kIndice, 12);
      EXPECT_TRUE(Eventually([&] { return Logs().contains(LinhaDeFalha(Requisicao(numero, c.leitora), causa)); }, 5s))
          << Logs().join("\n|").toStdString();
      EXPECT_TRUE(Logs().contains(causa));
      ConfereReconexaoEAtendimento(2, c.equipamento.modelo);
    }
  }
}

TEST_P(DecisaoFalhaTest, ControllerDroppingTheLinkBeforeItAcknowledgesKeepsNothing) {
  // The reply window must outlast the simulator noticing the release and closing the link.
  TClock::SetScale(0.5);
  std::atomic<bool> derrubar{true};
  Iniciar({.modelo = 2}, [&](const HenrySimulator::Received& r) {
    if (r.kind == Kind::Release && derrubar.exchange(false)) sim_.DropConnection();
  });
  ASSERT_FALSE(HasFatalFailure());
  sim_.SetReply(Mode::Silence);
  const QString ticket = NovoTicket();
  const TDateTime agora = db_->Now();
  const QString movto = db_->AddMovto({.numero = ticket, .entrada = agora.AddMinutes(-30), .liberado = agora});

  const auto got = Enviar(ticket, 3, 1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].kind, Kind::Release);
  EXPECT_TRUE(EstaAberto(movto)) << "exit kept although the controller never acknowledged the release";
  EXPECT_TRUE(Eventually([] {
    const QStringList logs = Logs();
    return std::any_of(logs.begin(), logs.end(), [](const QString& l) {
      return l.startsWith("Erro no Equipamento") && l.contains("Conexão com o equipamento encerrada");
    });
  }));
  ConfereReconexaoEAtendimento(2, 2);
}

TEST_P(DecisaoFalhaTest, ControllerDroppingTheLinkRightAfterItsRequestKeepsNothing) {
  Iniciar({.modelo = 1});
  ASSERT_FALSE(HasFatalFailure());
  const QString ticket = "88" + NovoTicket().right(10);
  sim_.SendRaw({henry::EncodeFrame(henry::TextoParaBytes(Requisicao(ticket, 3)))});
  sim_.DropConnection();
  // The worker serves one request at a time: once it is connected again, the request is done with.
  ASSERT_TRUE(sim_.WaitForConnections(2, 10s));
  EXPECT_EQ(MovtosAbertos(ticket), 0);
  EXPECT_EQ(Movtos(), 0);
  ConfereReconexaoEAtendimento(2, 1);
}

TEST_P(DecisaoFalhaTest, MalformedRequestShowsTheErrorAndDropsTheLink) {
  const QString h = kIndice + henry::kTipoAcesso;
  const QString textos[] = {
      h + "]880000001234]32/13/2024 10:20:30]1]0]3]",  // no such date
      h + "]880000001234]12/05/2024 10:20:30]1]0]tres]",
      h + "]88000000x234]12/05/2024 10:20:30]1]0]3]",  // a ticket number that is no number
  };
  Iniciar({.modelo = 1});
  ASSERT_FALSE(HasFatalFailure());
  int conexoes = 1;
  for (const QString& texto : textos) {
    SCOPED_TRACE(texto.toStdString());
    const auto got = EnviarTexto(texto, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, "01");
    EXPECT_EQ(got[0].message, "ERRO ONLINE ZELVORSRV");
    ASSERT_TRUE(sim_.WaitForConnections(++conexoes, 10s));
    EXPECT_EQ(Movtos(), 0);
    const QStringList logs = Logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [&](const QString& l) { return l.startsWith(LinhaDeFalha(texto, QString())); }));
  }
}

TEST_P(DecisaoFalhaTest, FrameWithoutTheReadersFieldIsNoRequest) {
  // Without K[1] to K[5] a frame is no read of the controller's: nothing is decided or answered,
  // and the link stays.
  Iniciar({.modelo = 1});
  ASSERT_FALSE(HasFatalFailure());
  const auto got = EnviarTexto(kIndice + henry::kTipoAcesso + "]880000001234]12/05/2024 10:20:30", 0);
  EXPECT_TRUE(got.empty()) << (got.empty() ? "" : got.front().text.toStdString());
  EXPECT_EQ(Movtos(), 0);
  ConferirResposta(Enviar("880000001235", 3, 1), Liberacao());
  EXPECT_EQ(sim_.Connections(), 1);
}

TEST_P(DecisaoFalhaTest, DatabaseDownIsShownAndADatabaseBackServesTheNextRequestAtOnce) {
  Iniciar({.modelo = 1});
  ASSERT_FALSE(HasFatalFailure());
  const QString boa = db_->db.ConfigText();
  const QString morta = db_->db.UnreachableConfigText();
  worker_->NoTrabalhador([&](HenryObservado& w) {
    w.Conexao().Disconnect();
    w.Conexao().LoadConfig(morta);
  });

  ConferirResposta(Enviar("880000000001", 3, 1), Mensagem("DB DESCONECTADO"));
  // Every message while it is away, a passage report too; each followed by the 5 s pause.
  QElapsedTimer relogio;
  relogio.start();
  ConferirResposta(Enviar("880000000001", 3, 1, henry::kTipoPassagem), Mensagem("DB DESCONECTADO"));
  EXPECT_GE(relogio.elapsed(), 450);
  EXPECT_EQ(Movtos(), 0);

  worker_->NoTrabalhador([&](HenryObservado& w) { w.Conexao().LoadConfig(boa); });
  ConferirResposta(Enviar("880000000002", 3, 1), Liberacao());
  EXPECT_EQ(MovtosAbertos("880000000002"), 1);
  EXPECT_EQ(sim_.Connections(), 1) << "the controller link should have stayed up";
}

TEST_P(DecisaoFalhaTest, WhatTheDecisionLogs) {
  Iniciar({.modelo = 1, .debug = true});
  ASSERT_FALSE(HasFatalFailure());
  const QString texto = Requisicao("880000004321", 3);
  ConferirResposta(EnviarTexto(texto, 1), Liberacao());
  const QStringList esperadas = {"Mensagem: Recebendo solicitação do equipamento",
                                 "Equipamento: " + worker_->FDescricao, "Comando: " + texto,
                                 "Acesso liberado: 880000004321", "Comando: " + texto};
  QStringList logs = Logs();
  logs.erase(std::remove_if(logs.begin(), logs.end(), [&](const QString& l) { return !esperadas.contains(l); }),
             logs.end());
  EXPECT_EQ(logs, esperadas);

  // Without the debug flag: the denial with its code, the unknown card, the passage report.
  Limpar();
  Iniciar({.modelo = 2});
  ASSERT_FALSE(HasFatalFailure());
  ConferirResposta(Enviar("250000000777", 3, 1), Mensagem("Acesso negado"));
  ConferirResposta(Enviar("0000777", 4, 1), Mensagem("Cartao invalido"));
  ConferirResposta(Enviar("250000000777", 3, 0, henry::kTipoPassagem), Nenhuma());
  ConferirResposta(Enviar("250000000777", 3, 0, "+REON+000+7"), Nenhuma());
  EXPECT_EQ(Logs().mid(Logs().size() - 3),
            (QStringList{"Acesso negado 250000000777", "Cartão invalido: 777", "Acesso liberado com sucesso."}));
  EXPECT_EQ(sim_.Connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecisaoFalhaTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace decisao
