#ifndef KESTRUNE_TEXT_LINES_H
#define KESTRUNE_TEXT_LINES_H

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "sampling/my_string.h"

namespace kestrune {

// One whole line, of any length: blanks, tabs and carriage returns at its
// start are dropped, a line feed ends it and is not kept. False when the
// stream had already failed or ended.
bool readWholeLine(std::istream& in, std::string& line);

// The text without the UTF-8 byte-order mark that some editors put at the
// start of a file (it would end up inside the first name).
std::string_view withoutByteOrderMark(std::string_view text);
// Reads past that mark when the stream begins with it.
void skipByteOrderMark(std::istream& in);

// Raises "'<name>' is a directory, not a file!" when the name is one: a
// directory opens for reading but gives no line, which would look like an
// empty file.
void refuseDirectory(const char* name);

// A list cut at a separator the way every list of the input keys is cut:
// separators at the start and runs of them between elements give no empty
// element, but a list that ends in two or more separators gets one last,
// empty element.
std::vector<my_string> splitList(my_string list, char separator);

// Replaces the contents of a file with the given text, creating it when
// missing. The file is overwritten in place and then cut to the new length,
// never truncated to zero first: on ext4 a truncation to zero makes every
// close wait for the data to reach the disk.
enum class RewriteResult { done, cannotOpen, cannotWrite };
RewriteResult rewriteFile(const char* path, const std::string& text);

}  // namespace kestrune

#endif
