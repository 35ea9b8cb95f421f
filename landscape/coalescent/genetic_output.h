#ifndef TARNWICK_GENETIC_OUTPUT_H
#define TARNWICK_GENETIC_OUTPUT_H

// The text writers of the genetic simulation's files: the sections of a
// project file that ombrecalc reads, the blocks of a PAUP command file and
// the lines of the two tree files. Each appends to a stream the caller
// opened; the member writers of the demes and the collection (the sample
// blocks, the structure, the NEXUS matrix) are declared with their classes.

#include <ostream>

namespace tarnwick {

// The program's credit, the same in the project, PAUP and tree files.
extern const char* const ProgramCredit;

// Project file: "[Profile]" with the data type's two lines (code 0 to 4),
// then the openings of "[Data]" and "[[Samples]]".
void writeProfileSection(int& numSamples, int& dataType, std::ostream& out, int& genotypic);
// SampleSize is the number of individuals with genotypic data (size / 2).
void writeSampleHeader(const char* name, int& sampleSize, std::ostream& out, int& genotypic);
void writeSampleFooter(std::ostream& out);

// PAUP file.
void writePaupLogHeader(std::ostream& out, const char* logName);
void writeReplicateComment(int simulation, std::ostream& out);
// The format names codes 0 to 2; other codes name none.
void writeNexusDataHeader(int numTaxa, int numChars, int dataType, std::ostream& out);
void writeNexusDataEnd(std::ostream& out);
void writeNexusBlockEnd(std::ostream& out);
// The likelihood settings of code 0 to 3 (1: equal rates).
void writePaupCommands(std::ostream& out, int code);
void writePaupFooter(std::ostream& out);

// Tree files: the header, and the line that opens the tree of a
// simulation, chromosome (both from 1) and locus (from 0) of a kind (0
// generations, 1 mutation rate, 2 mutations; other kinds write nothing).
void writeNexusTreesHeader(std::ostream& out);
void writeNexusTreeLine(std::ostream& out, int simulation, int& locus, int& kind, int& chromosome);

}  // namespace tarnwick

#endif
