/*
 * Maps a data type code to a newly allocated sample object. The two switches must keep the same
 * cases, so that an empty sample and one built from a source get the same class. The caller owns
 * the returned pointer.
 */
#include "samples/sample_kinds.h"

#include "project/profile_settings.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/popul_rflp.h"
#include "samples/popul_standard.h"

namespace ombrecalc {

Population* new_sample_of_type(int dataType) {
    switch (dataType) {
        case DNA: return new PopulDNA();
        case RFLP: return new PopulRFLP();
        case MICROSAT: return new PopulMicrosat();
        default: return new PopulStandard();
    }
}

Population* new_sample_of_type(int dataType, const Population& source) {
    switch (dataType) {
        case DNA: return new PopulDNA(source);
        case RFLP: return new PopulRFLP(source);
        case MICROSAT: return new PopulMicrosat(source);
        default: return new PopulStandard(source);
    }
}

}  // namespace ombrecalc
