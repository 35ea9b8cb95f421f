#ifndef TEST_SUPPORT_BATCH_FILES_H
#define TEST_SUPPORT_BATCH_FILES_H

// For the tests of ombrecalc's library: the batch summary files of a switch
// file, opened in a scratch folder that is the working folder meanwhile, as
// the batch driver opens them; the rows written after their headers read
// back once closed.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run/batch_streams.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace test_support {

class BatchFiles {
public:
    // The switch names, as glbstreams.txt lists them one a line.
    explicit BatchFiles(const std::vector<std::string>& switches) {
        folder.enter();
        std::string text = "\n";
        for (const std::string& s : switches) text += s + "\n";
        folder.write("glbstreams.txt", text);
        ombrecalc::read_global_flags("");
        ombrecalc::initialize_ombrelin_global_objects();
        using namespace ombrecalc;
        for (std::ofstream* stream :
             {ofs_gen_div, ofs_nuc_comp, ofs_mol_div, ofs_mismatch, ofs_mismatch_sp3, ofs_mismatch_sp4,
              ofs_only_mismatch, ofs_theta, ofs_tajima, ofs_fu_fs, ofs_ewens_watt, ofs_chakra, ofs_allele_freqs})
            if (stream != nullptr) stream->flush();
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            header_size[entry.path().filename().string()] = std::filesystem::file_size(entry.path());
    }
    ~BatchFiles() { close(); }
    BatchFiles(const BatchFiles&) = delete;
    BatchFiles& operator=(const BatchFiles&) = delete;

    // Closes the files and switches everything off again.
    void close() {
        if (closed) return;
        closed = true;
        ombrecalc::close_all_global_streams();
        folder.write("glbstreams.txt", "");
        ombrecalc::read_global_flags("");
    }
    // What the analyses wrote into a file after its header.
    std::string written(const std::string& file) {
        close();
        return folder.read(file).substr(header_size[file]);
    }
    std::vector<std::string> rows(const std::string& file) { return splitLines(written(file)); }

    ScratchDir folder;

private:
    std::map<std::string, std::uintmax_t> header_size;
    bool closed = false;
};

}  // namespace test_support

#endif
