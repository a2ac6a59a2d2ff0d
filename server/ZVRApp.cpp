/*
 * Implements the server's application object. The constructor reads database.ini and builds an
 * unconnected connection and the parameter sets; Conectar connects and opens the company record;
 * the destructor releases them all.
 */
#include "server/ZVRApp.h"

#include "framework/DatabaseIni.h"
#include "framework/NV31FinParametroGlobal.h"
#include "framework/RegistroEmpresa.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/sql/SqlQuery.h"

TZVRApp::TZVRApp(const QString& executablePath) {
  if (!executablePath.isEmpty()) ExecutablePath = executablePath;
  ConsoleProgram = true;
  TDatabaseIni ini = TDatabaseIni::Ler(*this, TDatabaseIniProgram::Server);
  ParametrosConexao = ini.ParametrosConexao;
  TipoBanco = ini.TipoBanco;
  DialetoSQL = ini.DialetoSQL;
  FConexao = ini.CriarConexao();
  // Conexao, ParametroGlobal and FinParametroGlobal are non-owning views of the unique_ptr members
  // assigned just before them, valid until the destructor resets those members.
  Conexao = FConexao.get();
  FParametroGlobal = std::make_unique<TZVRParametroGlobal>();
  ParametroGlobal = FParametroGlobal.get();
  FFinParametroGlobal = std::make_unique<TNV31FinParametroGlobal>();
  FinParametroGlobal = FFinParametroGlobal.get();
}

// Each raw pointer is cleared before its owner is released, and the company record, opened on the
// connection, is released before the connection.
TZVRApp::~TZVRApp() {
  Empresa = nullptr;
  FEmpresa.reset();
  FinParametroGlobal = nullptr;
  FFinParametroGlobal.reset();
  ParametroGlobal = nullptr;
  FParametroGlobal.reset();
  ParametrosConexao.clear();
  Conexao = nullptr;
  FConexao.reset();
}

void TZVRApp::Conectar() {
  FConexao->Connect();
  // The device links speak no TLS today; the folder is kept for the network layer all the same.
  PastaOpenSSL = GetLibPath() + "/OpenSSL";
  // On a repeated call, Empresa stays null while the new record is opened and remains null if
  // opening raises, instead of pointing at a record about to be replaced.
  Empresa = nullptr;
  FEmpresa = AbrirRegistroEmpresa(*FConexao, DialetoSQL);
  Empresa = FEmpresa.get();
}
