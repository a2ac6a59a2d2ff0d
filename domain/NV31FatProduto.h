#pragma once

#include <memory>

#include <QString>

/// A billing product (FAT_PRODUTO): what a stay is sold as.
class TNV31FatProduto {
 public:
  bool FL_CLIENTEUNICOPORITEM = false;
  QString FIN_PLCONTA_ID;
  bool FL_DADOSCLIENTE = false;
  QString ID;
  bool FL_IMPCOMANDA = false;
  QString NM_PRODUTO;
  double VL_PRODUTO = 0.0;

  /// The product with that ID, or nullptr when no row has it.
  static std::unique_ptr<TNV31FatProduto> Carregar(const QString& ID);
};
