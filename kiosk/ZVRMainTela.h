#pragma once

#include "framework/gui/BRXGUIBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

/// The main form's widgets, laid out for a touch screen: the pages of `pgGeral`, their panels,
/// buttons and labels (object names as the kiosk's forms name them, so tests and tools find them)
/// and the two timers: the form as designed, before its creation event. Texts grow with the screen:
/// 48 pixels at 768 lines. Holds no behaviour.
class TZVRMainTela : public TBRXGUIBase {
  Q_OBJECT

 public:
  explicit TZVRMainTela(QWidget* parent = nullptr);

  QStackedWidget* pgGeral = nullptr;

  QWidget* tabInicio = nullptr;
  QPushButton* pnlBtnIniciar = nullptr;
  QPushButton* Image1 = nullptr;
  QPushButton* PnlBtnCartaoPedido = nullptr;

  QWidget* tabLerTicket = nullptr;
  QLabel* pnlMensagemLerTicket = nullptr;
  QPushButton* pnlLerTicketBtnCancelar = nullptr;

  QWidget* tabFormaPGTO = nullptr;
  QWidget* pnlCorpoFormPGTO = nullptr;
  QLabel* lblValorFormaPGTO = nullptr;
  QLabel* lblValorNumTicketFormaPGTO = nullptr;
  QLabel* lblDataHoraEntrada = nullptr;
  QPlainTextEdit* MemMensagemFormaPGTO = nullptr;
  QWidget* pnlRodape = nullptr;
  QPushButton* pnlFormaPGTOPBtnCancelar = nullptr;
  QWidget* pnlBotoesFormaPGTO = nullptr;
  QPushButton* PnlBtnPagarCartaoDebito = nullptr;
  QPushButton* PnlBtnPagarCartaoCredito = nullptr;
  QPushButton* PnlBtnPagarDinheiro = nullptr;
  QPushButton* PnlBtnPagarPIX = nullptr;
  QPushButton* PnlBtnPagarDinTest = nullptr;

  QWidget* tabEncerramento = nullptr;
  QLabel* pnlMensagemEncerramento = nullptr;

  QWidget* tabConfiguracao = nullptr;
  QPushButton* pnlBtnAbrirCaixa = nullptr;
  QPushButton* pnlBtnFuncoesADM = nullptr;
  QPushButton* pnlBtnSair = nullptr;
  QPushButton* pnlBtnSairMenuConfig = nullptr;
  QPushButton* pnlBtnConfigCashFlow = nullptr;

  QWidget* tabConfigCashFlow = nullptr;
  QPlainTextEdit* MemLogCashFlow = nullptr;
  QCheckBox* swConexao = nullptr;
  QCheckBox* swConexaoMoedeiro = nullptr;
  QCheckBox* swConexaoNoteiro = nullptr;
  QPushButton* btnResetMoedeiro = nullptr;
  QPushButton* btnAtivarMoedeiro = nullptr;
  QPushButton* btnDesativarMoedeiro = nullptr;
  QPushButton* btnResetNoteiro = nullptr;
  QPushButton* btnAtivarNoteiro = nullptr;
  QPushButton* btnDesativarNoteiro = nullptr;
  QPushButton* btnDevolverNota = nullptr;
  QPushButton* btnAceitarNota = nullptr;
  QPushButton* btnLiberarMoedas = nullptr;
  QLineEdit* edtQtdeMoedas = nullptr;
  QPushButton* btnVoltarMenuAdm = nullptr;

  /// Inactivity and re-check (30 s); started and stopped by the form.
  QTimer* tmInoperante = nullptr;
  /// The window of the taps that open the admin menu (10 s).
  QTimer* tmTesteAcessoMenuConfig = nullptr;

 protected:
  /// The idle panel's caption: "\r" line breaks become screen lines, and a caption of several lines
  /// is written smaller, so its longest line fits the screen.
  void LegendaInicio(const QString& legenda);
  /// Lays the visible payment buttons out in rows of three, with no gaps for the hidden ones.
  void ArrumarBotoesPagamento();
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CriarInicio();
  void CriarLerTicket();
  void CriarFormaPGTO();
  void CriarEncerramento();
  void CriarConfiguracao();
  void CriarConfigCashFlow();
  /// Sets the text sizes for the form's height.
  void AjustarFontes();
};
