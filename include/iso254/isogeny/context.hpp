// iso254/isogeny/context.hpp: the isogeny context, the caller-owned state of the isogeny steps.
//
// Representation
//   An isogeny is computed as a kernel step (isogeny/kps.hpp), a codomain step (isogeny/xisog.hpp)
//   and evaluation steps (isogeny/xeval.hpp). What one step leaves for the next (the kernel data,
//   the degree, the square-root sizes and product tree, the degree-2 and degree-4 constants, the
//   scratch of the square-root resultants) lives in an isogeny_ctx_t, whose layout is internal to
//   the library: callers hold it by reference or pointer and reach it through the routines.
//   Every kernel, codomain and evaluation step has a form that takes the context first; the forms
//   without it are thin wrappers over the calling thread's default context (isogeny_ctx_default).
//
// Kinds
//   A context holds one kernel set at a time, of the kind of the last kernel step (or of the
//   degree-2 and degree-4 codomain steps, which leave their own constants):
//     none            a fresh context, or a square-root set that kps_clear ended
//     deg2            xisog_2
//     deg4            kps_4 or xisog_4
//     deg4_singular   xisog_4_singular
//     velu            kps_t, kps_t_sized (of the degree recorded with it)
//     sqrt_velu       kps_s, kps_s_sized (degree and sizes recorded with it)
//   A codomain or evaluation step reads the set of its own kind (and degree, for the indexed odd
//   forms). Any other order is undefined: it reads stale or released data. In the checked mode
//   (ISO254_VERIFY) it stops with one line naming the step, and so does a prime index outside the
//   tables (0 <= i < 3).
//
// Concurrency
//   Contexts are independent: different threads may use different contexts at the same time. One
//   context is used by one thread at a time (steps on the same context from two threads at once
//   are a data race). The default context is per thread, so the forms without a context are safe
//   to call from several threads at once, each thread computing its own isogenies.
//
// Memory
//   isogeny_ctx_create allocates one block of about 94 KB on the heap; square-root kernel steps
//   also allocate the nodes of the product tree of hI, which the context owns until kps_clear, the
//   next square-root kernel step or isogeny_ctx_destroy releases them. The default context of a
//   thread is allocated on its first use by that thread (a failed allocation stops the program
//   with a message on standard error) and released, tree included, when the thread exits.
//
// Timing
//   Constant time in the kernel data: the routines branch only on the kind, the sizes and k, which
//   are public.
#pragma once

#include <cstdint>
#include <memory>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// The context; its layout is internal.
struct isogeny_ctx_t;

// The kind of kernel set live in a context (see the file comment).
enum class isogeny_kind_t : std::uint8_t { none, deg2, deg4, deg4_singular, velu, sqrt_velu };

// isogeny_ctx_create: a new context with no kernel set live (kind none). Allocates it on the heap
// (about 94 KB); returns nullptr if the allocation fails. Release it with isogeny_ctx_destroy.
[[nodiscard]] ISO254_API isogeny_ctx_t* isogeny_ctx_create();

// isogeny_ctx_destroy: releases everything ctx holds (a live product tree included) and ctx
// itself. nullptr does nothing. ctx must not be used afterwards (undefined).
ISO254_API void isogeny_ctx_destroy(isogeny_ctx_t* ctx);

// isogeny_ctx_deleter: destroys a context (the deleter of isogeny_ctx_owner).
struct isogeny_ctx_deleter {
  void operator()(isogeny_ctx_t* ctx) const noexcept { isogeny_ctx_destroy(ctx); }
};

// isogeny_ctx_owner: a context released by its owner's destructor, e.g.
//   isogeny_ctx_owner ctx(isogeny_ctx_create());  if (!ctx) ...;  kps_t(*ctx, i, P, A24);
// reset() releases it early; a second reset() does nothing.
using isogeny_ctx_owner = std::unique_ptr<isogeny_ctx_t, isogeny_ctx_deleter>;

// isogeny_ctx_default: the calling thread's default context, the one the forms without a context
// use. Made on the thread's first use (see Memory), released at its exit; never destroy it.
ISO254_API isogeny_ctx_t& isogeny_ctx_default();

// isogeny_ctx_kind: the kind of kernel set live in ctx.
ISO254_API isogeny_kind_t isogeny_ctx_kind(const isogeny_ctx_t& ctx);

// The sizes of a square-root kernel set: (l - 1)/2 = 2 sI sJ + sK.
struct kps_sqrt_sizes_t {
  int sI, sJ, sK;
};

// kps_sqrt_sizes: the sizes of the square-root set live in ctx; (0, 0, 0) when the live kind is
// another one.
ISO254_API kps_sqrt_sizes_t kps_sqrt_sizes(const isogeny_ctx_t& ctx);

// kps_tree_leaves: the leaf count of the product tree of hI that ctx owns (sI of the square-root
// set that built it), 0 when it owns none (never built, sI sJ = 0, or released).
ISO254_API int kps_tree_leaves(const isogeny_ctx_t& ctx);

// kps_velu_pair: Y = the Edwards pair of (k + 1)P as the Vélu set live in ctx stores it (with its
// own projective scaling), and true, for 0 <= k < (l - 1)/2; false (Y unchanged) when no Vélu set
// is live or k is out of that range.
[[nodiscard]] ISO254_API bool kps_velu_pair(ec_point_t& Y, const isogeny_ctx_t& ctx, int k);

}  // namespace iso254
