// Shows the operator cash register dialog on the screen of a fresh car-park database and saves a
// picture of the whole screen and one of the dialog, then cancels it. scripts/screenshot runs it
// under Xvfb at the kiosk's size.
//
//   CaixaOperadorScreenshot <screen.png> <dialog.png>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "domain/gui/ZVRGUICadCaixaOperador.h"
#include "platform/Exception.h"
#include "tests/domain/FinCaixaFixture.h"
#include "tests/support/gui/TelasFixture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <screen.png> <dialog.png>\n", argv[0]);
    return 2;
  }
  const QString tela = QString::fromLocal8Bit(argv[1]);
  const QString dialogo = QString::fromLocal8Bit(argv[2]);
  try {
    fin_fixture::CaixaDatabase base("screenshot");
    using namespace telas_fixture;
    RegistrarPerfil(base.Conn(), 10);
    RegistrarUsuario(base.Conn(), fin_fixture::CaixaDatabase::UsuarioID, "operador1", 10);
    RegistrarTela(base.Conn(), 1, "FRM_CAIXA_OPERADOR", {"FN_CAIXA_OPERADOR_ABRIR"}, 10, {"FN_CAIXA_OPERADOR_ABRIR"});
    base.app->SistemaID = 1;
    base.seguranca.Usuario->Perfil->ID = 10;

    auto form = CriarFormCaixaOperador(TBRXGUIBasicoEdicao::tpDialogoSimples);
    bool salvo = false;
    // Let the window system draw the dialog before the pictures are taken.
    QTimer::singleShot(1000, form.get(), [&] {
      salvo = QGuiApplication::primaryScreen()->grabWindow(0).save(tela) && form->grab().save(dialogo);
      form->btnCancelarTelaSimples->click();
    });
    QString id;
    form->Abrir(id, base.AddCaixa(base.Now()));
    if (!salvo) {
      std::fprintf(stderr, "could not save %s or %s\n", argv[1], argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", ExceptionMessage(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
