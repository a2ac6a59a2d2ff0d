#pragma once

class TZVRDriverRegistry;

/// Registers the server's device drivers for their models (ACS_EQUIPMODELO_ID): 1 to 5 and 7 the
/// Henry 8X controller, 8 the Almitec entry totem, 9 the Almitec exit totem.
void RegistrarDriversPadrao(TZVRDriverRegistry& registro);
