/*
 * Hands the command line to VoraMain, whose result becomes the exit status.
 */
#include "RIDADE.h"

int main(int argc, char* argv[]) { return VoraMain(argc, argv); }
