#ifndef OMBRECALC_DATA_TYPE_H
#define OMBRECALC_DATA_TYPE_H

namespace ombrecalc {

// The data type of a project, as its profile names it.
enum TDataType { DNA = 0, RFLP = 1, MICROSAT = 2, STANDARD = 3, FREQUENCY = 4 };

}  // namespace ombrecalc

#endif
