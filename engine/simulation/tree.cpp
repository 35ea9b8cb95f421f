#include "simulation/tree.h"

namespace ombrecalc {

MY_TArrayAsVector<long> TNode::hits;

}  // namespace ombrecalc
