#ifndef OMBRECALC_TEXT_VIEW_STREAM_H
#define OMBRECALC_TEXT_VIEW_STREAM_H

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace ombrecalc {

// An input stream over a text kept elsewhere, which must outlive it. An
// istringstream would first copy the text: for a whole project file that is
// one more buffer of its size, every page of it touched. Reading and
// seeking within the text, as an istringstream does.
class TextViewStream : public std::istream {
public:
    explicit TextViewStream(std::string_view text) : std::istream(nullptr), _buffer(text) { rdbuf(&_buffer); }
    // A temporary string would be gone before the stream is read.
    explicit TextViewStream(std::string&&) = delete;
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
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
            const off_type length = egptr() - eback();
            const off_type from = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : length;
            if (!(which & std::ios_base::in) || off < -from || off > length - from) return pos_type(off_type(-1));
            setg(eback(), eback() + (from + off), egptr());
            return pos_type(from + off);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
            return seekoff(off_type(pos), std::ios_base::beg, which);
        }
    };
    Buffer _buffer;
};

}  // namespace ombrecalc

#endif
