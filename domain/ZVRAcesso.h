#pragma once

#include <memory>

#include <QString>

#include "domain/NV31FinMovto.h"
#include "domain/ZVRTabPreco.h"
#include "platform/DateTime.h"

class TSQLQuery;

/// The calendar parts of a moment of a parking movement.
struct TZVRPartesData {
  quint16 Ano = 0;
  quint16 Mes = 0;
  quint16 Dia = 0;
  quint16 Hora = 0;
  quint16 Minuto = 0;
  quint16 Segundo = 0;
};

/// How long a vehicle has stayed, from its entry up to a moment.
struct TZVRPermanencia {
  quint16 Dias = 0;
  quint16 Horas = 0;     // 0 to 23
  quint16 Minutos = 0;   // 0 to 59
  quint16 Segundos = 0;  // 0 to 59
  /// Whole minutes (seconds dropped), but at least 1 when there are seconds.
  qint32 TotalMinutos = 0;
};

/// One parking movement (a VUVAV_MOVTO row): entry, payment with its release deadline, exit.
class TZVRAcesso {
 public:
  TZVRAcesso();
  ~TZVRAcesso();
  TZVRAcesso(const TZVRAcesso&) = delete;
  TZVRAcesso& operator=(const TZVRAcesso&) = delete;

  /// The movement with that ID; an empty movement (empty ID) when no row has it.
  static std::unique_ptr<TZVRAcesso> Carregar(const QString& ID);
  /// The movement of the current row of an open "select *" of VUVAV_MOVTO, as Carregar fills it
  /// but without its final band and operator register records (no further query).
  static std::unique_ptr<TZVRAcesso> DaLinha(TSQLQuery& linha);
  /// Finds the newest open movement (no exit, status 1) of a ticket number; leaves ID as it was when
  /// there is none.
  static bool GetIDTicketAberto(const QString& numeroTicket, QString& ID);

  /// Sets the reference time up to which the stay is charged, its parts and the permanence up to it.
  void SetDhCalculo(TDateTime valor);
  /// Sets the exit time, its parts and the permanence up to it.
  void SetDhSaida(TDateTime valor);
  /// Sets the release deadline and its parts.
  void SetDhLiberado(TDateTime valor);
  void SetTabelaPrecoID(qint64 ID);

  /// The price table of the movement, loaded on first use and again when its ID changed; nullptr
  /// when the movement has no table ID.
  TZVRTabPreco* GetTabPreco();
  /// As GetTabPreco, for callers that cannot go on without one: throws Exception when the movement
  /// has no table or its table does not exist.
  TZVRTabPreco& ExigirTabPreco();
  /// The financial movement, loaded anew when the movement has its ID; otherwise the one held.
  TZVRFinMovto* GetFinMovto();
  void SetFinMovto(std::unique_ptr<TZVRFinMovto> movto);

  /// The final band: the hour band in which the charged stay ended.
  TZVRTabPrecoHorario* GetTabPrecoHorario() const { return tabPrecoHorario_.get(); }
  void SetTabPrecoHorario(std::unique_ptr<TZVRTabPrecoHorario> horario);
  /// The final band, for callers that cannot go on without one: throws Exception when there is none.
  TZVRTabPrecoHorario& ExigirTabPrecoHorario() const;

  TZVRFinCaixaOperador* GetCaixaOperador() const { return caixaOperador_.get(); }

  /// The permanence up to the exit in words ("1 d, 2 hr, 5 min e 30 segs").
  void GetPermanenciaTexto(QString& texto) const;
  QString GetPermanenciaTexto() const;
  /// The words for a permanence; parts that are 0 are left out.
  static QString TextoPermanencia(const TZVRPermanencia& permanencia);
  /// The amount the driver is charged: fee plus agreement share.
  double GetValorTotal() const;

  TDateTime GetDhCalculo() const { return dhCalculo_; }
  TDateTime GetDhSaida() const { return dhSaida_; }
  TDateTime GetDhLiberado() const { return dhLiberado_; }
  qint64 GetTabelaPrecoID() const { return tabelaPrecoID_; }
  const TZVRPartesData& PartesCalculo() const { return partesCalculo_; }
  const TZVRPartesData& PartesSaida() const { return partesSaida_; }
  const TZVRPartesData& PartesLiberado() const { return partesLiberado_; }
  const TZVRPermanencia& PermanenciaCalculo() const { return permanenciaCalculo_; }
  const TZVRPermanencia& PermanenciaSaida() const { return permanenciaSaida_; }

  QString ID;
  QString Placa;
  QString NumTicket;
  /// The number the kiosk shows and the receipt prints as a barcode.
  QString NumTicketExibicao;
  /// Stored as read: setting it computes nothing.
  TDateTime DhEntrada;
  QString FinMovtoID;
  /// The release deadline is a tolerance deadline, or the band paid is a tolerance band.
  bool Tolerancia = false;
  /// The fee: the part of the price the driver pays as pay-per-use.
  double Valor = 0.0;
  /// The agreement share: the part of the price credited to an agreement.
  double ValorConvenio = 0.0;

 private:
  void Definir(TDateTime valor, TDateTime& momento, TZVRPartesData& partes, TZVRPermanencia* permanencia);

  TZVRPartesData partesCalculo_;
  TZVRPartesData partesLiberado_;
  TZVRPartesData partesSaida_;
  std::unique_ptr<TZVRFinCaixaOperador> caixaOperador_;
  qint64 tabelaPrecoID_ = 0;
  std::unique_ptr<TZVRFinMovto> finMovto_;
  TDateTime dhCalculo_;
  TDateTime dhSaida_;
  TDateTime dhLiberado_;
  TZVRPermanencia permanenciaCalculo_;
  TZVRPermanencia permanenciaSaida_;
  std::unique_ptr<TZVRTabPreco> tabPreco_;
  std::unique_ptr<TZVRTabPrecoHorario> tabPrecoHorario_;
};
