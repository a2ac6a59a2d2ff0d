/*
 * Loads a parking movement from VUVAV_MOVTO and keeps each of its moments with derived calendar
 * parts and, for the charge and exit moments, the stay measured from DhEntrada. All moment setters
 * go through Definir, which ignores an unchanged value and otherwise stores it, splits it into
 * parts and recomputes the stay. DaLinha sets DhEntrada before the exit and release setters, so
 * the loaded permanence counts from the loaded entry; changing DhEntrada later leaves the stored
 * permanences as they are. The price table is cached and reloaded when its ID changes, while the
 * financial movement is read afresh on each GetFinMovto while its ID is set.
 */
#include "domain/ZVRAcesso.h"

#include <cmath>
#include <cstdlib>

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

namespace {
constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

TZVRPartesData Partes(TDateTime valor) {
  const QDateTime dt = valor.ToQDateTime();
  TZVRPartesData p;
  p.Ano = static_cast<quint16>(dt.date().year());
  p.Mes = static_cast<quint16>(dt.date().month());
  p.Dia = static_cast<quint16>(dt.date().day());
  p.Hora = static_cast<quint16>(dt.time().hour());
  p.Minuto = static_cast<quint16>(dt.time().minute());
  p.Segundo = static_cast<quint16>(dt.time().second());
  return p;
}

// The stay from the entry to a moment, on the difference rounded to the millisecond. A moment
// before the entry counts by the size of the difference.
TZVRPermanencia Permanencia(TDateTime entrada, TDateTime momento) {
  // TDateTime values count days, so multiplying by ms per day gives milliseconds. For example,
  // 10:00 to 12:05:30 the next day is 93,930,000 ms: 1 day, 2 hours, 5 minutes, 30 seconds and
  // TotalMinutos 1565.
  const qint64 ms = std::llabs(std::llround((momento.Value() - entrada.Value()) * kMsPerDay));
  const qint64 doDia = ms % kMsPerDay;
  TZVRPermanencia p;
  p.Dias = static_cast<quint16>(ms / kMsPerDay);
  p.Horas = static_cast<quint16>(doDia / 3600000);
  p.Minutos = static_cast<quint16>(doDia / 60000 % 60);
  p.Segundos = static_cast<quint16>(doDia / 1000 % 60);
  p.TotalMinutos = p.Dias * 1440 + p.Horas * 60 + p.Minutos;
  if (p.TotalMinutos == 0 && p.Segundos > 0) p.TotalMinutos = 1;
  return p;
}
}  // namespace

TZVRAcesso::TZVRAcesso() = default;
TZVRAcesso::~TZVRAcesso() = default;

std::unique_ptr<TZVRAcesso> TZVRAcesso::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from vuvav_movto sm where sm.ID = :cod", ID);
  // A missing row returns a default object with an empty ID, and no band or operator register is
  // looked up.
  if (q->IsEmpty()) return std::make_unique<TZVRAcesso>();
  auto acesso = DaLinha(*q);
  const QString horarioID = q->FieldByName("VUVAV_TABPRECOHORARIO_ID").AsString();
  // The band and the operator register are loaded only when their ID columns are non-empty;
  // otherwise they stay null.
  if (!horarioID.isEmpty()) acesso->tabPrecoHorario_ = TZVRTabPrecoHorario::Carregar(horarioID);
  const QString operadorID = q->FieldByName("FIN_CAIXAOPERADOR_ID").AsString();
  if (!operadorID.isEmpty()) acesso->caixaOperador_ = TZVRFinCaixaOperador::Carregar(operadorID);
  return acesso;
}

std::unique_ptr<TZVRAcesso> TZVRAcesso::DaLinha(TSQLQuery& q) {
  auto acesso = std::make_unique<TZVRAcesso>();
  acesso->ID = q.FieldByName("ID").AsString();
  acesso->Placa = q.FieldByName("DE_PLACA").AsString();
  acesso->NumTicket = q.FieldByName("NU_SMARTCARD").AsString();
  // Both numbers start from NU_SMARTCARD and can be changed independently afterwards.
  acesso->NumTicketExibicao = q.FieldByName("NU_SMARTCARD").AsString();
  acesso->DhEntrada = q.FieldByName("DH_ENTRADA").AsDateTime();
  // DhEntrada must already be set here, because SetDhSaida computes the permanence from it.
  acesso->SetDhSaida(q.FieldByName("DH_SAIDA").AsDateTime());
  acesso->SetDhLiberado(q.FieldByName("DH_LIBERADO").AsDateTime());
  acesso->SetTabelaPrecoID(q.FieldByName("VUVAV_TABELAPRECO_ID").AsLargeInt());
  acesso->FinMovtoID = q.FieldByName("FIN_MOVTO_ID").AsString();
  return acesso;
}

bool TZVRAcesso::GetIDTicketAberto(const QString& numeroTicket, QString& ID) {
  auto q = MainConnection().NewQuery(
      "select ID   from vuvav_movto sm  where sm.nu_smartcard = :numticket    and sm.dh_saida is null    and "
      "sm.FL_STATUS_ACESSO = 1  order by sm.dh_entrada desc");
  q->ParamByName("numticket").SetAsString(numeroTicket);
  q->Open();
  if (q->IsEmpty()) return false;
  ID = q->FieldByName("ID").AsString();
  return true;
}

void TZVRAcesso::Definir(TDateTime valor, TDateTime& momento, TZVRPartesData& partes, TZVRPermanencia* permanencia) {
  // Setting the same moment again recomputes nothing, even when DhEntrada has changed since.
  if (valor == momento) return;
  momento = valor;
  partes = Partes(valor);
  if (permanencia != nullptr) *permanencia = Permanencia(DhEntrada, valor);
}

void TZVRAcesso::SetDhCalculo(TDateTime valor) { Definir(valor, dhCalculo_, partesCalculo_, &permanenciaCalculo_); }

void TZVRAcesso::SetDhSaida(TDateTime valor) { Definir(valor, dhSaida_, partesSaida_, &permanenciaSaida_); }

void TZVRAcesso::SetDhLiberado(TDateTime valor) { Definir(valor, dhLiberado_, partesLiberado_, nullptr); }

void TZVRAcesso::SetTabelaPrecoID(qint64 ID) {
  if (ID == tabelaPrecoID_) return;
  tabelaPrecoID_ = ID;
  // Dropping the cached table makes GetTabPreco load the new one.
  tabPreco_.reset();
}

TZVRTabPreco* TZVRAcesso::GetTabPreco() {
  const QString chave = QString::number(tabelaPrecoID_);
  // Reloads when nothing is held and the ID is positive, or when the held table's ID text differs
  // from the current one; with ID 7 and a held table "7", no query runs.
  if ((tabPreco_ == nullptr && tabelaPrecoID_ > 0) || (tabPreco_ != nullptr && tabPreco_->ID != chave))
    tabPreco_ = TZVRTabPreco::Carregar(chave);
  return tabPreco_.get();
}

TZVRTabPreco& TZVRAcesso::ExigirTabPreco() {
  TZVRTabPreco* tabela = GetTabPreco();
  if (tabela == nullptr) throw Exception(QStringLiteral("Movimento %1 sem tabela de preço").arg(ID));
  // A table returned with an empty ID is treated as not found, as distinct from having no table ID
  // at all.
  if (tabela->ID.isEmpty())
    throw Exception(QStringLiteral("Tabela de preço %1 do movimento %2 não encontrada").arg(tabelaPrecoID_).arg(ID));
  return *tabela;
}

TZVRFinMovto* TZVRAcesso::GetFinMovto() {
  // Whenever FinMovtoID is set, this replaces whatever SetFinMovto stored and frees the movement
  // returned by the previous call.
  if (!FinMovtoID.isEmpty()) finMovto_ = TZVRFinMovto::Carregar(FinMovtoID);
  return finMovto_.get();
}

void TZVRAcesso::SetFinMovto(std::unique_ptr<TZVRFinMovto> movto) { finMovto_ = std::move(movto); }

void TZVRAcesso::SetTabPrecoHorario(std::unique_ptr<TZVRTabPrecoHorario> horario) {
  tabPrecoHorario_ = std::move(horario);
}

TZVRTabPrecoHorario& TZVRAcesso::ExigirTabPrecoHorario() const {
  if (tabPrecoHorario_ == nullptr) throw Exception(QStringLiteral("Movimento %1 sem faixa horária calculada").arg(ID));
  return *tabPrecoHorario_;
}

QString TZVRAcesso::TextoPermanencia(const TZVRPermanencia& p) {
  QString texto;
  if (p.Dias > 0) {
    texto += QString::number(p.Dias) + " d";
    // A separator is added only when a later part follows: 1 d, 0 hr, 0 min, 30 s gives "1 d e 30
    // segs", and an all-zero permanence gives "".
    if (p.Minutos > 0 || p.Horas > 0) texto += ", ";
  }
  if (p.Horas > 0) {
    texto += QString::number(p.Horas) + " hr";
    if (p.Minutos > 0) texto += ", ";
  }
  if (p.Minutos > 0) texto += QString::number(p.Minutos) + " min";
  if (p.Segundos > 0) {
    // Seconds after any other part are joined with " e ", also when minutes are 0.
    if (!texto.isEmpty()) texto += " e ";
    texto += QString::number(p.Segundos) + " segs";
  }
  return texto;
}

void TZVRAcesso::GetPermanenciaTexto(QString& texto) const { texto = TextoPermanencia(permanenciaSaida_); }

QString TZVRAcesso::GetPermanenciaTexto() const { return TextoPermanencia(permanenciaSaida_); }

double TZVRAcesso::GetValorTotal() const { return Valor + ValorConvenio; }
