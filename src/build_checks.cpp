// Build-time assumptions of the whole library.  This unit defines nothing;
// it stops a build on a platform where the results could silently differ.
#include <cfloat>
#include <climits>
#include <limits>

#include <Rinternals.h>

// Distances are defined by IEEE double operations rounded one at a time:
// neither a non-IEEE double nor wider intermediates (x87) will do.
static_assert(std::numeric_limits<double>::is_iec559,
              "zTal needs IEEE 754 double precision");
static_assert(FLT_EVAL_METHOD == 0,
              "zTal needs double arithmetic evaluated in double precision");

// n, d, k and vertex numbers are 32-bit; sizes and positions derived from
// them are formed in R_xlen_t, which must hold n*n for the largest n.
static_assert(sizeof(int) * CHAR_BIT == 32, "zTal needs a 32-bit int");
#ifdef LONG_VECTOR_SUPPORT
static_assert(sizeof(R_xlen_t) * CHAR_BIT == 64, "R_xlen_t must be 64-bit");
#endif
