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

struct Form {
    bool kept = xmlOutput;
    explicit Form(bool xml) { xmlOutput = xml; }
    ~Form() { xmlOutput = kept; }
};

TEST(References, BibliographyKeysAndTexts) {
    ASSERT_EQ(References::size(), 74);
    std::set<std::string> keys;
    const std::regex year(R"(\((1[89]\d\d|20\d\d)\))");
    // Citations of papers and books, not of programs or their pages.
    const std::regex software(R"(software|program|manual|user guide|version \d|http|www\.)", std::regex::icase);
    for (int i = 0; i < References::size(); ++i) {
        const std::string key = References::key_at(i), citation = References::text_at(i);
        EXPECT_TRUE(keys.insert(key).second) << "repeated key " << key;
        EXPECT_FALSE(key.empty());
        for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << key;
        EXPECT_TRUE(std::regex_search(citation, year)) << key << ": no year";
        // The key's first name is the first author's surname, which opens
        // the citation.
        std::string first = key.substr(0, key.find('_'));
        while (!first.empty() && std::isdigit(static_cast<unsigned char>(first.back()))) first.pop_back();
        EXPECT_EQ(citation.rfind(first, 0), 0u) << key << ": " << citation;
        EXPECT_FALSE(std::regex_search(citation, software)) << key;
        EXPECT_EQ(References().get_reference(key.c_str()), citation.c_str());
    }
}

TEST(References, LookupIsExact) {
    const References r;
    EXPECT_STREQ(r.get_reference("Tajima2").c_str(),
                 "Tajima, F. (1989) Statistical method for testing the neutral mutation hypothesis by DNA "
                 "polymorphism. Genetics 123: 585-595.");
    EXPECT_TRUE(r.get_reference("tajima2").is_null());
    EXPECT_TRUE(r.get_reference("Tajima2 ").is_null());
    EXPECT_TRUE(r.get_reference("").is_null());
    EXPECT_TRUE(r.get_reference("No_Such_Author").is_null());
}

TEST(References, BothFormsAndLayouts) {
    const std::string c = References().get_reference("Excoffier_Smouse_Quattro").c_str();
    struct Case {
        bool xml;
        int layout;  // -1: the two-argument form
        std::string expected;
    };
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
        Form form(k.xml);
        std::ostringstream out;
        if (k.layout < 0)
            References(out, "Excoffier_Smouse_Quattro");
        else
            References(out, "Excoffier_Smouse_Quattro", k.layout);
        EXPECT_EQ(out.str(), k.expected) << k.xml << " " << k.layout;
    }
}

TEST(References, UnknownKeyKeepsTheFrame) {
    Form form(false);
    std::ostringstream out;
    References(out, "excoffier_smouse_quattro");
    EXPECT_EQ(out.str(), "Reference: <i></i>\n");
}

}  // namespace
