#include "framework/NV31FinParametroLocal.h"

#include <array>

namespace {
const QString kPrint = QStringLiteral("PRINT");

// Indexed by model number.
constexpr std::array<const char*, 13> kNomesModelo = {
    "ppTexto",     "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",   "ppEscVox",    "ppEscDiebold", "ppEscEpsonP2",
    "ppCustomPos", "ppEscPosStar",  "ppEscZJiang",   "ppEscGPrinter", "ppEscDatecs", "ppExterno",
};
}  // namespace

TNV31FinParametroLocal::TModeloImpressora TNV31FinParametroLocal::ModeloPorNome(const QString& nome) {
  for (std::size_t i = 0; i < kNomesModelo.size(); ++i)
    if (nome == QLatin1String(kNomesModelo[i])) return static_cast<TModeloImpressora>(i);
  return ppTexto;
}

TNV31FinParametroLocal::TModeloImpressora TNV31FinParametroLocal::GetModeloImpressora() const {
  return ModeloPorNome(LerTexto(kPrint, "MODELNAME", "ppTexto"));
}

QString TNV31FinParametroLocal::GetPortaImpressora() const { return LerTexto(kPrint, "PORT", ""); }

bool TNV31FinParametroLocal::GetAbrirGaveta() const { return LerBoolean(kPrint, "GAVETA", "FALSE"); }
