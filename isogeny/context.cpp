// The isogeny context: creation and release, the per-thread default context, and the queries.
#include <iso254/isogeny/context.hpp>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "isogeny/kps_storage.hpp"

namespace iso254 {

namespace {

// The calling thread's default context, made on first use. Only the destructor registration and
// the allocation sit off the hot path: a step through the default context reads one pointer.
struct default_ctx_slot {
  isogeny_ctx_t* ctx = nullptr;
  ~default_ctx_slot() { isogeny_ctx_destroy(ctx); }
};
thread_local default_ctx_slot tl_default;

[[gnu::noinline, gnu::cold]] isogeny_ctx_t& make_default_ctx() {
  isogeny_ctx_t* ctx = isogeny_ctx_create();
  if (ctx == nullptr) {
    std::fputs("iso254: out of memory for the thread's default isogeny context\n", stderr);
    std::abort();
  }
  tl_default.ctx = ctx;
  return *ctx;
}

}  // namespace

isogeny_ctx_t* isogeny_ctx_create() { return new (std::nothrow) isogeny_ctx_t{}; }

void isogeny_ctx_destroy(isogeny_ctx_t* ctx) {
  if (ctx == nullptr) return;
  kps_release_tree(*ctx);
  delete ctx;
}

isogeny_ctx_t& isogeny_ctx_default() {
  isogeny_ctx_t* ctx = tl_default.ctx;
  return ctx != nullptr ? *ctx : make_default_ctx();
}

isogeny_kind_t isogeny_ctx_kind(const isogeny_ctx_t& ctx) { return ctx.live; }

kps_sqrt_sizes_t kps_sqrt_sizes(const isogeny_ctx_t& ctx) {
  if (ctx.live != isogeny_kind_t::sqrt_velu) return {0, 0, 0};  // vartime: kind
  return {ctx.sI, ctx.sJ, ctx.sK};
}

int kps_tree_leaves(const isogeny_ctx_t& ctx) { return ctx.hI_leaves; }

bool kps_velu_pair(ec_point_t& Y, const isogeny_ctx_t& ctx, int k) {
  if (ctx.live != isogeny_kind_t::velu || k < 0 ||
      static_cast<std::uint64_t>(k) >= (ctx.ell - 1) / 2)  // vartime: kind and index
    return false;
  Y = ctx.K[k];
  return true;
}

}  // namespace iso254
