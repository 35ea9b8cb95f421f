#include "foundation/text_view_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/tokeniser.h"

namespace {

using namespace ombrecalc;

// What a mix of the engine's readers sees of a stream: every value read and
// the stream's state after each read.
std::vector<std::string> read_all(std::istream& in, unsigned seed) {
    std::mt19937 pick(seed);
    std::vector<std::string> seen;
    my_string text;
    for (int step = 0; step < 400 && !in.bad(); ++step) {
        switch (pick() % 9) {
            case 0:
                read_file_line(in, text);
                seen.push_back("line " + std::string(text.c_str()));
                break;
            case 1:
                text.read_to_delim(in);
                seen.push_back("token " + std::string(text.c_str()));
                break;
            case 2:
                in >> text;
                seen.push_back("word " + std::string(text.c_str()));
                break;
            case 3:
                seen.push_back("peek " + std::to_string(in.peek()));
                break;
            case 4:
                seen.push_back("get " + std::to_string(in.get()));
                break;
            case 6:
                seen.push_back("tell " + std::to_string(static_cast<long long>(in.tellg())));
                break;
            case 7: {
                // As the Mantel reader measures what is left: to the end
                // and back.
                const std::istream::pos_type here = in.tellg();
                in.seekg(0, std::ios::end);
                seen.push_back("end " + std::to_string(static_cast<long long>(in.tellg())));
                in.seekg(here);
                break;
            }
            case 8: {
                const long long to = static_cast<long long>(pick() % 340) - 20;
                if (pick() % 2 == 0)
                    in.seekg(to);
                else
                    in.seekg(to, pick() % 3 == 0 ? std::ios::beg : pick() % 2 == 0 ? std::ios::cur : std::ios::end);
                break;
            }
            default: {
                std::string line;
                std::getline(in, line);
                seen.push_back("getline " + line);
            }
        }
        seen.push_back("state " + std::to_string(in.rdstate()));
        if (in.fail()) in.clear(in.rdstate() & std::ios::eofbit);
    }
    return seen;
}

// Reading the text in place gives what reading a copy of it gives, on texts
// with and without a last line end, blanks, tabs, carriage returns and zero
// bytes, with seeks inside and outside the text between the reads.
TEST(TextViewStream, ReadsAsAStringStreamOverACopy) {
    std::mt19937 random(5);
    const char alphabet[] = {'a', 'C', '7', ' ', ' ', '\t', '\n', '\n', '\r', '\0', '#', '='};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t length = round < 3 ? static_cast<std::size_t>(round) : random() % 300;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % sizeof alphabet];
        std::istringstream copy(text);
        TextViewStream view(text);
        EXPECT_EQ(read_all(view, static_cast<unsigned>(round)), read_all(copy, static_cast<unsigned>(round)))
            << "round " << round;
        EXPECT_EQ(text.size(), length) << "the text itself is left alone";
    }
}

TEST(TextViewStream, PutsBackOnlyWhatItRead) {
    const std::string text = "ab";
    TextViewStream view(text);
    EXPECT_EQ(view.get(), 'a');
    view.unget();
    EXPECT_EQ(view.get(), 'a');
    view.putback('x');
    EXPECT_TRUE(view.fail()) << "a different character is refused, not written";
    EXPECT_EQ(text, "ab");
}

}  // namespace
