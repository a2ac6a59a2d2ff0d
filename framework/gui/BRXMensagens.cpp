/*
 * Routes the free message functions through the service in place and provides the Qt service used
 * when none is set. Each call builds a TMensagem and hands it to Mensagens(). The Qt service turns
 * box kinds and buttons into QMessageBox ones, then turns the clicked button back into a
 * TModalResult.
 */
#include "framework/gui/BRXMensagens.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Information is also what any value outside the four listed kinds gets.
QMessageBox::Icon Icone(TMsgDlgType tipo) {
  switch (tipo) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtInformation:
      break;
  }
  return QMessageBox::Information;
}

/// Gives the activation back to the window a box was shown over once the box is gone: without a
/// window manager (a terminal's own session) nothing else does, and the window's controls would get
/// no key nor keep their focus.
class TJanelaDeVolta {
 public:
  // The window is taken when the box is built; QPointer turns null if that window is destroyed
  // meanwhile, so the destructor then skips it.
  TJanelaDeVolta() : janela_(QApplication::activeWindow()) {}
  ~TJanelaDeVolta() {
    if (janela_ != nullptr && janela_->isVisible()) janela_->activateWindow();
  }
  TJanelaDeVolta(const TJanelaDeVolta&) = delete;
  TJanelaDeVolta& operator=(const TJanelaDeVolta&) = delete;
  QWidget* Janela() const { return janela_; }

 private:
  QPointer<QWidget> janela_;
};

struct BotaoQt {
  TMsgDlgBtn botao;
  QMessageBox::StandardButton qt;
  TModalResult resposta;
};
// Each flag set in Botoes adds the button of its row, and the same rows map the clicked button
// back: mbYes | mbNo shows Yes and No and answers mrYes or mrNo.
constexpr BotaoQt kBotoes[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

/// Real modal boxes on the active window.
class TMensagensQt : public TBRXMensagens {
 public:
  TModalResult MessageDlg(const TMensagem& m) override {
    // The messages break their lines with a carriage return alone.
    QString texto = m.Texto;
    // "\r\n" is replaced first, so a CR-LF pair becomes one newline rather than two.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    const TJanelaDeVolta deVolta;
    QMessageBox box(Icone(m.Tipo), m.Titulo.isEmpty() ? QApplication::applicationDisplayName() : m.Titulo, texto,
                    QMessageBox::NoButton, deVolta.Janela());
    for (const BotaoQt& b : kBotoes) {
      if (!m.Botoes.testFlag(b.botao)) continue;
      QPushButton* botao = box.addButton(b.qt);
      // A default that is not among the requested buttons sets none.
      if (b.botao == m.Padrao) box.setDefaultButton(botao);
    }
    box.exec();
    for (const BotaoQt& b : kBotoes)
      if (box.clickedButton() == box.button(b.qt)) return b.resposta;
    // Reached when no listed button counts as clicked.
    return mrCancel;
  }

  bool InputQuery(const QString& titulo, const QString& pergunta, QString& valor) override {
    bool ok = false;
    const TJanelaDeVolta deVolta;
    const QString texto = QInputDialog::getText(deVolta.Janela(), titulo, pergunta, QLineEdit::Normal, valor, &ok);
    // On Cancel the caller's value is left as it was.
    if (ok) valor = texto;
    return ok;
  }
};

TMensagensQt gMensagensQt;
TBRXMensagens* gMensagens = nullptr;

}  // namespace

// gMensagensQt lives for the whole program, so there is always a service to answer.
TBRXMensagens& Mensagens() { return gMensagens != nullptr ? *gMensagens : gMensagensQt; }

void SetMensagens(TBRXMensagens* servico) { gMensagens = servico; }

TModalResult MessageDlg(const QString& titulo, const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes,
                        TMsgDlgBtn padrao) {
  return Mensagens().MessageDlg(TMensagem{titulo, texto, tipo, botoes, padrao});
}

void MensagemErro(const QString& texto) { MessageDlg(QString(), texto, TMsgDlgType::mtError, mbOK); }

void MensagemAviso(const QString& texto) { MessageDlg(QString(), texto, TMsgDlgType::mtWarning, mbOK); }

bool PerguntaSimNao(const QString& texto, TMsgDlgBtn padrao) {
  return MessageDlg(QString(), texto, TMsgDlgType::mtWarning, mbYes | mbNo, padrao) == mrYes;
}
