/*
 * Records the names and stream sizes of what a run writes, and undoes the unfinished part from
 * those records. Names gather through made() and overwriting() during a simulation;
 * simulationDone() forgets them and notes how long each open stream is, which is the state
 * discard() goes back to. Streams are held by pointer, so they must outlive the object.
 */
#include "coalescent/run_output.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "world/log_file.h"

namespace tarnwick {

RunOutput::RunOutput(WorldObserver& window) : window(window) { window.setSimulationFiles(this); }

RunOutput::~RunOutput() {
    try {
        discard();
    } catch (...) {
        // Whatever could not be taken back stays.
    }
    window.setSimulationFiles(nullptr);
}

void RunOutput::runFile(std::ofstream& stream, const std::string& name) { kept.push_back({&stream, name, 0}); }

void RunOutput::writtenRunFile(const std::string& name) { written.push_back(name); }

void RunOutput::made(const std::string& name) { simulationFiles.push_back(name); }

void RunOutput::overwriting(const std::string& name) {
    // The insert fails for a name already written in this simulation, so a second write cannot put
    // the half-made file over the finished one set aside at the first.
    if (finished || !seriesNames.insert(name).second) return;
    simulationFiles.push_back(name);
    if (!givenSeries.count(name)) return;
    std::error_code error;
    std::filesystem::rename(name, name + ".finished", error);
    if (!error) asides.push_back(name);
}

void RunOutput::simulationDone(std::function<void()> closeOver) {
    ++done;
    closeDone = std::move(closeOver);
    simulationFiles.clear();
    std::error_code error;
    for (const std::string& name : asides) std::filesystem::remove(name + ".finished", error);
    asides.clear();
    givenSeries.insert(seriesNames.begin(), seriesNames.end());
    seriesNames.clear();
    for (Kept& k : kept) {
        k.stream->flush();
        const std::streamoff at = k.stream->tellp();
        k.size = at > 0 ? at : 0;
    }
}

void RunOutput::discard() {
    if (finished) return;
    finished = true;
    std::error_code error;
    // Removal comes before the renames: a bitmap set aside is in both lists, and the other order
    // would delete the copy just restored.
    for (const std::string& name : simulationFiles) std::filesystem::remove(name, error);
    for (const std::string& name : asides) std::filesystem::rename(name + ".finished", name, error);
    if (done == 0)
        for (const std::string& name : written) std::filesystem::remove(name, error);
    for (Kept& k : kept) {
        if (!k.stream->is_open()) continue;
        // Closing first writes out what is still buffered, which would otherwise land after the
        // cut.
        k.stream->close();
        if (done == 0)
            std::filesystem::remove(k.name, error);
        else
            std::filesystem::resize_file(k.name, static_cast<std::uintmax_t>(k.size), error);
    }
    if (done == 0 || !closeDone) return;
    try {
        closeDone();
    } catch (const std::exception& e) {
        logFile << "The files of the simulations done could not be closed: " << e.what() << std::endl;
    }
}

}  // namespace tarnwick
