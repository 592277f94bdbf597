#pragma once

#include <string>

// The help viewer, opened at the topic intag.
void ShowHelp(const char* intag);
// The help file of the program at program_path: RIDADE.HLP beside it, or in
// ../share/vora/ for an installed program. Empty when neither exists.
std::string FindHelpFile(const std::string& program_path);
// The help viewer on the help file at path.
void ShowHelpFile(const char* intag, const std::string& path);
