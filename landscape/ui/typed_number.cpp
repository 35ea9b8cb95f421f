/*
 * Turns the text of an edit into an int or into a refusal that names the edit. typedInteger does
 * the reading and throws; readTypedInteger wraps it for handlers, turning the throw into an error
 * box and false.
 */
#include "ui/typed_number.h"

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "world/number_reader.h"

namespace tarnwick {

std::string editCaption(const TEdit& edit) { return fieldCaption(edit.form().layout(), edit); }

int typedInteger(const TEdit& edit, int least) {
    // Blanks and tabs around the number are dropped, as around a setting.
    const std::string& text = edit.text();
    const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    int value = 0;
    // For "  12 " first is 2 and last is 3, so two characters from 2 are read. A blank text has no
    // first character and is read as empty, since substr would throw at npos.
    const bool reads = readWhole(first == std::string::npos ? "" : text.substr(first, last - first + 1), value);
    if (reads && value >= least) return value;
    // The bound is named when the number is too small or when the caller set one. The general rule
    // is left for unreadable text without a bound.
    const std::string rule = reads || least != INT_MIN ? "a decimal integer of " + std::to_string(least) + " or more"
                                                        : std::string(wholeRule(value));
    throw TypedNumberRefused("The edit '" + editCaption(edit) + "' holds '" + edit.text() +
                             "', which is not " + rule);
}

bool readTypedInteger(TApplication& application, const TEdit& edit, int& value, int least) {
    try {
        // The assignment happens only once typedInteger has returned, so a refused text leaves the
        // caller's value as it was.
        value = typedInteger(edit, least);
        return true;
    } catch (const TypedNumberRefused& refused) {
        application.reportError(refused.what(), TypedNumberCaption);
        return false;
    }
}

}  // namespace tarnwick
