#include "framework/gui/BRXMensagens.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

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

struct BotaoQt {
  TMsgDlgBtn botao;
  QMessageBox::StandardButton qt;
  TModalResult resposta;
};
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
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    QMessageBox box(Icone(m.Tipo), m.Titulo.isEmpty() ? QApplication::applicationDisplayName() : m.Titulo, texto,
                    QMessageBox::NoButton, QApplication::activeWindow());
    for (const BotaoQt& b : kBotoes) {
      if (!m.Botoes.testFlag(b.botao)) continue;
      QPushButton* botao = box.addButton(b.qt);
      if (b.botao == m.Padrao) box.setDefaultButton(botao);
    }
    box.exec();
    for (const BotaoQt& b : kBotoes)
      if (box.clickedButton() == box.button(b.qt)) return b.resposta;
    return mrCancel;
  }

  bool InputQuery(const QString& titulo, const QString& pergunta, QString& valor) override {
    bool ok = false;
    const QString texto =
        QInputDialog::getText(QApplication::activeWindow(), titulo, pergunta, QLineEdit::Normal, valor, &ok);
    if (ok) valor = texto;
    return ok;
  }
};

TMensagensQt gMensagensQt;
TBRXMensagens* gMensagens = nullptr;

}  // namespace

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
