#ifndef TEST_SUPPORT_OMBRECALC_SETTINGS_H
#define TEST_SUPPORT_OMBRECALC_SETTINGS_H

// ombrecalc's settings file for tests and benchmarks: the fixture
// tests/data/ombrecalc/omr_run.oms, which states every key, with some keys
// set to other values.
#include <map>
#include <stdexcept>
#include <string>

#include "support/text_tables.h"

namespace test_support {

// The fixture's text with the line of each key replaced by key=value; a
// key the fixture lacks is an error. Keys that begin another key (such as
// DistanceMethod and DistanceMethodAMOVA) are told apart by the equal sign.
inline std::string ombrecalcSettings(const std::map<std::string, std::string>& values) {
    std::string text = readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/omr_run.oms");
    for (const auto& [key, value] : values) {
        const std::size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) throw std::invalid_argument("no key " + key + " in the settings fixture");
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    }
    return text;
}

}  // namespace test_support

#endif
