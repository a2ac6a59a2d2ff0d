/*
 * Financial routines for the main cash register, the operator registers, and the financial
 * movements with their settlements and splits. GetCaixaAberto returns the newest open register.
 * When none is open it opens one. When the open one dates from an earlier server day and the
 * global parameter says so, it closes it and opens another. The operator lookups build on it, so
 * even a query can open or close registers. Inserts go through InserirLinha, and opening or
 * closing throws when no user is logged in.
 */
#include "domain/NV31FinFuncoes.h"

#include <functional>

#include "domain/DomainSql.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "framework/BRX_App.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/NV31FinParametroGlobal.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

namespace {

// Written as GEN_SITUACAO_ID on a register opened by AbrirCaixa.
constexpr qint32 kSituacaoAtiva = 1;
// GEN_SIT_LANC of an entry inserted with `baixado` false.
constexpr qint32 kLancamentoAberto = 101;
// GEN_SIT_LANC of an entry inserted with `baixado` true.
constexpr qint32 kLancamentoBaixado = 102;
// Byte limit, counted in UTF-8, that CortarBytesUtf8 applies to DE_HISTORICO on insert.
constexpr int kHistoricoMaxBytes = 100;

// Blankness is judged after TZVRFuncoesAcesso::LimparNumero, so any text that function reduces to
// nothing counts as blank.
bool EmBranco(const QString& texto) { return TZVRFuncoesAcesso::LimparNumero(texto).isEmpty(); }

/// The ID of the user logged in at the security object; registers are opened and closed in their name.
qint64 UsuarioAtual() {
  TBRX_App* app = App();
  if (app == nullptr || app->Seguranca == nullptr || app->Seguranca->Usuario == nullptr)
    throw Exception(QStringLiteral("Nenhum usuário logado para abrir ou fechar o caixa"));
  return app->Seguranca->Usuario->ID;
}

/// The moment the database takes as now, evaluated by the database itself. SQLite's CURRENT_TIMESTAMP
/// is UTC, so it gets the local time the other kinds give.
QString AgoraNoBanco(const TVekDBConnection& conexao) {
  return conexao.DBType() == dbtSQLite3 ? QStringLiteral("DATETIME('now', 'localtime')")
                                        : QStringLiteral("current_timestamp");
}


}  // namespace

// Keeps whole characters while their UTF-8 bytes fit, so a multi-byte character is never split.
// Example: "ação" with maxBytes 3 keeps 'a' (1 byte) and 'ç' (2 bytes); 'ã' would bring the total
// to 5, so the result is "aç".
QString TNV31FinFuncoes::CortarBytesUtf8(const QString& texto, int maxBytes) {
  QString resultado;
  int bytes = 0;
  for (int i = 0; i < texto.size();) {
    // A surrogate pair is one character of 4 bytes.
    const int unidades = (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ? 2 : 1;
    const int tamanho = texto.mid(i, unidades).toUtf8().size();
    // Stops at the first character that does not fit, even when a later, shorter one would, so the
    // result is always a prefix.
    if (bytes + tamanho > maxBytes) break;
    resultado += texto.mid(i, unidades);
    bytes += tamanho;
    i += unidades;
  }
  return resultado;
}

// Inserts a new active register stamped with the server's time and the logged-in user. The ID is
// drawn from the generator before the insert so it can be returned in CaixaID.
void TNV31FinFuncoes::AbrirCaixa(QString& CaixaID) {
  TVekDBConnection& conexao = MainConnection();
  const qint64 usuario = UsuarioAtual();
  auto q = conexao.NewQuery(
      "insert into FIN_CAIXA (ID, SEG_USUARIO_ID_ABERTURA, dh_abertura, GEN_SITUACAO_ID) values(:ID, "
      ":SEG_USUARIO_ID_ABERTURA, :dh_abertura, :GEN_SITUACAO_ID)");
  const QString id = conexao.GetSequence("GEN_FIN_CAIXA_ID");
  q->ParamByName("ID").SetAsString(id);
  q->ParamByName("SEG_USUARIO_ID_ABERTURA").SetAsInteger(usuario);
  q->ParamByName("dh_abertura").SetAsDateTime(conexao.GetServerDateTime());
  q->ParamByName("GEN_SITUACAO_ID").SetAsInteger(kSituacaoAtiva);
  q->ExecSQL();  // committed: the query commits after executing
  CaixaID = id;
}

// Picks the open register with the latest opening time; any older open registers are left
// untouched.
void TNV31FinFuncoes::GetCaixaAberto(QString& CaixaID) {
  TVekDBConnection& conexao = MainConnection();
  QString abertoID;
  TDateTime abertura;
  {
    // The opening day is taken from the opening time here rather than by the database, so every kind
    // compares the same calendar day.
    auto q = conexao.NewQuery(
        "select ID, dh_abertura   from fin_caixa  where dh_fechamento is null order by dh_abertura desc");
    q->Open();
    // With no open register, a new one is opened and returned at once.
    if (q->IsEmpty()) {
      AbrirCaixa(CaixaID);
      return;
    }
    abertoID = q->FieldByName("ID").AsString();
    abertura = q->FieldByName("dh_abertura").AsDateTime();
  }
  // Example: a register opened yesterday, with today's server date. When the parameter is set, it
  // is closed, its operator registers first, and a new one is opened. Otherwise the old one stays
  // in use. The parameters are required only on this path.
  if (abertura.DateOnly() != conexao.GetServerDate()) {
    TBRX_App* app = App();
    if (app->FinParametroGlobal == nullptr) throw Exception(QStringLiteral("Parâmetros do financeiro não carregados"));
    if (app->FinParametroGlobal->GetFecharCaixaDiaAnterior()) {
      FecharCaixa(abertoID);
      AbrirCaixa(CaixaID);
      return;
    }
  }
  CaixaID = abertoID;
}

void TNV31FinFuncoes::FecharCaixa(const QString& CaixaID) {
  // The user is read before any update, so with nobody logged in nothing gets closed.
  const qint64 usuario = UsuarioAtual();
  // The operator registers are closed (and committed) first: they stay closed when the rest fails.
  FecharCaixasOperador(CaixaID);
  TVekDBConnection& conexao = MainConnection();
  // The `dh_fechamento is null` condition keeps a register that is already closed from getting a
  // new closing time and user.
  auto q = conexao.NewQuery("update fin_caixa    set DH_FECHAMENTO = " + AgoraNoBanco(conexao) +
                            ",        SEG_USUARIO_ID_FECHAMENTO = :SEG_USUARIO_ID_FECHAMENTO  where ID = :COD    and "
                            "dh_fechamento is null ");
  BindKey(q->ParamByName("COD"), CaixaID);
  q->ParamByName("SEG_USUARIO_ID_FECHAMENTO").SetAsInteger(usuario);
  q->ExecSQL();
}

void TNV31FinFuncoes::FecharCaixasOperador(const QString& CaixaID) {
  TVekDBConnection& conexao = MainConnection();
  // Closes every still-open operator register of that register, at the database's current time.
  auto q = conexao.NewQuery("update fin_caixaoperador    set DH_FECHAMENTO = " + AgoraNoBanco(conexao) +
                            "  where fin_caixa_id = :COD   and dh_fechamento is null ");
  BindKey(q->ParamByName("COD"), CaixaID);
  q->ExecSQL();
}

void TNV31FinFuncoes::GetCaixaOperadorAberto(QString& OperadorCaixaID, qint64 UsuarioID) {
  // Cleared first, so a caller sees an empty ID whenever no open operator register is found.
  OperadorCaixaID.clear();
  QString caixaID;
  // This may open, or close and reopen, the main register as a side effect.
  GetCaixaAberto(caixaID);
  if (EmBranco(caixaID)) return;
  auto q = MainConnection().NewQuery(
      "select id from fin_caixaoperador where SEG_USUARIO_ID = :codoperador and dh_fechamento is null and "
      "FIN_CAIXA_ID = :codcaixageral ");
  q->ParamByName("codoperador").SetAsInteger(UsuarioID);
  BindKey(q->ParamByName("codcaixageral"), caixaID);
  q->Open();
  // When several open rows match, the first one returned is used.
  if (!q->IsEmpty()) OperadorCaixaID = q->FieldByName("id").AsString();
}

bool TNV31FinFuncoes::TemCaixaOperadorAberto(qint64 UsuarioID) {
  QString operadorID;
  GetCaixaOperadorAberto(operadorID, UsuarioID);
  return !EmBranco(operadorID);
}

void TNV31FinFuncoes::LancarMovto(QString& NovoID, TSQLTransaction* Tr, qint32 TP_LANCAMENTO,
                                  const QString& FIN_CAIXAOPERADOR_ID, TMoney VL_MOVTO, TDateTime DH_MOVTO,
                                  bool FL_VINCULADO, const QString& DE_MSG_VINCULADO, const QString& DE_HISTORICO,
                                  bool baixado) {
  // The same as InserirFinMovto, with no person on the entry.
  InserirFinMovto(NovoID, Tr, TP_LANCAMENTO, FIN_CAIXAOPERADOR_ID, QString(), VL_MOVTO, DH_MOVTO, FL_VINCULADO,
                  DE_MSG_VINCULADO, DE_HISTORICO, baixado);
}

void TNV31FinFuncoes::InserirFinMovto(QString& NovoID, TSQLTransaction* Tr, qint32 TP_LANCAMENTO,
                                      const QString& FIN_CAIXAOPERADOR_ID, const QString& PES_PESSOA_ID,
                                      TMoney VL_MOVTO, TDateTime DH_MOVTO, bool FL_VINCULADO,
                                      const QString& DE_MSG_VINCULADO, const QString& DE_HISTORICO, bool baixado) {
  NovoID = InserirLinha("select * from FIN_MOVTO where ID is null ", "GEN_FIN_MOVTO_ID", Tr, [&](TSQLQuery& q) {
    SetKeyField(q.FieldByName("FIN_CAIXAOPERADOR_ID"), FIN_CAIXAOPERADOR_ID);
    // A blank person leaves PES_PESSOA_ID unassigned on the appended row instead of writing null
    // through SetKeyField.
    if (!EmBranco(PES_PESSOA_ID)) SetKeyField(q.FieldByName("PES_PESSOA_ID"), PES_PESSOA_ID);
    q.FieldByName("VL_MOVTO").SetAsMoney(VL_MOVTO);
    q.FieldByName("DH_MOVTO").SetAsDateTime(DH_MOVTO);
    // The history is cut to at most kHistoricoMaxBytes UTF-8 bytes at a character boundary.
    q.FieldByName("DE_HISTORICO").SetAsString(CortarBytesUtf8(DE_HISTORICO, kHistoricoMaxBytes));
    q.FieldByName("TP_LANCAMENTO").SetAsInteger(TP_LANCAMENTO);
    q.FieldByName("FL_VINCULADO").SetAsBoolean(FL_VINCULADO);
    q.FieldByName("DE_MSG_VINCULADO").SetAsString(DE_MSG_VINCULADO);
    q.FieldByName("GEN_SIT_LANC").SetAsInteger(baixado ? kLancamentoBaixado : kLancamentoAberto);
  });
}

// Takes the movement and payment form as integers and returns the new settlement's ID converted
// from text with toLongLong.
qint64 TNV31FinFuncoes::InserirBaixa(TSQLTransaction* Tr, qint64 FIN_MOVTO_ID, qint64 FIN_FORMA_PGTO_ID,
                                     TMoney VL_BAIXA) {
  const QString id =
      InserirLinha("select * from FIN_MOVTO_BAIXA where id is null ", "GEN_FIN_MOVTO_BAIXA_ID", Tr, [&](TSQLQuery& q) {
        q.FieldByName("FIN_FORMA_PGTO_ID").SetAsInteger(FIN_FORMA_PGTO_ID);
        q.FieldByName("FIN_MOVTO_ID").SetAsInteger(FIN_MOVTO_ID);
        q.FieldByName("VL_BAIXA").SetAsMoney(VL_BAIXA);
      });
  return id.toLongLong();
}

// Inserts one split of a movement's value to a plan account; blank keys are written as null.
void TNV31FinFuncoes::InserirRateio(QString& NovoID, TSQLTransaction* Tr, const QString& FIN_MOVTO_ID, TMoney VL_RATEIO,
                                    const QString& FIN_PLCONTA_ID) {
  NovoID =
      InserirLinha("select * from FIN_MOVTO_RATEIO where ID is null ", "GEN_FIN_MOVTO_RATEIO_ID", Tr, [&](TSQLQuery& q) {
        SetKeyField(q.FieldByName("FIN_MOVTO_ID"), FIN_MOVTO_ID);
        SetKeyField(q.FieldByName("FIN_PLCONTA_ID"), FIN_PLCONTA_ID);
        q.FieldByName("VL_RATEIO").SetAsMoney(VL_RATEIO);
      });
}
