// Exit with payment: the financial and billing movements of a paid stay and the release of its
// parking movement, recorded together or not at all.

#include <memory>

#include "domain/DomainSql.h"
#include "domain/FuncoesFaturamento.h"
#include "domain/NV31FinFuncoes.h"
#include "domain/NV31FinMovto.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "domain/ZVRTabPreco.h"
#include "framework/BRX_App.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"

namespace {

// Only a movement still without an exit is selected, so a second call for the same ID finds no row
// and fails instead of recording the exit twice.
const QString kSqlMovtoAberto = "select *    from VUVAV_MOVTO    where ID = :cod    and dh_saida is null";
// Kind of entry passed to LancarMovto for the exit's financial movement.
constexpr qint32 kLancamentoReceita = 1;
// Status written to FL_STATUS_ACESSO when the exit is recorded.
constexpr qint32 kStatusPago = 4;

// True when LimparNumero leaves nothing of the text; used to test whether an ID was obtained.
bool EmBranco(const QString& texto) { return TZVRFuncoesAcesso::LimparNumero(texto).isEmpty(); }

template <typename T>
T& Exigir(T* membro, const char* falta) {
  if (membro == nullptr) throw Exception(QString::fromUtf8(falta));
  return *membro;
}

// The user recorded as the one who registered the exit; throws when there is no security object or
// no logged-in user.
qint64 UsuarioLogado(TBRX_App& app) {
  if (app.Seguranca == nullptr || app.Seguranca->Usuario == nullptr)
    throw Exception(QStringLiteral("Nenhum usuário logado para registrar a saída"));
  return app.Seguranca->Usuario->ID;
}

/// An empty moment is written as null, not as the zero date.
void GravarMomento(TField& campo, TDateTime momento) {
  if (momento.IsEmpty())
    campo.Clear();
  else
    campo.SetAsDateTime(momento);
}

}  // namespace

// Records the whole exit in one transaction: reopens the movement, books the financial and billing
// records and the payments when there is a value to charge, then edits the movement row. Any
// failure rolls everything back, logs the message, stores it in Erro and returns false.
bool TZVRFuncoesCaixa::RegistrarSaidaPagamento(TZVRAcesso& Acesso, const std::vector<TZVRFinMovtoBaixa*>& Pagamentos,
                                               QString* Erro) {
  // The transaction outlives its query: declared first, released last.
  std::unique_ptr<TSQLTransaction> tr;
  std::unique_ptr<TSQLQuery> movto;
  QString finID;
  try {
    TVekDBConnection& conexao = MainConnection();
    TBRX_App& app = *App();

    tr = conexao.NewTransaction();
    tr->StartTransaction();
    movto = conexao.NewQuery(kSqlMovtoAberto, tr.get());
    movto->Options = {};
    BindKey(movto->ParamByName("cod"), Acesso.ID);
    movto->Open();
    if (movto->IsEmpty())
      throw Exception(QStringLiteral("Movimento %1 não encontrado ou com saída já registrada").arg(Acesso.ID));

    const qint64 usuario = UsuarioLogado(app);
    TZVRParametroGlobal& parametros = Exigir(app.ParametroGlobal, "Parâmetros do sistema não carregados");
    TZVRTabPreco& tabela = Acesso.ExigirTabPreco();
    TZVRTabPrecoHorario& faixa = Acesso.ExigirTabPrecoHorario();
    // The exit time comes from the database server only when the access has none yet; a time
    // already set is kept and used for every record below.
    if (Acesso.GetDhSaida().IsEmpty()) Acesso.SetDhSaida(conexao.GetServerDateTime());
    const TDateTime saida = Acesso.GetDhSaida();
    const TMoney valor = TMoney::FromDouble(Acesso.Valor);
    const TMoney convenio = TMoney::FromDouble(Acesso.ValorConvenio);

    QString operadorID;
    QString fatID;
    // Financial and billing records are made only for a positive value; a zero value still updates
    // the movement but leaves the operator, financial and billing IDs empty.
    if (valor > TMoney()) {
      TNV31FinFuncoes& fin = Exigir(app.FinFuncoes, "Rotinas do financeiro não carregadas");
      TFuncoesFaturamento& fat = Exigir(app.FuncoesFaturamento, "Rotinas do faturamento não carregadas");

      fin.GetCaixaOperadorAberto(operadorID, usuario);
      // A payment booked in no register would be missing from every cash count.
      if (EmBranco(operadorID))
        throw Exception(QStringLiteral("Nenhum caixa de operador aberto para o usuário %1").arg(usuario));
      TNV31FatProduto& produto = tabela.ExigirProduto();
      TNV31FinPlanoConta* planoConta = faixa.GetPlanoConta();
      // The account plan is checked before anything is booked, because the apportionment below
      // needs it.
      if (planoConta == nullptr) throw Exception(QStringLiteral("Faixa horária %1 sem plano de contas").arg(faixa.ID));

      const QString msgVinculado = "Movimento de acesso(" + movto->FieldByName("de_placa").AsString() + ")";
      const QString historico = "Movimento de Saída(" + produto.NM_PRODUTO + ")";
      fin.LancarMovto(finID, tr.get(), kLancamentoReceita, operadorID, valor, saida, true, msgVinculado, historico,
                      true);
      QString rateioID;
      fin.InserirRateio(rateioID, tr.get(), finID, valor, planoConta->ID);
      fat.InserirFatMovto(fatID, tr.get(), saida, QString(), QString(), true);
      QString itemID;
      // A quantity of one, built from the raw scale value of TMoney.
      fat.InserirFatMovtoItem(itemID, tr.get(), fatID, produto.ID, valor, TMoney::FromRaw(TMoney::kScale));
      QString vinculoID;
      fat.InserirFatMovtoFin(vinculoID, tr.get(), fatID, finID);
      for (TZVRFinMovtoBaixa* pagamento : Pagamentos) {
        if (pagamento == nullptr) throw Exception(QStringLiteral("Pagamento sem dados na lista de pagamentos"));
        TZVRFinFormaPGTO& forma = pagamento->ExigirFormaPgto();
        bool numero = false;
        // The payment form ID must be numeric: " 12 " gives 12, while a blank or non-numeric ID
        // throws, naming the form.
        const qint64 formaID = forma.ID.trimmed().toLongLong(&numero);
        if (!numero) throw Exception(QStringLiteral("Forma de pagamento sem código: \"%1\"").arg(forma.DE_FORMA_PGTO));
        // Each payment settles the financial movement just booked; an empty list books the
        // movement with no settlements.
        fin.InserirBaixa(tr.get(), finID.toLongLong(), formaID, TMoney::FromDouble(pagamento->VL_BAIXA));
      }
    }

    movto->Edit();
    const QString placaGravada = movto->FieldByName("DE_PLACA").AsString();
    // The plate is rewritten only when the access plate, after LimparNumero, differs from the
    // stored one; the value written is the access plate as it stands, not the cleaned one.
    if (TZVRFuncoesAcesso::LimparNumero(Acesso.Placa) != placaGravada)
      movto->FieldByName("DE_PLACA").SetAsString(Acesso.Placa);
    // With the setting off the exit stays open: the vehicle leaves through the exit devices before
    // the release deadline.
    if (parametros.GetParam354E470A()) movto->FieldByName("DH_SAIDA").SetAsDateTime(saida);
    GravarMomento(movto->FieldByName("DH_LIBERADO"), Acesso.GetDhLiberado());
    SetKeyField(movto->FieldByName("VUVAV_TABELAPRECO_ID"), tabela.ID);
    SetKeyField(movto->FieldByName("VUVAV_TABPRECOHORARIO_ID"), faixa.ID);
    movto->FieldByName("FL_TOLERANCIA").SetAsBoolean(Acesso.Tolerancia);
    // The table value is the amount paid plus the agreement share, with no discount: a fee of 10
    // and a share of 4 store 14 in VL_TABELAPRECO and VL_TOTAL, 4 in VL_CP, and 10 in VL_AVULSO
    // and VL_PAGO.
    movto->FieldByName("VL_TABELAPRECO").SetAsMoney(valor + convenio);
    movto->FieldByName("VL_DESCONTO").SetAsMoney(TMoney());
    movto->FieldByName("VL_TOTAL").SetAsMoney(valor + convenio);
    movto->FieldByName("VL_CP").SetAsMoney(convenio);
    movto->FieldByName("VL_CCP").SetAsMoney(TMoney());
    movto->FieldByName("VL_AVULSO").SetAsMoney(valor);
    movto->FieldByName("VL_PAGO").SetAsMoney(valor);
    movto->FieldByName("FL_STATUS_ACESSO").SetAsInteger(kStatusPago);
    movto->FieldByName("SEG_USUARIO_ID_SAIDA").SetAsInteger(usuario);
    SetKeyField(movto->FieldByName("FIN_CAIXAOPERADOR_ID"), operadorID);
    // The financial and billing keys are set only when a financial movement was booked.
    if (!EmBranco(finID)) {
      SetKeyField(movto->FieldByName("FIN_MOVTO_ID"), finID);
      SetKeyField(movto->FieldByName("FAT_MOVTO_ID"), fatID);
    }

    // The agreement receivable goes into the same transaction, before the movement row is posted.
    if (convenio > TMoney()) InserirConvenioReceber(tr.get(), movto->FieldByName("ID").AsString(), saida, convenio);

    // Post, ApplyUpdates and Commit run in this order; a failure in any of them reaches the catch
    // while the transaction is still active, so it is rolled back.
    movto->Post();
    movto->ApplyUpdates();
    tr->Commit();
  } catch (const std::exception& e) {
    const QString mensagem = ExceptionMessage(e);
    // A rollback is tried only on a transaction that was created and is still active; if the
    // rollback itself fails, that failure is logged and the original message is still the one
    // returned.
    if (tr != nullptr && tr->Active()) {
      try {
        tr->Rollback();
      } catch (const std::exception& falhaRollback) {
        if (App() != nullptr) App()->GravarLog("RegistrarSaidaPagamento\r" + ExceptionMessage(falhaRollback));
      }
    }
    if (App() != nullptr) App()->GravarLog("RegistrarSaidaPagamento\r" + mensagem);
    if (Erro != nullptr) *Erro = mensagem;
    return false;
  }

  // Recorded: the receipt lists this exit's payments from the movement's financial movement.
  if (!EmBranco(finID)) {
    Acesso.FinMovtoID = finID;
    try {
      Acesso.SetFinMovto(TZVRFinMovto::Carregar(finID));
    } catch (const std::exception& e) {
      // The exit is committed; the receipt loads the movement again from its ID.
      App()->GravarLog("RegistrarSaidaPagamento\r" + ExceptionMessage(e));
    }
  }
  // Erro is cleared on success, so a caller reusing the string does not see an earlier failure.
  if (Erro != nullptr) Erro->clear();
  return true;
}
