/*
 * Checks the citation table entry by entry and then the text that building a References writes to
 * a stream. The table test walks size, key_at and text_at, and looks each key up again through
 * get_reference, so the listing and the lookup are held to the same content. The output tests
 * depend on the global xmlOutput, which Form sets for one scope and puts back.
 */
#include "run/references.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "run/report_writers.h"

namespace {

using namespace ombrecalc;

// Holds xmlOutput at a chosen value for one scope, so that a failed or finished test leaves the
// global as it found it.
struct Form {
    // Initialised before the constructor body runs, so it holds the old value and not the new one.
    bool kept = xmlOutput;
    explicit Form(bool xml) { xmlOutput = xml; }
    ~Form() { xmlOutput = kept; }
};

// A new entry has to raise the count here and fit the patterns below.
TEST(References, BibliographyKeysAndTexts) {
    ASSERT_EQ(References::size(), 74);
    std::set<std::string> keys;
    // Title, then journal and "volume: pages", or publisher, then the year.
    const std::regex ending(R"([^ ].*\. .+ \((1[89]\d\d|20\d\d)\)\.$)");
    // In "Genetics 123: 585-595 (1989)." the first pattern matches " 123: 585-595 "; a book has no
    // such part and must show its publisher instead.
    const std::regex volume(R"( [IVX\d]+: \d+-\d+[ .])"), publisher(R"((Press|Associates), [A-Z])");
    // An author list: a surname, a comma and initials; initials in a row;
    // "and" before an initial; editors.
    const std::regex author(R"([A-Z][a-z]+, [A-Z]\.|\b[A-Z]\. ?[A-Z]\.|\band [A-Z]\.|\(eds?\.\))");
    // Citations of papers and books, not of programs or their pages.
    const std::regex software(R"(software|program|manual|user guide|version \d|http|www\.)", std::regex::icase);
    for (int i = 0; i < References::size(); ++i) {
        const std::string key = References::key_at(i), citation = References::text_at(i);
        // insert returns false in second when the key is already in the set.
        EXPECT_TRUE(keys.insert(key).second) << "repeated key " << key;
        EXPECT_FALSE(key.empty());
        // Keys name methods in lower case.
        for (char c : key) {
            // The character functions are undefined for negative values other than EOF, which a
            // plain char can hold.
            const unsigned char u = static_cast<unsigned char>(c);
            EXPECT_TRUE(std::islower(u) || std::isdigit(u) || c == '_') << key;
        }
        EXPECT_TRUE(std::regex_match(citation, ending)) << key << ": " << citation;
        EXPECT_TRUE(std::regex_search(citation, volume) || std::regex_search(citation, publisher)) << key;
        EXPECT_FALSE(std::regex_search(citation, author)) << key << ": " << citation;
        EXPECT_FALSE(std::regex_search(citation, software)) << key;
        EXPECT_EQ(References().get_reference(key.c_str()), citation.c_str());
    }
}

TEST(References, LookupIsExact) {
    const References r;
    EXPECT_STREQ(r.get_reference("tajima_d").c_str(),
                 "Statistical method for testing the neutral mutation hypothesis by DNA polymorphism. "
                 "Genetics 123: 585-595 (1989).");
    EXPECT_STREQ(r.get_reference("amova").c_str(), References::text_at(0));
    EXPECT_TRUE(r.get_reference("Tajima_D").is_null());
    // A trailing blank is part of the key, as the lookup does not trim.
    EXPECT_TRUE(r.get_reference("tajima_d ").is_null());
    EXPECT_TRUE(r.get_reference("").is_null());
    EXPECT_TRUE(r.get_reference("no_such_method").is_null());
}

TEST(References, BothFormsAndLayouts) {
    const std::string c = References().get_reference("amova").c_str();
    struct Case {
        bool xml;
        int layout;  // -1: the two-argument form
        std::string expected;
    };
    // In HTML the layout makes no difference, so 0 and 3 give the same line. In XML, layout 0
    // closes the data block and leaves it closed, while layout 2 opens one without closing any.
    const Case cases[] = {
        {false, -1, "Reference: <i>" + c + "</i>\n"},
        {true, -1, "Reference: </data>\n<Reference>" + c + "</Reference>\n<data>\n"},
        {false, 0, "           <i>" + c + "</i>\n"},
        {false, 3, "           <i>" + c + "</i>\n"},
        {true, 0, "</data>\n<Reference>" + c + "</Reference>\n"},
        {true, 1, "<Reference>" + c + "</Reference>\n"},
        {true, 2, "<Reference>" + c + "</Reference>\n<data>\n"},
        {true, 3, ""},
    };
    for (const Case& k : cases) {
        // Made anew for each case and undone at the end of the pass.
        Form form(k.xml);
        std::ostringstream out;
        if (k.layout < 0)
            References(out, "amova");
        else
            References(out, "amova", k.layout);
        EXPECT_EQ(out.str(), k.expected) << k.xml << " " << k.layout;
    }
}

// The key differs only in case, so the citation is empty, yet the text around it is still written.
TEST(References, UnknownKeyKeepsTheFrame) {
    Form form(false);
    std::ostringstream out;
    References(out, "AMOVA");
    EXPECT_EQ(out.str(), "Reference: <i></i>\n");
}

}  // namespace
