// The access decision end to end, one table of cases per controller family: the simulator sends a
// ticket or card read, the real worker decides against a seeded database of each kind, and each case
// checks the controller's answer and the rows left behind.

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/server/henry/DecisaoFixture.h"

namespace decisao {
namespace {

/// What a case prepared and what its checks need.
struct Contexto {
  // Set by the case's preparing step; Rodar sends it as the read.
  QString numero;  // what the controller reads
  // Left default unless a credential was added; NadaGravado skips the last-access check when its
  // credenciadoID is empty.
  Credential cred;
  // Empty when no movement was prepared; Rodar then records no release time, and NadaGravado skips
  // the movement checks.
  QString movtoID;  // a movement the case prepared
  // Taken by Rodar after preparing, so the case's own rows are part of the baseline the checks
  // compare against.
  int movtosAntes = 0;
  // DH_LIBERADO of movtoID before the read, so NadaGravado can show it unchanged.
  TDateTime liberadoAntes;
};

// One table row: a trace name, controller settings, the preparing step, the reader number sent
// with the read, the expected answer and the database check.
struct Caso {
  const char* nome;
  Equipamento equipamento;
  std::function<void(Contexto&)> preparar;
  int leitora;
  Resposta resposta;
  std::function<void(Contexto&)> conferir;
};

/// Every case runs with both reply forms: a granted read must end in one release and no error,
/// however the controller acknowledges it.
class DecisaoAcessoTest : public DecisaoTest {
 protected:
  // Runs the whole table once per reply form; for each case it clears, prepares, takes snapshots,
  // starts the controller, sends the read and checks the answer and rows.
  void Rodar(const std::vector<Caso>& casos) {
    for (const auto forma : {HenrySimulator::ReplyForm::Short, HenrySimulator::ReplyForm::Long}) {
      SCOPED_TRACE(forma == HenrySimulator::ReplyForm::Short ? "short reply" : "long reply");
      sim_.SetReplyForm(forma);
      for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared before preparing so rows and counts from the previous case do not leak in.
        Limpar();
        Contexto ctx;
        c.preparar(ctx);
        if (!ctx.movtoID.isEmpty()) ctx.liberadoAntes = db_->MovtoDateTime(ctx.movtoID, "DH_LIBERADO");
        ctx.movtosAntes = Movtos();
        // The controller starts only after the case's data is in place.
        Iniciar(c.equipamento);
        // A fatal failure while starting ends the whole run, not just this case.
        if (HasFatalFailure()) return;
        // The last argument is 0 for cases expecting no answer (Kind::Other) and 1 otherwise.
        ConferirResposta(Enviar(ctx.numero, c.leitora, c.resposta.tipo == Kind::Other ? 0 : 1), c.resposta);
        c.conferir(ctx);
        // The controller's acknowledgement was taken as such: the link stayed up and nothing failed.
        EXPECT_EQ(sim_.Connections(), 1);
        const QStringList logs = Logs();
        // No log line may contain ERRO ONLINE; on failure the joined logs are printed.
        EXPECT_FALSE(std::any_of(logs.begin(), logs.end(), [](const QString& l) { return l.contains("ERRO ONLINE"); }))
            << logs.join("\n|").toStdString();
      }
    }
  }

  // ---- preparing

  static std::function<void(Contexto&)> Ticket(const QString& numero) {
    // The ticket number is captured by value and read exactly as given.
    return [numero](Contexto& ctx) { ctx.numero = numero; };
  }
  /// A registered active card without any credential.
  static void Cartao(Contexto& ctx) {
    // Only the smartcard is registered, so a credential lookup finds the card but no credential.
    ctx.numero = NovoCartao();
    db_->AddSmartcard(ctx.numero);
  }
  /// A card number nobody registered.
  static void CartaoDesconhecido(Contexto& ctx) { ctx.numero = NovoCartao(); }
  static std::function<void(Contexto&)> Credencial(CredentialRow row = {}) {
    // mutable so the captured row can take this case's new number before AddCredential; the
    // credential it returns is kept for the checks.
    return [row](Contexto& ctx) mutable {
      ctx.numero = NovoCartao();
      row.numero = ctx.numero;
      ctx.cred = db_->AddCredential(row);
    };
  }
  /// An open movement of `numero` (the number read unless given), released `liberadoMin` minutes
  /// from now (no release time when `semLiberacao`).
  static void Aberto(Contexto& ctx, double liberadoMin, bool semLiberacao = false, const QString& numero = {}) {
    const TDateTime agora = db_->Now();
    // Entered 40 minutes before the database's now, under the number read unless another is given.
    MovtoRow m{.numero = numero.isEmpty() ? ctx.numero : numero, .entrada = agora.AddMinutes(-40)};
    // liberadoMin may be negative: -10 means released ten minutes ago, 30 means released until
    // thirty minutes from now.
    if (!semLiberacao) m.liberado = agora.AddMinutes(liberadoMin);
    m.tabelaID = seed_.tabelaCarro;
    // Stored in ctx.movtoID, so Rodar snapshots its release time and the checks can find it.
    ctx.movtoID = db_->AddMovto(m);
  }
  // Runs a then b on the same context, so b sees the number a chose; nesting E chains more steps.
  static std::function<void(Contexto&)> E(std::function<void(Contexto&)> a, std::function<void(Contexto&)> b) {
    return [a, b](Contexto& ctx) {
      a(ctx);
      b(ctx);
    };
  }
  // By default released for thirty more minutes, so the exit is within time.
  static std::function<void(Contexto&)> ComAberto(double liberadoMin = 30, bool semLiberacao = false) {
    return [=](Contexto& ctx) { Aberto(ctx, liberadoMin, semLiberacao); };
  }

  // ---- checking

  /// One new open movement under `codigo`, entered at the controller's time with the car table; a
  /// credential's entry carries its binding and sets its last access.
  static std::function<void(Contexto&)> EntradaSob(const QString& codigo, bool credencial = false) {
    return [=](Contexto& ctx) {
      EXPECT_EQ(Movtos(), ctx.movtosAntes + 1);
      // The newest movement under codigo that has no exit.
      const QString id =
          db_->Scalar("select max(ID) from VUVAV_MOVTO where NU_SMARTCARD = :N and DH_SAIDA is null", {{"N", codigo}});
      ASSERT_FALSE(id.isEmpty()) << "no open movement under " << codigo.toStdString();
      // It must be a new row, not the movement the case prepared.
      EXPECT_TRUE(id != ctx.movtoID);
      // The entry time is the fixed clock value the controller sends, not the database's now.
      EXPECT_EQ(db_->MovtoDateTime(id, "DH_ENTRADA"), TDateTime::Encode(2024, 5, 12, 10, 20, 30));
      EXPECT_EQ(db_->Movto(id, "FL_STATUS_ACESSO"), "1");
      EXPECT_EQ(db_->Movto(id, "SEG_USUARIO_ID_ENTRADA"), "1");
      EXPECT_EQ(db_->Movto(id, "VUVAV_TABELAPRECO_ID"), seed_.tabelaCarro);
      if (credencial) {
        EXPECT_EQ(db_->Movto(id, "ACS_CRED_SMARTCARD_ID"), ctx.cred.credSmartcardID);
        EXPECT_FALSE(UltimoAcesso(ctx.cred).isEmpty()) << "last access not written";
      } else {
        EXPECT_TRUE(db_->Movto(id, "ACS_CRED_SMARTCARD_ID").isEmpty());
      }
    };
  }
  static std::function<void(Contexto&)> EntradaDoNumero(bool credencial = false) {
    // Deferred so that ctx.numero is read when the check runs, after preparing has set it.
    return [=](Contexto& ctx) { EntradaSob(ctx.numero, credencial)(ctx); };
  }
  /// Nothing written: no new movement, the prepared one as it was, no last access.
  static void NadaGravado(Contexto& ctx) {
    EXPECT_EQ(Movtos(), ctx.movtosAntes);
    if (!ctx.movtoID.isEmpty()) {
      // The prepared movement must still be open with the release time it had before the read.
      EXPECT_TRUE(EstaAberto(ctx.movtoID));
      EXPECT_EQ(db_->MovtoDateTime(ctx.movtoID, "DH_LIBERADO"), ctx.liberadoAntes);
    }
    if (!ctx.cred.credenciadoID.isEmpty()) {
      EXPECT_TRUE(UltimoAcesso(ctx.cred).isEmpty());
    }
  }
  /// The prepared movement has left (and a credential's last access was written when `credencial`).
  static std::function<void(Contexto&)> Saida(bool credencial = false) {
    return [=](Contexto& ctx) {
      EXPECT_EQ(Movtos(), ctx.movtosAntes);
      // No new row, and the prepared movement now has its exit.
      EXPECT_TRUE(Saiu(ctx.movtoID));
      if (credencial) {
        EXPECT_FALSE(UltimoAcesso(ctx.cred).isEmpty()) << "last access not written";
      }
    };
  }
  /// A release-only controller's release: the movement stays open, released for 10 minutes from now.
  static void LiberadoDezMinutos(Contexto& ctx) {
    EXPECT_EQ(Movtos(), ctx.movtosAntes);
    EXPECT_TRUE(EstaAberto(ctx.movtoID));
    EXPECT_EQ(db_->Movto(ctx.movtoID, "FL_TOLERANCIA"), "0");
    // Seconds from the database's now to DH_LIBERADO: ten minutes is 600, allowed down to 570 for
    // the time between the release and this check.
    const qint64 segundos =
        db_->Now().ToQDateTime().secsTo(db_->MovtoDateTime(ctx.movtoID, "DH_LIBERADO").ToQDateTime());
    EXPECT_GE(segundos, 10 * 60 - 30);
    EXPECT_LE(segundos, 10 * 60);
  }
};

// Controller setups, differing only in the fields given; the model picks the controller's role.
const Equipamento kEntrada{.modelo = 1};
const Equipamento kEntrada4{.modelo = 4};
const Equipamento kEntradaLeitorasIguais{.modelo = 1, .leitoraCredenciado = 3};
const Equipamento kEntradaCartao0{.modelo = 1, .expedidor = 0};
const Equipamento kEntradaCartao1{.modelo = 1, .expedidor = 1};

TEST_P(DecisaoAcessoTest, EntryControllers) {
  // Yesterday, so a validity credential is already past its last day.
  const QDate ontem = QDate::currentDate().addDays(-1);
  Rodar({
      {"ticket 88 at the ticket reader: entry under the whole number", kEntrada, Ticket("880000001234"), 3, Liberacao(),
       EntradaSob("880000001234")},
      {"ticket 00 at a model 4: code from characters 9 to 20", kEntrada4, Ticket("00123456000000004321"), 3,
       Liberacao(), EntradaSob("4321")},
      {"ticket 90: code from characters 9 to 20", kEntrada, Ticket("90123456123456789012"), 3, Liberacao(),
       EntradaSob("123456789012")},
      {"other ticket: code from the controller's clock", kEntrada, Ticket("5551234"), 3, Liberacao(),
       EntradaSob(kCodigoHoraEquipamento)},
      {"credential without open movement: entry and last access", kEntrada, Credencial(), 4, Liberacao(),
       EntradaDoNumero(true)},
      {"credential read with leading zeros is looked up without them", kEntrada,
       E(Credencial(), [](Contexto& ctx) { ctx.numero = "000" + ctx.numero; }), 4, Liberacao(),
       [](Contexto& ctx) { EntradaSob(ctx.numero.mid(3), true)(ctx); }},
      {"credential with an open movement: SAIDA PENDENTE", kEntrada, E(Credencial(), ComAberto()), 4,
       Mensagem("SAIDA PENDENTE"), NadaGravado},
      {"credential with an open movement where both readers are one: a second entry", kEntradaLeitorasIguais,
       E(Credencial(), ComAberto()), 3, Liberacao(),
       [](Contexto& ctx) {
         // With both readers one, the prepared open movement and the new entry both stay open.
         EXPECT_EQ(MovtosAbertos(ctx.numero), 2);
         EntradaDoNumero(true)(ctx);
       }},
      {"validity credential past its day: VALIDADE VENCIDA", kEntrada, Credencial({.fca = 3, .validade = ontem}), 4,
       Mensagem("VALIDADE VENCIDA"), NadaGravado},
      {"validity credential on its last day still enters", kEntrada,
       Credencial({.fca = 3, .validade = QDate::currentDate()}), 4, Liberacao(), EntradaDoNumero(true)},
      {"credential under an inactive contract: CRED NAO LOCALIZADO", kEntrada, Credencial({.contratoAtivo = false}), 4,
       Mensagem("CRED NAO LOCALIZADO"), NadaGravado},
      {"credential of an inactive customer: CRED NAO LOCALIZADO", kEntrada, Credencial({.credenciadoAtivo = false}), 4,
       Mensagem("CRED NAO LOCALIZADO"), NadaGravado},
      {"registered card without credential at the credential reader: Acesso negado", kEntrada, Cartao, 4,
       Mensagem("Acesso negado"), NadaGravado},
      {"unknown card at the credential reader: Cartao invalido", kEntrada, CartaoDesconhecido, 4,
       Mensagem("Cartao invalido"), NadaGravado},
      {"inactive card at the credential reader: Cartao invalido", kEntrada, Credencial({.cartaoAtivo = false}), 4,
       Mensagem("Cartao invalido"), NadaGravado},
      {"both readers one: a ticket that is no card is Cartao invalido", kEntradaLeitorasIguais, Ticket("880000009999"),
       3, Mensagem("Cartao invalido"), NadaGravado},
      {"ticket dispenser, unknown reader: no answer", kEntrada, Ticket("880000001234"), 7, Nenhuma(), NadaGravado},
      {"card dispenser, registered card at the access reader: entry", kEntradaCartao0, Cartao, 3, Liberacao(),
       EntradaDoNumero()},
      {"card dispenser, unknown card at the access reader: Cartao invalido", kEntradaCartao0, CartaoDesconhecido, 3,
       Mensagem("Cartao invalido"), NadaGravado},
      {"card dispenser, registered card at an unknown reader: LEITOR INATIVO", kEntradaCartao1, Cartao, 7,
       Mensagem("LEITOR INATIVO(8)"), NadaGravado},
      {"a reader number the controller cannot have counts as unknown", kEntradaCartao1, Cartao, 300,
       Mensagem("LEITOR INATIVO(301)"), NadaGravado},
  });
}

const Equipamento kSaida{.modelo = 2};
const Equipamento kSaida5Leitora10{.modelo = 5, .leitoraAcesso = 10};
const Equipamento kSaidaCredencial10{.modelo = 2, .leitoraCredenciado = 10};
const Equipamento kSaidaCartao0{.modelo = 2, .expedidor = 0};
const Equipamento kSaidaCartao1{.modelo = 5, .expedidor = 1};

TEST_P(DecisaoAcessoTest, ExitControllers) {
  // Used as minutes by ComAberto: -tolerancia - 1 is one minute past the tolerance, -tolerancia +
  // 3.0/60 three seconds within it, -tolerancia - 1.0/60 one second past it.
  const auto tolerancia = static_cast<double>(seed_.toleranciaSaida);
  Rodar({
      {"released ticket: exit", kSaida, E(Ticket(NovoTicket()), ComAberto(30)), 3, Liberacao(), Saida()},
      {"released ticket at reader 10 of a model 5: release code 6", kSaida5Leitora10,
       E(Ticket(NovoTicket()), ComAberto(30)), 10, Liberacao(6), Saida()},
      {"credential at reader 10: release code 6", kSaidaCredencial10, E(Credencial(), ComAberto(0, true)), 10,
       Liberacao(6), Saida(true)},
      {"open ticket never released: Valide o ticket", kSaida, E(Ticket(NovoTicket()), ComAberto(0, true)), 3,
       Mensagem("Valide o ticket"), NadaGravado},
      {"released ticket past the tolerance: Valide o ticket", kSaida,
       E(Ticket(NovoTicket()), ComAberto(-tolerancia - 1)), 3, Mensagem("Valide o ticket"), NadaGravado},
      {"released ticket just within the tolerance: exit", kSaida,
       E(Ticket(NovoTicket()), ComAberto(-tolerancia + 3.0 / 60)), 3, Liberacao(), Saida()},
      {"released ticket one second past the tolerance: Valide o ticket", kSaida,
       E(Ticket(NovoTicket()), ComAberto(-tolerancia - 1.0 / 60)), 3, Mensagem("Valide o ticket"), NadaGravado},
      {"the tolerance is read at every check", kSaida,
       E(E(Ticket(NovoTicket()), ComAberto(-40)),
         [](Contexto&) { db_->SetParamBigInt(TZVRParametroGlobal::kParam85E1BC48, 60); }),
       3, Liberacao(), Saida()},
      {"ticket without movement: Acesso negado", kSaida, Ticket(NovoTicket()), 3, Mensagem("Acesso negado"),
       NadaGravado},
      {"ticket whose movement has left: Acesso negado", kSaida,
       E(Ticket(NovoTicket()),
         [](Contexto& ctx) {
           // A movement that already has an exit, released now and left a minute ago; the lookup
           // must not count it as open.
           const TDateTime agora = db_->Now();
           db_->AddMovto({.numero = ctx.numero,
                          .entrada = agora.AddMinutes(-60),
                          .liberado = agora,
                          .saida = agora.AddMinutes(-1)});
         }),
       3, Mensagem("Acesso negado"), [](Contexto& ctx) { EXPECT_EQ(Movtos(), ctx.movtosAntes); }},
      {"card dispenser: card not released yet: Valide o cartão", kSaidaCartao1, E(Cartao, ComAberto(0, true)), 3,
       Mensagem("Valide o cartão"), NadaGravado},
      {"card dispenser: released card: exit", kSaidaCartao0, E(Cartao, ComAberto(30)), 3, Liberacao(), Saida()},
      {"card dispenser: unknown card: Cartao invalido", kSaidaCartao0, CartaoDesconhecido, 3,
       Mensagem("Cartao invalido"), NadaGravado},
      {"credential with an open movement: exit and last access", kSaida, E(Credencial(), ComAberto(0, true)), 4,
       Liberacao(), Saida(true)},
      {"credential without open movement: SEM ENTRADA", kSaida, Credencial(), 4, Mensagem("SEM ENTRADA"), NadaGravado},
      {"balance credential at 0: exit", kSaida, E(Credencial({.fca = 2, .saldo = 0}), ComAberto(0, true)), 4,
       Liberacao(), Saida(true)},
      {"balance credential below 0: SEM CREDITO", kSaida, E(Credencial({.fca = 2, .saldo = -1}), ComAberto(0, true)), 4,
       Mensagem("SEM CREDITO"), NadaGravado},
      {"credential whose binding is inactive: Acesso negado", kSaida,
       E(Credencial({.vinculoAtivo = false}), ComAberto(0, true)), 4, Mensagem("Acesso negado"), NadaGravado},
      {"agreement credential: exit with its receivable", kSaida,
       E(Credencial({.fca = 4, .produtoID = seed_.produtoConvenio}),
         [](Contexto& ctx) {
           // An agreement movement under the credential's contract and the agreement price table,
           // released thirty minutes ago.
           const TDateTime agora = db_->Now();
           ctx.movtoID = db_->AddMovto({.numero = ctx.numero,
                                        .entrada = agora.AddMinutes(-30),
                                        .liberado = agora.AddMinutes(-30),
                                        .contratoID = ctx.cred.contratoID,
                                        .tabelaID = seed_.tabelaConvenio});
         }),
       4, Liberacao(),
       [](Contexto& ctx) {
         Saida(true)(ctx);
         // The exit must also leave exactly one receivable row tied to the movement.
         EXPECT_EQ(Contar("select count(*) from VUVAV_CONVENIORECEBER where VUVAV_MOVTO_ID = :ID",
                          {{"ID", ctx.movtoID.toLongLong()}}),
                   1);
       }},
  });
}

const Equipamento kMisto{.modelo = 3};

TEST_P(DecisaoAcessoTest, EntryAndExitController) {
  Rodar({
      {"ticket with an open movement: its exit", kMisto, E(Ticket(NovoTicket()), ComAberto(0, true)), 3, Liberacao(),
       Saida()},
      {"a 00 ticket is looked up under its whole number, not its inner code", kMisto,
       E(Ticket("00123456000000004321"), [](Contexto& ctx) { Aberto(ctx, 0, true, "123456000000004321"); }), 3,
       Liberacao(), Saida()},
      {"ticket without movement: released, nothing recorded", kMisto, Ticket(NovoTicket()), 3, Liberacao(),
       [](Contexto& ctx) { EXPECT_EQ(Movtos(), ctx.movtosAntes); }},
      {"credential with an open movement: exit and last access", kMisto, E(Credencial(), ComAberto(0, true)), 4,
       Liberacao(), Saida(true)},
      {"credential without open movement: SEM ENTRADA", kMisto, Credencial(), 4, Mensagem("SEM ENTRADA"), NadaGravado},
  });
}

// A validity time of 10, which LiberadoDezMinutos expects as ten minutes from now.
const Equipamento kLiberacao{.modelo = 7, .tempoValidade = 10};
const Equipamento kLiberacaoCartao{.modelo = 7, .expedidor = 1, .tempoValidade = 10};

TEST_P(DecisaoAcessoTest, ReleaseOnlyController) {
  Rodar({
      {"ticket with an open movement: released for the validity time", kLiberacao,
       E(Ticket(NovoTicket()), ComAberto(0, true)), 3, Liberacao(), LiberadoDezMinutos},
      {"ticket without open movement: SEM ACESSO DE ENTRADA", kLiberacao, Ticket(NovoTicket()), 3,
       Mensagem("SEM ACESSO DE ENTRADA"), NadaGravado},
      {"registered card at the credential reader with an open movement: released", kLiberacao,
       E(Cartao, ComAberto(0, true)), 4, Liberacao(), LiberadoDezMinutos},
      {"unknown card at the credential reader: Cartao invalido", kLiberacao, CartaoDesconhecido, 4,
       Mensagem("Cartao invalido"), NadaGravado},
      {"ticket at an unknown reader: no answer", kLiberacao, E(Ticket(NovoTicket()), ComAberto(0, true)), 9, Nenhuma(),
       NadaGravado},
      {"card dispenser, card at an unknown reader: released all the same", kLiberacaoCartao,
       E(Cartao, ComAberto(0, true)), 9, Liberacao(), LiberadoDezMinutos},
  });
}

// Every test runs once for each database kind in kDatabaseKinds, each named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, DecisaoAcessoTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
}  // namespace decisao
