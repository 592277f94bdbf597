/*
 * Defines the table Translate.h declares; that include gives the const array external linkage.
 */
#include "Translate.h"

#include "RIDADE.h"

const std::uint8_t e2atrtable[256] = {};

void VoraFile::TableConvert(std::uint8_t*, unsigned int) const {}
