#ifndef OMBRECALC_FILE_HELPERS_H
#define OMBRECALC_FILE_HELPERS_H

namespace ombrecalc {

// File-system helpers. Neither reports anything; callers learn of a failure
// from later operations on the path.

// Creates the folder with permissions 0755 (less the creation mask). Always 1.
int MY_CreateDirectory(const char* path);
// Removes the file when it can be opened for writing; a file that cannot
// (no permission, missing folder) stays as it was. Always 1.
int MY_DeleteFile(const char* path);

}  // namespace ombrecalc

#endif
