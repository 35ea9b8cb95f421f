#ifndef OMBRECALC_DRIVER_CALL_H
#define OMBRECALC_DRIVER_CALL_H

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>

#include "samples/hapl_freq.h"

namespace ombrecalc {

class PopGenetics;
class settings;

class DriverCall;

// One section of a sample's analysis driver: the task bit that selects it
// (`always`: none needed), whether its gate holds, its progress text (none
// when null), whether a stop check follows that text, and its body, which
// returns false when the driver must return.
struct DriverSection {
    static constexpr long always = 0;
    long bit;
    bool gate;
    const char* message;
    bool stopCheck;
    std::function<bool(DriverCall&)> body;
};

// What a data type makes its own in the drivers' common table of sections
// (PopGenetics::run_driver); every body runs after its section's gate,
// progress line and stop check and returns false when the driver must
// return.
struct DriverPlan {
    // Section 1, standard diversity indices.
    bool diversityGate = true;
    std::function<bool(DriverCall&)> diversity;
    // Section 2, molecular diversity (gate: no recessive data): its progress
    // text, none when null; no stop check.
    const char* molecularText = nullptr;
    std::function<bool(DriverCall&)> molecular;
    // Section 4, mismatch distribution.
    bool mismatchGate = true;
    std::function<bool(DriverCall&)> mismatch;
    // Section 8: the progress text of haplotypic data.
    const char* haplotypeText = "";
    // Section 2048 after the data check and the polymorphism evaluation,
    // unless the conventional-FST matrix is asked for.
    std::function<void(DriverCall&)> matrix;
    // Sections 64 and 16384 (gate: haploid or phased). Without them the
    // sections compute nothing and Fu's fields are left as they are; with
    // them Fu's fields are reset whenever Fu's test does not run.
    std::function<bool(DriverCall&)> tajima;
    std::function<bool(DriverCall&)> fu;
    // Section 128: a stop check after its progress text.
    bool ewensWattersonStopCheck = true;
    // The matrix whose classes give the frequency list of sections 128 and
    // 256 when the settings ask for that: the data type's distance settings
    // for it, then its compute_distance_matrix.
    std::function<void(DriverCall&)> listMatrix;
};

// What one call of a sample's analysis driver keeps from section to
// section: the task bits read at entry, whether the data were checked and
// the polymorphism evaluated, and the frequency list of the neutrality
// tests. Nothing of it outlives the call; the list is freed with it.
class DriverCall {
public:
    DriverCall(PopGenetics& sample, settings& run);
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;

    // The sections of a driver, in the order given: each one selected whose
    // gate holds shows its progress text, makes its stop check and runs its
    // body. Ends at a stop request or a body that returns false.
    void run_sections(std::initializer_list<DriverSection> sections);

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
