#pragma once

#include <QFlags>
#include <QString>

class QWidget;

/// Kinds of message box, which choose its icon.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

/// Buttons of a message box.
enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

/// The answer of a modal box or form (the numbers the forms' callers compare against).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

/// One modal message box as a form asks for it. An empty caption leaves the window's own title.
struct TMensagem {
  QString Titulo;
  QString Texto;
  TMsgDlgType Tipo = TMsgDlgType::mtInformation;
  TMsgDlgButtons Botoes = mbOK;
  /// The button that Enter presses; none (0) leaves the first one.
  TMsgDlgBtn Padrao = TMsgDlgBtn(0);
};

/// Shows the modal boxes of the forms: message boxes and the input box. Forms ask through Mensagens(),
/// so tests can put a service in place that answers without showing anything.
class TBRXMensagens {
 public:
  virtual ~TBRXMensagens() = default;
  /// Shows the box and answers the button chosen (mrCancel when it was closed without one).
  virtual TModalResult MessageDlg(const TMensagem& mensagem) = 0;
  /// Asks for one line of text, starting from `valor`; true and the typed text in `valor` on OK.
  virtual bool InputQuery(const QString& titulo, const QString& pergunta, QString& valor) = 0;
};

/// The service in use: real Qt message boxes unless another was set.
TBRXMensagens& Mensagens();
/// Puts a service in place (not owned); nullptr goes back to the Qt message boxes.
void SetMensagens(TBRXMensagens* servico);

/// A message box through the service in use.
TModalResult MessageDlg(const QString& titulo, const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes,
                        TMsgDlgBtn padrao = TMsgDlgBtn(0));
/// An error box with an OK button and no caption of its own.
void MensagemErro(const QString& texto);
/// A warning box with an OK button and no caption of its own.
void MensagemAviso(const QString& texto);
/// A warning box with Yes and No and no caption of its own; true on Yes.
bool PerguntaSimNao(const QString& texto, TMsgDlgBtn padrao = TMsgDlgBtn(0));
