/*
 * Builds the kiosk's application object. The constructor reads the database settings and creates
 * the connection and every parameter, security and function object; each is owned by a unique_ptr
 * in Objetos, while the base class's public pointers point into it. The company record and the
 * printer exist only after Conectar. The destructor clears the pointers before it releases the
 * owned objects. GerarID draws new keys from getgenerator in a transaction of its own.
 */
#include "kiosk/App.h"

#include <exception>

#include "domain/FuncoesFaturamento.h"
#include "domain/gui/NV31FinFuncoesGUI.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/DatabaseIni.h"
#include "framework/NV31FinParametroGlobal.h"
#include "framework/NV31FinParametroLocal.h"
#include "framework/RegistroEmpresa.h"
#include "framework/ZVRParametroGlobal.h"
#include "framework/ZVRParametroLocal.h"
#include "platform/Exception.h"
#include "platform/printer/PosPrinter.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"

namespace {
constexpr auto kArquivoConfig = "config.ini";
constexpr int kDigitosHandle25 = 10;
}  // namespace

/// What the application object owns; the App contract's members point into it.
struct TApp::Objetos {
  std::unique_ptr<TVekDBConnection> Conexao;
  std::unique_ptr<TNV31FinParametroLocal> FinParametroLocal;
  std::unique_ptr<TNV31FinParametroGlobal> FinParametroGlobal;
  std::unique_ptr<TZVRParametroGlobal> ParametroGlobal;
  std::unique_ptr<TZVRParametroLocal> ParametroLocal;
  std::unique_ptr<TBRXSecSistemaBase> Seguranca;
  std::unique_ptr<TNV31FinFuncoesGUI> FinFuncoes;
  std::unique_ptr<TFuncoesFaturamento> FuncoesFaturamento;
  std::unique_ptr<TSQLQuery> Empresa;
  std::unique_ptr<TPosPrinter> Impressora;
};

TApp::TApp(const QString& executablePath) : TBRX_App(false), FObjetos(std::make_unique<Objetos>()) {
  // An empty path leaves ExecutablePath unchanged.
  if (!executablePath.isEmpty()) ExecutablePath = executablePath;
  SistemaID = 1;
  TDatabaseIni ini = TDatabaseIni::Ler(*this, TDatabaseIniProgram::Kiosk);
  ParametrosConexao = ini.ParametrosConexao;
  TipoBanco = ini.TipoBanco;
  DialetoSQL = ini.DialetoSQL;
  Objetos& o = *FObjetos;
  o.Conexao = ini.CriarConexao();
  // Each object is stored first in Objetos, which owns it, and only then published through the
  // base's pointer.
  Conexao = o.Conexao.get();
  o.FinParametroLocal = std::make_unique<TNV31FinParametroLocal>(kArquivoConfig);
  FinParametroLocal = o.FinParametroLocal.get();
  o.FinParametroGlobal = std::make_unique<TNV31FinParametroGlobal>();
  FinParametroGlobal = o.FinParametroGlobal.get();
  o.ParametroGlobal = std::make_unique<TZVRParametroGlobal>();
  ParametroGlobal = o.ParametroGlobal.get();
  o.ParametroLocal = std::make_unique<TZVRParametroLocal>(kArquivoConfig);
  ParametroLocal = o.ParametroLocal.get();
  o.Seguranca = std::make_unique<TBRXSecSistemaBase>();
  Seguranca = o.Seguranca.get();
  o.FinFuncoes = std::make_unique<TNV31FinFuncoesGUI>();
  FinFuncoes = o.FinFuncoes.get();
  o.FuncoesFaturamento = std::make_unique<TFuncoesFaturamento>();
  FuncoesFaturamento = o.FuncoesFaturamento.get();
}

TApp::~TApp() {
  // The contract's pointers go first, so nothing reads an object while it is released.
  Impressora = nullptr;
  Empresa = nullptr;
  FuncoesFaturamento = nullptr;
  FinFuncoes = nullptr;
  Seguranca = nullptr;
  ParametroLocal = nullptr;
  ParametroGlobal = nullptr;
  FinParametroGlobal = nullptr;
  FinParametroLocal = nullptr;
  Conexao = nullptr;
  // The global application is unset only when it is this object.
  if (App() == this) SetApp(nullptr);
  Objetos& o = *FObjetos;
  // Only the printer, the company record and the connection are reset here, in that order, so the
  // record's query goes before its connection; the rest are released with FObjetos after this
  // body.
  o.Impressora.reset();
  o.Empresa.reset();
  o.Conexao.reset();
}

void TApp::Conectar() {
  Objetos& o = *FObjetos;
  o.Conexao->Connect();
  // The pointer is cleared before the old record is replaced, so a second Conectar never leaves it
  // pointing at a released query.
  Empresa = nullptr;
  o.Empresa = AbrirRegistroEmpresa(*o.Conexao, DialetoSQL);
  Empresa = o.Empresa.get();

  auto impressora = std::make_unique<TPosPrinter>();
  impressora->SetModelo(FinParametroLocal->GetModeloImpressora());
  impressora->SetPorta(FinParametroLocal->GetPortaImpressora());
  // The text model writes the receipts to a file of the log folder, whatever port is configured.
  if (impressora->Modelo() == TPosPrinterModelo::ppTexto) impressora->SetPorta(GetLogPath() + "/log_impressora.txt");
  Impressora = nullptr;
  o.Impressora = std::move(impressora);
  Impressora = o.Impressora.get();
}

TNV31FinFuncoesGUI& TApp::FinFuncoesGUI() { return *FObjetos->FinFuncoes; }

TApp& AppQuiosque() {
  auto* app = dynamic_cast<TApp*>(App());
  if (app == nullptr) throw Exception("O programa não tem o objeto de aplicação do quiosque");
  return *app;
}

QString TApp::GerarID(const QString& tableName) { return GerarID(kPrefixoHandle25, tableName); }

QString TApp::GerarID(const QString& prefixo, const QString& tableName) {
  try {
    // getgenerator counts in a table of its own: its update must be committed, or the next call would
    // hand out the same number again.
    auto transacao = Conexao->NewTransaction();
    auto query = Conexao->NewQuery("SELECT R_ID FROM getgenerator(:CD_IDENTIFICADOR, :NM_TABELA )", transacao.get());
    query->Options = {};
    query->ParamByName("CD_IDENTIFICADOR").SetAsString(prefixo);
    query->ParamByName("NM_TABELA").SetAsString(tableName);
    // The transaction is started only if it is not already active.
    if (!transacao->Active()) transacao->StartTransaction();
    query->Open();
    // With no row there is no number: the transaction is rolled back and the key is empty.
    if (query->IsEmpty()) {
      transacao->Rollback();
      return QString();
    }
    const qint32 numero = query->FieldByName("R_ID").AsInteger();
    query->Close();
    transacao->Commit();
    // Example: 42 under the kiosk's 15-character prefix gives the prefix followed by 0000000042,
    // 25 characters in all.
    return prefixo + QString::number(numero).rightJustified(kDigitosHandle25, '0');
  } catch (const std::exception&) {
    // Any error, from the query or the commit, ends in the empty key.
    return QString();
  }
}
