#include "project/samples.h"

namespace ombrecalc {

// The cross-sample summary tables come with the per-sample statistics they
// summarise; until then a level stores nothing into SumStat, so its
// per-sample columns are absent and its scalar columns 0.
void Samples::WriteSummaryStatistics(settings&) {}

}  // namespace ombrecalc
