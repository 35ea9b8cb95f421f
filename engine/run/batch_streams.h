#ifndef OMBRECALC_BATCH_STREAMS_H
#define OMBRECALC_BATCH_STREAMS_H

#include <fstream>
#include <string>

#include "foundation/my_string.h"

namespace ombrecalc {

// The optional batch summary files: tab-separated tables to which every
// analysed sample or comparison of a batch adds rows. The switch file
// "glbstreams.txt" names their folder (its first line, used as a plain
// prefix) and, one per line, the kinds wanted. The analyses write a row only
// while their switch is on and the stream is not null.

extern int _GENE_DIVERSITY_, _NUCLEOTIDE_COMPOSITION_, _MOLECULAR_DIVERSITY_, _MISMATCH_, _THETA_,
    _LINKAGE_DISEQUILIBRIUM_, _HARDY_WEINBERG_, _TAJIMA_, _FU_FS_, _EWENS_WATTERSON_, _CHAKRABORTY_,
    _PAIRWISE_DIST_, _AMOVA_RES_, _DETECT_SELECTION_, _ALLELE_FREQS_;

extern std::ofstream *ofs_gen_div, *ofs_nuc_comp, *ofs_mol_div, *ofs_mismatch, *ofs_mismatch_sp3,
    *ofs_mismatch_sp4, *ofs_only_mismatch, *ofs_theta, *ofs_link_dis, *ofs_link_dis_pro,
    *ofs_link_dis_pro_inbreeding, *ofs_distrib_LD, *ofs_HW, *ofs_tajima, *ofs_fu_fs, *ofs_ewens_watt, *ofs_chakra,
    *ofs_pairw_dist, *ofs_FST_dist, *ofs_varComp_dist, *ofs_pairw_diffs, *ofs_tau_uneq, *ofs_concest,
    *ofs_slatkins, *ofs_NM_vals, *ofs_amova_res, *ofs_selection_res, *ofs_allele_freqs;

// The batch folder prefix, line 1 of the switch file.
extern std::string _batch_dir;

// The names of the distance methods, by the settings' method number (7 and
// 8 the two microsatellite distances); slot 9 is empty. Only report text
// prints them.
extern my_string DistanceNames[10];

// Switches everything off, then reads directory + "glbstreams.txt": line 1
// is the batch folder, every later line that is exactly a switch name sets
// that switch. A missing file leaves everything off.
void read_global_flags(const std::string& directory);
// True while any batch summary file is still open (not yet closed by
// close_all_global_streams).
bool any_global_stream_open();
// Fills DistanceNames and creates the file of every switch that is on, each
// with its banner and column header. A file that cannot be created keeps a
// failed stream, so its rows are lost.
void initialize_ombrelin_global_objects();
// Closes and deletes every open batch stream.
void close_all_global_streams();

}  // namespace ombrecalc

#endif
