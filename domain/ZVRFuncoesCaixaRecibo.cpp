// Receipt of a paid exit: the data gathered from the movement and the settings, laid out by
// MontarTextoRecibo and sent to the receipt printer once per copy.

#include <QLocale>

#include "domain/NV31FinMovto.h"
#include "domain/Recibo.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "domain/ZVRTabPreco.h"
#include "framework/BRX_App.h"
#include "framework/NV31FinParametroLocal.h"
#include "framework/ZVRParametroGlobal.h"
#include "framework/ZVRParametroLocal.h"
#include "platform/Exception.h"
#include "platform/printer/PosPrinter.h"
#include "platform/sql/SqlQuery.h"

namespace {

// The drawer number handed to AbrirGaveta after each printed copy.
constexpr int kGaveta = 1;

// Dereferences a pointer that must be set, or throws Exception with the given text, so a missing
// piece of the application stops with a readable reason.
template <typename T>
T& Exigir(T* membro, const char* falta) {
  if (membro == nullptr) throw Exception(QString::fromUtf8(falta));
  return *membro;
}

}  // namespace

// Gathers every receipt field in one place: the company from the current row of the Empresa query,
// the stay from the access record, payments from its financial movement, and layout switches from
// the global and terminal settings; throws when any of these is not loaded.
TReciboDados ColetarDadosRecibo(TZVRAcesso& acesso, const QString& textoCartao, TMoney troco) {
  TBRX_App& app = Exigir(App(), "Aplicação não iniciada");
  const TNV31FatProduto& produto = acesso.ExigirTabPreco().ExigirProduto();
  TSQLQuery& empresa = Exigir(app.Empresa, "Dados da empresa não carregados");
  TZVRParametroGlobal& parametros = Exigir(app.ParametroGlobal, "Parâmetros do sistema não carregados");
  TZVRParametroLocal& terminal = Exigir(app.ParametroLocal, "Parâmetros do terminal não carregados");

  TReciboDados d;
  d.NM_EMPRESA = empresa.FieldByName("NM_EMPRESA").AsString();
  d.NU_CNPJ = empresa.FieldByName("NU_CNPJ").AsString();
  d.DE_LOGRADOURO = empresa.FieldByName("DE_LOGRADOURO").AsString();
  d.DE_BAIRRO = empresa.FieldByName("DE_BAIRRO").AsString();
  d.DE_CIDADE = empresa.FieldByName("DE_CIDADE").AsString();
  d.DE_UF = empresa.FieldByName("DE_UF").AsString();

  d.MovtoID = acesso.ID;
  d.Placa = acesso.Placa;
  d.DhEntrada = acesso.DhEntrada;
  d.DhCalculo = acesso.GetDhCalculo();
  d.DhSaida = acesso.GetDhSaida();
  d.DhLiberado = acesso.GetDhLiberado();
  d.PermanenciaTexto = acesso.GetPermanenciaTexto();
  d.NM_PRODUTO = produto.NM_PRODUTO;
  d.Valor = TMoney::FromDouble(acesso.Valor);
  d.Troco = troco;
  d.NumTicketExibicao = acesso.NumTicketExibicao;
  d.TextoCartao = textoCartao;

  // Payments are listed only when the stay has a non-blank financial movement ID and GetFinMovto
  // returns a movement; otherwise the list stays empty.
  if (!acesso.FinMovtoID.trimmed().isEmpty()) {
    if (TZVRFinMovto* fin = acesso.GetFinMovto()) {
      for (TZVRFinMovtoBaixa* baixa : fin->CarregarBaixas())
        d.Pagamentos.push_back({baixa->ExigirFormaPgto().DE_FORMA_PGTO, TMoney::FromDouble(baixa->VL_BAIXA)});
    }
  }

  d.MostrarSaida = parametros.GetParam354E470A();
  d.CodBarrasSaida = terminal.GetCodBarrasSaida();
  // The barcode type is read only when the terminal prints an exit barcode; otherwise TipoCodBar
  // keeps its default.
  if (d.CodBarrasSaida) d.TipoCodBar = terminal.GetTipoCodBar();
  // Only the first character of the system locale's decimal point is kept.
  d.SeparadorDecimal = QLocale::system().decimalPoint().at(0);
  return d;
}

// Returns without printing when there is no printer, the printer is inactive, or the price table
// asks for zero or fewer exit copies; Flag is ignored.
void TZVRFuncoesCaixa::ImprimirRecibo(TZVRAcesso& Acesso, const QString& TextoCartao, bool /*Flag*/, TMoney Troco) {
  TBRX_App& app = Exigir(App(), "Aplicação não iniciada");
  TPosPrinter* impressora = app.Impressora;
  if (impressora == nullptr || !impressora->Ativo()) return;
  const TZVRTabPreco& tabela = Acesso.ExigirTabPreco();
  const int copias = tabela.NU_VIASTICKETSAIDA;
  if (copias <= 0) return;
  // Checked after the early returns, so missing printer settings raise only when something would
  // be printed.
  TNV31FinParametroLocal& financeiro = Exigir(app.FinParametroLocal, "Parâmetros da impressora não carregados");

  for (int copia = 0; copia < copias; ++copia) {
    // The data is gathered again for each copy, so each copy reads the access and the settings at
    // that moment.
    const QString texto = MontarTextoRecibo(ColetarDadosRecibo(Acesso, TextoCartao, Troco));
    impressora->Imprimir(texto, false, true, true, 1);
    // With the setting on, the drawer opens after every copy: three copies open it three times.
    if (financeiro.GetAbrirGaveta()) impressora->AbrirGaveta(kGaveta);
  }
}
