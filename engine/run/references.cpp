/*
 * Keeps a fixed table of literature citations under short keys and writes them into a report.
 * Callers either walk the table by index or look up a citation by its key; both ways read the same
 * constant array, so nothing has to be set up first. Writing is done by constructing a References
 * object: each constructor looks the key up through get_reference and sends the citation straight
 * to the stream it was given. The global xmlOutput chooses between XML elements and italic HTML
 * text. In XML the surrounding data element has to be closed before a citation and opened again
 * after it, which is what the layout numbers of the second constructor control.
 */
#include "run/references.h"

#include <cstring>
#include <ostream>

#include "run/report_writers.h"

namespace ombrecalc {

namespace {

// One row of the table. Both pointers refer to string literals, which live as long as the program,
// so the accessors can hand them out without copying and nobody may free them.
struct Entry {
    // Matched exactly and with case, so "amova" is found and "AMOVA" is not. Keys should stay
    // unique: with a duplicate, the lookup by key would reach only the earlier row, although the
    // index functions would still show both.
    const char* key;
    // Goes into XML and HTML output without escaping, so a new citation must not contain a bare
    // ampersand or a less-than sign. Double quotes are harmless there, as they end up in element
    // content and not in an attribute.
    const char* text;
};

// clang-format off
constexpr Entry bibliography[] = {
    // Molecular variance, F-statistics and their estimators.
    {"amova", "Analysis of molecular variance inferred from metric distances among DNA haplotypes: application to human mitochondrial DNA restriction data. Genetics 131: 479-491 (1992)."},
    {"f_statistics", "Estimating F-statistics for the analysis of population structure. Evolution 38: 1358-1370 (1984)."},
    {"genetic_data_analysis", "Genetic Data Analysis II: Methods for Discrete Population Genetic Data. Sinauer Associates, Sunderland, Massachusetts (1996)."},
    {"mendelian_populations", "Evolution in Mendelian populations. Genetics 16: 97-159 (1931)."},
    {"genetical_structure", "The genetical structure of populations. Annals of Eugenics 15: 323-354 (1951)."},
    {"gene_diversity", "Analysis of gene diversity in subdivided populations. Proceedings of the National Academy of Sciences USA 70: 3321-3323 (1973)."},
    {"allelic_correlation", "The allelic correlation structure of Gainj- and Kalam-speaking people. I. The estimation and interpretation of Wright's F-statistics. Genetics 112: 629-647 (1986)."},
    {"allele_distance_subdivision", "A generic estimation of population subdivision using distances between alleles with special reference for microsatellite loci. Genetics 142: 1061-1064 (1996)."},
    {"rst", "A measure of population subdivision based on microsatellite allele frequencies. Genetics 139: 457-462 (1995)."},
    {"sequence_gene_flow", "Estimation of levels of gene flow from DNA sequence data. Genetics 132: 583-589 (1992)."},
    {"sequence_survey", "The analysis of population survey data on DNA sequence variation. Molecular Biology and Evolution 7: 377-394 (1990)."},
    // Distances between populations, migration and divergence.
    {"coancestry_distance", "Estimation of the coancestry coefficient: basis for a short-term genetic distance. Genetics 105: 767-779 (1983)."},
    {"linearized_fst", "Inbreeding coefficients and coalescence times. Genetical Research 58: 167-175 (1991)."},
    {"isolation_by_distance", "Genetic differentiation and estimation of gene flow from F-statistics under isolation by distance. Genetics 145: 1219-1228 (1997)."},
    {"net_divergence", "Mathematical model for studying genetic variation in terms of restriction endonucleases. Proceedings of the National Academy of Sciences USA 76: 5269-5273 (1979)."},
    {"delta_mu_squared", "An evaluation of genetic distances for use with microsatellite loci. Genetics 139: 463-471 (1995)."},
    {"microsatellite_dating", "Genetic absolute dating based on microsatellites and the origin of modern humans. Proceedings of the National Academy of Sciences USA 92: 6723-6727 (1995)."},
    {"bottleneck_corrected_distance", "A simple method of removing the effect of a bottleneck and unequal population sizes on pairwise genetic distances. Proceedings of the Royal Society of London B 267: 81-87 (2000)."},
    {"hierarchical_island_fst", "FST in a hierarchical island model. Genetics 127: 627-629 (1991)."},
    {"subdivision_test", "Average number of nucleotide differences in a sample from a single subpopulation: a test for population subdivision. Genetics 117: 149-153 (1987)."},
    // Distances between sequences.
    {"jukes_cantor", "Evolution of protein molecules. In: Mammalian Protein Metabolism III: 21-132. Academic Press, New York (1969)."},
    {"kimura_2p", "A simple method for estimating evolutionary rates of base substitutions through comparative studies of nucleotide sequences. Journal of Molecular Evolution 16: 111-120 (1980)."},
    {"tajima_nei", "Estimation of evolutionary distance between nucleotide sequences. Molecular Biology and Evolution 1: 269-285 (1984)."},
    {"tamura", "Estimation of the number of nucleotide substitutions when there are strong transition-transversion and G+C-content biases. Molecular Biology and Evolution 9: 678-687 (1992)."},
    {"tamura_nei", "Estimation of the number of nucleotide substitutions in the control region of mitochondrial DNA in humans and chimpanzees. Molecular Biology and Evolution 10: 512-526 (1993)."},
    {"gamma_distance", "Limitations of the evolutionary parsimony method of phylogenetic analysis. Molecular Biology and Evolution 7: 82-102 (1990)."},
    {"restriction_polymorphism", "DNA polymorphism detectable by restriction endonucleases. Genetics 97: 145-163 (1981)."},
    // Diversity within samples and theta estimators.
    {"molecular_evolutionary_genetics", "Molecular Evolutionary Genetics. Columbia University Press, New York (1987)."},
    {"theta_pi", "Evolutionary relationship of DNA sequences in finite populations. Genetics 105: 437-460 (1983)."},
    {"theta_s", "On the number of segregating sites in genetical models without recombination. Theoretical Population Biology 7: 256-276 (1975)."},
    {"electrophoretic_variation", "Mutation rates, population sizes and amounts of electrophoretic variation of enzyme loci in natural populations. Genetics 92: 623-646 (1979)."},
    {"theta_h", "The number of alleles that can be maintained in a finite population. Genetics 49: 725-738 (1964)."},
    {"stepwise_mutation", "A model of mutation appropriate to estimate the number of electrophoretically detectable alleles in a finite population. Genetical Research 22: 201-204 (1973)."},
    {"theta_k", "The sampling theory of selectively neutral alleles. Theoretical Population Biology 3: 87-112 (1972)."},
    {"garza_williamson", "Detection of reduction in population size using data from microsatellite loci. Molecular Ecology 10: 305-318 (2001)."},
    // Neutrality tests.
    {"tajima_d", "Statistical method for testing the neutral mutation hypothesis by DNA polymorphism. Genetics 123: 585-595 (1989)."},
    {"fu_fs", "Statistical tests of neutrality of mutations against population growth, hitchhiking and background selection. Genetics 147: 915-925 (1997)."},
    {"homozygosity_test", "The homozygosity test of neutrality. Genetics 88: 405-417 (1978)."},
    {"ewens_exact_test", "An exact test for neutrality based on the Ewens sampling distribution. Genetical Research 64: 71-74 (1994)."},
    {"ewens_exact_test_correction", "A correction to the exact test based on the Ewens sampling distribution. Genetical Research 68: 259-260 (1996)."},
    {"chakraborty", "Mitochondrial DNA polymorphism reveals hidden heterogeneity within some Asian populations. American Journal of Human Genetics 47: 87-94 (1990)."},
    // Coalescent simulations and mismatch distributions.
    {"coalescent", "The coalescent. Stochastic Processes and their Applications 13: 235-248 (1982)."},
    {"gene_genealogies", "Gene genealogies and the coalescent process. Oxford Surveys in Evolutionary Biology 7: 1-44 (1990)."},
    {"mismatch_distribution", "Population growth makes waves in the distribution of pairwise genetic differences. Molecular Biology and Evolution 9: 552-569 (1992)."},
    {"sudden_expansion", "Genetic evidence for a Pleistocene population explosion. Evolution 49: 608-615 (1995)."},
    {"raggedness", "Signature of ancient population growth in a low-resolution mitochondrial DNA mismatch distribution. Human Biology 66: 591-600 (1994)."},
    {"mismatch_growth", "Pairwise comparisons of mitochondrial DNA sequences in stable and exponentially growing populations. Genetics 129: 555-562 (1991)."},
    {"mismatch_rate_heterogeneity", "Estimation of past demographic parameters from the distribution of pairwise differences when the mutation rates vary among sites: application to human mitochondrial DNA. Genetics 152: 1079-1089 (1999)."},
    {"spatial_expansion", "Intra-deme molecular diversity in spatially expanding populations. Molecular Biology and Evolution 20: 76-86 (2003)."},
    {"range_expansion", "Patterns of DNA sequence diversity and genetic structure after a range expansion: lessons from the infinite-island model. Molecular Ecology 13: 853-864 (2004)."},
    {"direct_search", "\"Direct search\" solution of numerical and statistical problems. Journal of the ACM 8: 212-229 (1961)."},
    {"bootstrap", "Bootstrap methods: another look at the jackknife. Annals of Statistics 7: 1-26 (1979)."},
    // Loci under selection.
    {"fst_outliers", "Evaluating loci for use in the genetic analysis of population structure. Proceedings of the Royal Society of London B 263: 1619-1626 (1996)."},
    {"hierarchical_outliers", "Detecting loci under selection in a hierarchically structured population. Heredity 103: 285-298 (2009)."},
    // Haplotype frequencies, gametic phase and linkage disequilibrium.
    {"em_algorithm", "Maximum likelihood from incomplete data via the EM algorithm. Journal of the Royal Statistical Society B 39: 1-38 (1977)."},
    {"em_haplotypes", "Maximum-likelihood estimation of molecular haplotype frequencies in a diploid population. Molecular Biology and Evolution 12: 921-927 (1995)."},
    {"em_ld_test", "Testing for linkage disequilibrium in genotypic data using the expectation-maximization algorithm. Heredity 76: 377-383 (1996)."},
    {"relatives_ld_test", "Incorporating genotypes of relatives into a test of linkage disequilibrium. American Journal of Human Genetics 62: 171-180 (1998)."},
    {"haplotype_reconstruction", "A new statistical method for haplotype reconstruction from population data. American Journal of Human Genetics 68: 978-989 (2001)."},
    {"adaptive_window_phase", "Gametic phase estimation over large genomic regions using an adaptive window approach. Human Genomics 1: 7-19 (2003)."},
    {"gibbs_sampler", "Stochastic relaxation, Gibbs distributions, and the Bayesian restoration of images. IEEE Transactions on Pattern Analysis and Machine Intelligence 6: 721-741 (1984)."},
    {"d_prime", "The interaction of selection and linkage. I. General considerations; heterotic models. Genetics 49: 49-67 (1964)."},
    {"r_squared", "Linkage disequilibrium in finite populations. Theoretical and Applied Genetics 38: 226-231 (1968)."},
    {"ld_measures", "Gametic disequilibrium measures: proceed with caution. Genetics 117: 331-341 (1987)."},
    // Exact tests, assignment, matrix correlation and networks.
    {"hardy_weinberg", "Performing the exact test of Hardy-Weinberg proportion for multiple alleles. Biometrics 48: 361-372 (1992)."},
    {"matching_problem", "On a matching problem arising in genetics. Annals of Mathematical Statistics 20: 91-94 (1949)."},
    {"differentiation_test", "An exact test for population differentiation. Evolution 49: 1280-1283 (1995)."},
    {"genotypic_differentiation", "Testing differentiation in diploid populations. Genetics 144: 1933-1940 (1996)."},
    {"assignment", "Microsatellite analysis of population structure in Canadian polar bears. Molecular Ecology 4: 347-354 (1995)."},
    {"assignment_dispersal", "Genetic signatures of interpopulation dispersal. Trends in Ecology and Evolution 13: 43-44 (1998)."},
    {"mantel_test", "The detection of disease clustering and a generalized regression approach. Cancer Research 27: 209-220 (1967)."},
    {"partial_mantel", "Multiple regression and correlation extensions of the Mantel test of matrix correspondence. Systematic Zoology 35: 627-632 (1986)."},
    {"minimum_spanning_network", "Using allele frequencies and geographic subdivision to reconstruct gene trees within a species: molecular variance parsimony. Genetics 136: 343-359 (1994)."},
    {"minimum_spanning_tree", "Shortest connection networks and some generalizations. Bell System Technical Journal 36: 1389-1401 (1957)."},
};
// clang-format on

constexpr int entries = static_cast<int>(sizeof bibliography / sizeof bibliography[0]);

}  // namespace

// The count is derived from the array itself, so adding a row needs no other change. Valid indexes
// run from 0 to size() - 1.
int References::size() { return entries; }

// An index outside the table gives an empty string and not a null pointer, so the result can be
// printed or compared without a check. Index 0 gives "amova", while -1 and size() both give "".
// Indexes follow the order of the rows and shift when one is inserted, so only the key is a
// lasting name for a citation.
const char* References::key_at(int i) { return i >= 0 && i < entries ? bibliography[i].key : ""; }

// Uses the same index and the same range rule as key_at, so calling both with one i gives the key
// and the citation of the same row.
const char* References::text_at(int i) { return i >= 0 && i < entries ? bibliography[i].text : ""; }

// Searches from the first row and stops at the first match. The cost grows with the length of the
// table, which matters little for a few citations per report. The caller receives its own string
// object, not a pointer into the table.
my_string References::get_reference(const my_string& key) const {
    // The comparison uses strcmp, which has no case for a null pointer, so the key must hold a
    // real string. An empty but non-null one simply matches no row.
    for (const Entry& e : bibliography)
        if (std::strcmp(e.key, key.c_str()) == 0) return my_string(e.text);
    // An unknown key raises no error. The constructors do not test for this result either and
    // still write their tags around it, so a mistyped key shows up only as a reference without its
    // citation.
    return my_string();
}

// Writes a single, self-contained reference. In XML it expects an open data element, closes it,
// writes the Reference element beside it and opens a new data element, so the caller can go on
// writing data as before. The label "Reference: " still belongs to the data element being closed.
References::References(std::ostream& out, const my_string& key) {
    // Calling a member function here is fine although the object is still being constructed,
    // because get_reference reads only the constant table and no state of the object.
    const my_string citation = get_reference(key);
    if (xmlOutput)
        out << "Reference: </data>\n<Reference>" << citation << "</Reference>\n<data>\n";
    else
        out << "Reference: <i>" << citation << "</i>\n";
}

// Writes one citation of a list, without the "Reference: " label. In XML, layout tells where the
// citation stands: 0 for the first, 1 for those between, 2 for the last. Four citations written
// with 0, 1, 1, 2 close the data element once, place four Reference elements side by side and open
// data once again. A list of one does not fit this scheme, since 0 leaves data closed and 2
// expects it closed already; the constructor without a layout covers that case.
References::References(std::ostream& out, const my_string& key, int layout) {
    const my_string citation = get_reference(key);
    // Plain HTML has no data element to balance, so layout plays no part here and even a value
    // outside 0 to 2 prints the citation.
    if (!xmlOutput) {
        // The eleven spaces are as wide as the label "Reference: " of the other constructor, so in
        // fixed-width text further citations line up under the first one.
        out << "           <i>" << citation << "</i>\n";
        return;
    }
    switch (layout) {
    // Expects an open data element and leaves it closed, so the next thing written should be
    // another citation of the list and not data.
    case 0:
        out << "</data>\n<Reference>" << citation << "</Reference>\n";
        break;
    // Touches no data tag, so it can be repeated as often as needed between the first and the last
    // citation.
    case 1:
        out << "<Reference>" << citation << "</Reference>\n";
        break;
    // Expects data to be closed already by an earlier layout 0, and opens it again for the output
    // that follows the list.
    case 2:
        out << "<Reference>" << citation << "</Reference>\n<data>\n";
        break;
    // Any other layout writes nothing in XML, so the tags stay balanced but the citation is left
    // out.
    default:
        break;
    }
}

}  // namespace ombrecalc
