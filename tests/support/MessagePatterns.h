// Regular expressions for what the engine shows on standard error, for death
// tests and captured output.
#pragma once

#include <initializer_list>
#include <string>

// The text as a regular expression that matches exactly it.
std::string Literal(const std::string &text);

// Exactly these notices in this order and nothing else: a notice shows as its
// caption (one blank), a colon and the text.
std::string Notices(std::initializer_list<const char *> texts);
