/*
 * Splits a stream into lines one character at a time, keeping the byte count and both flags across
 * calls.
 */
#include "LineReader.h"

bool LineReader::Next(std::string& line, std::size_t keep) {
    line.clear();
    end = "";
    bool any = false;
    for (int c; (c = std::getc(in)) != EOF;) {
        ++consumed;
        any = true;
        if (c == '\n') {
            end = "\n";
            return true;
        }
        if (c == '\r') {
            const int next = std::getc(in);
            if (next == '\n') {
                ++consumed;
                end = "\r\n";
                return true;
            }
            if (next == EOF) {
                end = "\r";
                break;
            }
            // A CR before anything but LF is text: the character after it goes back uncounted and
            // the CR is stored.
            std::ungetc(next, in);
        }
        if (c == '\0')
            held_nul = true;
        if (line.size() < keep)
            line.push_back(static_cast<char>(c));
    }
    if (std::ferror(in)) {
        failed = true;
        return false;
    }
    return any;
}
