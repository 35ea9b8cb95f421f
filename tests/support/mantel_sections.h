/*
 * Supplies Mantel section texts as test data: one that is accepted, and a table of variants paired
 * with the outcome expected of the reader. The accepted text is the baseline; the variants are put
 * together from fragments with the same content, with a part altered, moved, repeated or dropped,
 * so that the deviation stands against otherwise valid input. A test has to supply the section's
 * header itself and, where a case names an external file, write that file before reading. Both
 * functions build fresh strings on every call, so a caller may change what it gets.
 */
#ifndef TEST_SUPPORT_MANTEL_SECTIONS_H
#define TEST_SUPPORT_MANTEL_SECTIONS_H

// Mantel sections of project files that ombrecalc must refuse, for the
// tests of the section reader and of the program: the lines after the
// section's header, over samples "north", "east" and "south" (and a fourth,
// "west", where the case says so). Each case names the rule it breaks and
// the message code the reader reports.
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// The two pointers are stored as given and not copied, so what they point to must outlive the
// object; the string literals used in the table do.
struct RefusedMantelSection {
    // The defaults stand for "no external file", so a row of the table without one gives just
    // three values.
    RefusedMantelSection(const char* r, std::string t, int c, const char* name = nullptr, std::string external = "")
        : rule(r), text(std::move(t)), code(c), externalName(name), externalText(std::move(external)) {}
    const char* rule;
    // May run on past the Mantel section: the last case continues with a [[Structure]] section.
    std::string text;
    // The code of the reader's report; -1 when the reader accepts and the
    // project reader refuses the missing key, -2 when the reader refuses
    // without a report of its own.
    int code;
    // An external matrix file in the project's folder, and its text.
    const char* externalName;
    // Also empty when there is no external file, so a null externalName is what tells the two
    // situations apart.
    std::string externalText;
};

// A section the reader accepts: Y from FST, one matrix, three items.
inline std::string acceptedMantelSection() {
    // MatrixSize=3 goes with a lower triangle that includes its diagonal: 1 + 2 + 3 = 6 values.
    // MatrixNumber=2 counts Y as well; with "fst" Y is derived, so a single DistMatMantel block
    // completes the section.
    return "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\nYMatrixLabels={\"north\" \"east\" \"south\"}\n"
           "DistMatMantel={\n0\n1 0\n2 3 0\n}\nUsedYMatrixLabels={\"north\" \"east\" \"south\"}\n";
}

// A row is the rule, the text and the code, then the name and content of an external file if it
// needs one. A new row should differ from the accepted section in one respect, or the code no
// longer shows which rule was caught.
inline std::vector<RefusedMantelSection> refusedMantelSections() {
    // Each fragment ends with a line feed, so they can be joined in any order. The order still
    // matters to the reader: this list placed before MatrixSize is refused with 197.
    const std::string labels = "YMatrixLabels={\"north\" \"east\" \"south\"}\n";
    // Six values in three rows. The external files fall short of that: short.txt has five values
    // and rows.txt three, and both expect 13. Given twice with a derived Y, or once with a
    // "custom" one, this block leads to 186.
    const std::string matrix = "DistMatMantel={\n0\n1 0\n2 3 0\n}\n";
    // Repeats the labels of YMatrixLabels, since a used label has to be among them: "west" in this
    // list gives 201. A list of one label gives 30.
    const std::string used = "UsedYMatrixLabels={\"north\" \"east\" \"south\"}\n";
    // The three opening keys in valid form, for cases whose fault comes later. Cases about these
    // keys write them out in full instead.
    const std::string head = "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\n";
    // One key can have several codes, depending on how far its value gets: MatrixSize=3.9 is not
    // accepted as a number and gives 14, while 2 is read but too small and gives 15. Likewise
    // MatrixNumber=2.5 gives 198, and 4 gives 199.
    return {
        {"YMatrix without an equal sign", "YMatrix \"fst\"\nMatrixSize=3\nMatrixNumber=2\n" + labels + matrix + used, 197},
        {"empty YMatrix", "YMatrix=\"\"\nMatrixSize=3\nMatrixNumber=2\n" + labels + matrix + used, 197},
        {"unknown kind of Y", "YMatrix=\"distance\"\nMatrixSize=3\nMatrixNumber=2\n" + labels + matrix + used, 59},
        {"kind after a blank", "YMatrix= fst\nMatrixSize=3\nMatrixNumber=2\n" + labels + matrix + used, 59},
        {"MatrixSize without an equal sign", "YMatrix=\"fst\"\nMatrixSize 3\nMatrixNumber=2\n" + labels + matrix + used, 197},
        {"MatrixSize not a number", "YMatrix=\"fst\"\nMatrixSize=3 items\nMatrixNumber=2\n" + labels + matrix + used, 14},
        {"MatrixSize beyond the integers", "YMatrix=\"fst\"\nMatrixSize=1e12\nMatrixNumber=2\n" + labels + matrix + used, 14},
        {"MatrixSize a fraction", "YMatrix=\"fst\"\nMatrixSize=3.9\nMatrixNumber=2\n" + labels + matrix + used, 14},
        {"MatrixSize in hexadecimal", "YMatrix=\"fst\"\nMatrixSize=0x3\nMatrixNumber=2\n" + labels + matrix + used, 14},
        {"MatrixSize below 3", "YMatrix=\"fst\"\nMatrixSize=2\nMatrixNumber=2\n" + labels + matrix + used, 15},
        {"MatrixNumber without an equal sign", "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber 2\n" + labels + matrix + used, 199},
        {"MatrixNumber not a number", "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=two\n" + labels + matrix + used, 198},
        {"MatrixNumber a fraction", "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2.5\n" + labels + matrix + used, 198},
        {"MatrixNumber 4", "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=4\n" + labels + matrix + used, 199},
        {"MatrixNumber 1", "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=1\n" + labels + matrix + used, 199},
        {"labels before MatrixSize", "YMatrix=\"fst\"\n" + labels + "MatrixSize=3\nMatrixNumber=2\n" + matrix + used, 197},
        {"used labels before MatrixSize", "YMatrix=\"fst\"\n" + used + "MatrixSize=3\nMatrixNumber=2\n" + labels + matrix, 197},
        {"too many labels", head + "YMatrixLabels={north east south west}\n" + matrix + used, 12},
        {"closing brace before any opening one", head + "YMatrixLabels=\nnorth east south}\n" + matrix + used, 12},
        {"label list closed by no brace before the matrix", head + "YMatrixLabels={north east\nsouth\n" + matrix + used, 12},
        {"label list open at the end", head + matrix + used + "YMatrixLabels={north east south\n", 12},
        {"too few labels", head + "YMatrixLabels={north east}\n" + matrix + used, 12},
        {"external matrix missing", head + labels + "DistMatMantel=EXTERN \"nowhere.txt\"\n" + used, 200},
        {"external matrix name without quotes", head + labels + "DistMatMantel=EXTERN nowhere.txt\n" + used, -2},
        {"bad distance", head + labels + "DistMatMantel={\n0\n1 0\n2 x3 0\n}\n" + used, 13},
        {"missing distance", head + labels + "DistMatMantel=EXTERN \"short.txt\"\n" + used, 13, "short.txt", "0\n1 \n2 3 0\n"},
        {"rows missing", head + labels + "DistMatMantel=EXTERN \"rows.txt\"\n" + used, 13, "rows.txt", "0\n1 0\n"},
        {"inline matrix never closed", head + labels + used + "DistMatMantel={\n0\n1 0\n2 3 0\n", 21},
        {"used label unknown", head + labels + matrix + "UsedYMatrixLabels={\"north\"\n\"west\" \"south\"}\n", 201},
        {"too many used labels", head + labels + matrix + "UsedYMatrixLabels={north east south north}\n", 12},
        {"used labels never closed", head + labels + matrix + "UsedYMatrixLabels={north east\nsouth\n", 12},
        {"used list closed before it opened", head + labels + matrix + "UsedYMatrixLabels=\nnorth east south}\n", 12},
        {"one used label", head + labels + matrix + "UsedYMatrixLabels={north}\n", 30},
        {"second matrix of a derived Y", head + labels + matrix + matrix + used, 186},
        {"no matrix", head + labels + used, 186},
        {"too few matrices of a custom Y", "YMatrix=\"custom\"\nMatrixSize=3\nMatrixNumber=2\n" + labels + matrix + used, 186},
        {"no used labels", head + labels + matrix, -1},
        {"no MatrixNumber", "YMatrix=\"fst\"\nMatrixSize=3\n" + labels + matrix + used, 186},
        {"a section after it, which ends the file", acceptedMantelSection() + "[[Structure]]\nNbGroups=1\n"
                                                    "Group={\"north\" \"east\" \"south\"}\n", 197},
    };
}

}  // namespace test_support

#endif
