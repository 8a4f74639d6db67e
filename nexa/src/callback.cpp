#include "nexa/callback.h"

#include <cstring>

#include "nexa/atomic.h"
#include "nexa/callback_holder.h"
#include "nexa/memory.h"
#include "nexa/src/block_pool.h"
#include "nexa/type_binding.h"
#include "nexa/type_tables.h"
#include "nexa/types/strand.h"

namespace {

using extra_call_f = void (*)(void*);
using cstyle_call_f = void* (*)(void*);
using cstyle_clear_f = void (*)(void*);

// The strand type lives elsewhere in nexa; callbacks reach it only through its binding.
vtbl_m* strand_object_table() { return nexa::strand_holder_t::object_table(); }

void drop_strand(callback_m* callback) {
  void* strand = callback->strand;
  if (!strand) return;
  callback->strand = nullptr;
  if (vtbl_m* table = strand_object_table()) nexa::object_slots::release.of(table)(strand);
}

// The extra area of a callback bound by callback_bind_cstyle_func_call.
struct CStyle {
  void* context;
  void* function;
  void* clear;
};

void* cstyle_call(void* extra) {
  const auto* bound = static_cast<const CStyle*>(extra);
  return reinterpret_cast<cstyle_call_f>(bound->function)(bound->context);
}

void cstyle_clear(void* extra) {
  const auto* bound = static_cast<const CStyle*>(extra);
  if (bound->clear) reinterpret_cast<cstyle_clear_f>(bound->clear)(bound->context);
}

void post_to_strand(callback_m* callback, void* strand) {
  // The posted callback carries no strand and keeps the original alive until it has run.
  auto target = nexa::callback_t<void()>::retained(callback);
  auto posted = nexa::callback_t<void()>::bind([target]() {
    if (const auto call = reinterpret_cast<extra_call_f>(target.get()->call)) {
      call(target.get()->extra);
    }
  });
  nexa::strand_post(strand, posted.get());
}

}  // namespace

int32_t callback_sizeofobject(void) { return static_cast<int32_t>(sizeof(callback_m)); }

// Every callback's life passes through create, retain and release, so these use the interlocked
// operations directly (the same ones _atomic_inc/_atomic_dec wrap) instead of calling the
// exports. The record is nexa's alone to make and free; it comes from the block pool, since a
// callback is typically made on one thread and freed on a pool thread once it has run.
static_assert(sizeof(callback_m) <= nexa::block_pool::block_size);

callback_m* callback_create(void) {
  void* block = nexa::block_pool::allocate(sizeof(callback_m));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(callback_m));
  auto* callback = static_cast<callback_m*>(block);
  callback->count = 1;
  return callback;
}

int32_t callback_retain(callback_m* callback) {
  return __atomic_add_fetch(&callback->count, 1, __ATOMIC_SEQ_CST);
}

int32_t callback_release(callback_m* callback) {
  const int32_t left = __atomic_sub_fetch(&callback->count, 1, __ATOMIC_SEQ_CST);
  if (left == 0) {
    callback_reset(callback);
    drop_strand(callback);
    nexa::block_pool::deallocate(callback, sizeof(callback_m));
  }
  return left;
}

callback_m* callback_bind_func_call(callback_m* callback, void* call) {
  callback->call = call;
  return callback;
}

callback_m* callback_bind_func_clr(callback_m* callback, void* clear) {
  callback->clear = clear;
  return callback;
}

void* callback_get_call(callback_m* callback) { return callback->call; }

void* callback_get_extra(callback_m* callback) { return callback->extra; }

callback_m* callback_reset(callback_m* callback) {
  // Emptied before clear runs, so that a reset reached again from inside clear does nothing.
  const auto clear = reinterpret_cast<extra_call_f>(callback->clear);
  callback->call = nullptr;
  callback->clear = nullptr;
  if (clear) clear(callback->extra);
  return callback;
}

int32_t callback_set_strand(callback_m* callback, void* strand) {
  drop_strand(callback);
  if (!strand) return 0;
  vtbl_m* table = strand_object_table();
  if (!table) return 0;  // not a strand: without its type there are none
  callback->strand = strand;
  return nexa::object_slots::retain.of(table)(strand);
}

void* callback_get_strand(callback_m* callback) { return callback->strand; }

callback_m* callback_bind_cstyle_func_call(callback_m* callback, void* context, void* fn,
                                           void* clear_fn) {
  static_assert(sizeof(CStyle) <= sizeof(callback_m::extra));
  *static_cast<CStyle*>(static_cast<void*>(callback->extra)) = CStyle{context, fn, clear_fn};
  callback->call = reinterpret_cast<void*>(&cstyle_call);
  callback->clear = reinterpret_cast<void*>(&cstyle_clear);
  return callback;
}

void callback_invoke(callback_m* callback) {
  if (!callback) return;
  if (void* strand = callback->strand) {
    post_to_strand(callback, strand);
    return;
  }
  if (const auto call = reinterpret_cast<extra_call_f>(callback->call)) call(callback->extra);
}
