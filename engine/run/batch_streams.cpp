/*
 * Opens, labels and closes the summary files of a batch. read_global_flags turns lines of
 * glbstreams.txt into on/off integers and takes the output folder,
 * initialize_ombrelin_global_objects creates a stream for each table entry whose flag is on, and
 * close_all_global_streams releases them. The flags and _batch_dir have to be set before the
 * streams are created. Flags and streams are plain globals, so a second start in the same process
 * works on what the first one left.
 */
#include "run/batch_streams.h"

#include <ostream>

namespace ombrecalc {

// Each is 0 or 1 once read_global_flags has run. Closing the streams does not reset them, so a
// flag that is on does not prove that its stream is open.
int _GENE_DIVERSITY_ = 0, _NUCLEOTIDE_COMPOSITION_ = 0, _MOLECULAR_DIVERSITY_ = 0, _MISMATCH_ = 0, _THETA_ = 0,
    _LINKAGE_DISEQUILIBRIUM_ = 0, _HARDY_WEINBERG_ = 0, _TAJIMA_ = 0, _FU_FS_ = 0, _EWENS_WATTERSON_ = 0,
    _CHAKRABORTY_ = 0, _PAIRWISE_DIST_ = 0, _AMOVA_RES_ = 0, _DETECT_SELECTION_ = 0, _ALLELE_FREQS_ = 0;

// Null stands for a file that is not in use. The pointers own their streams: creation allocates
// them, and closing or the next start deletes them.
std::ofstream *ofs_gen_div = nullptr, *ofs_nuc_comp = nullptr, *ofs_mol_div = nullptr, *ofs_mismatch = nullptr,
              *ofs_mismatch_sp3 = nullptr, *ofs_mismatch_sp4 = nullptr, *ofs_only_mismatch = nullptr,
              *ofs_theta = nullptr, *ofs_link_dis = nullptr, *ofs_link_dis_pro = nullptr,
              *ofs_link_dis_pro_inbreeding = nullptr, *ofs_distrib_LD = nullptr, *ofs_HW = nullptr,
              *ofs_tajima = nullptr, *ofs_fu_fs = nullptr, *ofs_ewens_watt = nullptr, *ofs_chakra = nullptr,
              *ofs_pairw_dist = nullptr, *ofs_FST_dist = nullptr, *ofs_varComp_dist = nullptr,
              *ofs_pairw_diffs = nullptr, *ofs_tau_uneq = nullptr, *ofs_concest = nullptr, *ofs_slatkins = nullptr,
              *ofs_NM_vals = nullptr, *ofs_amova_res = nullptr, *ofs_selection_res = nullptr,
              *ofs_allele_freqs = nullptr;

// Put in front of the file names as it is, without a separator: "out/" gives "out/gen_div.sum",
// but "out" gives "outgen_div.sum".
std::string _batch_dir;
my_string DistanceNames[10];

namespace {

struct Switch {
    const char* name;
    int* on;
};

// A flag needs an entry here to be cleared and set by read_global_flags; the text must equal the
// whole line in glbstreams.txt.
const Switch switches[] = {
    {"_GENE_DIVERSITY_", &_GENE_DIVERSITY_},
    {"_NUCLEOTIDE_COMPOSITION_", &_NUCLEOTIDE_COMPOSITION_},
    {"_MOLECULAR_DIVERSITY_", &_MOLECULAR_DIVERSITY_},
    {"_MISMATCH_", &_MISMATCH_},
    {"_THETA_", &_THETA_},
    {"_LINKAGE_DISEQUILIBRIUM_", &_LINKAGE_DISEQUILIBRIUM_},
    {"_HARDY_WEINBERG_", &_HARDY_WEINBERG_},
    {"_TAJIMA_", &_TAJIMA_},
    {"_FU_FS_", &_FU_FS_},
    {"_EWENS_WATTERSON_", &_EWENS_WATTERSON_},
    {"_CHAKRABORTY_", &_CHAKRABORTY_},
    {"_PAIRWISE_DIST_", &_PAIRWISE_DIST_},
    {"_AMOVA_RES_", &_AMOVA_RES_},
    {"_DETECT_SELECTION_", &_DETECT_SELECTION_},
    {"_ALLELE_FREQS_", &_ALLELE_FREQS_},
};

// The leading line ends set each new banner apart from the rows an earlier start left in an
// appended file.
const std::string banner = "\n\n" + std::string(67, '-') + "\nOmbrelin batch run summary file\n";

// How a batch file is opened; emptied files are emptied at every start,
// the others grow by a banner and header each time.
enum class Mode { append, truncate, empty_then_append };

// One row per summary file. Flag and stream are held by address, so the table can be constant
// while the values behind them change between starts. Several rows may share a flag: _MISMATCH_
// opens four files and _PAIRWISE_DIST_ eight.
struct BatchFile {
    int* on;
    std::ofstream** stream;
    const char* name;
    Mode mode;
    bool with_banner;
    const char* header;
    // The entries that set this to false have a header that ends with its own line end.
    bool end_line;  // the header is followed by a flushed line end
};

// In the order of creation.
const BatchFile files[] = {
    {&_GENE_DIVERSITY_, &ofs_gen_div, "gen_div.sum", Mode::append, true,
     "Gene diversity indices:\nfile_name\tpop_name\tnb_gene_copies\tnb_haplotypes\t[orig_nb_haplotypes]\tnum_loci\t"
     "_nb_usable_loci\t_nb_pol_sites\tgene_diversity",
     true},
    {&_NUCLEOTIDE_COMPOSITION_, &ofs_nuc_comp, "nucl_comp.sum", Mode::append, true,
     "Nucleotide composition\nfile_name\tpop_name\tC\tT\tA\tG\tsum(CTAG)", true},
    {&_MOLECULAR_DIVERSITY_, &ofs_mol_div, "mold_div.sum", Mode::append, true,
     "Molecular diversity indices\nfile_name\tpop_name\tindel_w\tts_w\ttv_w\tmiss_lev\t#ts_s\t#tv_s\t#subs_s\t#del_s\t"
     "#pol_s\t#nucl_s\t#usa_loci\tdist_met\tgamma_a\tmol_div\tnucl_div",
     true},
    {&_MISMATCH_, &ofs_mismatch, "mismatch.sum", Mode::append, true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\t"
     "Mismatch distribution starting from the zero difference class",
     true},
    {&_MISMATCH_, &ofs_mismatch_sp3, "mismatch_sp3.sum", Mode::append, true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttau\ttheta\tM\t"
     "Mismatch distribution starting from the zero difference class",
     true},
    {&_MISMATCH_, &ofs_mismatch_sp4, "mismatch_sp4.sum", Mode::append, true,
     "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\ttheta\tM\t"
     "Mismatch distribution starting from the zero difference class",
     true},
    {&_MISMATCH_, &ofs_only_mismatch, "only_mismatch_sp.txt", Mode::truncate, false, "Mismatch distributions\n",
     false},
    {&_THETA_, &ofs_theta, "theta.sum", Mode::append, true, "\tfile_name", true},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis, "link_dis.sum", Mode::append, true,
     "Linkage disequilibrium indices\nalpha_lev\ty\t#usable_loci", true},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis_pro, "l_d_pro.sum", Mode::append, true,
     "Linkage disequilibrium probabilities\nfile_name\tpop_name\tloc_1\tloc_2\t#resampl\tl_d_proba\ts.d.", true},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_link_dis_pro_inbreeding, "l_d_proIBD.sum", Mode::append, true,
     "Linkage disequilibrium likelihood ration test with inbreeding\n"
     "file_name\tpop_name\tComp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLEf \tf_coeff_LE\tChi2f \tdf \tP_Chi2f\t"
     "Comp_inbreeding \tlnLHoodLDf \tf_coeff_LD \tlnLHoodLE \tf_coeff_LE\tChi2 \tdf \tP_Chi2\t"
     "\tP_Chi2_resamp\tnum_boot",
     true},
    {&_LINKAGE_DISEQUILIBRIUM_, &ofs_distrib_LD, "l_d_val.sum", Mode::empty_then_append, true,
     "Linkage disequilibrium values\nfile_name\tpop_name\tloc_1\tloc_2\tD\tDprime\tD_hedrick\tR\tR2\tR2_hedrick",
     true},
    {&_HARDY_WEINBERG_, &ofs_HW, "hw.sum", Mode::append, true, "Hardy-Weinberg equilibrium indices\tfile_name\tpop_name",
     true},
    {&_TAJIMA_, &ofs_tajima, "tajima.sum", Mode::append, true,
     "Tajima's D indices:\nfile_name\tpop_name\tnum gene copies\tnum polym sites\ttheta_S\ttheta_pi\tTajima's D\t"
     "P-value beta approx.\tP-value simul.\tProb(Simulated D <= 0)\tNum. simulations",
     true},
    {&_FU_FS_, &ofs_fu_fs, "fu_fs.sum", Mode::append, true,
     "file_name\tpop_name\tNo. of Genes copies\tNo. of Haplotypes\tTheta\tFs\tProb(sim_Fs <=obs_Fs)\tP( Fs <= 0\t"
     "No. Simulations",
     true},
    {&_EWENS_WATTERSON_, &ofs_ewens_watt, "ewens.sum", Mode::append, true,
     "Ewens-Watterson neutrality test indices\n"
     "file_name\tpop_name\tnb_genes\t[nb_orig_hapl]\tnb_#all\tobs_F\texp_F\tp_Ewens_Watt\tp_exact_Slatkin",
     true},
    {&_CHAKRABORTY_, &ofs_chakra, "chakra.sum", Mode::append, true,
     "Chakraborty's neutrality test indices\n"
     "file_name\tpop_name\tnb_genes\tnb_haplotypes\thomozygosity\texp_k(hom)\tp_k_all\tp_>=k_all",
     true},
    {&_PAIRWISE_DIST_, &ofs_pairw_dist, "pairdist.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_FST_dist, "FSTdist.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_varComp_dist, "VCompdist.sum", Mode::append, true, "", true},
    {&_PAIRWISE_DIST_, &ofs_pairw_diffs, "pairdiff.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_tau_uneq, "tau_uneq.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_concest, "coanst_c.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_slatkins, "slatkin.sum", Mode::append, true, "\tfile_name", true},
    {&_PAIRWISE_DIST_, &ofs_NM_vals, "NM_value.sum", Mode::append, true, "\tfile_name", true},
    {&_AMOVA_RES_, &ofs_amova_res, "amovares.sum", Mode::append, false, "\nAMOVA computations ...\nfile_name\n",
     false},
    {&_DETECT_SELECTION_, &ofs_selection_res, "selectionDetection.sum", Mode::append, false,
     "\nDetection of loci under selection:"
     "\nfileName\tnumSims\tNumTestedLoci\tnumLowFSTLociBelow_1e-3\tnumLowFSTLociBelow_5e-3\tnumLowFSTLociBelow_1e-2\t"
     "numLowFSTLociBelow_2.5e-2\tnumLociBelow_5e-2"
     "\tnumHighFCTLociBelow_1e-3\tnumHighFCTLociBelow_5e-3\tnumHighFCTLociBelow_1e-2\tnumHighFCTLociBelow_2.5e-2\t"
     "numHighFCTLociBelow_5e-2"
     "\tnumLowFCTLociBelow_1e-3\tnumLowFCTLociBelow_5e-3\tnumLowFCTLociBelow_1e-2\tnumLowFCTLociBelow_2.5e-2\t"
     "numLociBelow_5e-2"
     "\tnumHighFCTLociBelow_1e-3\tnumHighFCTLociBelow_5e-3\tnumHighFCTLociBelow_1e-2\tnumHighFCTLociBelow_2.5e-2\t"
     "numHighFCTLociBelow_5e-2\n",
     false},
    {&_ALLELE_FREQS_, &ofs_allele_freqs, "allele_freqs.sum", Mode::append, true,
     "Allele frequencies\nfile_name\nPopulation 1 id\tFreq. all. 1\tFreq. all. 2\t...\tPopulation 2 id\t"
     "Freq. all. 1\tFreq. all. 2\t...",
     true},
};

// In the order they are closed.
std::ofstream** const closing_order[] = {
    &ofs_gen_div,      &ofs_nuc_comp,     &ofs_theta,         &ofs_mol_div,     &ofs_mismatch,
    &ofs_mismatch_sp3, &ofs_mismatch_sp4, &ofs_only_mismatch, &ofs_link_dis,    &ofs_link_dis_pro,
    &ofs_link_dis_pro_inbreeding,         &ofs_distrib_LD,    &ofs_HW,          &ofs_tajima,
    &ofs_fu_fs,        &ofs_ewens_watt,   &ofs_chakra,        &ofs_pairw_dist,  &ofs_FST_dist,
    &ofs_varComp_dist, &ofs_pairw_diffs,  &ofs_tau_uneq,      &ofs_concest,     &ofs_slatkins,
    &ofs_NM_vals,      &ofs_amova_res,    &ofs_allele_freqs,  &ofs_selection_res,
};

// The position is the index into DistanceNames, so the length here, the length there and the loop
// limit of 10 in initialize_ombrelin_global_objects must stay equal.
const char* const distance_names[10] = {"Pairwise difference",
                                        "Jukes & Cantor",
                                        "Kimura 2P",
                                        "Proportion of difference",
                                        "Tajima & Nei",
                                        "Tamura",
                                        "Tamura & Nei",
                                        "No. of different alleles (FST)",
                                        "Sum of squared size difference (RST)",
                                        ""};

// Returns a new stream that the caller owns, with the heading already written. If the file cannot
// be opened the pointer is still non-null, and the stream is in its failed state, where writes do
// nothing.
std::ofstream* create(const BatchFile& file) {
    std::string path = _batch_dir + file.name;
    auto* stream = new std::ofstream;
    // The first open only empties the file. It has to be closed before the second open, since
    // opening a stream that is already open fails. Reopening in append mode makes later writes go
    // to the end of the file, which a plain truncating open does not ensure.
    if (file.mode == Mode::empty_then_append) {
        stream->open(path, std::ios::trunc);
        stream->close();
    }
    stream->open(path, file.mode == Mode::truncate ? std::ios::trunc : std::ios::app);
    if (file.with_banner) *stream << banner;
    *stream << file.header;
    if (file.end_line) *stream << std::endl;
    return stream;
}

}  // namespace

void read_global_flags(const std::string& directory) {
    // Cleared first, so a start without glbstreams.txt, or with fewer names in it, does not
    // inherit flags from an earlier batch.
    for (const Switch& s : switches) *s.on = 0;
    _batch_dir.clear();
    std::ifstream in(directory + "glbstreams.txt");
    if (!in) return;
    // The first line is the folder whatever it holds; a switch name placed there is not seen as a
    // switch.
    std::getline(in, _batch_dir);
    // Lines are compared whole, so a trailing blank makes a name unknown, and unknown lines are
    // passed over. A repeated name changes nothing, and no line can turn a flag off.
    for (std::string line; std::getline(in, line);)
        for (const Switch& s : switches)
            if (line == s.name) *s.on = 1;
}

void initialize_ombrelin_global_objects() {
    for (int i = 0; i < 10; ++i) DistanceNames[i] = distance_names[i];
    for (const BatchFile& file : files) {
        // Deleting first matters when the same file is opened again: destroying the old stream
        // flushes and closes it, so in an appended file its last rows stand before the new banner.
        // Deleting null does nothing. An entry whose flag is off gets null, so with only
        // _MISMATCH_ on, four streams exist afterwards. A copy of an old pointer kept elsewhere is
        // invalid from here on.
        delete *file.stream;  // left open by an earlier start in this process
        *file.stream = *file.on ? create(file) : nullptr;
    }
}

bool any_global_stream_open() {
    // Tests the pointers, not whether a file opened. It walks the closing list, so a stream left
    // out of that list would go unnoticed here and stay open after the batch.
    for (std::ofstream** stream : closing_order)
        if (*stream != nullptr) return true;
    return false;
}

void close_all_global_streams() {
    // Forgets the folder, so read_global_flags has to run again before new streams are created in
    // it.
    _batch_dir.clear();
    for (std::ofstream** stream : closing_order) {
        if (*stream == nullptr) continue;
        (*stream)->close();
        // The pointer is cleared after the delete, because the next start deletes whatever it
        // still holds and would otherwise free the same stream twice.
        delete *stream;
        *stream = nullptr;
    }
}

}  // namespace ombrecalc
