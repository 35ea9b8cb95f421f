/*
 * Derives file names from a template's name, taking as its extension only what follows a dot in
 * the last part of the path.
 */
#include "sampling/simulation_program_input_file.h"

namespace kestrune {

namespace {

// Position of the dot that starts the extension, or -1.
int extensionDot(const my_string& name) {
    int dot = name.find_last_of('.');
    int slash = name.find_last_of('/');
    // In out.d/sim the dot belongs to the folder, so the name has no extension.
    return dot > slash ? dot : -1;
}

}  // namespace

my_string rewrittenTemplateName(const my_string& name) {
    int dot = extensionDot(name);
    if (dot < 0) return name + "-temp";
    return name.extract_before(dot) + "-temp" + name.extract_between(dot, name.length());
}

my_string withoutFileExtension(const my_string& name) {
    int dot = extensionDot(name);
    return dot < 0 ? name : name.extract_before(dot);
}

}  // namespace kestrune
