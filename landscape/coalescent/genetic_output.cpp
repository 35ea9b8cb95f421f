/*
 * Turns simulated samples into text in two forms: a sectioned project file with profile, sample
 * and structure parts, and NEXUS blocks with PAUP commands. For the project file,
 * collectSampleStates must run before writeSampleBlocks, because it stores in each deme the row
 * texts that are later printed. The NEXUS matrix needs no such step and reads the node states
 * directly. Several functions write only the opening or closing part of a block, so the caller has
 * to pair them in order.
 */
#include "coalescent/genetic_output.h"

#include <ostream>
#include <string>

#include "coalescent/deme.h"
#include "coalescent/deme_collection.h"

namespace tarnwick {

const char* const ProgramCredit = "the Tarnwick developers, 2026";

namespace {

// The allele state is the index into this string, so state 2 prints as C.
const char* const Nucleotides = "AGCT";
const char* const SnpDigits = "012";

// A state outside the alphabet becomes '?', the character the profile section declares as missing
// data.
char letterOf(const char* alphabet, int index, int size) { return index >= 0 && index < size ? alphabet[index] : '?'; }

// Loci past the end of the list get -1, so an empty list is accepted and gives every locus the
// same type.
int typeAt(const TIntVect& types, int locus) {
    return locus >= 0 && locus < static_cast<int>(types.size()) ? types[locus] : -1;
}

}  // namespace

void writeProfileSection(int& numSamples, int& dataType, std::ostream& out, int& genotypic) {
    out << "\n[Profile]\n"
        << "\tTitle=\"A series of simulated samples\"\n"
        << "\tNbSamples=" << numSamples << "\n";
    if (genotypic != 0)
        out << "\tGenotypicData=1\n\tGameticPhase=0\n";
    else
        out << "\tGenotypicData=0\n\tGameticPhase=1\n";
    out << "\tRecessiveData=0\n\tDataType=";
    switch (dataType) {
        case Microsat: out << "MICROSAT\n\tLocusSeparator=TAB\n"; break;
        // SNP has no label of its own in the profile and is declared as RFLP.
        case RFLP:
        case SNP: out << "RFLP\n\tLocusSeparator=NONE\n"; break;
        case DNA: out << "DNA\n\tLocusSeparator=NONE\n"; break;
        case Standard: out << "STANDARD\n\tLocusSeparator=WHITESPACE\n"; break;
        default: break;
    }
    out << "\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n\n";
}

void writeSampleHeader(const char* name, int& sampleSize, std::ostream& out, int& genotypic) {
    // In genotypic mode two gene rows make one individual, so 20 genes are reported as size 10.
    const int n = genotypic != 0 ? sampleSize / 2 : sampleSize;
    out << "\t\tSampleName=\"" << name << "\"\n\t\tSampleSize=" << n << "\n\t\tSampleData= {\n";
}

void writeSampleFooter(std::ostream& out) { out << "\n}\n"; }

// Builds one text per sampled lineage, up to sampleSize, and appends them as a new TLocus.
// Repeated calls accumulate, and writeSampleData prints each stored entry as a further column.
void TDeme::storeChromosomeText(const TIntVect& dataTypes) {
    TLocus locus(sampleSize);
    TNode* first = sampledLineages.dataAtRank(0);
    // The first lineage sets the locus count for all rows; without a first node it is zero.
    const int width = first ? first->numLoci : 0;
    int i = 0;
    for (TNode* node : sampledLineages) {
        if (i++ >= sampleSize) break;
        std::string text;
        // A node without states still stores an empty text, which keeps the text index equal to
        // the lineage's rank.
        if (!node->states.empty()) {
            const int n = width < static_cast<int>(node->states.size()) ? width : static_cast<int>(node->states.size());
            for (int l = 0; l < n; ++l) {
                const int t = typeAt(dataTypes, l), v = node->states[l];
                // With types DNA, DNA, Microsat and states 0, 2, 3 the text is "AC 503 ": the
                // space after C comes from this flag, the last one from the Microsat case.
                const bool typeChanges = l + 1 < n && typeAt(dataTypes, l + 1) != t;
                switch (t) {
                    case DNA:
                        text += letterOf(Nucleotides, v, 4);
                        if (typeChanges) text += ' ';
                        break;
                    case SNP:
                        text += letterOf(SnpDigits, v, 3);
                        text += ' ';
                        break;
                    case Microsat:
                        // The offset keeps states down to -499 positive in print.
                        text += std::to_string(v + 500);
                        text += ' ';
                        break;
                    default:
                        // RFLP digits run together, but never into the
                        // token of a locus of another type.
                        text += std::to_string(v);
                        if (typeChanges) text += ' ';
                        break;
                }
            }
        }
        locus.texts.push_back(std::move(text));
    }
    // Counted from the stored texts, since there may be fewer lineages than sampleSize.
    locus.numGenes = static_cast<int>(locus.texts.size());
    loci.push_back(std::move(locus));
}

void TDeme::writeSampleData(std::ostream& out, int& sampleIndex, int&, int& genotypic, int& positionInDeme,
                            int& sampleSize) {
    int first = 0;
    // Samples sharing a deme lie back to back in its rows: with sizes 4, 6 and 2, position 2
    // starts at row 10.
    if (extraSamples != 0)
        for (int j = 0; j < positionInDeme && j < static_cast<int>(samples.size()); ++j) first += samples[j];
    int labelled = 0;
    for (int r = first; r < first + sampleSize; ++r) {
        // In genotypic mode an even row opens an individual and the odd row after it is the
        // unlabelled second copy. For sampleIndex 0 and rows 0 to 3 the labels are 1_1, blank,
        // 1_2, blank.
        if (genotypic == 0)
            out << sampleIndex + 1 << "_" << r + 1 << "\t1\t";
        else if (r % 2 == 0)
            out << sampleIndex + 1 << "_" << ++labelled << "\t1\t";
        else
            out << "\t\t";
        // A row beyond a locus's texts gives an empty field, so later columns keep their place.
        for (const TLocus& locus : loci)
            out << (r < static_cast<int>(locus.texts.size()) ? locus.texts[r] : std::string()) << "\t";
        out << "\n";
    }
}

void TDeme::writeNexusRows(std::ostream& out, const TIntVect& dataTypes) {
    int i = 0;
    for (TNode* node : sampledLineages) {
        if (i++ >= sampleSize) break;
        // A skipped node prints no row but has already counted towards sampleSize.
        if (node->states.empty()) continue;
        out << node->serialNumber << "." << node->demeLabel + 1 << "\n";
        const int n = node->numLoci < static_cast<int>(node->states.size()) ? node->numLoci
                                                                              : static_cast<int>(node->states.size());
        for (int l = 0; l < n; ++l) {
            const int v = node->states[l];
            switch (typeAt(dataTypes, l)) {
                case DNA: out << letterOf(Nucleotides, v, 4); break;
                // This offset differs from the one in storeChromosomeText: state 3 is 10003 here
                // and 503 there.
                case Microsat: out << v + 10000 << " "; break;
                default: out << v; break;
            }
        }
        out << "\n";
    }
}

// A null types pointer is replaced by an empty list, which sends every locus through typeAt's -1
// result.
void TDemeCollection::collectSampleStates(TIntVect* types) {
    const TIntVect none;
    for (int i = 0; i < numSampleDemes; ++i) {
        TDeme* d = demeAt(sampleDemes[i].cell, sampleDemes[i].layer);
        if (d && d->sampleSize != 0) d->storeChromosomeText(types ? *types : none);
    }
}

void TDemeCollection::writeSampleBlocks(std::ostream& out, int& dataType, int& genotypic) {
    int k = 0;
    // Each record pairs an index into sampleDemes with the sample's position inside that deme.
    for (const auto& [demePlace, j] : sampleRecords) {
        TDeme* d = demePlace < numSampleDemes ? demeAt(sampleDemes[demePlace].cell, sampleDemes[demePlace].layer)
                                              : nullptr;
        if (d && d->sampleSize != 0 && j < static_cast<int>(d->samples.size())) {
            int position = j, size = d->samples[j];
            // Names are shifted by one against sizes: sample j takes its name from entry 1 + j.
            writeSampleHeader(d->sampleNames[1 + j].c_str(), size, out, genotypic);
            d->writeSampleData(out, k, dataType, genotypic, position, size);
            writeSampleFooter(out);
        }
        // Advances for skipped records too, so row labels follow the record's position: if the
        // second record is skipped, the third still starts with "3_".
        ++k;
    }
}

// Walks the records in the same order as writeSampleBlocks and puts all the sample names into one
// group.
void TDemeCollection::writeStructureSection(std::ostream& out) {
    out << "\n[[Structure]]\n\n\tStructureName=\"Simulated data\"\n\tNbGroups=1\n\tGroup={";
    for (const auto& [demePlace, j] : sampleRecords) {
        TDeme* d = demePlace < numSampleDemes ? demeAt(sampleDemes[demePlace].cell, sampleDemes[demePlace].layer)
                                              : nullptr;
        if (d && d->sampleSize != 0 && 1 + j < static_cast<int>(d->sampleNames.size()))
            out << "\n\t   \"" << d->sampleNames[1 + j] << "\"";
    }
    out << "\n\t}\n";
}

void TDemeCollection::writeNexusMatrix(std::ostream& out, int) {
    for (int i = 0; i < numSampleDemes; ++i)
        if (TDeme* d = demeAt(sampleDemes[i].cell, sampleDemes[i].layer)) d->writeNexusRows(out, dataTypes);
}

void writePaupLogHeader(std::ostream& out, const char* logName) {
    out << "\nbegin paup; [header to log results into a log file]"
        << "\n\tlog start file=" << logName << " repl=yes;"
        << "\nend;"
        << "\n";
}

void writeReplicateComment(int simulation, std::ostream& out) { out << "\n[Replicate # " << simulation << " ]\n"; }

// Leaves the matrix open; the rows come next and writeNexusDataEnd supplies the closing semicolon.
void writeNexusDataHeader(int numTaxa, int numChars, int dataType, std::ostream& out) {
    out << "\nbegin data;"
        << "\n\tdimensions ntax=" << numTaxa << " nchar=" << numChars << ";"
        << "\n\tformat datatype=";
    switch (dataType) {
        case Microsat: out << "microsat;"; break;
        case RFLP: out << "rflp;"; break;
        case DNA: out << "dna;"; break;
        default: break;
    }
    out << "\n\tmatrix\n";
}

void writeNexusDataEnd(std::ostream& out) { out << "\t;\n end;\n"; }

void writeNexusBlockEnd(std::ostream& out) { out << "end;\n"; }

void writePaupCommands(std::ostream& out, int code) {
    out << "\nbegin paup;"
        << "\n\tset autoclose=yes warnreset=no increase=auto; [turns off user prompts]"
        << "\n\tset crit=likelihood;";
    // Codes 0 and 1 fix equal base frequencies; even codes estimate gamma-distributed rates and
    // odd codes use equal rates. Other codes write no lset line.
    switch (code) {
        case 0: out << "\n\tlset nst=2 tratio=est base=equal rates=gamma shape=est ncat=8;"; break;
        case 1: out << "\n\tlset nst=2 tratio=est base=equal rates=equal;"; break;
        case 2: out << "\n\tlset nst=2 tratio=est rates=gamma shape=est ncat=8;"; break;
        case 3: out << "\n\tlset nst=2 tratio=est rates=equal;"; break;
        default: break;
    }
    out << "\n\tlscore;"
        << "\n\tsavetree brlens=yes maxdec=5 append=yes;"
        << "\nend;"
        << "\n";
}

// Stops the log that writePaupLogHeader started, then quits, so it belongs after all other PAUP
// blocks.
void writePaupFooter(std::ostream& out) { out << "\nbegin paup;  [footer to stop]\n\tlog stop;\nend;\nquit;\n"; }

// Opens a trees block that stays open until writeNexusBlockEnd is called.
void writeNexusTreesHeader(std::ostream& out) {
    out << "#NEXUS\nbegin trees;  [Treefile generated by PELTERRA ver2, " << ProgramCredit << " ]\n\n";
}

// Writes only the label and the unrooted mark, without a line end, so the tree itself must follow.
// A kind outside 0 to 2 writes nothing.
void writeNexusTreeLine(std::ostream& out, int simulation, int& locus, int& kind, int& chromosome) {
    const char* what = kind == 0 ? "Num_generations" : kind == 1 ? "Mutation_rate" : kind == 2 ? "Num_mutations" : nullptr;
    if (what == nullptr) return;
    out << "\ttree " << what << "_simul_" << simulation << "_chrom_" << chromosome << "_Loc_" << locus << " = [&U] ";
}

}  // namespace tarnwick
