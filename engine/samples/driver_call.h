#ifndef OMBRECALC_DRIVER_CALL_H
#define OMBRECALC_DRIVER_CALL_H

#include <fstream>
#include <memory>

#include "samples/hapl_freq.h"

namespace ombrecalc {

class PopGenetics;
class settings;

// What one call of a sample's analysis driver keeps from section to
// section: the task bits read at entry, whether the data were checked and
// the polymorphism evaluated, and the frequency list of the neutrality
// tests. Nothing of it outlives the call; the list is freed with it.
class DriverCall {
public:
    DriverCall(PopGenetics& sample, settings& run);
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;

    // TaskNumber as it was at entry.
    bool selected(long bit) const { return (tasks & bit) != 0; }
    bool stop_requested() const;
    // Sets the progress text and prints the progress line.
    void announce(const char* text) const;
    // announce, then the stop check: true when the driver must return.
    bool announce_and_stop(const char* text) const;

    // The sample's check_data and evaluate_polymorphism, each at most once
    // per call.
    void check_data();
    void evaluate_polymorphism();

    // The sample's own gametic phase: its profile is haploid or phased.
    bool phased_or_haploid() const;

    // The list of the neutrality tests, made empty with room for the
    // sample's distinct haplotypes and one more; null before it is made.
    FrequencyList& make_frequency_list();
    FrequencyList* frequency_list() const { return freqList.get(); }

    // The run's report stream, which this program never opens.
    std::fstream& report();

    PopGenetics& sample;
    settings& run;
    const long tasks;
    bool dataChecked = false;
    bool polymorphismEvaluated = false;
    // Set once the list was filled from the distance matrix.
    bool freqListFromMatrix = false;

private:
    std::unique_ptr<FrequencyList> freqList;
    std::fstream unopened;
};

}  // namespace ombrecalc

#endif
