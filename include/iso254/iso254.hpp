// iso254/iso254.hpp: every public header of iso254, for consumers that want the whole library.
//
// Include <iso254/layer/x.hpp> instead to depend on one layer only; each header is
// self-contained. Everything lives in namespace iso254.
#pragma once

#include <iso254/config.hpp>
#include <iso254/version.hpp>

#include <iso254/gf/encoding.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include <iso254/gf/fp_lumo256.hpp>

#include <iso254/ec/basis.hpp>
#include <iso254/ec/compression.hpp>
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/encoding.hpp>
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/endomorphisms_ibz.hpp>
#include <iso254/ec/isomorphism.hpp>
#include <iso254/ec/jacobian.hpp>
#include <iso254/ec/pairing.hpp>
#include <iso254/ec/matrix.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/ec/validation.hpp>

#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>

#include <iso254/isogeny/chain.hpp>
#include <iso254/isogeny/context.hpp>
#include <iso254/isogeny/dual.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>

#include <iso254/theta/chain.hpp>
#include <iso254/theta/kani.hpp>
#include <iso254/theta/theta.hpp>

#include <iso254/intbig/intbig.hpp>
#include <iso254/intbig/randombytes_system.hpp>
#include <iso254/intbig/torsion_constants_ibz.hpp>

#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/encoding.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/ideal_isogeny.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/norm_equation.hpp>
#include <iso254/quaternion/reduction.hpp>
