// Keys in the codes the program reads: the program's own names.
#pragma once

#include "platform/KeyCodes.h"

namespace testkeys = dos::keycode;
