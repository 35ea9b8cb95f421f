#ifndef OMBRECALC_FILE_HELPERS_H
#define OMBRECALC_FILE_HELPERS_H

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

namespace ombrecalc {

// File-system helpers. Neither reports anything; callers learn of a failure
// from later operations on the path.

// Creates the folder with permissions 0755 (less the creation mask). Always 1.
int MY_CreateDirectory(const char* path);
// Removes the file when it can be opened for writing; a file that cannot
// (no permission, missing folder) stays as it was. Always 1.
int MY_DeleteFile(const char* path);

// Makes the file hold exactly the content, creating it when absent: the
// content is written over the old one and the file cut to its length. A file
// rewritten once per run this way costs a fraction of emptying it first,
// which file systems answer by writing the new content out at once. False
// when the file cannot be opened or written.
bool rewrite_file(const std::string& path, std::string_view content);

// True when the path names a file whose content can be read: not a
// directory, opened for reading and its first byte read (or its end met).
bool readable_file(const std::string& path);

// True when both paths name one existing file (through links or another
// spelling of the path).
bool same_file(const std::string& a, const std::string& b);

// An output file written under a name of this process's beside its own and
// put in its place when closed: a run reading it, or another run writing
// the same file at the same time, never sees it half written or mixed; the
// last to close wins whole. Closed by the destructor when not before.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream() { return _out; }
    const std::string& path() const { return _path; }
    // The written file in place of the path; false when it could not be
    // written or put there (the path then keeps what it held).
    bool close();

private:
    std::string _path;
    std::string _part;
    std::ofstream _out;
    bool _closed = false;
};

}  // namespace ombrecalc

#endif
