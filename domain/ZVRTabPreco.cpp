/*
 * Loads price tables and their hour bands from the database into owned objects.
 * TZVRTabPreco::Carregar reads the table row, then its product, and its bands through
 * CarregarHorarios; each band row is mapped by DaLinha, which also serves the single-band
 * Carregar. A missing row gives an empty record rather than nullptr, so callers test the ID.
 * GetPlanoConta loads the band's account plan on demand and keeps it in the band.
 */
#include "domain/ZVRTabPreco.h"

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

std::unique_ptr<TZVRTabPrecoHorario> TZVRTabPrecoHorario::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from VUVAV_TABPRECOHORARIO where ID = :COD", ID);
  return q->IsEmpty() ? std::make_unique<TZVRTabPrecoHorario>() : DaLinha(*q);
}

std::unique_ptr<TZVRTabPrecoHorario> TZVRTabPrecoHorario::DaLinha(TSQLQuery& q) {
  auto horario = std::make_unique<TZVRTabPrecoHorario>();
  horario->ID = q.FieldByName("ID").AsString();
  horario->VUVAV_TABELAPRECO_ID = q.FieldByName("VUVAV_TABELAPRECO_ID").AsString();
  horario->FL_TOLERANCIA = q.FieldByName("FL_TOLERANCIA").AsBoolean();
  horario->HR_INICIO = q.FieldByName("HR_INICIO").AsDateTime();
  horario->HR_FIM = q.FieldByName("HR_FIM").AsDateTime();
  // The price is read as money and stored in the band as a double.
  horario->VL_TABPRECOHORARIO = q.FieldByName("VL_TABPRECOHORARIO").AsMoney().ToDouble();
  horario->FIN_PLCONTA_ID = q.FieldByName("FIN_PLCONTA_ID").AsString();
  return horario;
}

std::vector<std::unique_ptr<TZVRTabPrecoHorario>> TZVRTabPrecoHorario::CarregarHorarios(const QString& tabelaID) {
  std::vector<std::unique_ptr<TZVRTabPrecoHorario>> horarios;
  // Every band's record from one query, rather than one query per band.
  auto q = AbrirPorChave("select * from VUVAV_TABPRECOHORARIO where VUVAV_TABELAPRECO_ID = :cod ORDER BY hr_inicio, ID ",
                         tabelaID);
  for (; !q->Eof(); q->Next()) horarios.push_back(DaLinha(*q));
  return horarios;
}

TNV31FinPlanoConta* TZVRTabPrecoHorario::GetPlanoConta() {
  // Reloaded on every call while an ID is set; with an empty ID, whatever PlanoConta already holds
  // is returned.
  if (!FIN_PLCONTA_ID.isEmpty()) PlanoConta = TNV31FinPlanoConta::Carregar(FIN_PLCONTA_ID);
  return PlanoConta.get();
}

std::unique_ptr<TZVRTabPreco> TZVRTabPreco::Carregar(const QString& ID) {
  auto tabela = std::make_unique<TZVRTabPreco>();
  auto q = AbrirPorChave("select * from VUVAV_TABELAPRECO st where st.ID = :COD", ID);
  // With no row, every field keeps its default and no product or bands are loaded, so
  // ExigirProduto on the result throws.
  if (!q->IsEmpty()) {
    tabela->ID = q->FieldByName("ID").AsString();
    tabela->NU_CONVENIO = q->FieldByName("NU_CONVENIO").AsInteger();
    tabela->NU_VIASTICKETENTRADA = q->FieldByName("NU_VIASTICKETENTRADA").AsInteger();
    tabela->NU_VIASTICKETSAIDA = q->FieldByName("NU_VIASTICKETSAIDA").AsInteger();
    tabela->FL_TEMPO_FIXO_APOS_PGTO = q->FieldByName("FL_TEMPO_FIXO_APOS_PGTO").AsBoolean();
    tabela->NU_TEMPO_FIXO_APOS_PGTO = q->FieldByName("NU_TEMPO_FIXO_APOS_PGTO").AsInteger();
    tabela->Produto = TNV31FatProduto::Carregar(q->FieldByName("FAT_PRODUTO_ID").AsString());
    // Bands are looked up by the ID read from the row.
    tabela->Horarios = TZVRTabPrecoHorario::CarregarHorarios(tabela->ID);
  }
  return tabela;
}

TNV31FatProduto& TZVRTabPreco::ExigirProduto() const {
  if (Produto == nullptr) throw Exception(QStringLiteral("Tabela de preço %1 sem produto").arg(ID));
  return *Produto;
}
