#pragma once
// Text rules every console backend shares: walking UTF-8, how many cells a character takes,
// and the Windows palette in ANSI terms.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::consoleText {

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;  // bytes taken; an invalid byte counts as one U+FFFD
    bool complete = true;    // false: the text ends inside a sequence that may still go on
};

CodePoint decodeUtf8(std::string_view text, std::size_t pos);
// Where the last character of `text` begins (0 for an empty text).
std::size_t lastCharacterStart(std::string_view text);
// Cells on a terminal: 2 for East Asian wide characters, 0 for combining marks, else 1.
int cellWidth(char32_t c);
// Controls (C0, DEL, C1) other than line break and tab: shown, not obeyed.
bool isShownControl(char32_t c);
// `text` with its shown controls in caret form: "^[" for ESC, "^@" to "^_" for the other C0
// controls, "^?" for DEL and the C1 controls. Line breaks and tabs stay; carriage returns stay
// too, or only before a line break (a lone one would let text overwrite what stands before it).
enum class CarriageReturns { Keep, OnlyBeforeLineBreak };
std::string caretForm(std::string_view text, CarriageReturns carriageReturns);
// The SGR code of a Windows palette index (0-15) as a foreground colour.
int ansiForeground(int paletteIndex);

}  // namespace engine::consoleText
