// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of notes. In memory and in the notes file a note's text is UTF-8: a comment's lines
// are joined by LF, a label is one line, and neither holds a control character but the tab (and
// the comment's LF). Other programs' files say nothing true about their charset, so their bytes
// are framed as bytes and decoded here, once, by a rule each importer states: RenLib libraries
// are GB18030 (a Windows program writes its code page, and GB18030 reads GBK, GB2312 and ASCII
// alike and gives every character a form, so an export gives the same bytes back); SGF files are
// UTF-8 when every text of the file is, else GB18030, whatever their CA[] says.

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// The length of the longest beginning of bytes that is UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF): bytes are UTF-8 when it is their size.
std::size_t utf8length(std::string_view bytes);

enum class Charset { utf8, gb18030 };

// What a text is for: a comment keeps its line breaks, a label is one line.
enum class TextUse { comment, label };

// Bytes of another program's text as a note holds them: decoded from charset, each byte that does
// not decode as U+FFFD; line breaks (CR LF, CR, LF) as one LF, or in a label as a space;
// every other control character but the tab as U+FFFD. *replaced is set when a byte or a control
// character was replaced.
std::string notetext(std::string_view bytes, Charset charset, TextUse use, bool* replaced);

// A note's text in GB18030, as a RenLib library holds text. Every character has a form there.
std::string gb18030(std::string_view text);

}  // namespace library
