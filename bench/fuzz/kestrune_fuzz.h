#ifndef BENCH_FUZZ_KESTRUNE_FUZZ_H
#define BENCH_FUZZ_KESTRUNE_FUZZ_H

// What kestrune's fuzzing targets share: a workspace holding kestrune's
// fixtures, a console that swallows the log, and the refusals a reader may
// give. A refusal is kestrune's own error (or the matrix library's, which the
// driver reports the same way); anything else escapes to the fuzzer.

#include <iostream>
#include <streambuf>
#include <string>

#include "fuzz_workspace.h"
#include "newmat.h"
#include "sampling/exception.h"

namespace fuzz {

// Swallows what is written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The workspace with the fixtures of kestrune's tests; the console, where the
// log writes at every step, goes nowhere from the first call on.
inline const std::string& kestruneWorkspace() {
    static const std::string dir = [] {
        static NullBuffer sink;
        std::cout.rdbuf(&sink);
        return workspace({"sampling", "calibrated", "estimation"});
    }();
    return dir;
}

template <typename F>
void refusing(F&& call) {
    try {
        call();
    } catch (const kestrune::TException&) {
    } catch (const RBD_COMMON::BaseException&) {
    }
}

}  // namespace fuzz

#endif
