#pragma once

// A car-park database with everything the cash-register, exit-with-payment and receipt routines read
// from the application object: finance and billing routines, finance settings, a logged-in user, the
// terminal's settings files, the company record and a receipt printer (inactive until a test sets it up).
//
//   CaixaDatabase base("saida");
//   base.Limpar();                                   // no registers, movements or finance rows
//   CaixaSeed s = base.SeedSaida();                  // product, chart of accounts, price table, forms
//   QString op = base.AbrirOperador(base.UsuarioID); // general register in use + operator register

#include <QTime>
#include <memory>
#include <optional>

#include "domain/FuncoesFaturamento.h"
#include "domain/NV31FinFuncoes.h"
#include "framework/BRX_FuncoesINI.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/NV31FinParametroGlobal.h"
#include "framework/NV31FinParametroLocal.h"
#include "framework/ZVRParametroLocal.h"
#include "platform/printer/PosPrinter.h"
#include "tests/domain/AccessFixture.h"

namespace fin_fixture {

/// What SeedSaida made.
struct CaixaSeed {
  QString produto;     // "Estacionamento Rotativo"
  QString planoConta;  // chart-of-accounts entry of the paid bands
  QString tabela;      // price table of the product: a tolerance band, then two paid bands
  QString faixaTolerancia;
  QString faixaPaga;      // band with the chart-of-accounts entry
  QString faixaSemPlano;  // paid band without a chart-of-accounts entry
  QString tabelaSemProduto;
  QString faixaSemProduto;
  QString dinheiro;  // payment form "Dinheiro"
  QString debito;    // payment form "Cartao Debito"
};

class CaixaDatabase : public access_fixture::AccessDatabase {
 public:
  static constexpr qint64 UsuarioID = 7;

  explicit CaixaDatabase(const QString& name, TestDatabase::Kind kind = TestDatabase::Kind::Firebird)
      : AccessDatabase(name, kind) {
    seguranca.Usuario = std::make_unique<TBRXUsuario>();
    seguranca.Usuario->ID = UsuarioID;
    app->FinParametroGlobal = &finParametros;
    app->FinFuncoes = &finFuncoes;
    app->FuncoesFaturamento = &faturamento;
    app->Seguranca = &seguranca;
    app->ParametroLocal = &parametroLocal;
    app->FinParametroLocal = &finParametroLocal;
    app->Impressora = &impressora;
  }
  ~CaixaDatabase() {
    if (app) {
      app->FinParametroGlobal = nullptr;
      app->FinFuncoes = nullptr;
      app->FuncoesFaturamento = nullptr;
      app->Seguranca = nullptr;
      app->ParametroLocal = nullptr;
      app->FinParametroLocal = nullptr;
      app->Impressora = nullptr;
      app->Empresa = nullptr;
    }
  }

  /// Removes registers, movements, finance and billing rows, receivables, logs and the settings rows.
  void Limpar() {
    for (const char* tabela :
         {"FIN_MOVTO_BAIXA", "FIN_MOVTO_RATEIO", "FIN_MOVTO", "FAT_MOVTO_FIN", "FAT_MOVTO_ITEM", "FAT_MOVTO",
          "VUVAV_CONVENIORECEBER", "VUVAV_MOVTO", "FIN_CAIXAOPERADOR", "FIN_CAIXA", "SYS_LOG", "SYS_PARAMS"})
      Exec(QString("delete from ") + tabela);
  }

  /// Sets (or replaces) a SYS_PARAMS row's PR_FLAG; std::nullopt removes the row (the default applies).
  void SetFlag(const QString& key, std::optional<bool> value) {
    RemoveParam(key);
    if (value) Insert("SYS_PARAMS", "GEN_SYS_PARAMS_ID", {{"MM_PARAM", key}, {"PR_FLAG", *value ? 1 : 0}});
  }

  /// Writes a key of the terminal's CONFIG.INI.
  void SetIni(const QString& secao, const QString& chave, const QString& valor) {
    TBRX_FuncoesINI::GravarIni(TBRXParametroLocal::CaminhoArquivo(), secao, chave, valor);
  }

  QString AddFormaPgto(const QString& descricao) {
    return Insert("FIN_FORMA_PGTO", "GEN_FIN_FORMA_PGTO_ID",
                  {{"DE_FORMA_PGTO", descricao}, {"NU_ORDEM", 1}, {"GEN_SITUACAO_ID", 1}});
  }

  /// A general register opened at `abertura`, closed at `fechamento` unless that is empty.
  QString AddCaixa(TDateTime abertura, TDateTime fechamento = TDateTime()) {
    return Insert("FIN_CAIXA", "GEN_FIN_CAIXA_ID",
                  {{"SEG_USUARIO_ID_ABERTURA", 1},
                   {"DH_ABERTURA", SqlValue::FromDateTime(abertura)},
                   {"DH_FECHAMENTO", fechamento.IsEmpty() ? QVariant() : SqlValue::FromDateTime(fechamento)},
                   {"GEN_SITUACAO_ID", 1}});
  }

  QString AddCaixaOperador(const QString& caixaID, qint64 usuario, bool aberto = true) {
    return Insert("FIN_CAIXAOPERADOR", "GEN_FIN_CAIXAOPERADOR_ID",
                  {{"FIN_CAIXA_ID", caixaID.toLongLong()},
                   {"SEG_USUARIO_ID", usuario},
                   {"DH_ABERTURA", SqlValue::FromDateTime(Now())},
                   {"DH_FECHAMENTO", aberto ? QVariant() : SqlValue::FromDateTime(Now())},
                   {"VL_ABERTURA", QString("0")},
                   {"GEN_SITUACAO_ID", 1}});
  }

  /// An operator register for the user in the general register in use (opened when there is none).
  QString AbrirOperador(qint64 usuario) {
    QString caixaID;
    finFuncoes.GetCaixaAberto(caixaID);
    return AddCaixaOperador(caixaID, usuario);
  }

  CaixaSeed SeedSaida() {
    CaixaSeed s;
    s.produto = AddProduct("Estacionamento Rotativo");
    s.planoConta =
        Insert("FIN_PLCONTA", "GEN_FIN_PLCONTA_ID",
               {{"NU_PLCONTA", "3.1.01"}, {"DE_PLCONTA", "Receita de estacionamento"}, {"GEN_SITUACAO_ID", 1}});
    s.tabela = AddPriceTable({}, s.produto);
    s.faixaTolerancia = AddBand(s.tabela, {QTime(0, 0), QTime(0, 15), TMoney(), true});
    s.faixaPaga = AddBand(s.tabela, {QTime(0, 15), QTime(2, 0), TMoney::FromCents(800)});
    s.faixaSemPlano = AddBand(s.tabela, {QTime(2, 0), QTime(23, 59, 59), TMoney::FromCents(1500)});
    Exec("update VUVAV_TABPRECOHORARIO set FIN_PLCONTA_ID = :P where ID in (:A, :B)",
         {{"P", s.planoConta.toLongLong()}, {"A", s.faixaTolerancia.toLongLong()}, {"B", s.faixaPaga.toLongLong()}});
    s.tabelaSemProduto = AddPriceTable({});
    s.faixaSemProduto = AddBand(s.tabelaSemProduto, {QTime(0, 0), QTime(23, 59, 59), TMoney::FromCents(800)});
    Exec("update VUVAV_TABPRECOHORARIO set FIN_PLCONTA_ID = :P where ID = :A",
         {{"P", s.planoConta.toLongLong()}, {"A", s.faixaSemProduto.toLongLong()}});
    s.dinheiro = AddFormaPgto("Dinheiro");
    s.debito = AddFormaPgto("Cartao Debito");
    return s;
  }

  /// The first column of the first row as money (zero when there is no row or it is null).
  TMoney Money(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {}) {
    auto q = Conn().NewQuery(sql);
    for (const auto& [name, value] : params) q->ParamByName(name).SetValue(value);
    q->Open();
    return q->IsEmpty() ? TMoney() : q->Fields(0).AsMoney();
  }
  int Count(const QString& tabela) { return Scalar("select count(*) from " + tabela).toInt(); }

  TNV31FinParametroGlobal finParametros;
  TNV31FinFuncoes finFuncoes;
  TFuncoesFaturamento faturamento;
  TBRXSecSistemaBase seguranca;
  TZVRParametroLocal parametroLocal{"CONFIG.INI"};
  TNV31FinParametroLocal finParametroLocal{"CONFIG.INI"};
  TPosPrinter impressora;
};

}  // namespace fin_fixture
