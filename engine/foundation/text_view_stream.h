#ifndef OMBRECALC_TEXT_VIEW_STREAM_H
#define OMBRECALC_TEXT_VIEW_STREAM_H

#include <istream>
#include <streambuf>
#include <string_view>

namespace ombrecalc {

// An input stream over a text kept elsewhere, which must outlive it. An
// istringstream would first copy the text: for a whole project file that is
// one more buffer of its size, every page of it touched. Reading only; it
// does not seek.
class TextViewStream : public std::istream {
public:
    explicit TextViewStream(std::string_view text) : std::istream(nullptr), _buffer(text) { rdbuf(&_buffer); }
    TextViewStream(const TextViewStream&) = delete;
    TextViewStream& operator=(const TextViewStream&) = delete;

private:
    struct Buffer : std::streambuf {
        explicit Buffer(std::string_view text) {
            // The get area is only read: characters put back are compared
            // with the text, never written into it.
            char* begin = const_cast<char*>(text.data());
            setg(begin, begin, begin + text.size());
        }
    };
    Buffer _buffer;
};

}  // namespace ombrecalc

#endif
