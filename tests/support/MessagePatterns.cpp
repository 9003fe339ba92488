/*
 * Literal puts a backslash before each regex metacharacter. Notices anchors a sequence of " :
 * text" lines between ^ and $.
 */
#include "support/MessagePatterns.h"

std::string Literal(const std::string &text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::string Notices(std::initializer_list<const char *> texts)
{
    std::string pattern = "^";
    for (const char *text : texts)
        pattern += " : " + Literal(text) + "\n";
    return pattern + "$";
}
