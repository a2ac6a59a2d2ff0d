// Entry recording: the new open movement of a vehicle that comes in, and the receivable of an
// agreement partner.

#include "domain/DomainSql.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"

namespace {

// The card's credential when the card, its binding, the customer and the customer's contract are
// all active and the binding is used under a contract; with the price table of the contract's
// product, when there is one.
const QString kSqlCredencialEntrada =
    "select acs.ID, scs.FAT_CONTRATO_ID, acs.ACS_CREDENCIADO_ID,        ac.ACS_FCA_ID, "
    "       st.ID as VUVAV_TABELAPRECO_ID   from ACS_SMARTCARD asm "
    " inner join ACS_CRED_SMARTCARD acs on acs.ACS_SMARTCARD_ID = asm.ID "
    " inner join VUVAV_CONTRATO_SMARTCARD scs on scs.ACS_CRED_SMARTCARD_ID = acs.ID "
    " inner join ACS_CREDENCIADO ac on ac.ID = acs.ACS_CREDENCIADO_ID "
    " inner join FAT_CONTRATO fc on fc.ID = ac.FAT_CONTRATO_ID "
    "  left join VUVAV_TABELAPRECO st on st.FAT_PRODUTO_ID = fc.FAT_PRODUTO_ID "
    "  where asm.NU_SMARTCARD = :NU_SMARTCARD     and asm.GEN_SITUACAO_ID = 1 "
    "    and acs.GEN_SITUACAO_ID = 1     and ac.GEN_SITUACAO_ID = 1     and fc.GEN_SITUACAO_ID = 1 ";
// Opened only to append the new movement into.
const QString kSqlNovoMovto = "select * from VUVAV_MOVTO where ID is null ";
// Gets the end of a price table's active tolerance band. Only the first row returned is used.
const QString kSqlTolerancia =
    "SELECT HR_FIM   FROM VUVAV_TABPRECOHORARIO  where VUVAV_TABELAPRECO_ID = :cod    and FL_TOLERANCIA = 1 "
    "   and GEN_SITUACAO_ID = 1 ";
const QString kSqlNovoConvenioReceber = "select * from VUVAV_CONVENIORECEBER where ID is null";

// Written into fk_empresa of every movement recorded here.
const QString kEmpresa = "i000000000000000000000001";
// The FCA kind whose entry calls BaixarSaldoAcesso with 1.
constexpr qint32 kFcaSaldo = 2;
constexpr qint32 kFcaConvenio = 4;
// FL_STATUS_ACESSO of a movement still open; the exit writes 4.
constexpr qint32 kStatusAberto = 1;
constexpr qint32 kUsuarioSistema = 1;
// FL_STATUS_RECEB of a new receivable.
constexpr qint32 kStatusReceberAberto = 101;

/// The lost-ticket number of a movement: "88" and its ID zero-padded to 10 (cut to 10 when longer).
QString NumeroTicketPerdido(const QString& id) { return "88" + id.left(10).rightJustified(10, '0'); }

}  // namespace

void TZVRFuncoesCaixa::addEntradaVuvavMovto(TSQLTransaction* Tr, QString& NovoID, const QString& NumTicket,
                                            const TDateTime& DhEntrada, const QByteArray* Imagem, qint32 TipoEntrada,
                                            bool TicketPerdido) {
  try {
    TVekDBConnection& conexao = MainConnection();
    TZVRParametroGlobal& parametros = *App()->ParametroGlobal;

    // The sequence is taken in Tr before anything else because a lost ticket's number is built
    // from it. ID "1234" gives "880000001234", and "123456789012" is cut to "1234567890", giving
    // "881234567890".
    const QString id = conexao.GetSequence("GEN_VUVAV_MOVTO_ID", Tr);
    const QString ticket = TicketPerdido ? NumeroTicketPerdido(id) : TZVRFuncoesAcesso::LimparNumero(NumTicket);

    // Every lookup of the entry runs in the caller's transaction, with the entry it records.
    auto credencial = conexao.NewQuery(kSqlCredencialEntrada, Tr);
    // The credential is looked up by the ticket's number, so only an entry whose number is an
    // active card's NU_SMARTCARD gets credential fields.
    credencial->ParamByName("NU_SMARTCARD").SetAsString(ticket);
    credencial->Open();

    auto movto = conexao.NewQuery(kSqlNovoMovto, Tr);
    // With the options cleared, the row is written by the explicit ApplyUpdates below, in Tr.
    movto->Options = {};
    movto->Open();
    movto->Append();
    SetKeyField(movto->FieldByName("ID"), id);
    movto->FieldByName("DE_PLACA").SetAsString("SEMPLACA");
    movto->FieldByName("NU_SMARTCARD").SetAsString(ticket);
    movto->FieldByName("DH_ENTRADA").SetAsDateTime(DhEntrada);
    if (Imagem != nullptr) movto->FieldByName("BL_IMAGE_01").SetValue(*Imagem);
    movto->FieldByName("FL_STATUS_ACESSO").SetAsInteger(kStatusAberto);
    movto->FieldByName("GEN_SITUACAO_ID").SetAsInteger(1);
    movto->FieldByName("SEG_USUARIO_ID_ENTRADA").SetAsInteger(kUsuarioSistema);

    // The table is chosen in this order: the entry kind's table, then the lost-ticket table over
    // it, then, after the tolerance lookup, the credential's table.
    TField& tabela = movto->FieldByName("VUVAV_TABELAPRECO_ID");
    switch (TipoEntrada) {
      case 1:
        tabela.SetAsInteger(parametros.GetParam33D277C0(Tr));
        break;
      case 2:
        tabela.SetAsInteger(parametros.GetParam43C0D69E(Tr));
        break;
      case 3:
        tabela.SetAsInteger(parametros.GetParam43C1F6B5(Tr));
        break;
      default:
        break;  // no table for other kinds; callers pass 1, 2 or 3
    }
    if (TicketPerdido) tabela.SetAsInteger(parametros.GetCodCartaoPerdido(Tr));

    // Without a tolerance band the release deadline is the entry time itself, so there is no free
    // time.
    movto->FieldByName("DH_LIBERADO").SetAsDateTime(DhEntrada);
    {
      auto tolerancia = conexao.NewQuery(kSqlTolerancia, Tr);
      // The tolerance is read for the table chosen so far, before a credential below can change
      // it.
      BindKey(tolerancia->ParamByName("cod"), tabela.AsString());
      tolerancia->Open();
      if (!tolerancia->IsEmpty()) {
        // The free time runs from the moment of recording, its length the band's end as a duration.
        const TDateTime fim = tolerancia->FieldByName("HR_FIM").AsDateTime();
        // Example: HR_FIM 00:15 with the server at 10:00 gives DH_LIBERADO 10:15. The base is the
        // server's time read in Tr, not DhEntrada.
        movto->FieldByName("DH_LIBERADO")
            .SetAsDateTime(TDateTime(conexao.GetServerDateTime(Tr).Value() + fim.Value()));
        movto->FieldByName("FL_TOLERANCIA").SetAsBoolean(true);
      }
    }

    if (!credencial->IsEmpty()) {
      // A credentialed entry gets the table of entry kind 2. An agreement credential (kind 4)
      // whose contract's product has a price table gets that table instead.
      tabela.SetAsInteger(parametros.GetParam43C0D69E(Tr));
      TField& tabelaContrato = credencial->FieldByName("VUVAV_TABELAPRECO_ID");
      if (credencial->FieldByName("ACS_FCA_ID").AsInteger() == kFcaConvenio && !tabelaContrato.IsNull())
        SetKeyField(tabela, tabelaContrato.AsString());
      if (!credencial->FieldByName("ID").IsNull())
        SetKeyField(movto->FieldByName("ACS_CRED_SMARTCARD_ID"), credencial->FieldByName("ID").AsString());
      if (!credencial->FieldByName("FAT_CONTRATO_ID").IsNull())
        SetKeyField(movto->FieldByName("FAT_CONTRATO_ID"), credencial->FieldByName("FAT_CONTRATO_ID").AsString());
      const QString credenciadoID = credencial->FieldByName("ACS_CREDENCIADO_ID").AsString();
      // The kind is asked of GetFCA with Tr. For kind 2, one access is debited in the same
      // transaction.
      if (TZVRFuncoesAcesso::GetFCA(credenciadoID, Tr) == kFcaSaldo)
        TZVRFuncoesAcesso::BaixarSaldoAcesso(Tr, credenciadoID, 1);
    }

    movto->FieldByName("fk_empresa").SetAsString(kEmpresa);
    // Post and ApplyUpdates write the row in Tr, and the commit is left to the caller.
    movto->Post();
    movto->ApplyUpdates();
    movto->Close();
    credencial->Close();
    // Set last, so a failure anywhere above leaves the caller's NovoID as it was.
    NovoID = id;
  } catch (const std::exception& e) {
    throw Exception("addEntradaVuvavMovto\r" + ExceptionMessage(e));
  }
}

void TZVRFuncoesCaixa::InserirConvenioReceber(TSQLTransaction* Tr, const QString& MovtoID, const TDateTime& DhLanc,
                                              const TMoney& Valor) {
  TVekDBConnection& conexao = MainConnection();
  auto query = conexao.NewQuery(kSqlNovoConvenioReceber, Tr);
  // With auto-apply, Post sends the row at once; a caller's transaction is left open.
  query->Options = TSQLQueryOption::sqoAutoApplyUpdates;
  query->Open();
  query->Append();
  // The ID comes from its own sequence, taken in the same transaction as the row.
  SetKeyField(query->FieldByName("ID"), conexao.GetSequence("GEN_VUVAV_CONVRECEBER_ID", Tr));
  SetKeyField(query->FieldByName("VUVAV_MOVTO_ID"), MovtoID);
  query->FieldByName("VL_RECEBER").SetAsMoney(Valor);
  query->FieldByName("DH_LANC").SetAsDateTime(DhLanc);
  query->FieldByName("FL_STATUS_RECEB").SetAsInteger(kStatusReceberAberto);
  query->FieldByName("GEN_SITUACAO_ID").SetAsInteger(1);
  query->Post();
  // Only a transaction opened for this query is committed. There is no catch, so on a failure
  // nothing is rolled back here.
  if (Tr == nullptr) query->Transaction()->Commit();
}
