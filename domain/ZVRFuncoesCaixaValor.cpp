#include "domain/DomainSql.h"
#include "domain/FeeBandsDb.h"
#include "domain/FeeWalk.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "domain/ZVRTabPreco.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

std::vector<FeeBand> LoadActiveFeeBands(const QString& priceTableId) {
  // Bands that start together are walked in ID order, so the walk never depends on the database's
  // choice among equal start times.
  auto q = AbrirPorChave(
      "select a.*                                                         from VUVAV_TABPRECOHORARIO a        "
      "                            inner join VUVAV_TABELAPRECO b on b.ID = a.VUVAV_TABELAPRECO_ID  where "
      "a.VUVAV_TABELAPRECO_ID = :cod                                and a.GEN_SITUACAO_ID = 1                   "
      "                    ORDER BY a.hr_inicio, a.ID                                         ",
      priceTableId);
  std::vector<FeeBand> bands;
  bands.reserve(q->RecordCount());
  for (; !q->Eof(); q->Next()) {
    FeeBand band;
    band.id = q->FieldByName("ID").AsString();
    band.startMinute = FeeBand::MinuteOfDay(q->FieldByName("hr_inicio").AsDateTime());
    band.endMinute = FeeBand::MinuteOfDay(q->FieldByName("hr_fim").AsDateTime());
    band.price = q->FieldByName("VL_TABPRECOHORARIO").AsMoney();
    band.tolerance = q->FieldByName("FL_TOLERANCIA").AsBoolean();
    band.agreementForm = q->FieldByName("fk_formarecconv").AsString() == kFormaRecebimentoConvenio;
    bands.push_back(std::move(band));
  }
  return bands;
}

void TZVRFuncoesCaixa::CalcularValor(TZVRAcesso& Acesso, qint32 MinutosExtras) {
  const qint64 alvo = static_cast<qint64>(Acesso.PermanenciaCalculo().TotalMinutos) + MinutosExtras;
  TZVRTabPreco& tabela = Acesso.ExigirTabPreco();
  const std::vector<FeeBand> faixas = LoadActiveFeeBands(tabela.ID);
  if (faixas.empty()) return;

  FeeWalkResult r;
  try {
    r = WalkFeeBands(faixas, alvo, tabela.NU_CONVENIO > 0);
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Tabela de preço %1: %2").arg(tabela.ID, e.Message()));
  }
  if (r.reached) Acesso.Tolerancia = r.tolerance;
  Acesso.SetDhLiberado(FeeReleaseDeadline(Acesso.DhEntrada, Acesso.GetDhCalculo(), r.walked,
                                          tabela.FL_TEMPO_FIXO_APOS_PGTO, tabela.NU_TEMPO_FIXO_APOS_PGTO));
  Acesso.ValorConvenio = r.share.ToDouble();
  Acesso.Valor = r.fee.ToDouble();
  // With nothing walked the band ID is empty and an empty band record stands for the final band.
  Acesso.SetTabPrecoHorario(TZVRTabPrecoHorario::Carregar(r.bandId));
}
