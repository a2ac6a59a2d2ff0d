// The totems' decisions on their own, against the seeded car park of each kind: the edges that a
// device-level case cannot pin down (the exact end of the tolerance, several movements of one
// number, a ticket entry given up before it is confirmed).

#include <gtest/gtest.h>

#include "domain/ZVRFuncoesAcesso.h"
#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecDecisoesBanco.h"
#include "tests/server/almitec/AlmitecBancoFixture.h"

namespace almitec_banco {
namespace {

using access_fixture::MovtoRow;
using Situacao = TZVRAlmitecSituacaoSaida;

TEST(AlmitecSaidaNoPrazo, ToleranceEndsAtItsLastMillisecond) {
  const TDateTime liberado = TDateTime::Encode(2024, 3, 7, 10, 0, 0);
  struct Caso {
    TDateTime agora;
    qint64 tolerancia;
    bool noPrazo;
  };
  const Caso casos[] = {
      {TDateTime::Encode(2024, 3, 7, 9, 0, 0), 5, true},
      {TDateTime::Encode(2024, 3, 7, 10, 5, 0), 5, true},  // exactly the release time plus the tolerance
      {TDateTime::Encode(2024, 3, 7, 10, 5, 0, 1), 5, false},
      {TDateTime::Encode(2024, 3, 7, 10, 0, 0), 0, true},
      {TDateTime::Encode(2024, 3, 7, 10, 0, 1), 0, false},
      {TDateTime::Encode(2024, 3, 8, 9, 59, 0), 24 * 60, true},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(AlmitecSaidaNoPrazo(c.agora, liberado, c.tolerancia), c.noPrazo)
        << c.agora.Format("hh:nn:ss.zzz").toStdString();
  }
  // Never released: nothing covers the exit.
  EXPECT_FALSE(AlmitecSaidaNoPrazo(TDateTime::Encode(1899, 12, 30, 0, 1, 0), TDateTime(), 5));
}

class AlmitecDecisoesBanco : public AlmitecBancoFixture {};

TEST_P(AlmitecDecisoesBanco, Ticket_SeveralMovementsOfOneNumber) {
  TZVRAlmitecSaidaDecisoesBanco saida;
  const TDateTime agora = base_->Now();
  const QString numero = "240307090502";
  // An older stay that has left, then a newer one, paid, still inside: the oldest counts, as the
  // totem has always read it, and the open one sends the driver to validate the ticket.
  base_->AddMovto({.numero = numero,
                   .entrada = agora.AddMinutes(-300),
                   .liberado = agora.AddMinutes(-250),
                   .saida = agora.AddMinutes(-240)});
  base_->AddMovto({.numero = numero, .entrada = agora.AddMinutes(-30), .liberado = agora});
  EXPECT_EQ(saida.VerificarTicket(numero), Situacao::MovimentoAberto);

  Limpar();
  base_->AddMovto({.numero = numero, .entrada = agora.AddMinutes(-30), .liberado = agora});
  EXPECT_EQ(saida.VerificarTicket(numero), Situacao::Liberado);
  // The tolerance is read at every decision.
  base_->SetParamBigInt(TZVRParametroGlobal::kParam85E1BC48, 0);
  base_->Exec("update VUVAV_MOVTO set DH_LIBERADO = :DH", {{"DH", SqlValue::FromDateTime(agora.AddDays(-1))}});
  EXPECT_EQ(saida.VerificarTicket(numero), Situacao::MovimentoAberto);
  EXPECT_EQ(saida.VerificarTicket("999999999999"), Situacao::SemMovimento);
  EXPECT_THROW(saida.VerificarCartaoRotativo("12AB"), Exception);
}

TEST_P(AlmitecDecisoesBanco, TicketEntryGivenUp_RolledBackAndItsNumberFreeAgain) {
  TZVRAlmitecEntradaDecisoesBanco entrada;
  QString numero;
  {
    auto rotativo = entrada.NovaEntradaRotativo(2);
    numero = rotativo->Ticket().numeroTicket;
    EXPECT_EQ(numero.size(), 12);
    EXPECT_EQ(rotativo->Ticket().nomeEmpresa, Empresa::kNome);
    EXPECT_FALSE(rotativo->Ticket().movimentoID.isEmpty());
    // Not visible to anyone else before it is confirmed.
    EXPECT_TRUE(MovtoDe(numero).isEmpty());
  }  // released without Confirmar
  EXPECT_EQ(Movtos(), 0);
  // Given back: another entry in the same second of the server's time takes the same number at
  // once instead of waiting for the next second.
  const TDateTime antes = base_->Now();
  QString outro;
  TZVRReservaTicket reserva = TZVRFuncoesAcesso::GerarNumeroTicket(outro);
  const TDateTime depois = base_->Now();
  if (antes.Format("yymmddhhnnss") == numero && depois.Format("yymmddhhnnss") == numero) {
    EXPECT_EQ(outro, numero);
  }

  auto confirmada = entrada.NovaEntradaRotativo(1);
  const QString confirmado = confirmada->Ticket().numeroTicket;
  EXPECT_NE(confirmado, outro);  // `outro` is still held
  confirmada->Confirmar();
  EXPECT_EQ(MovtoDe(confirmado), confirmada->Ticket().movimentoID);
  EXPECT_EQ(base_->Movto(confirmada->Ticket().movimentoID, "VUVAV_TABELAPRECO_ID"), seed_.tabelaMoto);
}

TEST_P(AlmitecDecisoesBanco, CredentialEntry_EntryAndLastAccessCommittedTogether) {
  TZVRAlmitecEntradaDecisoesBanco entrada;
  const std::optional<qint64> id = entrada.CredencialAtiva(seed_.cartaoNumero);
  ASSERT_EQ(id, seed_.cartao.SmartcardID());
  EXPECT_EQ(entrada.CredencialAtiva("3000000099"), std::nullopt);

  // The entry refused, or (where the kind can fail a commit) both written and the commit refused:
  // neither the entry nor the last access stays.
  for (const Falha falha : {Falha::AoGravarMovto, Falha::AoConfirmarMovto}) {
    if (!PodeProvocar(falha)) continue;
    SCOPED_TRACE(static_cast<int>(falha));
    Provocar(falha);
    EXPECT_THROW(entrada.RegistrarEntradaCredenciado(seed_.cartaoNumero, *id), std::exception);
    EXPECT_EQ(Movtos(), 0);
    EXPECT_TRUE(UltimoAcesso(seed_.cartao).isEmpty());
    RemoverFalhas();
    EXPECT_EQ(Movtos(), 0);
  }
  entrada.RegistrarEntradaCredenciado(seed_.cartaoNumero, *id);
  EXPECT_FALSE(MovtoDe(seed_.cartaoNumero).isEmpty());
  EXPECT_FALSE(UltimoAcesso(seed_.cartao).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, AlmitecDecisoesBanco, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace almitec_banco
