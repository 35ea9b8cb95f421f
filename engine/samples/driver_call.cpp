/*
 * Walks the table of sections for one sample and holds what they share during that call. Flags
 * guard the data check and the polymorphism evaluation, so the first section that needs one pays
 * for it and later ones find the results in the sample. A stop request or a body's false ends the
 * whole walk.
 */
#include "samples/driver_call.h"

#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

DriverCall::DriverCall(PopGenetics& sample, settings& run) : sample(sample), run(run), tasks(run.TaskNumber) {}

void DriverCall::run_sections(std::initializer_list<DriverSection> sections) {
    for (const DriverSection& section : sections) {
        if ((section.bit != DriverSection::always && !selected(section.bit)) || !section.gate) continue;
        if (section.message != nullptr) announce(section.message);
        if (section.stopCheck && stop_requested()) return;
        if (!section.body(*this)) return;
    }
}

bool DriverCall::stop_requested() const { return run.stopRequested != 0; }

void DriverCall::announce(const char* text) const {
    settings::message = text;
    settings::print_message();
}

bool DriverCall::announce_and_stop(const char* text) const {
    announce(text);
    return stop_requested();
}

void DriverCall::check_data() {
    if (dataChecked) return;
    sample.check_data();
    dataChecked = true;
}

void DriverCall::evaluate_polymorphism() {
    if (polymorphismEvaluated) return;
    sample.evaluate_polymorphism(run);
    polymorphismEvaluated = true;
}

bool DriverCall::phased_or_haploid() const {
    return sample.profile.GenotypicData == 0 || sample.profile.GameticPhase != 0;
}

FrequencyList& DriverCall::make_frequency_list() {
    // Assigning frees any earlier list, so references to that one end here; a negative haplotype
    // count is taken as 0.
    freqList = std::make_unique<FrequencyList>(sample.numHaplotypes > 0 ? sample.numHaplotypes : 0, 10);
    return *freqList;
}

std::fstream& DriverCall::report() { return run.resultStream != nullptr ? *run.resultStream : unopened; }

}  // namespace ombrecalc
