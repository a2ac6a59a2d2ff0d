/*
 * Starts the program by handing the command line to ZelvorRuroDarMain.
 */
#include "kiosk/ZelvorRuroDar.h"

int main(int argc, char** argv) { return ZelvorRuroDarMain(argc, argv); }
