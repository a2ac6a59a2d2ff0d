#pragma once

class QPushButton;
class QString;
class QWidget;

/// The look of the kiosk's screens: one style sheet, and text sizes that grow with the screen: each text widget carries
/// a size as a fraction of the customer pages' text (48 pixels on a screen of 768 lines), applied to the bold Calibri
/// family whenever its window is resized.
namespace aparencia_tela {
constexpr double kTitulo = 1.0;
/// A page-wide text of several lines, up to some 40 characters each.
constexpr double kLegendaLonga = 0.65;
constexpr double kValor = 1.6;
constexpr double kBotao = 0.75;
/// The payment page's footer: six buttons side by side at most.
constexpr double kBotaoRodape = 0.65;
constexpr double kBotaoAdm = 0.6;
constexpr double kTexto = 0.55;
constexpr double kLog = 0.3;

/// Gives a widget its size.
void Escala(QWidget* widget, double escala);
/// A button for touches only (the keyboard stays with the window, where the barcode reader types),
/// filling the room its layout gives it and never widening the window: its text is sized to fit.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto, double escala);
/// Sets the fonts of every sized widget below `janela` for the window's size.
void Ajustar(QWidget* janela);
/// The style sheet of the kiosk's windows: colours, borders and corners of panels and buttons.
const char* Estilo();
}  // namespace aparencia_tela
