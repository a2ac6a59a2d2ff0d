#pragma once

#include <functional>

class QWidget;

/// Binds a key handler to one control (its key-press event): the handler sees each key the control
/// gets, as a Qt key code, and stops it there by setting it to 0.
void LigarKeyPress(QWidget* controle, std::function<void(int& key)> handler);
