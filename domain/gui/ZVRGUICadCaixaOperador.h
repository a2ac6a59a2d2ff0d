#pragma once

#include <memory>

#include <QString>

#include "framework/gui/BRXGUIBasicoEdicao.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TDBLookupComboLink;

/// Opens an operator cash register: one FIN_CAIXAOPERADOR row for the logged-in user under a general
/// register, with the opening time from the database server and an opening balance, either in a
/// dialog where the operator confirms the balance or without showing anything.
class TZVRGUICADCAIXAOPERADOR : public TBRXGUIBasicoEdicao {
  Q_OBJECT

 public:
  explicit TZVRGUICADCAIXAOPERADOR(int tipo, QWidget* parent = nullptr);
  ~TZVRGUICADCAIXAOPERADOR() override;

  QLabel* lblOperador;
  QComboBox* dblkpOperador;
  QLabel* lblAbertura;
  QLabel* lblDataHoraAbertura;
  QLabel* Label4;
  QLineEdit* dbEditSaldoInicial;
  QLabel* Label1;

  /// The general register (FIN_CAIXA) of the new row; empty means the open one.
  QString CaixaID;
  /// Active users for the operator list; made when the form is shown.
  std::unique_ptr<TSQLQuery> ConsultaUsuarios;
  TDataSource* FonteUsuarios = nullptr;

  QString GetTabela() override;
  QString GetGenerator() override;
  /// Remembers the saved row's ID once the save has committed.
  bool Gravar() override;

  /// Asks for the opening balance in a dialog; ID := the saved row's ID, or empty when the operator
  /// cancelled, closed the dialog or the save failed.
  void Abrir(QString& ID, const QString& caixaID);
  /// Saves a new register with the given opening value without showing anything; ID := its ID.
  /// Raises with the reason when it cannot (permission refused, the row could not be made or saved).
  void AbrirAutomatico(QString& ID, const QString& caixaID, double valor);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void dbEditSaldoInicialKeyPress(int& key);
  void qry_DadosNewRecord(TSQLQuery& dataSet);

 private:
  TDBLookupComboLink* operador_;
  QString idGravado_;
};

/// A new operator register form in the given layout; the caller owns it.
std::unique_ptr<TZVRGUICADCAIXAOPERADOR> CriarFormCaixaOperador(int tipo);
/// Opens the operator register in the dialog (TZVRGUICADCAIXAOPERADOR::Abrir).
void AbrirCaixaOperador(QString& ID, const QString& caixaID);
/// Opens the operator register without a dialog (TZVRGUICADCAIXAOPERADOR::AbrirAutomatico).
void AbrirCaixaOperadorAutomatico(QString& ID, const QString& caixaID, double valor);
