#include "domain/DomainSql.h"
#include "domain/FeeBandsDb.h"
#include "domain/FeeWalk.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "domain/ZVRTabPreco.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

TFeeBandsDb LoadActiveFeeBands(const QString& priceTableId, TSQLTransaction* transaction) {
  // Bands that start together are walked in ID order, so the walk never depends on the database's
  // choice among equal start times.
  auto q = AbrirPorChave(
      "select a.*                                                         from VUVAV_TABPRECOHORARIO a        "
      "                            inner join VUVAV_TABELAPRECO b on b.ID = a.VUVAV_TABELAPRECO_ID  where "
      "a.VUVAV_TABELAPRECO_ID = :cod                                and a.GEN_SITUACAO_ID = 1                   "
      "                    ORDER BY a.hr_inicio, a.ID                                         ",
      priceTableId, transaction);
  TFeeBandsDb lidas;
  lidas.bands.reserve(q->RecordCount());
  for (; !q->Eof(); q->Next()) {
    auto registro = TZVRTabPrecoHorario::DaLinha(*q);
    FeeBand band;
    band.id = registro->ID;
    band.startMinute = FeeBand::MinuteOfDay(registro->HR_INICIO);
    band.endMinute = FeeBand::MinuteOfDay(registro->HR_FIM);
    band.price = q->FieldByName("VL_TABPRECOHORARIO").AsMoney();
    band.tolerance = registro->FL_TOLERANCIA;
    band.agreementForm = q->FieldByName("fk_formarecconv").AsString() == kFormaRecebimentoConvenio;
    lidas.bands.push_back(std::move(band));
    lidas.records.push_back(std::move(registro));
  }
  return lidas;
}

void TZVRFuncoesCaixa::CalcularValor(TZVRAcesso& Acesso, qint32 MinutosExtras, TSQLTransaction* Tr) {
  const qint64 alvo = static_cast<qint64>(Acesso.PermanenciaCalculo().TotalMinutos) + MinutosExtras;
  TZVRTabPreco& tabela = Acesso.ExigirTabPreco();
  TFeeBandsDb faixas = LoadActiveFeeBands(tabela.ID, Tr);
  if (faixas.bands.empty()) return;

  FeeWalkResult r;
  try {
    r = WalkFeeBands(faixas.bands, alvo, tabela.NU_CONVENIO > 0);
  } catch (const Exception& e) {
    throw Exception(QStringLiteral("Tabela de preço %1: %2").arg(tabela.ID, e.Message()));
  }
  if (r.reached) Acesso.Tolerancia = r.tolerance;
  Acesso.SetDhLiberado(FeeReleaseDeadline(Acesso.DhEntrada, Acesso.GetDhCalculo(), r.walked,
                                          tabela.FL_TEMPO_FIXO_APOS_PGTO, tabela.NU_TEMPO_FIXO_APOS_PGTO));
  Acesso.ValorConvenio = r.share.ToDouble();
  Acesso.Valor = r.fee.ToDouble();
  // The final band is the record of the band row the walk ended in, read with the others; with
  // nothing walked the band ID is empty and an empty band record stands for the final band.
  auto finalBand = std::make_unique<TZVRTabPrecoHorario>();
  for (size_t i = 0; i < faixas.bands.size(); ++i) {
    if (faixas.bands[i].id != r.bandId) continue;
    finalBand = std::move(faixas.records[i]);
    break;
  }
  Acesso.SetTabPrecoHorario(std::move(finalBand));
}
