/*
 * Turns a level, a function name and a numeric code into a numbered line of text and sends it to
 * the stream that _AOS_ points to. That pointer is the shared state: it starts at a stream that
 * discards everything, init_log_file moves it to a file, and a MessageRecord puts a copying stream
 * in front of the current target for its own lifetime. Errors::error writes only after a log has
 * been opened, though it remembers the first ERROR in either case, and it throws for a MEMORY
 * report once the line is written.
 */
#include "foundation/errors.h"

#include <iomanip>
#include <iostream>
#include <ostream>
#include <streambuf>

namespace ombrecalc {

namespace {

// Accepts every character and keeps none.
class DiscardingBuffer : public std::streambuf {
protected:
    // Returns something other than end-of-file even when c is end-of-file, because that return
    // value would mark the stream as bad.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Defined before the stream that uses it, so it is constructed first and destroyed last.
DiscardingBuffer discarding_buffer;
std::ostream discarding(&discarding_buffer);

// The position of a text is its code, so order matters and repeated texts keep their own places:
// code 0 is "not enough memory", and the 101 passed by get_qstring is "unable to read a character
// in input file". A text inserted in the middle would shift the code of each one after it.
const char* const message_texts[Errors::message_count] = {
    "not enough memory",
    "array out of bounds",
    "ill-defined genetic structure",
    "too many elements to permute distance matrix",
    "missing file (Var A null distribution)",
    "missing file (Var B null distribution)",
    "missing file (Var C null distribution)",
    "missing file (Var D null distribution)",
    "missing file (BNumMat)",
    "invalid stream",
    "invalid BNumMat file",
    "missing haplotype label(s)",
    "error while reading haplotype labels",
    "error while reading distance matrix",
    "no value assigned to \"MatrixSize\"",
    "invalid value assigned to \"MatrixSize\"",
    "invalid value assigned to \"LabelPosition\"",
    "reading distance matrix in external file",
    "error while reading distance matrix in external file",
    "unexpected keyword after \"MatrixData\"",
    "missing file name for external distance matrix",
    "error while reading distance matrix data",
    "\"MatrixData\" section not found",
    "unexpected keyword in [DistanceMatrix] section",
    "error while reading distance matrix",
    "invalid RFLP data",
    "invalid DNA data",
    "invalid MICROSAT data",
    "haplotype defined in distance matrix is not found in samples",
    "warning, no labels defined for distance matrix",
    "invalid distance matrix size",
    "haplotype already defined",
    "missing haplotype data",
    "unable to read haplotype data",
    "bad value assigned to \"HaplListName\"",
    "reading haplotype list in external file",
    "unable to open external haplotype file",
    "error while reading external haplotype file",
    "invalid keyword assigned to \"HaplList\"",
    "missing braces after HaplList",
    "error while reading haplotype list",
    "invalid keyword in section [HaplotypeDefinition]",
    "unable to open matrix file",
    "error while reading matrix",
    "attempt to operate on two matrices of different size",
    "unable to open external structure file",
    "invalid value assigned to \"StructureName\"",
    "invalid value assigned to \"NbGroups\"",
    "invalid value assigned to \"DistMatLabel\"",
    "unknown number of groups",
    "missing opening brace for group definition",
    "unknown sample name",
    "missing closing brace for group definition",
    "too many groups defined in [Structure]",
    "invalid keyword in section [Structure]",
    "invalid value assigned to keyword",
    "invalid value assigned to \"StructureName\"",
    "invalid value assigned to \"DistMatLabel\"",
    "unable to build haplotype table",
    "invalid data or output",
    "invalid index in contingency table",
    "section [Samples] must begin with \"SampleName\"",
    "invalid value assigned to \"SampleName\"",
    "unable to read sample data",
    "missing closing brace in sample definition",
    "two samples have the same name: renaming second sample",
    "invalid value assigned to \"SampleSize\"",
    "invalid keyword in section [Samples]",
    "a population has no defined data",
    "phenotypes have different number of loci",
    "haplotypes have different number of loci",
    "samples do not have the same number of loci",
    "no degrees of freedom left",
    "missing value for \"GenotypicData\": setting to default",
    "invalid value assigned to \"GenotypicData: setting to default\"",
    "invalid value assigned to \"DataType\": setting to default",
    "missing loci labels",
    "missing value for \"UsedHaplList\": setting to default",
    "missing value for \"MissingData\": setting to default",
    "missing value for \"LocusListing\": setting to default",
    "invalid value for \"LocusListing\": setting to default",
    "invalid value for \"NbLoci\": setting to default",
    "invalid value for \"LocusSeparator\": setting to default",
    "missing value for \"IndividualLevel\"",
    "invalid value for \"IndividualLevel\": setting to default",
    "missing value for \"Interleave\": setting to default",
    "invalid value for \"Interleave\": setting to default",
    "invalid value for \"Frequency\": setting to default",
    "missing value for \"GameticPhase\": setting to default",
    "invalid value for \"GameticPhase\": setting to default",
    "invalid recessive allele, switching off recessive data",
    "invalid frequency threshold value, restoring default (1e-5)",
    "invalid epsilon value, restoring default (1e-7)",
    "unable to read project \"Title\"",
    "missing value for \"NbSamples\"",
    "invalid value for \"NbSamples\"",
    "missing value for \"NbGroups\"",
    "invalid value for \"NbGroups\"",
    "invalid keyword in section [Profile]",
    "unable to open Ombrelin ini file",
    "invalid character in input file",
    "unable to read a character in input file",
    "unable to find section in profile",
    "unable to open Ombrelin input file",
    "unable to read subsection id",
    "numerical error",
    "haplotype frequencies are not absolute frequencies",
    "allele index exceeds vector size",
    "haplotype list is empty",
    "number of haplotype is zero",
    "sum of haplotype frequencies do not Add up to specified number",
    "number of haplotypes does not correspond to initial value",
    "invalid character while reading phenotype",
    "invalid data type",
    "too many heterozygous loci",
    "attempt to do computation on non-selected alleles",
    "unable to find specified allele",
    "a phenotype has zero probability",
    "invalid number of selected loci",
    "number of alleles changed after permutation",
    "number of phenotypes changed after DB expansion",
    "microsatellite allele not coded as an integer value",
    "distance matrix does not exist",
    "no samples have been defined",
    "no group(s) have been defined",
    "invalid structure: only one population per group",
    "unable to open project file",
    "unable to read Profile Settings",
    "no subsections found",
    "distance matrix in project file is ignored",
    "specified haplotype list was found empty",
    "too many sub-sections found (max=4)",
    "unable to write distance matrix output file",
    "unable to write project back-up file",
    "project contains invalid data after check",
    "haplotype list incompatible with distance matrix",
    "distance matrix could not be computed",
    "haplotype distance matrix cannot be computed on genotypic data",
    "incompatibility between known gametic phase and recessive data",
    "RFLP haplotypes have different length",
    "sample size is zero",
    "sum of haplotype frequencies do not match specified sample size : adjusting sample size",
    "unable to read haplotype id",
    "haplotype cannot be inserted into database",
    "unable to read haplotype frequency",
    "missing haplotype definition",
    "data already defined",
    "error while reading haplotypic data",
    "sum of genotype frequencies do not match specified sample size : adjusting sample size",
    "unable to read genotype frequency",
    "unable to read genotype data",
    "error while reading genotypic data",
    "phenotype data base is empty",
    "recessive allele inserted at unspecified position in DB",
    "invalid number of batches",
    "unable to build contingency table",
    "haplotype DB is not empty: flushing DB",
    "suspicious haplotype DB transfer",
    "sum of allele frequencies is zero",
    "missing haplotype definition",
    "allele not found in DB",
    "DNA sequences have different lengths",
    "sequences too divergent for Jukes and Cantor correction",
    "sequences too divergent for Kimura-2P correction",
    "a nucleotide is not found, impossible to apply Tajima-Nei correction ",
    "sequences too divergent for Tajima-Nei correction",
    "mismatch vector not available",
    "linkage disequilibrium cannot be computed on a single locus",
    "invalid number of pairwise linkage disequilibrium values",
    "sum of haplotype frequencies do not match specified sample size",
    "sum of haplotype frequencies is zero",
    "nucleotide composition too unbalanced for Tamura correction",
    "unable to read \"Structure\" section, no samples are defined",
    "unable to associate Haplotype with a valid matrix LABEL",
    "Sum of elements should be equal to 1",
    "attempting to compute log(0)",
    "nucleotide composition too unbalanced for Tamura-Nei correction",
    "hits vector has a bad size ",
    "negative S value, Fs cannot be computed ",
    "too many alleles, or too large sample ",
    "attempt to compute negative sqrt ",
    "given seed is too large, initializing ran3 with random seed ",
    "singular Jacobian",
    "r singular in broydn",
    "equation solving did not converge, too many iterations",
    "Roundoff problem in lnsrch.",
    "Unable to read specified number of Mantel Matrices",
    "No molecular diversity within a sample while performing Fu's test",
    "missing '=' sign in keyword definition in project file",
    "missing keyword in project file",
    "bad value assigned to keyword in project file",
    "reading sample data in external file",
    "unable to open external sample data file",
    "error while reading external sample data file",
    "missing closing brace in Sampledata definition",
    "External definition of the \"Genetic Structure\" is not supported anymore in ver 3",
    "unable to read \"Mantel\" section, no samples are defined",
    "unable to read value in \"Mantel\" section",
    "no value assigned to \"MatrixNumber\"",
    "invalid value assigned to \"MatrixNumber\"",
    "unable to read external distance matrix file",
    "problem in reading labels in UsedYmatrixLabels section",
    "unable to compute Genetic Structure with current settings",
    "missing required keywords definition in project file",
    "unable to make connections in minimum spanning tree",
    "group does not contain any population sample",
    "sample included twice in a group",
    "\"SampleName\" keyword not found",
    "A population does not contain any data for a given locus",
};

// The leading part of a report line; error() appends the count for that level and a closing
// bracket. A null result marks a level that has no line, and error() drops it before touching a
// counter.
const char* level_tag(ErrorType level) {
    switch (level) {
        case WARNING: return " #[WARNING # ";
        case ERROR: return " #[ERROR # ";
        case MEMORY: return " #[MEMORY # ";
        case INFO: return " #[INFO # ";
        default: return nullptr;
    }
}

}  // namespace

// error() and MessageRecord dereference this without a test, so it must point to a live stream at
// all times.
std::ostream* _AOS_ = &discarding;

std::ostream& discarding_stream() { return discarding; }

// Defined after the discarding stream in the same file, so it is destroyed first and its
// destructor can still point _AOS_ at a live object.
Errors E;

void report_bad_input(const std::string& text) { std::cerr << "ombrecalc: " << text << std::endl; }

Errors::Errors() : _messages(210, 10) {
    for (const char* text : message_texts) _messages.Add(my_string(text));
}

// _AOS_ is moved only when it points to the log, and before the delete, so later writes do not
// reach a destroyed stream.
Errors::~Errors() {
    if (_AOS_ == _log) _AOS_ = &discarding;
    delete _log;
}

// Replaces an earlier log. The old stream is closed, taken off _AOS_ and deleted before the new
// file is opened, so the same name can be given again: with append its lines are kept, otherwise
// the file starts empty. The counters in error() are not reset, so the numbering runs on.
void Errors::init_log_file(const my_string& name, bool append) {
    if (_log != nullptr) {
        _log->close();
        if (_AOS_ == _log) _AOS_ = &discarding;
        delete _log;
        _log = nullptr;
    }
    _log = new std::ofstream(name.c_str(), append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    // A failed open is not reported here; it leaves _log_open at 0, and error() then writes
    // nothing.
    _log_open = _log->is_open() ? 1 : 0;
    _log_name = name;
    _AOS_ = _log;
}

void Errors::CloseLog_file() {
    if (_log != nullptr) _log->close();
}

// The outcome depends on the log. While it is closed the call returns without counting or writing,
// even for MEMORY; while it is open, MEMORY ends in an exception. Callers have to be ready for
// both, and to free what they hold before the call, as BnumMat::re_allocate_matrix does.
void Errors::error(ErrorType level, my_string where, int code) {
    // Counters shared by every report of the process.
    static int mess_count = 1;
    static int error_count = 1;
    static int warning_count = 1;
    static int info_count = 1;
    static int memory_count = 1;

    // Comes before the test of the log, so the first ERROR is remembered with the log closed as
    // well. Later ones do not replace it, and a code outside the table is stored with an empty
    // text.
    if (level == ERROR && !_first_error.met) {
        const int known = code >= 0 && code < _messages.count();
        _first_error = FirstError{true, where.c_str(), known ? _messages[code].c_str() : ""};
    }
    if (!_log_open) return;
    const char* tag = level_tag(level);
    if (tag == nullptr) return;  // no line format exists for other levels
    int* level_count = level == WARNING ? &warning_count
                       : level == ERROR ? &error_count
                       : level == MEMORY ? &memory_count
                                         : &info_count;
    // A code outside the table gets an empty text rather than a stray read.
    const char* text = code >= 0 && code < _messages.count() ? _messages[code].c_str() : "";

    std::ostream& out = *_AOS_;
    // n runs over all levels and k over one. If the first report is an ERROR and the second a
    // WARNING, the lines carry "1 #[ERROR # 1]" and "2 #[WARNING # 1]", with n padded to four
    // places.
    int n = mess_count++;
    int k = (*level_count)++;
    // A fill character stays set on a stream and setw pads with it, so one left by other output
    // would otherwise show before the number.
    out.fill(' ');
    out << std::setw(4) << n << tag << k << "] " << "from function \"" << where << "\" : " << text << std::endl;
    // The second stream gets a shorter line, without the overall number and the function name.
    if (_result != nullptr) *_result << tag << k << "] : " << text << '\n';
    // The throw follows the output, so the line has been written and flushed when the exception
    // leaves.
    if (level == MEMORY) throw NOT_ENOUGH_MEMORY;
}

// Stores what is written in text and passes it on to another stream. It sets up no buffer of its
// own, so single characters arrive in overflow and runs in xsputn, and text is up to date after
// each write. It holds only a reference, so the other stream must outlive it.
class MessageRecord::Tee : public std::streambuf {
public:
    explicit Tee(std::ostream& to) : _to(to) {}
    std::string text;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        text += traits_type::to_char_type(c);
        _to.put(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        _to.write(s, n);
        // The count is n whatever state the target is in, so text stays complete even when the
        // target has failed.
        return n;
    }
    int sync() override {
        _to.flush();
        return 0;
    }

private:
    std::ostream& _to;
};

// The tee takes the current target of _AOS_ before the body moves the pointer; the other way round
// it would write to itself. _stream is built on _tee, so _tee has to be declared ahead of it in
// the class, since members are initialised in declaration order.
MessageRecord::MessageRecord()
    : _saved(_AOS_), _tee(std::make_unique<Tee>(*_AOS_)), _stream(std::make_unique<std::ostream>(_tee.get())) {
    _AOS_ = _stream.get();
}

// The earlier target is restored only if _AOS_ still points to this record's stream; a log opened
// in the meantime stays in place. Nested records have to end in reverse order, because the inner
// one writes through the outer one's stream.
MessageRecord::~MessageRecord() {
    if (_AOS_ == _stream.get()) _AOS_ = _saved;
}

// Returns a copy of what has gone through this record's stream so far, including text that other
// code wrote to _AOS_ without calling error().
std::string MessageRecord::text() const { return _tee->text; }

}  // namespace ombrecalc
