#pragma once

// The help viewer, opened at the topic intag.
void ShowHelp(const char* intag);
