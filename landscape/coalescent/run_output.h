#ifndef TARNWICK_RUN_OUTPUT_H
#define TARNWICK_RUN_OUTPUT_H

// What a genetic run has written, so that a simulation that fails leaves
// nothing of its own for a reader to take as data.

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "world/world_observer.h"

namespace tarnwick {

// The files of one genetic run. Should the run end before finish() (a
// failed step, an exception, the end of the program for want of memory),
// discard() takes back the simulation under way: the files it made are
// removed, a genetic bitmap it wrote over gets back what the simulations
// before it gave, and the files of the whole run are cut back to what the
// simulations before it wrote, then closed over them by what the last of
// those left for it. Without a simulation done the run's files go too. It
// hands itself to the window for the run's time, so that the files the
// window writes for the run are taken back with the others.
class RunOutput : public SimulationFiles {
public:
    explicit RunOutput(WorldObserver& window);
    ~RunOutput() override;
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // A file of the whole run, open in `stream`.
    void runFile(std::ofstream& stream, const std::string& name);
    // A file of the whole run, written whole before the first simulation or
    // after the last.
    void writtenRunFile(const std::string& name);
    void made(const std::string& name) override;
    void overwriting(const std::string& name) override;
    // The simulation under way is whole: what it wrote stays. `closeOver`
    // closes the run over the simulations done so far, should a later one
    // fail (it runs after the files are cut back; what it throws is
    // logged).
    void simulationDone(std::function<void()> closeOver);
    // The run is whole: nothing is taken back.
    void finish() { finished = true; }
    void discard();

    int simulationsDone() const { return done; }

private:
    struct Kept {
        std::ofstream* stream;
        std::string name;
        std::streamoff size;
    };
    WorldObserver& window;
    std::vector<Kept> kept;
    std::vector<std::string> simulationFiles;
    std::vector<std::string> written;
    // The names every tree writes: those of the simulation under way, those
    // the simulations done gave, and those whose finished file is aside.
    std::set<std::string> seriesNames, givenSeries;
    std::vector<std::string> asides;
    std::function<void()> closeDone;
    int done = 0;
    bool finished = false;
};

}  // namespace tarnwick

#endif
