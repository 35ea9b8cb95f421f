/*
 * Checks the path of haplotype definitions from text to use: a line becomes a content by data
 * type, the content becomes one allele per locus in a shared database, definitions gather in a
 * list, and the list is tied to the rows of a distance matrix. The small helpers turn a list or
 * the captured reports into values that compare directly. Two tests use random input, one against
 * a character-by-character model of the reading rules, the other against a second build that takes
 * no shortcut. Error paths are pinned by report code, by return value and by what the list still
 * holds afterwards.
 */
#include "project/haplo_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/dist_mat.h"

namespace {

using namespace ombrecalc;
using test_support::parse_report;
using test_support::Report;
using test_support::ReportCapture;

std::vector<int> codes(const ReportCapture& capture) { return test_support::report_codes(capture); }

// Sets just the data type and separator; the other fields keep their defaults. The cases below
// that accept '?' without setting it rely on the default missing-data character.
ProfileSettings profile_of(int type, char separator) {
    ProfileSettings p;
    p.DataType = type;
    p.LocusSeparator = separator;
    return p;
}

// Renders each definition as [id=content], so one string shows order, ids and exact blanks: with a
// blank separator the content keeps its leading blank, as in "[h1= A G T]".
std::string listed(const Haplo_DB& list) {
    std::string out;
    for (long i = 0; i < list.count(); ++i) out += std::string("[") + list[i]->id.c_str() + "=" + list[i]->content.c_str() + "]";
    return out;
}

TEST(HaplotypeContent, ReadDataByDataType) {
    // The expected content is that of a fresh definition, so a refused line must leave it empty;
    // an empty report list means the call reports nothing, even where it returns 0.
    struct Case {
        int type;
        char separator;
        const char* data;
        int result;
        const char* content;
        std::vector<int> reports;
    };
    // A '#' ends what is kept but not what is checked: "AC#GT" gives "AC", while "AC#G7" is
    // refused because of the 7 after the '#'. Blanks vanish when there is no separator and stay
    // when the blank is the separator, except trailing ones, which are trimmed. STANDARD takes '#'
    // as ordinary text.
    const Case cases[] = {
        {DNA, '\0', "acgt-?", 1, "acgt-?", {}},
        {DNA, '\0', "AC GT", 1, "ACGT", {}},
        {DNA, '\0', "AC#GT", 1, "AC", {}},
        {DNA, '\0', "AC#G7", 0, "", {26}},
        {DNA, ' ', " A G T ", 1, " A G T", {}},
        {DNA, '\0', "", 0, "", {}},
        {RFLP, ' ', " 0 1 1", 1, " 0 1 1", {}},
        {RFLP, ' ', " 0 2 1", 0, "", {25}},
        {MICROSAT, ' ', " 102 ?", 1, " 102 ?", {}},
        {MICROSAT, ' ', " 102 -1", 0, "", {27}},
        {STANDARD, ' ', "any text #1   ", 1, "any text #1", {}},
        {FREQUENCY, ' ', "ACGT", 1, "", {}},
    };
    for (const Case& c : cases) {
        // A capture per case keeps the codes of one case out of the next comparison.
        ReportCapture capture;
        HaploDef def;
        EXPECT_EQ(def.read_data(my_string(c.data), profile_of(c.type, c.separator)), c.result) << c.data;
        EXPECT_EQ(def.content, c.content) << c.data;
        EXPECT_EQ(codes(capture), c.reports) << c.data;
    }
}

TEST(HaplotypeContent, AlleleVectorsAndTheirComparison) {
    TAlleleDB db;
    HaploDef h1, h2, h3;
    h1.content = " A G T";
    h2.content = "  A  G T";  // empty pieces use up no locus
    h3.content = "AGC";
    h1.build_haplovect(&db, ' ', 0, 0.1);
    h2.build_haplovect(&db, ' ', 0, 0.1);
    h3.build_haplovect(&db, '\0', 0, 0.1);
    ASSERT_EQ(h1.alleles.count(), 3);
    ASSERT_EQ(h3.alleles.count(), 3);
    // One entry per locus, not per allele: all three contents have three loci, whichever way they
    // were cut.
    EXPECT_EQ(db.count(), 3);
    EXPECT_EQ(h1.alleles[1]->name, "G");
    // All three definitions carry G at the second locus, so its total is 0.1 added three times,
    // which in doubles gives this value and not 0.3.
    EXPECT_DOUBLE_EQ(h1.alleles[1]->total, 0.30000000000000004);
    EXPECT_EQ(h1.hasSameAllelicContent(h2), 1);
    // A and G are the same database objects in both; the third locus differs, T against C.
    EXPECT_EQ(h1.hasSameAllelicContent(h3), 0);
    HaploDef shorter;
    // The comparison walks the loci of the left-hand definition alone, so it is not symmetric: an
    // empty definition matches everything, and nothing with loci matches an empty one.
    EXPECT_EQ(h1.hasSameAllelicContent(shorter), 0);
    EXPECT_EQ(shorter.hasSameAllelicContent(h1), 1);

    HaploDef copy;
    copy = h1;
    EXPECT_EQ(copy.alleles.count(), 3);
    // Assignment copies pointers, not alleles: both definitions refer to the same object in the
    // database, which must therefore outlive them.
    EXPECT_EQ(copy.alleles[2], h1.alleles[2]);
    std::ostringstream out;
    h1.id = "h1";
    HaploDef unnamed;
    unnamed.id = "t1";
    out << h1 << "|" << unnamed;
    EXPECT_EQ(out.str(), "h1\t A G T| t1");
}

// Runs of letters are taken sixteen and eight at a time: on random lines,
// some with long runs of letters, every data type keeps, passes over, stops
// at and refuses the characters as the character rules say.
TEST(HaplotypeContent, ReadDataAgreesWithTheCharacterRules) {
    // Besides valid characters this holds the neighbours of the letter ranges ('@', '[', '`', '{')
    // and bytes 0x7f and 0xc3, where a block test for letters could go wrong at its bounds.
    const char alphabet[] = "ACGTNacgtn-?01239 #:/\t\n\xc3\x7f@[`{";
    // The seed is fixed, so a failing line comes back on the next run.
    std::mt19937 random(26);
    for (int round = 0; round < 600; ++round) {
        const int type = round % 3 == 0 ? DNA : round % 3 == 1 ? RFLP : MICROSAT;
        const char separator = round % 4 == 0 ? ':' : '\0';
        std::string line(random() % (round % 2 == 0 ? 60 : 200), 'A');
        // Every fifth round draws about one character in 60 from the alphabet instead of one in 6,
        // which leaves letter runs long enough for the block steps.
        const unsigned rarity = round % 5 == 4 ? 60 : 6;
        for (char& c : line)
            c = random() % rarity != 0 ? "ACGT"[random() % 4] : alphabet[random() % (sizeof alphabet - 1)];
        // Lines of the other types need digits: a letter before the line end refuses them, so
        // about half of the capitals become 0 or 1.
        if (type != DNA)
            for (char& c : line)
                if (c >= 'A' && c <= 'Z' && random() % 2 == 0) c = "01"[random() % 2];
        ProfileSettings profile = profile_of(type, separator);
        // Set explicitly because the model below has '?' written in as the missing-data character.
        profile.MissingData = '?';
        // The rules, one character at a time.
        std::string kept;
        bool stopped = false, refused = false;
        for (char c : line) {
            if (c == '\0' || c == '\n') break;
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool allowed = type == DNA    ? letter || c == '-'
                                 : type == RFLP ? c == '0' || c == '1' || c == '-'
                                                : c >= '0' && c <= '9';
            // The separator and the missing-data character are tested before '#' and the blank, as
            // they override the treatment of the data type.
            if (allowed || c == separator || c == '?') {
                if (!stopped) kept += c;
            } else if (c == '#') {
                stopped = true;
            } else if (c != ' ') {
                refused = true;
                break;
            }
        }
        ReportCapture capture;
        HaploDef def;
        const int result = def.read_data(my_string(line.c_str()), profile);
        if (refused || kept.empty()) {
            EXPECT_EQ(result, 0) << line;
            continue;
        }
        // For example "1?:0" has only allowed characters, yet its first locus is neither a number
        // nor '?' alone.
        if (type == MICROSAT && separator != '\0') continue;  // sizes are checked beyond the characters
        EXPECT_EQ(result, 1) << line;
        // The trimming of trailing blanks cannot show here: no round has a blank separator, so
        // blanks are never kept.
        EXPECT_EQ(std::string(def.content.c_str()), kept) << line;
    }
}

// Built each after the one before, the definitions get the very alleles,
// totals and database they get built on their own: the same characters at
// a locus, differing ones (alone, in runs, across the 16-character blocks
// the contents are compared in), missing data, gaps, ambiguity codes, and
// contents longer or shorter than the one before.
TEST(HaplotypeContent, BuildingAfterThePreviousDefinitionChangesNothing) {
    std::mt19937 random(36);
    const char letters[] = "ACGT?-NRY";
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> contents;
        std::string base(1 + round * 3, 'A');
        for (char& c : base) c = letters[random() % 4];
        const unsigned rarity = 2 + round % 9;
        for (int d = 0; d < 12; ++d) {
            std::string text = base;
            for (char& c : text)
                if (random() % rarity == 0) c = letters[random() % 9];
            // The length moves by at most three either way, and the floor of 1 keeps the shortest
            // contents from becoming empty.
            const long cut = static_cast<long>(random() % 4), grown = static_cast<long>(random() % 4);
            text.resize(static_cast<std::size_t>(std::max(1L, static_cast<long>(text.size()) - cut + grown)), 'T');
            contents.push_back(text);
        }
        TAlleleDB alone, chained;
        std::vector<HaploDef> one(contents.size()), other(contents.size());
        for (std::size_t d = 0; d < contents.size(); ++d) {
            one[d].content = contents[d].c_str();
            other[d].content = contents[d].c_str();
            // Both databases receive the same weights in the same order, which is why the totals
            // below are compared exactly. The first definition has no predecessor, so all its loci
            // go through the search.
            one[d].build_haplovect(&alone, '\0', 0, 0.1);
            other[d].build_haplovect(&chained, '\0', 0, 0.1, d > 0 ? &other[d - 1] : nullptr);
        }
        ASSERT_EQ(alone.count(), chained.count());
        for (long l = 0; l < alone.count(); ++l) {
            ASSERT_EQ(alone[l]->count(), chained[l]->count());
            for (long a = 0; a < alone[l]->count(); ++a) {
                EXPECT_EQ((*alone[l])[a]->name, (*chained[l])[a]->name);
                EXPECT_EQ((*alone[l])[a]->total, (*chained[l])[a]->total);
            }
        }
        for (std::size_t d = 0; d < contents.size(); ++d) {
            ASSERT_EQ(one[d].alleles.count(), static_cast<long>(contents[d].size()));
            ASSERT_EQ(other[d].alleles.count(), one[d].alleles.count());
            // The two databases hold different objects, so alleles are compared by their index at
            // the locus, not by address.
            for (long l = 0; l < one[d].alleles.count(); ++l)
                EXPECT_EQ(chained[l]->get_allele_index(other[d].alleles[l]), alone[l]->get_allele_index(one[d].alleles[l]));
        }
    }
}

// Works on a copy of the profile, so the caller's object stays as it was; the counter is passed
// through and carries the line count back.
bool read_list(Haplo_DB& list, const std::string& text, bool external, const ProfileSettings& profile, int& counter) {
    std::istringstream in(text);
    ProfileSettings p = profile;
    return list.NewReadHaplotypeList(in, p, external, counter);
}

TEST(HaplotypeList, ReadsDefinitionsUpToTheClosingBrace) {
    Haplo_DB list;
    int counter = 10;
    EXPECT_TRUE(read_list(list, "h1 A G T\n\nh2 A T T\n}\nh9 C C C\n", false, profile_of(DNA, ' '), counter));
    EXPECT_EQ(listed(list), "[h1= A G T][h2= A T T]");
    // Four lines are counted from 10: two definitions, the blank line and the brace. The line
    // after the brace is left unread.
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(list.find(my_string(" A G T")), list[0]);
    // Contents are looked up by their exact text, blanks included.
    EXPECT_EQ(list.find(my_string("AGT")), nullptr);
    EXPECT_EQ(list.find_id("h2"), list[1]);
    EXPECT_EQ(list[0]->number, -1);
    EXPECT_EQ(list[0]->totalCount, 0);

    // A brace later in a line ends the list after that line, and is no allele.
    Haplo_DB cut;
    counter = 0;
    EXPECT_TRUE(read_list(cut, "h1 A G T\nh2 A T T }\nh3 C C C\n", false, profile_of(DNA, ' '), counter));
    EXPECT_EQ(listed(cut), "[h1= A G T][h2= A T T]");
}

TEST(HaplotypeList, ExternalListsNeedNoBraceAndBlanksCountLikeCarriageReturns) {
    Haplo_DB list;
    int counter = 0;
    EXPECT_TRUE(read_list(list, "h1\tA G T\r\nh2 A T T \r\n", true, profile_of(DNA, ' '), counter));
    EXPECT_EQ(listed(list), "[h1= A G T][h2= A T T]");
    ReportCapture capture;
    Haplo_DB inline_list;
    // Without the external flag, running into the next section before a closing brace is an error.
    EXPECT_FALSE(read_list(inline_list, "h1 A G T\n[[Samples]]\n", false, profile_of(DNA, ' '), counter));
    EXPECT_EQ(codes(capture), std::vector<int>({194}));
}

TEST(HaplotypeList, Failures) {
    // The field left is what the list holds after the failure: a duplicate id or an unreadable
    // definition empties it, whereas a differing number of loci leaves the earlier definitions in
    // place.
    struct Case {
        const char* text;
        char separator;
        std::vector<int> reports;
        const char* left;
        const char* message;
    };
    // In the second case the blank is passed over, so "AG TT" counts as four loci. In the last
    // two, the content reader reports first (26 or 25) and the list reader adds 33 with the line.
    const Case cases[] = {
        {"h1 A G T\nh1 A T T\n}\n", ' ', {31}, "",
         "\tHaplotype \"h1\" listed on line 2 is already defined previously, aborting reading procedure..."},
        {"h1 AGT\nh2 AG TT\n}\n", '\0', {69}, "[h1=AGT]",
         "\tNumber of loci for haplotype \"h2\" is different (4) from that previously defined (3) on line 2"},
        {"h1 A G T\nh3 A G 7\n}\n", ' ', {26, 33}, "", "\tUnable to read haplotype definition on line 2, aborting reading procedure"},
        {"r1 0 1 1\nr2 0 2 1\n}\n", ' ', {25, 33}, "", "\tUnable to read haplotype definition on line 2, aborting reading procedure"},
    };
    for (const Case& c : cases) {
        ReportCapture capture;
        Haplo_DB list;
        int counter = 0;
        // The first letter of the text picks the data type: ids starting with 'r' mark RFLP cases.
        int type = c.text[0] == 'r' ? RFLP : DNA;
        EXPECT_FALSE(read_list(list, c.text, false, profile_of(type, c.separator), counter)) << c.text;
        EXPECT_EQ(codes(capture), c.reports) << c.text;
        EXPECT_EQ(listed(list), c.left) << c.text;
        EXPECT_NE(capture.text().find(c.message), std::string::npos) << capture.text();
    }
    ReportCapture capture;
    Haplo_DB list;
    // A stream that has already failed is refused with its own code before any line is read.
    std::istringstream failed;
    failed.setstate(std::ios::failbit);
    ProfileSettings p;
    int counter = 0;
    EXPECT_FALSE(list.NewReadHaplotypeList(failed, p, true, counter));
    EXPECT_EQ(codes(capture), std::vector<int>({40}));
}

TEST(HaplotypeList, AssociationWithAMatrix) {
    Haplo_DB list;
    for (const char* id : {"h1", "h2"}) {
        HaploDef* d = new HaploDef();
        d->id = id;
        ASSERT_TRUE(list.add(d));
    }
    // Labels stand in another order than the list, with one extra, so matching by label and by
    // position give different numbers.
    DistMat matrix;
    matrix.initializeMatrixAndArrays(3);
    matrix.labels[0] = "h2";
    matrix.labels[1] = "h1";
    matrix.labels[2] = "x";
    {
        ReportCapture capture;
        EXPECT_EQ(list.associate_with1(matrix), 1);
        // The number is the row of the matching label: h1 is found at row 1, h2 at row 0. The
        // unmatched "x" only causes a report, and the call still succeeds.
        EXPECT_EQ(list[0]->number, 1);
        EXPECT_EQ(list[1]->number, 0);
        EXPECT_EQ(codes(capture), std::vector<int>({28}));
        EXPECT_NE(capture.text().find("the haplotype list, 1 LABELS where found"), std::string::npos);
    }
    {
        DistMat one;
        one.initializeMatrixAndArrays(1);
        one.labels[0] = "h1";
        ReportCapture capture;
        EXPECT_EQ(list.associate_with1(one), 0);
        // h2 had row 0 from the block above; a failed lookup must set it back to -1 instead of
        // leaving the stale row.
        EXPECT_EQ(list[1]->number, -1);
        EXPECT_EQ(codes(capture), std::vector<int>({173}));
        DistMat unlabelled;
        EXPECT_EQ(list.associate_with1(unlabelled), 0);
    }
    {
        ReportCapture capture;
        // Here definitions are matched by position, and a matrix of size 3 does not suit two
        // definitions. In constant mode the same matrix is accepted, and h1 and h2 get their list
        // positions 0 and 1, the reverse of the label match.
        EXPECT_EQ(list.associate_with2(matrix), 0);
        EXPECT_EQ(codes(capture), std::vector<int>({30}));
        matrix.matrix.set_constant_mode(1);
        EXPECT_EQ(list.associate_with2(matrix), 1);
        EXPECT_EQ(list[0]->number, 0);
        EXPECT_EQ(list[1]->number, 1);
    }
    // A reset also restores the default name and makes the old ids unfindable.
    list.reset();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.name, "no_name");
    EXPECT_EQ(list.find_id("h1"), nullptr);
}

}  // namespace
