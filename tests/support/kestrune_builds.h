#ifndef TEST_SUPPORT_KESTRUNE_BUILDS_H
#define TEST_SUPPORT_KESTRUNE_BUILDS_H

// The two builds of the ABC program, for the tests that run a path they
// share through both.
namespace test_support {

struct KestruneBuild {
    const char* name;
    const char* path;
};

inline constexpr KestruneBuild kestruneBuilds[] = {{"kestrune", KESTRUNE_BIN}, {"Kestrune_Vardo", KESTRUNE_VARDO_BIN}};

}  // namespace test_support

#endif
