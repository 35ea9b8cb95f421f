#include "foundation/file_helpers.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace ombrecalc {

int MY_CreateDirectory(const char* path) {
    mkdir(path, 0755);
    return 1;
}

int MY_DeleteFile(const char* path) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (file.is_open()) {
        file.close();
        std::remove(path);
    }
    return 1;
}

}  // namespace ombrecalc
