#ifndef OMBRECALC_MANTEL_H
#define OMBRECALC_MANTEL_H

#include <fstream>
#include <iosfwd>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"
#include "project/profile_settings.h"

namespace ombrecalc {

class Population;

// The Mantel section of a project and the results of its last test: a
// response matrix Y (derived from the pairwise FST of the samples, or given)
// against one or two explanatory distance matrices X1 and X2 over a list of
// labelled items, their correlations and partial correlations tested by
// permuting the items of Y.
class Mantel {
public:
    Mantel();
    Mantel(const Mantel&) = delete;
    Mantel& operator=(const Mantel&) = delete;

    // Reads the section from the line after its header to the end of the
    // input (the section is the last part of a project file), setting each
    // flag when a line of its key is met: MatrixSize, YMatrix, MatrixNumber,
    // YMatrixLabels, DistMatMantel, UsedYMatrixLabels. Keys are found in any
    // letter case anywhere in a line; lines count on lineCounter. 1 when the
    // section is consistent (the profile is then copied into own_profile),
    // 0 at the first line that makes it unusable, with a message on the
    // message stream and a numbered report. A derived Y sets the run's
    // ComputeDistanceMatrixAMOVA to 1. EXTERN matrices are found in the
    // project's folder. Matrices that cannot be had are reported (MEMORY 0)
    // and thrown as std::bad_alloc.
    int NewOpenMantel(std::istream& in, ProfileSettings& profile, int& lineCounter, my_string& line,
                      bool& matrixSizeMet, bool& yMatrixMet, bool& matrixNumberMet, bool& yMatrixLabelsMet,
                      bool& distMatMantelMet, bool& usedYMatrixLabelsMet);
    // One lower triangle of matrix_size rows, diagonal included, into m: 1
    // when read, 0 after a message. An inline matrix ends at a closing brace.
    int newReadMatrixData(std::istream& in, TriMat& m, bool external, int& lineCounter);

    // The test over the used labels, each resolved to a sample of the array
    // (a row of the FST matrix) by its name, or for a custom Y to a label;
    // Y derived from fst by y_type. Writes the results below, or leaves them
    // when a label is not found or the items are too few for the matrices.
    // Always 1.
    double do_mantel_test(TriMat& fst, Population** pops, int numPops, std::fstream* report, int permutations);
    // The element of Y for items i and j.
    double FstMatr_funct(int i, int j, TriMat& fst);
    // The observed statistics of the working matrices.
    void compute_correlation(RectMat& y, RectMat& x1, RectMat& x2);
    void compute_correlation(RectMat& y, RectMat& x1);
    // permutations arrangements of the items of Y (each permuting the last
    // one, n draws of ran3 each): the counts and P values. Nothing below one
    // permutation.
    void test_correlation(RectMat& y, RectMat& x1, RectMat& x2, const int& permutations);
    void test_correlation(RectMat& y, RectMat& x1, const int& permutations);
    void print_correlations(std::ostream& out);
    void print_p_values(std::ostream& out);

    // Results, 0 until a test writes them.
    double ZY1 = 0, ZY2 = 0, Z12 = 0;
    double SP_Y1 = 0, SP_Y2 = 0, SP_12 = 0;
    double bY1 = 0, bY2 = 0, b12 = 0, b21 = 0, bY1_2 = 0, bY2_1 = 0;
    double rY1 = 0, rY2 = 0, r12 = 0, rY1_2 = 0, rY2_1 = 0;
    double P_Y1 = 0, P_Y2 = 0, P_Y1_2 = 0, P_Y2_1 = 0;
    double betaY1 = 0, betaY2 = 0, R2 = 0, unexplained = 0;
    double meanY = 0, SSY = 0, meanX1 = 0, SSX1 = 0, meanX2 = 0, SSX2 = 0;
    // Per statistic (Y-X1, Y-X2, rY1_2, rY2_1): random values equal to,
    // larger and smaller than the observed one.
    int counts[12] = {};

    // MatrixNumber (2 or 3), and the matrices defined so far (a derived Y
    // counts as the first).
    int matrix_number = 0;
    int matrices_read = 0;
    int num_permutations = 0;
    TriMat X1{0}, X2{0}, Y{0};
    MY_TArrayAsVector<my_string> used_labels{10, 10};
    ProfileSettings own_profile;
    // The kind of Y, in lower case: one of y_types.
    my_string y_type{"fst"};
    static constexpr int num_y_types = 6;
    static const char* const y_types[num_y_types];
    int matrix_size = 0;
    // YMatrixLabels: label k names row and column k of X1, X2 and Y. It
    // keeps its own length, whatever a later MatrixSize says.
    std::vector<my_string> labels;

private:
    int read_labels(std::istream& in, my_string& line, int& lineCounter, bool used);
    void take_labels(std::string_view piece, std::vector<my_string>& into);
    int read_distance_matrix(std::istream& in, const ProfileSettings& profile, int& lineCounter, my_string& line);
    int label_position(const my_string& label) const;
    // One comparison of a random value with the observed one.
    static void count(double random, double observed, int* three);
};

}  // namespace ombrecalc

#endif
