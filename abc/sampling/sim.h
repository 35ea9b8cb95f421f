#ifndef KESTRUNE_SIM_H
#define KESTRUNE_SIM_H

// Base of the samplers: the driver creates one by name and runs it.
class TSim {
public:
    virtual ~TSim() = default;
    virtual void runSimulations() = 0;
};

#endif
