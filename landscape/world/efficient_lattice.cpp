/*
 * Turns a base migration rate m into a corrected rate that depends on how many generations are
 * still to come, and tabulates it for a whole run. Each formula is a rational function of the time
 * t whose coefficients are products of factors in m, multiplied out by the helper templates. The
 * table builder reads EndTime and MigrationRate from GlobalSettings, so these must be set before
 * it is called. It leaves its result in the global MigrationRateByGeneration, which
 * GenerationSettings reads by CurrentGeneration.
 */
#include "world/efficient_lattice.h"

#include <cmath>
#include <memory>

#include "world/globals.h"
#include "world/settings.h"

namespace tarnwick {

namespace {

constexpr double Pi = 3.141592653589793;

// A coefficient of the fits: a constant times quadratic factors
// m^2 + p m + q and linear factors m + r.
struct Quadratic {
    // The factor is m^2 + p m + q; the leading 1 is not stored.
    double p, q;
};

// NQ and NL are deduced from the braced lists at the call, so a factor can be added or dropped
// without giving a count anywhere.
template <int NQ, int NL>
double coefficient(double m, double constant, const Quadratic (&quadratic)[NQ], const double (&linear)[NL]) {
    double c = constant;
    // Nested form of m^2 + p m + q: with p = 2, q = 3 and m = 0.5 it gives 2.5 x 0.5 + 3 = 4.25.
    for (const Quadratic& f : quadratic) c *= (m + f.p) * m + f.q;
    for (double r : linear) c *= m + r;
    return c;
}

// For a coefficient without linear factors, since an empty list cannot be passed as an array of
// length 0.
template <int NQ>
double coefficient(double m, double constant, const Quadratic (&quadratic)[NQ]) {
    double c = constant;
    for (const Quadratic& f : quadratic) c *= (m + f.p) * m + f.q;
    return c;
}

}  // namespace

// The value is a[0] + a[1]/t + ... + a[7]/t^7, computed as one polynomial over t^7. It divides by
// t^7, so t must not be 0.
double efficientLatticeRateShortTime(double m, double t) {
    const double a[8] = {
        coefficient(m, 86.6834225652176,
                    {{0.28561216030740394, 0.03454184954129681},
                     {-0.07408422165028301, 0.09289603597303661},
                     {-0.802900352625267, 0.3371133987343012},
                     {-1.9593540617328906, 1.529889362724242},
                     {-2.058637295690377, 1.0817152458572423}}),
        coefficient(m, -17192.547766347896,
                    {{-0.026640961292669293, 0.020773637233988142}, {-1.6093652622256427, 0.6680957332461553}},
                    {0.05120133731538964, -0.21548946498273303, -0.4488209418908642, -0.6072720667697682,
                     -0.6898996326394732, -0.8292450847094286}),
        coefficient(m, 626298.3279726568,
                    {{-0.03446140068212233, 0.02208569656166003}, {-1.5567828434572126, 0.6279623303978602}},
                    {0.0551901428491232, -0.20161098065550115, -0.439961025979657, -0.6112888696143617,
                     -0.6860129174500403, -0.8264827565323652}),
        coefficient(m, -10468496.071350997,
                    {{-0.048309804771809815, 0.022600139053715745}, {-1.5046651498621293, 0.5878081015986356}},
                    {0.055098058593473775, -0.1765983973363295, -0.43310415949401276, -0.6021064306345557,
                     -0.6976817040775275, -0.8227573193371389}),
        coefficient(m, 87050182.86500065,
                    {{-0.06314034082979934, 0.022421259778628324}, {-1.4624047365681614, 0.5548819953368438}},
                    {0.05184722604960238, -0.15400867432627233, -0.4196272016946672, -0.5989737344847061,
                     -0.7037675926022803, -0.8203342849192143}),
        coefficient(m, -364221673.43857896,
                    {{-0.07526995744215413, 0.02222132203231318}, {-1.4321309269515263, 0.5305262951600229}},
                    {0.048658578730332504, -0.13847547537218008, -0.40683472400301157, -0.5931132947162954,
                     -0.7131611987183214, -0.8174304483994047}),
        coefficient(m, 727580986.9953951,
                    {{-0.08454849898626347, 0.0220956719804145}, {-1.4119496383143249, 0.514073066948019}},
                    {0.0460780295054743, -0.12786027655670157, -0.3971908156772814, -0.5866945849122427,
                     -0.7208711322241436, -0.8145552430821503}),
        coefficient(m, -546292644.9952835,
                    {{-0.09141645820537081, 0.02203166608900232}, {-1.3990433850473039, 0.5034805541037983}},
                    {0.04412227916936125, -0.12055578524888165, -0.39032841962122666, -0.58118823127745,
                     -0.7257461776149929, -0.8119431712974063}),
    };
    // Horner's scheme: after the loop a[k] has been multiplied by t 7 - k times, so the order of
    // the entries in a matters.
    double numerator = a[0];
    for (int k = 1; k < 8; ++k) numerator = numerator * t + a[k];
    // Starts at t and is multiplied six more times, which makes t^7.
    double t7 = t;
    for (int k = 1; k < 7; ++k) t7 *= t;
    return numerator / t7;
}

// The first term is the limit for long times, and the second, 1 / (b2 t^2 + b1 t + b0), shrinks as
// t grows. For m = 0.1 the limit is 2 / (3.25 pi), about 0.195883, and t = 100 gives 0.195863.
double efficientLatticeRateLongTime(double m, double t) {
    const double b0 = coefficient(m, -479220.2099481952,
                                  {{-1.5059960512024184, 0.5696922154376338},
                                   {-1.1985734588062813, 0.37202930091290537},
                                   {0.07239286698707514, 0.07943522458489673}},
                                  {-0.24314947701299808});
    const double b1 = coefficient(m, 53873.5988247334,
                                  {{-1.417538621034732, 0.5200967943997472},
                                   {-0.5327858726078214, 0.1175068721231361},
                                   {0.1738210835232411, 0.06959255697880386}},
                                  {-0.8427906661682278});
    const double b2 = coefficient(m, -3172.623207843211,
                                  {{-1.656574119524789, 0.7115438936867007},
                                   {-0.4481584880483526, 0.10233680040826451},
                                   {0.0669957765444161, 0.018925386682168942}},
                                  {-1.5088009631811319});
    return 2.0 / (Pi * ((5.0 * m - 8.0) * m + 4.0)) - 1.0 / ((b2 * t + b1) * t + b0);
}

double efficientLatticeMigrationRate(double m, double t) {
    // Any t from 1 up to but not including 2 counts as the last generation and gets m unchanged;
    // this test must come before the choice of formula.
    if (std::trunc(t) == 1.0) return m;
    return t < 51 ? efficientLatticeRateShortTime(m, t) : efficientLatticeRateLongTime(m, t);
}

void buildMigrationRateByGeneration() {
    // Released before anything is read, so a setting that raises leaves the global null and not an
    // outdated table.
    releaseMigrationRateByGeneration();
    const int n = GlobalSettings->getintParameter("EndTime", true);
    // One entry more than there are generations, because entry 0 belongs to none; an EndTime of 0
    // or less still gets that entry. The unique_ptr frees the array if reading MigrationRate
    // raises.
    std::unique_ptr<float[]> table(new float[n > 0 ? n + 1 : 1]);
    // Here i counts the generations left, the current one included. With EndTime 100, i = 100
    // fills entry 1 and i = 1 fills entry 100, which is m itself.
    for (int i = n; i >= 1; --i) {
        const double m = GlobalSettings->getdoubleParameter("MigrationRate", true);
        table[n + 1 - i] = static_cast<float>(efficientLatticeMigrationRate(m, i));
    }
    table[0] = -999.0f;
    // Ownership passes to the global pointer, which releaseMigrationRateByGeneration frees with
    // delete[].
    MigrationRateByGeneration = table.release();
}

}  // namespace tarnwick
