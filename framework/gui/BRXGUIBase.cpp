/*
 * Implements the framework's base dialog: creation in two steps, a permission check on show, close
 * confirmation, key routing and modal results. Criar runs FormCreate once. FormCreate sets the
 * caption, the permission flag and the function list, then calls the descendant's Inicializar.
 * When the program shows the form, the modal result is reset and FormShow checks permission; if
 * the check fails, the form closes afterwards through a queued call. Keys reach FormKeyDown either
 * from keyPressEvent or, with key preview, from an application-wide filter that then re-delivers
 * the key to the control. Every close passes through closeEvent, which asks FormCloseQuery and
 * ends the dialog with its modal result.
 */
#include "framework/gui/BRXGUIBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "framework/BRX_App.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/gui/BRXMensagens.h"
#include "platform/Exception.h"

// Compares each character's code with the space's: "", "   " and "\t\r\n" all count as empty,
// while any printable character makes the text non-empty.
bool SemTexto(const QString& texto) {
  for (const QChar c : texto)
    if (c.unicode() > ' ') return false;
  return true;
}

TBRXGUIBase::TBRXGUIBase(QWidget* parent) : QDialog(parent) {
  QFont fonte(QStringLiteral("Tahoma"));
  fonte.setPixelSize(12);
  setFont(fonte);
}

TBRXGUIBase::~TBRXGUIBase() = default;

void TBRXGUIBase::Criar() {
  // The guard keeps FormCreate from running twice when Criar is called again after CriarForm.
  if (criado_) return;
  criado_ = true;
  FormCreate();
}

void TBRXGUIBase::FormCreate() {
  // Every form grows by 7 pixels in both directions when created.
  resize(width() + 7, height() + 7);
  ConfirmarFechamento = false;
  AtualizarCaption();
  VerificarPermissao = true;
  // The list exists only from here on; before Criar it is null, which is why
  // VerificarPermissaoAoExibir tests for null.
  ListaFuncoes = std::make_unique<QStringList>();
  Inicializar();
}

void TBRXGUIBase::Inicializar() {}

void TBRXGUIBase::AtualizarCaption() {
  const TBRX_App* app = App();
  // Without an application object the caption becomes " - " followed by the title.
  setWindowTitle((app != nullptr ? app->GetNomeAplicacao() : QString()) + " - " + GetTitulo());
}

QString TBRXGUIBase::GetMensagemFechamento() { return QStringLiteral("Deseja fecha o formulário?"); }

bool TBRXGUIBase::PodeFechar() {
  if (!ConfirmarFechamento) return true;
  return PerguntaSimNao(GetMensagemFechamento());
}

void TBRXGUIBase::FormCloseQuery(bool& podeFechar) {
  if (!PodeFechar()) podeFechar = false;
}

void TBRXGUIBase::FormKeyDown(int& key, Qt::KeyboardModifiers) {
  if (key == Qt::Key_Escape) close();
}

bool TBRXGUIBase::TemPermissaoFuncao(const QString& codigoFuncao) const {
  TBRX_App* app = App();
  if (app == nullptr || app->Seguranca == nullptr || app->Seguranca->Usuario == nullptr)
    throw Exception(QStringLiteral("Nenhum usuário logado para verificar a permissão"));
  TBRXSecSistemaBase& seguranca = *app->Seguranca;
  // The screen is found from the application's system ID and CodigoTela, the function within that
  // screen, and the permission is then tested against the logged-in user's profile.
  const qint64 tela = seguranca.GetTelaID(app->GetSistemaID(), CodigoTela);
  const qint64 funcao = seguranca.GetTelaFuncaoID(tela, codigoFuncao);
  return seguranca.TemPermissao(seguranca.Usuario->Perfil->ID, funcao);
}

void TBRXGUIBase::FecharDepois() {
  // The call is queued, so the close runs only after the current event, such as the show, has
  // returned to the event loop.
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TBRXGUIBase::FormShow() {
  if (VerificarPermissao && !VerificarPermissaoAoExibir()) FecharDepois();
}

bool TBRXGUIBase::VerificarPermissaoAoExibir() {
  // The functions are joined with no separator, so a list such as ["", " "] still counts as having
  // no functions.
  const bool semFuncoes = ListaFuncoes == nullptr || SemTexto(ListaFuncoes->join(QString()));
  if (SemTexto(CodigoTela) && semFuncoes) {
    MensagemErro(QStringLiteral("Tela sem permissão de acesso."));
    return false;
  }
  try {
    // Only CodigoFuncao is tested, whatever ListaFuncoes holds.
    if (TemPermissaoFuncao(CodigoFuncao)) return true;
    MensagemErro(QStringLiteral("Sem permissão para essa função."));
  } catch (const std::exception& e) {
    // A form whose permission could not be checked is not left open.
    MensagemErro(ExceptionMessage(e));
  }
  return false;
}

void TBRXGUIBase::CentralizarPainel(QWidget* controle, bool centralizar) {
  CentralizarComponente(this, controle, centralizar);
}

void TBRXGUIBase::SetKeyPreview(bool ativo) {
  if (ativo == keyPreview_) return;
  keyPreview_ = ativo;
  if (ativo)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

int TBRXGUIBase::ShowModal() { return exec(); }

void TBRXGUIBase::SetModalResult(int resultado) {
  modalResult_ = resultado;
  // Storing the result first lets closeEvent pass it on to done.
  if (resultado != mrNone) close();
}

void TBRXGUIBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events, sent by the window system when a window is restored, skip FormShow,
  // so the permission check runs only when the program shows the form.
  if (event->spontaneous()) return;
  modalResult_ = mrNone;
  FormShow();
}

void TBRXGUIBase::keyPressEvent(QKeyEvent* event) {
  // With key preview the form has seen the key already, on its way to the control.
  if (!keyPreview_ && !entregandoTecla_) {
    int key = event->key();
    FormKeyDown(key, event->modifiers());
    // A handler that set the key to 0 has consumed it, so the control never receives it.
    if (key == 0) {
      event->accept();
      return;
    }
  }
  // Not QDialog's handler: Enter presses no default button, and Esc closes only through FormKeyDown.
  QWidget::keyPressEvent(event);
}

bool TBRXGUIBase::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (event->type() != QEvent::KeyPress || entregandoTecla_ || widget == nullptr || widget->window() != this)
    return QDialog::eventFilter(watched, event);
  auto* tecla = static_cast<QKeyEvent*>(event);
  int key = tecla->key();
  FormKeyDown(key, tecla->modifiers());
  if (key == 0) return true;
  // The control gets the key (as FormKeyDown left it) now; while it passes the key on to its
  // parents, the form does not see it a second time.
  QKeyEvent entregue(QEvent::KeyPress, key, tecla->modifiers(), key == tecla->key() ? tecla->text() : QString(),
                     tecla->isAutoRepeat(), tecla->count());
  // The flag makes this filter and keyPressEvent skip FormKeyDown while the re-delivered key
  // bubbles up through the control's parents.
  entregandoTecla_ = true;
  QCoreApplication::sendEvent(widget, &entregue);
  entregandoTecla_ = false;
  event->accept();
  return true;
}

void TBRXGUIBase::closeEvent(QCloseEvent* event) {
  // Closing a form without a result of its own cancels it.
  if (modalResult_ == mrNone) modalResult_ = mrCancel;
  bool podeFechar = true;
  FormCloseQuery(podeFechar);
  if (!podeFechar) {
    // A refused close resets the result to mrNone, so the cancel set above does not linger into
    // the next close.
    modalResult_ = mrNone;
    event->ignore();
    return;
  }
  event->accept();
  // done ends exec with the modal result, so ShowModal returns it.
  QDialog::done(modalResult_);
}

void TBRXGUIBase::reject() { close(); }

void CentralizarComponente(QWidget* container, QWidget* controle, bool centralizar) {
  const QRect area = container->contentsRect();
  if (centralizar)
    controle->move(area.width() / 2 - controle->width() / 2, area.height() / 2 - controle->height() / 2);
  else
    controle->move(area.width() + 100, area.height() + 100);
  controle->repaint();
  container->repaint();
}
