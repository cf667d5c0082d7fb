#pragma once
// Texts from system files shown in one-line places of the window. Names may hold the Unicode
// line and paragraph separators (U+2028, U+2029), which Qt lays out as line breaks: a tree row
// or the status bar would split in two. The file keeps them; only these places show spaces.

#include <QString>

namespace vantorel {

// Line and paragraph separators become spaces.
QString one_line(QString text);
// A menu entry's label: on one line, and "&" is a character, not a mnemonic.
QString menu_label(QString text);

} // namespace vantorel
