#pragma once

#include <memory>

#include <QDialog>
#include <QString>
#include <QStringList>

class QCloseEvent;
class QKeyEvent;
class QShowEvent;

/// Screen and function codes count as empty when only blanks and control characters are left.
bool SemTexto(const QString& texto);

/// Base of every framework form: close confirmation, title and caption, the screen and function
/// codes checked against the logged-in user's permissions when the form is shown, Esc closes.
///
/// A form is made in two steps, as its resource and then its creation event: the constructor builds
/// the widgets, FormCreate (run once by Criar, which CriarForm calls) sets the form up. A descendant
/// sets its codes in its FormCreate before calling the inherited one.
class TBRXGUIBase : public QDialog {
  Q_OBJECT

 public:
  explicit TBRXGUIBase(QWidget* parent = nullptr);
  ~TBRXGUIBase() override;

  /// Runs the creation event once.
  void Criar();

  /// Closing asks the user first (GetMensagemFechamento) when set.
  bool ConfirmarFechamento = false;
  /// The screen code (NM_SIGLA_TELA of SEG_TELA).
  QString CodigoTela;
  /// The function codes of the screen; exists from FormCreate on.
  std::unique_ptr<QStringList> ListaFuncoes;
  /// FormShow checks the user's permission when set (FormCreate sets it).
  bool VerificarPermissao = false;
  /// The function code (NM_SIGLA_FUNCAO of SEG_TELA_FUNCAO) tested when the form is shown.
  QString CodigoFuncao;

  QString GetTitulo() const { return Titulo; }
  /// Stores the title; the caption follows at the next AtualizarCaption.
  void SetTitulo(const QString& titulo) { Titulo = titulo; }

  /// Places a control of the form in its middle, or out of sight beyond its right and bottom edges.
  void CentralizarPainel(QWidget* controle, bool centralizar);

  /// The last step of FormCreate; empty here.
  virtual void Inicializar();
  /// May the form close now: asks GetMensagemFechamento when ConfirmarFechamento is set.
  virtual bool PodeFechar();
  /// The close-confirmation question.
  virtual QString GetMensagemFechamento();
  /// Caption := application name + " - " + title.
  virtual void AtualizarCaption();

  /// Keys reach FormKeyDown before the control that has the focus when set.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool ativo);

  /// Shows the form modally and answers its modal result.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  /// Sets the modal result; a result other than mrNone closes the form through its close query.
  void SetModalResult(int resultado);

 protected:
  virtual void FormCreate();
  virtual void FormShow();
  /// Keys as Qt key codes. Esc closes the form; a handler that sets `key` to 0 stops the key there.
  virtual void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
  virtual void FormCloseQuery(bool& podeFechar);

  /// Whether the logged-in user's profile holds the function of the form's screen.
  bool TemPermissaoFuncao(const QString& codigoFuncao) const;
  /// Asks the form to close once the current event is done (the show, a click).
  void FecharDepois();

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// A dialog's own rejection (Esc in Qt) goes through the close query too.
  void reject() override;

 private:
  bool VerificarPermissaoAoExibir();

  QString Titulo;
  bool criado_ = false;
  bool keyPreview_ = false;
  bool entregandoTecla_ = false;
  int modalResult_ = 0;
};

/// Makes a form: builds it, then runs its creation event.
template <class TForm, class... Args>
std::unique_ptr<TForm> CriarForm(Args&&... args) {
  auto form = std::make_unique<TForm>(std::forward<Args>(args)...);
  form->Criar();
  return form;
}

/// Places `controle` in the middle of `container`'s client area, or 100 pixels beyond its right and
/// bottom edges; then repaints both.
void CentralizarComponente(QWidget* container, QWidget* controle, bool centralizar);
