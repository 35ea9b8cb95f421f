#include "run/references.h"

#include <cstring>
#include <ostream>

#include "run/report_writers.h"

namespace ombrecalc {

namespace {

struct Entry {
    const char* key;
    const char* text;
};

// clang-format off
constexpr Entry bibliography[] = {
    // Molecular variance, F-statistics and their estimators.
    {"Excoffier_Smouse_Quattro", "Excoffier, L., P. E. Smouse and J. M. Quattro (1992) Analysis of molecular variance inferred from metric distances among DNA haplotypes: application to human mitochondrial DNA restriction data. Genetics 131: 479-491."},
    {"Weir_Cockerham", "Weir, B. S. and C. C. Cockerham (1984) Estimating F-statistics for the analysis of population structure. Evolution 38: 1358-1370."},
    {"Weir", "Weir, B. S. (1996) Genetic Data Analysis II: Methods for Discrete Population Genetic Data. Sinauer Associates, Sunderland, Massachusetts."},
    {"Wright", "Wright, S. (1931) Evolution in Mendelian populations. Genetics 16: 97-159."},
    {"Wright2", "Wright, S. (1951) The genetical structure of populations. Annals of Eugenics 15: 323-354."},
    {"Nei", "Nei, M. (1973) Analysis of gene diversity in subdivided populations. Proceedings of the National Academy of Sciences USA 70: 3321-3323."},
    {"Long", "Long, J. C. (1986) The allelic correlation structure of Gainj- and Kalam-speaking people. I. The estimation and interpretation of Wright's F-statistics. Genetics 112: 629-647."},
    {"Michalakis_Excoffier", "Michalakis, Y. and L. Excoffier (1996) A generic estimation of population subdivision using distances between alleles with special reference for microsatellite loci. Genetics 142: 1061-1064."},
    {"Slatkin", "Slatkin, M. (1995) A measure of population subdivision based on microsatellite allele frequencies. Genetics 139: 457-462."},
    {"Hudson_Slatkin_Maddison", "Hudson, R. R., M. Slatkin and W. P. Maddison (1992) Estimation of levels of gene flow from DNA sequence data. Genetics 132: 583-589."},
    {"Lynch_Crease", "Lynch, M. and T. J. Crease (1990) The analysis of population survey data on DNA sequence variation. Molecular Biology and Evolution 7: 377-394."},
    // Distances between populations, migration and divergence.
    {"Reynolds_Weir_Cockerham", "Reynolds, J., B. S. Weir and C. C. Cockerham (1983) Estimation of the coancestry coefficient: basis for a short-term genetic distance. Genetics 105: 767-779."},
    {"Slatkin2", "Slatkin, M. (1991) Inbreeding coefficients and coalescence times. Genetical Research 58: 167-175."},
    {"Rousset", "Rousset, F. (1997) Genetic differentiation and estimation of gene flow from F-statistics under isolation by distance. Genetics 145: 1219-1228."},
    {"Nei_Li", "Nei, M. and W.-H. Li (1979) Mathematical model for studying genetic variation in terms of restriction endonucleases. Proceedings of the National Academy of Sciences USA 76: 5269-5273."},
    {"Goldstein_Linares_CavalliSforza_Feldman", "Goldstein, D. B., A. Ruiz Linares, L. L. Cavalli-Sforza and M. W. Feldman (1995) An evaluation of genetic distances for use with microsatellite loci. Genetics 139: 463-471."},
    {"Goldstein_Linares_CavalliSforza_Feldman2", "Goldstein, D. B., A. Ruiz Linares, L. L. Cavalli-Sforza and M. W. Feldman (1995) Genetic absolute dating based on microsatellites and the origin of modern humans. Proceedings of the National Academy of Sciences USA 92: 6723-6727."},
    {"Gaggiotti_Excoffier", "Gaggiotti, O. E. and L. Excoffier (2000) A simple method of removing the effect of a bottleneck and unequal population sizes on pairwise genetic distances. Proceedings of the Royal Society of London B 267: 81-87."},
    {"Slatkin_Voelm", "Slatkin, M. and L. Voelm (1991) FST in a hierarchical island model. Genetics 127: 627-629."},
    {"Strobeck", "Strobeck, C. (1987) Average number of nucleotide differences in a sample from a single subpopulation: a test for population subdivision. Genetics 117: 149-153."},
    // Distances between sequences.
    {"Jukes_Cantor", "Jukes, T. H. and C. R. Cantor (1969) Evolution of protein molecules. In: H. N. Munro (ed.) Mammalian Protein Metabolism, pp. 21-132. Academic Press, New York."},
    {"Kimura", "Kimura, M. (1980) A simple method for estimating evolutionary rates of base substitutions through comparative studies of nucleotide sequences. Journal of Molecular Evolution 16: 111-120."},
    {"Tajima_Nei", "Tajima, F. and M. Nei (1984) Estimation of evolutionary distance between nucleotide sequences. Molecular Biology and Evolution 1: 269-285."},
    {"Tamura", "Tamura, K. (1992) Estimation of the number of nucleotide substitutions when there are strong transition-transversion and G+C-content biases. Molecular Biology and Evolution 9: 678-687."},
    {"Tamura_Nei", "Tamura, K. and M. Nei (1993) Estimation of the number of nucleotide substitutions in the control region of mitochondrial DNA in humans and chimpanzees. Molecular Biology and Evolution 10: 512-526."},
    {"Jin_Nei", "Jin, L. and M. Nei (1990) Limitations of the evolutionary parsimony method of phylogenetic analysis. Molecular Biology and Evolution 7: 82-102."},
    {"Nei_Tajima", "Nei, M. and F. Tajima (1981) DNA polymorphism detectable by restriction endonucleases. Genetics 97: 145-163."},
    // Diversity within samples and theta estimators.
    {"Nei2", "Nei, M. (1987) Molecular Evolutionary Genetics. Columbia University Press, New York."},
    {"Tajima", "Tajima, F. (1983) Evolutionary relationship of DNA sequences in finite populations. Genetics 105: 437-460."},
    {"Watterson", "Watterson, G. A. (1975) On the number of segregating sites in genetical models without recombination. Theoretical Population Biology 7: 256-276."},
    {"Zouros", "Zouros, E. (1979) Mutation rates, population sizes and amounts of electrophoretic variation of enzyme loci in natural populations. Genetics 92: 623-646."},
    {"Kimura_Crow", "Kimura, M. and J. F. Crow (1964) The number of alleles that can be maintained in a finite population. Genetics 49: 725-738."},
    {"Ohta_Kimura", "Ohta, T. and M. Kimura (1973) A model of mutation appropriate to estimate the number of electrophoretically detectable alleles in a finite population. Genetical Research 22: 201-204."},
    {"Ewens", "Ewens, W. J. (1972) The sampling theory of selectively neutral alleles. Theoretical Population Biology 3: 87-112."},
    {"Garza_Williamson", "Garza, J. C. and E. G. Williamson (2001) Detection of reduction in population size using data from microsatellite loci. Molecular Ecology 10: 305-318."},
    // Neutrality tests.
    {"Tajima2", "Tajima, F. (1989) Statistical method for testing the neutral mutation hypothesis by DNA polymorphism. Genetics 123: 585-595."},
    {"Fu", "Fu, Y.-X. (1997) Statistical tests of neutrality of mutations against population growth, hitchhiking and background selection. Genetics 147: 915-925."},
    {"Watterson2", "Watterson, G. A. (1978) The homozygosity test of neutrality. Genetics 88: 405-417."},
    {"Slatkin3", "Slatkin, M. (1994) An exact test for neutrality based on the Ewens sampling distribution. Genetical Research 64: 71-74."},
    {"Slatkin4", "Slatkin, M. (1996) A correction to the exact test based on the Ewens sampling distribution. Genetical Research 68: 259-260."},
    {"Chakraborty", "Chakraborty, R. (1990) Mitochondrial DNA polymorphism reveals hidden heterogeneity within some Asian populations. American Journal of Human Genetics 47: 87-94."},
    // Coalescent simulations and mismatch distributions.
    {"Kingman", "Kingman, J. F. C. (1982) The coalescent. Stochastic Processes and their Applications 13: 235-248."},
    {"Hudson", "Hudson, R. R. (1990) Gene genealogies and the coalescent process. Oxford Surveys in Evolutionary Biology 7: 1-44."},
    {"Rogers_Harpending", "Rogers, A. R. and H. Harpending (1992) Population growth makes waves in the distribution of pairwise genetic differences. Molecular Biology and Evolution 9: 552-569."},
    {"Rogers", "Rogers, A. R. (1995) Genetic evidence for a Pleistocene population explosion. Evolution 49: 608-615."},
    {"Harpending", "Harpending, H. C. (1994) Signature of ancient population growth in a low-resolution mitochondrial DNA mismatch distribution. Human Biology 66: 591-600."},
    {"Slatkin_Hudson", "Slatkin, M. and R. R. Hudson (1991) Pairwise comparisons of mitochondrial DNA sequences in stable and exponentially growing populations. Genetics 129: 555-562."},
    {"Schneider_Excoffier", "Schneider, S. and L. Excoffier (1999) Estimation of past demographic parameters from the distribution of pairwise differences when the mutation rates vary among sites: application to human mitochondrial DNA. Genetics 152: 1079-1089."},
    {"Ray_Currat_Excoffier", "Ray, N., M. Currat and L. Excoffier (2003) Intra-deme molecular diversity in spatially expanding populations. Molecular Biology and Evolution 20: 76-86."},
    {"Excoffier", "Excoffier, L. (2004) Patterns of DNA sequence diversity and genetic structure after a range expansion: lessons from the infinite-island model. Molecular Ecology 13: 853-864."},
    {"Hooke_Jeeves", "Hooke, R. and T. A. Jeeves (1961) \"Direct search\" solution of numerical and statistical problems. Journal of the ACM 8: 212-229."},
    {"Efron", "Efron, B. (1979) Bootstrap methods: another look at the jackknife. Annals of Statistics 7: 1-26."},
    // Loci under selection.
    {"Beaumont_Nichols", "Beaumont, M. A. and R. A. Nichols (1996) Evaluating loci for use in the genetic analysis of population structure. Proceedings of the Royal Society of London B 263: 1619-1626."},
    {"Excoffier_Hofer_Foll", "Excoffier, L., T. Hofer and M. Foll (2009) Detecting loci under selection in a hierarchically structured population. Heredity 103: 285-298."},
    // Haplotype frequencies, gametic phase and linkage disequilibrium.
    {"Dempster_Laird_Rubin", "Dempster, A. P., N. M. Laird and D. B. Rubin (1977) Maximum likelihood from incomplete data via the EM algorithm. Journal of the Royal Statistical Society B 39: 1-38."},
    {"Excoffier_Slatkin", "Excoffier, L. and M. Slatkin (1995) Maximum-likelihood estimation of molecular haplotype frequencies in a diploid population. Molecular Biology and Evolution 12: 921-927."},
    {"Slatkin_Excoffier", "Slatkin, M. and L. Excoffier (1996) Testing for linkage disequilibrium in genotypic data using the expectation-maximization algorithm. Heredity 76: 377-383."},
    {"Excoffier_Slatkin2", "Excoffier, L. and M. Slatkin (1998) Incorporating genotypes of relatives into a test of linkage disequilibrium. American Journal of Human Genetics 62: 171-180."},
    {"Stephens_Smith_Donnelly", "Stephens, M., N. J. Smith and P. Donnelly (2001) A new statistical method for haplotype reconstruction from population data. American Journal of Human Genetics 68: 978-989."},
    {"Excoffier_Laval_Balding", "Excoffier, L., G. Laval and D. Balding (2003) Gametic phase estimation over large genomic regions using an adaptive window approach. Human Genomics 1: 7-19."},
    {"Geman_Geman", "Geman, S. and D. Geman (1984) Stochastic relaxation, Gibbs distributions, and the Bayesian restoration of images. IEEE Transactions on Pattern Analysis and Machine Intelligence 6: 721-741."},
    {"Lewontin", "Lewontin, R. C. (1964) The interaction of selection and linkage. I. General considerations; heterotic models. Genetics 49: 49-67."},
    {"Hill_Robertson", "Hill, W. G. and A. Robertson (1968) Linkage disequilibrium in finite populations. Theoretical and Applied Genetics 38: 226-231."},
    {"Hedrick", "Hedrick, P. W. (1987) Gametic disequilibrium measures: proceed with caution. Genetics 117: 331-341."},
    // Exact tests, assignment, matrix correlation and networks.
    {"Guo_Thompson", "Guo, S. W. and E. A. Thompson (1992) Performing the exact test of Hardy-Weinberg proportion for multiple alleles. Biometrics 48: 361-372."},
    {"Levene", "Levene, H. (1949) On a matching problem arising in genetics. Annals of Mathematical Statistics 20: 91-94."},
    {"Raymond_Rousset", "Raymond, M. and F. Rousset (1995) An exact test for population differentiation. Evolution 49: 1280-1283."},
    {"Goudet_Raymond_deMeeus_Rousset", "Goudet, J., M. Raymond, T. de Meeus and F. Rousset (1996) Testing differentiation in diploid populations. Genetics 144: 1933-1940."},
    {"Paetkau_Calvert_Stirling_Strobeck", "Paetkau, D., W. Calvert, I. Stirling and C. Strobeck (1995) Microsatellite analysis of population structure in Canadian polar bears. Molecular Ecology 4: 347-354."},
    {"Waser_Strobeck", "Waser, P. M. and C. Strobeck (1998) Genetic signatures of interpopulation dispersal. Trends in Ecology and Evolution 13: 43-44."},
    {"Mantel", "Mantel, N. (1967) The detection of disease clustering and a generalized regression approach. Cancer Research 27: 209-220."},
    {"Smouse_Long_Sokal", "Smouse, P. E., J. C. Long and R. R. Sokal (1986) Multiple regression and correlation extensions of the Mantel test of matrix correspondence. Systematic Zoology 35: 627-632."},
    {"Excoffier_Smouse", "Excoffier, L. and P. E. Smouse (1994) Using allele frequencies and geographic subdivision to reconstruct gene trees within a species: molecular variance parsimony. Genetics 136: 343-359."},
    {"Prim", "Prim, R. C. (1957) Shortest connection networks and some generalizations. Bell System Technical Journal 36: 1389-1401."},
};
// clang-format on

constexpr int entries = static_cast<int>(sizeof bibliography / sizeof bibliography[0]);

}  // namespace

int References::size() { return entries; }

const char* References::key_at(int i) { return i >= 0 && i < entries ? bibliography[i].key : ""; }

const char* References::text_at(int i) { return i >= 0 && i < entries ? bibliography[i].text : ""; }

my_string References::get_reference(const my_string& key) const {
    for (const Entry& e : bibliography)
        if (std::strcmp(e.key, key.c_str()) == 0) return my_string(e.text);
    return my_string();
}

References::References(std::ostream& out, const my_string& key) {
    const my_string citation = get_reference(key);
    if (xmlOutput)
        out << "Reference: </data>\n<Reference>" << citation << "</Reference>\n<data>\n";
    else
        out << "Reference: <i>" << citation << "</i>\n";
}

References::References(std::ostream& out, const my_string& key, int layout) {
    const my_string citation = get_reference(key);
    if (!xmlOutput) {
        out << "           <i>" << citation << "</i>\n";
        return;
    }
    switch (layout) {
    case 0:
        out << "</data>\n<Reference>" << citation << "</Reference>\n";
        break;
    case 1:
        out << "<Reference>" << citation << "</Reference>\n";
        break;
    case 2:
        out << "<Reference>" << citation << "</Reference>\n<data>\n";
        break;
    default:
        break;
    }
}

}  // namespace ombrecalc
